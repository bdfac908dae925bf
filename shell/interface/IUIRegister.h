#pragma once
#include "shell/interface/IVQInterface.h"

#include <QImage>

// The sign-up page of the login window (interface 8). GUI thread only.
class IUIRegister : public IVQInterface {
public:
    enum { kInterfaceId = 8 };

    // The picture code; null when it could not be fetched.
    virtual void OnGetValidationCodeResult(QImage image) = 0;
    // ok: a reply with a readable code arrived; code 20000 is success.
    virtual void OnRegisterResult(bool ok, int code) = 0;

protected:
    ~IUIRegister() = default;
};
