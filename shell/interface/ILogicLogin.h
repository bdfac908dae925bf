#pragma once
#include "shell/interface/IVQInterface.h"

#include <QString>

// The sign-in logic (interface 1).
class ILogicLogin : public IVQInterface {
public:
    enum { kInterfaceId = 1 };

    // Restores a sign-in of the last seven days without asking the server. True when a
    // recent sign-in was on record (also when its saved session could not be read).
    virtual bool TryAutoLogin() = 0;
    // Password sign-in with an e-mail address or a phone number.
    virtual void SendHttpVQLoginRequest(QString account, QString password) = 0;
    // The partner account's profile, after the partner sign-in page has given a token.
    virtual void SendBrindleUserProfileRequest() = 0;
    // The Facebook user, after the Facebook sign-in page has given a token.
    virtual void SendFaceBookGetUserInfoRequest() = 0;
    // Downloads the user's photo; kind 0 own account, 1 partner account.
    virtual void SendGetUserPhotoRequest(QString url, int kind) = 0;
    // The sign-in under way is abandoned: its reply signs nobody in.
    virtual void CancelLogin() = 0;
    // QR-code sign-in: a new code, and the check whether the phone confirmed it.
    virtual void SendGetQRCodeTokenRequest() = 0;
    virtual void SendCheckQRCodeTokenRequest(QString token) = 0;

protected:
    ~ILogicLogin() = default;
};
