#pragma once
#include "shell/interface/IVQInterface.h"

#include <QImage>

// The password-reset page of the login window (interface 9). GUI thread only.
class IUIForgotPassword : public IVQInterface {
public:
    enum { kInterfaceId = 9 };

    // The picture code; null when it could not be fetched.
    virtual void OnGetValidationCodeResult(QImage image) = 0;
    // ok: a reply with a readable code arrived; code 20000 is success.
    virtual void OnRequestResetPwdResult(bool ok, int code) = 0;
    virtual void OnResetPwdResult(bool ok, int code) = 0;

protected:
    ~IUIForgotPassword() = default;
};
