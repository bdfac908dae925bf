#pragma once
// The two date dialogs around the calendar picker: the SD card's (days with recordings on the
// camera's card) and cloud storage's (the service period and the days with cloud recordings,
// with how long the service still runs). The owner creates one for a single choice, runs it
// modally and reads GetSelectDate: null after the close button or when nothing was chosen.
// Only the two buttons close them. GUI thread only.
#include "shell/calendar/UICalendarSelectValidDate.h"
#include "shell/popup/UIDlgPopupParentOwner.h"

#include <memory>

class QPushButton;

namespace Ui {
class CUICalendarSelectValidDateSDCard;
class CUICalendarSelectValidDateCloudStorage;
}  // namespace Ui

// What both dialogs share: the picker, the OK and close buttons, dragging by the body.
class CUICalendarSelectValidDateDlg : public CUIDlgPopupParentOwner {
    Q_OBJECT
public:
    QDate GetSelectDate() const { return m_pCalendar->GetSelectDate(); }
    CUICalendarSelectValidDate* Calendar() const { return m_pCalendar; }
    bool IsPointOnControl(const QPoint& point) override;

protected:
    explicit CUICalendarSelectValidDateDlg(QWidget* parent);
    // Called by the dialog once its form is set up.
    void AttachForm(QWidget* body, CUICalendarSelectValidDate* calendar, QPushButton* ok, QPushButton* close);

private slots:
    void slot_btnClickOK();
    void slot_btnClickClose();

private:
    CUICalendarSelectValidDate* m_pCalendar = nullptr;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pClose = nullptr;
};

class CUICalendarSelectValidDateSDCard : public CUICalendarSelectValidDateDlg {
    Q_OBJECT
public:
    CUICalendarSelectValidDateSDCard(const CUICalendarSelectValidDate::DayMap& days, QWidget* parent = nullptr);
    ~CUICalendarSelectValidDateSDCard() override;

private:
    std::unique_ptr<Ui::CUICalendarSelectValidDateSDCard> ui;
};

class CUICalendarSelectValidDateCloudStorage : public CUICalendarSelectValidDateDlg {
    Q_OBJECT
public:
    // Service start and end: seconds since 1970-01-01 UTC; currentDay is preselected.
    CUICalendarSelectValidDateCloudStorage(const CUICalendarSelectValidDate::DayMap& days, unsigned int serviceStart,
                                           unsigned int serviceEnd, QDate currentDay, QWidget* parent = nullptr);
    ~CUICalendarSelectValidDateCloudStorage() override;

private:
    std::unique_ptr<Ui::CUICalendarSelectValidDateCloudStorage> ui;
};
