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

// The alert list of the side panel (interface 4).
class IUIAlertMsgList : public IVQInterface {
public:
    enum { kInterfaceId = 4 };

    virtual void ClearAlertMsgList() = 0;
    // The list's current filter.
    virtual void GetFilterDeviceId(STRU_ALERT_FILTER_DEVICE* out) = 0;
    // With false: the alert list page is visible; with true: visible and with a current alert.
    // False by default.
    virtual bool HasCurrentAlertMsg(bool needSelection) {
        (void)needSelection;
        return false;
    }
    // Shows the alert list page (or its page for an account without cameras). Nothing by default.
    virtual void ShowAlertMsgPage() {}
    // From the alert logic: an update cycle ended (failed: some cloud failed) for the day it
    // was given. Nothing by default.
    virtual void OnUpdateOneDayResult(bool failed, QDate day) { (void)failed, (void)day; }
    // The alerts of the day asked for, newest first. Nothing by default.
    virtual void OnGetAllAlertMsgResult(typeAlertMsgInfo alerts) { (void)alerts; }
    // The days that hold alerts, today first. Nothing by default.
    virtual void OnGetAllAlertMsgDateResult(QList<QDate> days) { (void)days; }
    // The alert player's previous and next: selects the neighbouring row (which shows it in the
    // player); false at either end of the list. False by default.
    virtual bool SelectPreviousAlertMsg() { return false; }
    virtual bool SelectNextAlertMsg() { return false; }
    // The alert was deleted: its row goes. Nothing by default.
    virtual void RemoveAlertMsgItem(const STRU_ALERTMSG_INFO& alert) { (void)alert; }
    // The player's back button: no row is selected and the player page is left. Nothing by default.
    virtual void ResetAlertMsgSelection() {}

protected:
    ~IUIAlertMsgList() = default;
};
