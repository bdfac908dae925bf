#pragma once
#include "shell/interface/IVQInterface.h"

// The login window (interface 11).
class IUILogin : public IVQInterface {
public:
    enum { kInterfaceId = 11 };

    // 0 account and password, 1 signing in, 2 QR code, 3 sign-up, 4 password reset.
    virtual void ShowPage(int page) = 0;
    // Unticks "Keep me logged in for next 7 days".
    virtual void ClearKeepLoggedIn() = 0;

protected:
    ~IUILogin() = default;
};
