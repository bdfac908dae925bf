#pragma once
// The alert list's filter popup: a check list of the cameras, a check list of alert kinds and
// a calendar of the days that hold alerts. It works on a copy of the list page's filter and
// gives its result back with signal_closeMe only; the page closes it. GUI thread only.
#include "alertmsg/page/UIMainFrameAlertMsgList.h"
#include "shell/popup/UIDlgPopupParentOwner.h"

#include <QDate>
#include <QList>
#include <QStringList>
#include <QWidget>

#include <memory>

class QListWidget;

namespace Ui {
class CUIAlertMsgListFilterSet;
class CUIAlertMsgListFilterSetAllDeviceListItem;
}

// One row of either check list: a camera (its uid) or a kind (its code as decimal text).
class CUIAlertMsgListFilterSetAllDeviceListItem : public QWidget {
    Q_OBJECT
public:
    explicit CUIAlertMsgListFilterSetAllDeviceListItem(QWidget* parent = nullptr);
    ~CUIAlertMsgListFilterSetAllDeviceListItem() override;

    void SetDeviceId(const QString& id, bool isOwn);
    QString GetDeviceId(bool* isOwn) const;
    void SetDeviceName(const QString& name);
    void SetChecked(bool checked);
    bool IsChecked() const;
    // Narrower right margin when the list shows a scroll bar.
    void SetScrollBarMargin(bool scrolls);

signals:
    void signal_itemSelectedChanged(bool abSelected);

private slots:
    void slot_btnToggledChanged(bool checked);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QString m_strId;
    bool m_bOwn = false;
    std::unique_ptr<Ui::CUIAlertMsgListFilterSetAllDeviceListItem> ui;
};

class CUIAlertMsgListFilterSet : public CUIDlgPopupParentOwner {
    Q_OBJECT
public:
    CUIAlertMsgListFilterSet(const STRU_ALERTMSG_FILTER& filter, QWidget* parent = nullptr);
    ~CUIAlertMsgListFilterSet() override;

    bool IsPointOnControl(const QPoint& point) override;
    // The days that hold alerts: marks them in the calendar and shows the day page.
    virtual void SetAlertMsgDates(QList<QDate> days);

    // For tests: the filter copy and the rows of the two lists.
    STRU_ALERTMSG_FILTER GetFilterCopy() const { return m_filter; }
    QList<CUIAlertMsgListFilterSetAllDeviceListItem*> DeviceRows() const;
    QList<CUIAlertMsgListFilterSetAllDeviceListItem*> TypeRows() const;

signals:
    void signal_closeMe(bool abIsOK, bool abIsAll, QStringList alistOwn, QStringList alistPartner,
                        QList<int> alistType, QDate aoDate);

public slots:
    void slot_btnToggledDevice(bool checked);
    void slot_btnToggledType(bool checked);
    void slot_btnToggledDate(bool checked);
    void slot_btnToggledSlectedAll(bool checked);
    void slot_btnToggledSelectedAllType(bool checked);
    void slot_btnClickClose();
    void slot_btnClickOK();
    void slot_itemSelectedChanged(bool abSelected);
    void slot_itemSelectedChangedType(bool abSelected);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillLists();
    void AddRow(QListWidget* list, const QString& id, bool isOwn, const QString& name, bool checked, bool isType);
    void MoveArrow(int tab);
    void CheckedDevices(QStringList* own, QStringList* partner) const;
    QList<int> CheckedTypes() const;
    static QString DayText(const QDate& day);

    STRU_ALERTMSG_FILTER m_filter;
    bool m_bSelectAllGuard = false;
    QWidget* m_pArrow = nullptr;
    std::unique_ptr<Ui::CUIAlertMsgListFilterSet> ui;
};
