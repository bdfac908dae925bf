#pragma once
#include "shell/interface/AlertMsgTypes.h"
#include "shell/interface/IVQInterface.h"

#include <QPixmap>
#include <QString>

struct STRU_DEVICE_INFO;

// The alert-video page of the right pane (interface 16).
class IUIVQVideoShowAlertMsg : public IVQInterface {
public:
    enum { kInterfaceId = 16 };

    // Shows one alert of a camera with its list picture (null when none); the alert already
    // shown (same camera and time) changes nothing. Nothing by default.
    virtual void ShowAlertMsg(const STRU_DEVICE_INFO& camera, QPixmap picture, const STRU_ALERTMSG_INFO& alert) {
        (void)camera, (void)picture, (void)alert;
    }
    // The alert shown (an empty camera id when none).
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
    // Shows the clip or the picture that the page's state (or its selected thumbnail) says.
    virtual void UpdateStateView() {}
    // key 0 up, 1 down, 2 left, 3 right, 4 space. Nothing by default.
    virtual void OnKeyboardControl(int key, bool pressed) {
        (void)key;
        (void)pressed;
    }
    // Enables the previous and next buttons (the alert list is shown or not).
    virtual void SetPrevNextEnabled(bool enabled) { (void)enabled; }
    virtual void SetFullScreen(bool full) { (void)full; }

protected:
    ~IUIVQVideoShowAlertMsg() = default;
};
