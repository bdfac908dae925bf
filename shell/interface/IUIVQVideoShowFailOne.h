#pragma once
#include "shell/interface/IVQInterface.h"

#include <QString>

// The state overlay of the single-camera view, reached as child 0 of that view.
class IUIVQVideoShowFailOne : public IVQInterface {
public:
    // Gives the PIN boxes the keyboard focus when they are visible; otherwise nothing.
    virtual void FocusPinInput() = 0;
    // The cloud's answer to the PIN check of this view's camera. error is the transport's
    // error code, 0 when the cloud answered without success.
    virtual void OnCheckPinCodeResult(bool httpOk, bool matched, int error) = 0;
    // The suspension notice of a paused video; the paused page shows no text.
    virtual void SetPauseText(QString text) = 0;
    // The text of the not-supported page.
    virtual void SetStateText(QString text) = 0;

protected:
    ~IUIVQVideoShowFailOne() = default;
};
