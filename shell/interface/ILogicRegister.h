#pragma once
#include "shell/interface/IVQInterface.h"

#include <QString>

// The cloud side of the sign-up and password-reset pages (interface 7): picture codes,
// registration, the activation mail, the mailed security code and the new password.
// GUI thread only.
class ILogicRegister : public IVQInterface {
public:
    enum { kInterfaceId = 7 };

    // target 0: the picture goes to the sign-up page, 1: to the password-reset page.
    virtual void SendValidationCodeRequest(int target) = 0;
    virtual void SendRegisterRequest(QString name, QString account, QString password, QString mobile, QString img,
                                     QString language, QString clientCode) = 0;
    // No result is reported.
    virtual void SendResendActivationCodeRequest(QString email, QString password) = 0;
    virtual void SendRequestResetPwdRequest(QString account, QString clientCode) = 0;
    virtual void SendResetPwdRequest(QString account, QString password, QString emailCode) = 0;
    // The user text of a cloud reply code; defaultText for 20000 and for codes without a text.
    virtual QString GetErrorText(int code, QString defaultText) = 0;

protected:
    ~ILogicRegister() = default;
};
