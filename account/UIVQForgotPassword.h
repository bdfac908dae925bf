#pragma once
// The password-reset page of the login window (its page 4; interface 9): the account's
// e-mail and a picture code ask the cloud to mail a security code; that code and the new
// password twice set it. Requests go through the registration logic (interface 7).
// GUI thread only.
#include "shell/interface/IUIForgotPassword.h"

#include "shell/chrome/FramelessChrome.h"

#include <memory>

namespace Ui {
class CUIVQForgotPassword;
}
namespace account_form {
class CErrorText;
class CLoadingDots;
class CPictureCode;
}  // namespace account_form

class CUIVQForgotPassword : public CStyledWidget, public IUIForgotPassword {
    Q_OBJECT
public:
    explicit CUIVQForgotPassword(QWidget* parent = nullptr);
    ~CUIVQForgotPassword() override;

    // Empties the fields and asks for a new picture code; the login window calls it before
    // showing the page.
    void ResetPage();
    void RequestValidationCode();

    // IUIForgotPassword
    void OnGetValidationCodeResult(QImage image) override;
    void OnRequestResetPwdResult(bool ok, int code) override;
    void OnResetPwdResult(bool ok, int code) override;

    Ui::CUIVQForgotPassword* Form() const { return ui.get(); }
    // Step 2, "Reset password"; its name does not follow the button's, so the constructor
    // connects it.
    void on_pushButton_pushButton_inputSecurityCodeResetPassword_clicked();
    bool IsCodeRequestOutstanding() const;

public slots:
    void on_pushButton_inputEmailNext_clicked();
    void on_lineEdit_clientcode_returnPressed();
    void on_lineEdit_lineEdit_securitycode_passwordAgain_returnPressed();
    void on_pushButton_securitycode_seePassword_toggled(bool checked);
    void on_pushButton_securitycode_seePasswordAgain_toggled(bool checked);
    void on_pushButton_inputEmailBack_clicked();
    void on_pushButton_inputSecurityCodeBack_clicked();
    void on_pushButton_resetpasswordSuccessBack_clicked();
    void on_pushButton_resetpasswordsuccessReturn_clicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString ErrorText(int code, const char* defaultText) const;

    std::unique_ptr<Ui::CUIVQForgotPassword> ui;
    account_form::CLoadingDots* m_pDots = nullptr;
    account_form::CErrorText* m_pError = nullptr;
    std::unique_ptr<account_form::CPictureCode> m_pPictureCode;
};
