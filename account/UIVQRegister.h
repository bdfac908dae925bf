#pragma once
// The sign-up page of the login window (its page 3; interface 8): e-mail, user name and
// password checked here, a picture code typed back, the registration sent through the
// registration logic (interface 7), then the note about the activation mail with its resend.
// GUI thread only.
#include "shell/interface/IUIRegister.h"

#include "shell/chrome/FramelessChrome.h"

#include <memory>

namespace Ui {
class CUIVQRegister;
}
namespace account_form {
class CErrorText;
class CLoadingDots;
class CPictureCode;
}  // namespace account_form

class CUIVQRegister : public CStyledWidget, public IUIRegister {
    Q_OBJECT
public:
    explicit CUIVQRegister(QWidget* parent = nullptr);
    ~CUIVQRegister() override;

    // Empties the form and asks for a new picture code; the login window calls it before
    // showing the page.
    void ResetPage();
    void RequestValidationCode();

    // IUIRegister
    void OnGetValidationCodeResult(QImage image) override;
    void OnRegisterResult(bool ok, int code) override;

    Ui::CUIVQRegister* Form() const { return ui.get(); }
    bool IsCodeRequestOutstanding() const;

public slots:
    void on_pushButton_register_clicked();
    void on_checkBox_agree_toggled(bool checked);
    void on_pushButton_seePassword_toggled(bool checked);
    void on_pushButton_seePasswordAgain_toggled(bool checked);
    void on_pushButton_inputInfoBack_clicked();
    void on_pushButton_registersuccessBack_clicked();
    void on_pushButton_theTermsOfUse_clicked();
    void on_pushButton_resendEmail_clicked();
    void on_pushButton_cannotreciveemail_clicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void ShowErrorText(const QString& text);

    std::unique_ptr<Ui::CUIVQRegister> ui;
    account_form::CLoadingDots* m_pDots = nullptr;
    account_form::CErrorText* m_pError = nullptr;
    std::unique_ptr<account_form::CPictureCode> m_pPictureCode;
};
