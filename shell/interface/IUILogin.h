#pragma once
#include "shell/interface/IVQInterface.h"

#include <QImage>
#include <QString>

// The login window (interface 11).
class IUILogin : public IVQInterface {
public:
    enum { kInterfaceId = 11 };

    // 0 account and password, 1 signing in, 2 QR code, 3 sign-up, 4 password reset.
    virtual void ShowPage(int page) = 0;
    // The page shown, 0 to 4.
    virtual int GetCurrentPage() = 0;
    // Shows the text in the error row of page 0 for five seconds.
    virtual void ShowLoginError(QString text) = 0;
    // A new QR code arrived (ok) or could not be had.
    virtual void OnGetQRCodeTokenResult(bool ok, QString code, QImage image) = 0;
    // The next check of the QR code in that many seconds; 0 or less: the code expired.
    virtual void ScheduleQRCodeCheck(int seconds) = 0;
    // Whether "Keep me logged in for next 7 days" is ticked.
    virtual bool IsKeepLoggedInChecked() = 0;
    // Unticks "Keep me logged in for next 7 days".
    virtual void ClearKeepLoggedIn() = 0;
    // The account name signed in with: the remembered name while it is shown masked,
    // otherwise what the account field holds.
    virtual QString GetAccountName() = 0;

protected:
    ~IUILogin() = default;
};
