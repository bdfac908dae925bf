#pragma once
#include "shell/interface/IVQInterface.h"

#include <QString>

// The alert-video page of the right pane (interface 16).
class IUIVQVideoShowAlertMsg : public IVQInterface {
public:
    enum { kInterfaceId = 16 };

    virtual void ClearAlertMsg() = 0;
    // Stops the alert video (the right pane leaves the alert page). Nothing by default.
    virtual void StopAlertMsgVideo() {}
    // key 0 up, 1 down, 2 left, 3 right, 4 space. Nothing by default.
    virtual void OnKeyboardControl(int key, bool pressed) {
        (void)key;
        (void)pressed;
    }

    // From the alert logic: a delete asked for by the player ended. Nothing by default.
    virtual void OnDeleteAlertMsgResult(bool ok, QString deviceId, uint time, int kind) {
        (void)ok, (void)deviceId, (void)time, (void)kind;
    }

protected:
    ~IUIVQVideoShowAlertMsg() = default;
};
