#pragma once
// The two date dialogs around the calendar picker: the SD card's (days with recordings on the
// camera's card) and cloud storage's (the service period and the days with cloud recordings,
// with how long the service still runs). The owner creates one for a single choice, runs it
// modally and reads GetSelectDate: null after the close button or when nothing was chosen.
// Only the two buttons close them. GUI thread only.
#include "shell/calendar/UICalendarSelectValidDate.h"
#include "shell/popup/UIDlgPopupParentOwner.h"

#include <memory>

namespace Ui {
class CUICalendarSelectValidDateSDCard;
class CUICalendarSelectValidDateCloudStorage;
}  // namespace Ui

class CUICalendarSelectValidDateSDCard : public CUIDlgPopupParentOwner {
    Q_OBJECT
public:
    CUICalendarSelectValidDateSDCard(const CUICalendarSelectValidDate::DayMap& days, QWidget* parent = nullptr);
    ~CUICalendarSelectValidDateSDCard() override;

    QDate GetSelectDate() const;
    CUICalendarSelectValidDate* Calendar() const;
    bool IsPointOnControl(const QPoint& point) override;

private slots:
    void slot_btnClickOK();
    void slot_btnClickClose();

private:
    std::unique_ptr<Ui::CUICalendarSelectValidDateSDCard> ui;
};

class CUICalendarSelectValidDateCloudStorage : public CUIDlgPopupParentOwner {
    Q_OBJECT
public:
    // Service start and end: seconds since 1970-01-01 UTC; currentDay is preselected.
    CUICalendarSelectValidDateCloudStorage(const CUICalendarSelectValidDate::DayMap& days, unsigned int serviceStart,
                                           unsigned int serviceEnd, QDate currentDay, QWidget* parent = nullptr);
    ~CUICalendarSelectValidDateCloudStorage() override;

    QDate GetSelectDate() const;
    CUICalendarSelectValidDate* Calendar() const;
    bool IsPointOnControl(const QPoint& point) override;

private slots:
    void slot_btnClickOK();
    void slot_btnClickClose();

private:
    std::unique_ptr<Ui::CUICalendarSelectValidDateCloudStorage> ui;
};
