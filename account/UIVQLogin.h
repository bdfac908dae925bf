#pragma once
// The sign-in screen, page 0 of the main window: a card of five pages (account and
// password, signing in, QR code, sign-up, password reset) between a top bar (language) and a
// bottom bar ("Keep me logged in for next 7 days", region); the QR page's content and the
// sign-up and password-reset pages are built when first needed. It sends nothing itself: every
// sign-in goes through the sign-in logic (interface 1), which answers through IUILogin
// (interface 11). GUI thread only.

#include "shell/interface/IUILogin.h"

#include <QWidget>
#include <memory>

class CUILoginQRCode;
class ILogicTimerSource;
class CUIVQForgotPassword;
class CUIVQRegister;

namespace Ui {
class CUIVQLogin;
class CUILoginQRCodePage;
}

class CUIVQLogin : public QWidget, public IUILogin {
    Q_OBJECT
public:
    enum { PageLogin = 0, PageLogging = 1, PageQRCode = 2, PageRegister = 3, PageForgotPassword = 4 };

    explicit CUIVQLogin(QWidget* parent = nullptr);
    ~CUIVQLogin() override;

    // IUILogin
    void ShowPage(int page) override;
    int GetCurrentPage() override;
    void ShowLoginError(QString text) override;
    void OnGetQRCodeTokenResult(bool ok, QString code, QImage image) override;
    void ScheduleQRCodeCheck(int seconds) override;
    bool IsKeepLoggedInChecked() override;
    void ClearKeepLoggedIn() override;
    QString GetAccountName() override;

    // 11 this window; 8 the sign-up page and 9 the password-reset page; any other id null.
    // The sign-up and password-reset pages are built when first shown or asked for (on the GUI
    // thread); BuiltInterface answers null for them until then and builds nothing.
    IVQInterface* GetInterface(int id);
    IVQInterface* BuiltInterface(int id);
    bool AccountPagesBuilt() const { return m_pRegister != nullptr; }

    // Shows the remembered account masked and asks for the automatic sign-in.
    void LoadLastLoginAccount();
    // LoadLastLoginAccount, then the password is emptied.
    void ResetAccountPage();

    // The remembered account as shown: the 4th to 7th characters (of the part before "@")
    // become "*".
    static QString MaskAccountName(const QString& name);


    // pages 3 and 4 (built here when they are not yet)
    CUIVQRegister* RegisterPage();
    CUIVQForgotPassword* ForgotPasswordPage();
    // the QR page's picture (the page is built here when it is not yet)
    CUILoginQRCode* QRCodePicture();
    bool QRCodePageBuilt() const { return m_qrPage != nullptr; }

signals:
    // The sign-up and password-reset pages (8 and 9) have just been built.
    void signal_accountPagesBuilt();

public slots:
    void slot_btnClickLogin();
    void slot_btnClickLoginBrindle();
    void slot_btnClickLoginFaceBook();
    // The partner (0) or Facebook (1) sign-in dialog, modal; "Logging in" once it has started one.
    void RunOAuthDialog(int kind);
    void slot_btnClickCancel();
    void slot_btnClickSwitchToQRCode();
    void slot_btnClickSwitchToAccount();
    void slot_btnClickQRcodeRefresh();
    void slot_btnClickSelectLocation();
    void slot_btnClickSelectLanguage();
    void on_pushButton_login_forgotPassword_clicked();
    void on_pushButton_login_register_clicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Runs the region or language dialog; the name of a changed choice, else empty.
    QString RunSelectLocation(int mode);
    // the sign-up and password-reset pages in pages 3 and 4, once
    void EnsureAccountPages();
    // the QR page's content in page 2, once (UILoginQRCodePage.ui)
    void EnsureQRCodePage();
    void RetranslateComposedTexts();
    void UpdateLoginButtonTexts();
    void HideLoginError();
    void FocusAccountOrPassword();

    ILogicTimerSource* m_pTimers;  // the error row's timer (5 s); the source in force when made
    int m_nErrorTimerId = 0;
    int m_nLoginTimerId = 0;
    // The remembered account: while m_bAccountEdited is false the account field shows
    // m_strLastLoginName masked.
    bool m_bAccountEdited = true;
    QString m_strLastLoginName;

    CUIVQRegister* m_pRegister = nullptr;
    CUIVQForgotPassword* m_pForgotPassword = nullptr;

    // The form (UIVQLogin.ui).
    std::unique_ptr<Ui::CUIVQLogin> ui;
    std::unique_ptr<Ui::CUILoginQRCodePage> m_qrPage;
};
