#pragma once
#include "shell/interface/AlertMsgTypes.h"
#include "shell/interface/IVQInterface.h"

#include <QPixmap>
#include <QString>

struct STRU_DEVICE_INFO;

// The alert-video page of the right pane (interface 16). GUI thread.
class IUIVQVideoShowAlertMsg : public IVQInterface {
public:
    enum { kInterfaceId = 16 };

    // Shows one alert of the camera with its list picture (null while not loaded). Nothing by
    // default.
    virtual void ShowAlertMsg(const STRU_DEVICE_INFO& camera, QPixmap picture, const STRU_ALERTMSG_INFO& alert) {
        (void)camera, (void)picture, (void)alert;
    }
    // The alert shown (an empty camera id when none). Empty by default.
    virtual STRU_ALERTMSG_INFO GetCurrentAlertMsg() { return STRU_ALERTMSG_INFO(); }
    // The list picture of the alert shown arrived. Nothing by default.
    virtual void OnAlertMsgImageLoaded(QPixmap picture) { (void)picture; }
    virtual void ClearAlertMsg() = 0;
    // Stops the alert video (the right pane leaves the alert page). Nothing by default.
    virtual void StopAlertMsgVideo() {}
    // From the alert logic: a delete asked for by the player ended. Nothing by default.
    virtual void OnDeleteAlertMsgResult(bool ok, QString deviceId, uint time, int kind) {
        (void)ok, (void)deviceId, (void)time, (void)kind;
    }
    // Derives the visible state of the page from the clip's state again. Nothing by default.
    virtual void UpdateStateView() {}
    // key 0 up, 1 down, 2 left, 3 right, 4 space. Nothing by default.
    virtual void OnKeyboardControl(int key, bool pressed) {
        (void)key;
        (void)pressed;
    }
    // Enables the previous and next buttons (the alert list is shown) or disables them.
    // Nothing by default.
    virtual void SetPrevNextEnabled(bool enabled) { (void)enabled; }
    // The right pane's full screen on or off, with the page's buttons. Nothing by default.
    virtual void SetFullScreen(bool full) { (void)full; }

protected:
    ~IUIVQVideoShowAlertMsg() = default;
};
