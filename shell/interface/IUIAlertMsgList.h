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

protected:
    ~IUIAlertMsgList() = default;
};
