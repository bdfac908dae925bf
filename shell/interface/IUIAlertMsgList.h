#pragma once
#include "shell/interface/AlertMsgTypes.h"
#include "shell/interface/IVQInterface.h"

#include <QDate>
#include <QList>

#include <QString>

// The camera or camera group whose alerts the alert list shows; an empty id when no filter is set.
struct STRU_ALERT_FILTER_DEVICE {
    bool isGroup = false;
    QString id;
};

// The alert list of the side panel (interface 4). GUI thread.
class IUIAlertMsgList : public IVQInterface {
public:
    enum { kInterfaceId = 4 };

    // From the alert logic: an update cycle ended (failed: some cloud failed) for the day it
    // was given. Nothing by default.
    virtual void OnUpdateOneDayResult(bool failed, QDate day) { (void)failed, (void)day; }
    // The alerts of the day asked for, newest first. Nothing by default.
    virtual void OnGetAllAlertMsgResult(typeAlertMsgInfo alerts) { (void)alerts; }
    // The days that hold alerts, today first. Nothing by default.
    virtual void OnGetAllAlertMsgDateResult(QList<QDate> days) { (void)days; }
    // From the alert player: selects (and so opens) the row before or after the current one;
    // false at either end or on an empty list. False by default.
    virtual bool SelectPreviousAlertMsg() { return false; }
    virtual bool SelectNextAlertMsg() { return false; }
    // From the alert player after a delete: removes the alert's row (camera id, time, kind).
    // Nothing by default.
    virtual void RemoveAlertMsgItem(const STRU_ALERTMSG_INFO& alert) { (void)alert; }
    // No current row; the right pane goes back to its first page. Nothing by default.
    virtual void ResetAlertMsgSelection() {}
    // With false: the alert list page is visible; with true: visible and with a current alert.
    // False by default.
    virtual bool HasCurrentAlertMsg(bool needSelection) {
        (void)needSelection;
        return false;
    }
    // Shows the alert list page (or its page for an account without cameras). Nothing by default.
    virtual void ShowAlertMsgPage() {}
    virtual void ClearAlertMsgList() = 0;
    // The list's current filter.
    virtual void GetFilterDeviceId(STRU_ALERT_FILTER_DEVICE* out) = 0;

protected:
    ~IUIAlertMsgList() = default;
};
