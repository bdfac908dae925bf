/*
 * Runs the two-step password reset through the registration logic, showing the loading page while
 * a request is out. Step 1 sends the e-mail and the picture code; step 2 sends the mailed security
 * code and the new password. The result handlers return the stacked widget to the right step and
 * show errors in that step's label, but only while the login window shows page 4. The picture code
 * helper is asked for a new code on reset, on a click on its picture and after a failed step 1.
 */
#include "account/UIVQForgotPassword.h"

#include "ui_UIVQForgotPassword.h"

#include "account/AccountFormSupport.h"
#include "app/common/CommonHelpers.h"
#include "shell/interface/ILogicRegister.h"
#include "shell/interface/IUILogin.h"
#include "shell/interface/IVQInterface.h"
#include "shell/popup/VQCommonShowDlg.h"


using namespace account_form;

namespace {
const int kLoginPageForgotPassword = 4;

// Page 0 of the login window is where the back button of step 1 and both buttons of the success
// page lead.
void ShowLoginAccountPage() {
    if (auto* login = QueryInterface<IUILogin>(GetInterfaceMgr())) login->ShowPage(0);
}
}  // namespace

CUIVQForgotPassword::CUIVQForgotPassword(QWidget* parent)
    : CStyledWidget(parent), ui(std::make_unique<Ui::CUIVQForgotPassword>()) {
    ui->setupUi(this);
    ui->label_error->hide();
    ui->label_error_securitycode->hide();
    RefuseIdeographs(ui->lineEdit_securitycode_password);
    RefuseIdeographs(ui->lineEdit_lineEdit_securitycode_passwordAgain);
    ui->label_clientcodeshow->installEventFilter(this);
    // the slot's name does not follow the button's object name: connected here
    connect(ui->pushButton_inputSecurityCodeResetPassword, &QPushButton::clicked, this,
            &CUIVQForgotPassword::on_pushButton_pushButton_inputSecurityCodeResetPassword_clicked);
    m_pDots = new CLoadingDots(ui->page_loading, ui->widget_load1, ui->widget_load2, ui->widget_load3);
    m_pError = new CErrorText(this, {ui->label_error, ui->label_error_securitycode});
    // The helper holds the picture label and its input field; 4 is this page's number on the login
    // window.
    m_pPictureCode = std::make_unique<CPictureCode>(ui->label_clientcodeshow, ui->lineEdit_clientcode, 1,
                                                    kLoginPageForgotPassword);
}

CUIVQForgotPassword::~CUIVQForgotPassword() = default;

bool CUIVQForgotPassword::IsCodeRequestOutstanding() const { return m_pPictureCode->IsOutstanding(); }

QString CUIVQForgotPassword::ErrorText(int code, const char* defaultText) const {
    // The fallback text is translated first. The registration logic may replace it with a text for
    // the code, and without that logic the fallback is used.
    const QString text = tr(defaultText);
    auto* logic = QueryInterface<ILogicRegister>(GetInterfaceMgr());
    return logic ? logic->GetErrorText(code, text) : text;
}

void CUIVQForgotPassword::ResetPage() {
    m_pError->Hide();
    for (QLineEdit* edit : {ui->lineEdit_email, ui->lineEdit_clientcode, ui->lineEdit_securityCode,
                            ui->lineEdit_securitycode_password, ui->lineEdit_lineEdit_securitycode_passwordAgain})
        edit->clear();
    RequestValidationCode();
}

void CUIVQForgotPassword::RequestValidationCode() {
    // The page goes back to step 1 only when the helper actually sends a request.
    if (m_pPictureCode->Request()) ui->stackedWidget->setCurrentWidget(ui->page_inputEmail);
}

void CUIVQForgotPassword::OnGetValidationCodeResult(QImage image) { m_pPictureCode->OnResult(image); }

void CUIVQForgotPassword::on_pushButton_inputEmailNext_clicked() {
    const QString email = ui->lineEdit_email->text().trimmed();
    const QString code = ui->lineEdit_clientcode->text();
    // Checks run in order, and only the first failure is shown, with focus moved to its field. For
    // example, an empty e-mail reports "Enter email", not the format error.
    if (const auto failed = FirstFailedCheck({
        {email.isEmpty(), QT_TR_NOOP("Enter email"), ui->lineEdit_email},
        {!IsValidEmail(email), QT_TR_NOOP("Incorrect account format"), ui->lineEdit_email},
        {code.isEmpty(), QT_TR_NOOP("Enter verification code"), ui->lineEdit_clientcode},
        })) {
        m_pError->Show(ui->label_error, tr(failed->text));
        failed->focus->setFocus();
        return;
    }
    // The e-mail is trimmed, but the picture code is sent as typed.
    if (auto* logic = QueryInterface<ILogicRegister>(GetInterfaceMgr())) logic->SendRequestResetPwdRequest(email, code);
    ui->stackedWidget->setCurrentWidget(ui->page_loading);
}

void CUIVQForgotPassword::on_lineEdit_clientcode_returnPressed() { on_pushButton_inputEmailNext_clicked(); }

void CUIVQForgotPassword::OnRequestResetPwdResult(bool ok, int code) {
    // A late answer that arrives after the user has left this page is dropped, so it cannot move
    // the page.
    if (!LoginWindowShows(kLoginPageForgotPassword)) return;
    if (!ok) {
        CVQCommonShowDlg::ShowMsg(QObject::tr("Send Http Fail"), 1);
        ui->stackedWidget->setCurrentWidget(ui->page_inputEmail);
        RequestValidationCode();
        return;
    }
    // Only code 20000 advances to step 2. Any other code shows its text under step 1 and fetches a
    // new picture code.
    if (code == 20000) {
        ui->label_tipSecurityCode->setText(
            tr("Security code has been sent to your email\n%1 \nPlease verify the code within 10 minutes")
                .arg(ui->lineEdit_email->text().trimmed()));
        // Step 2's fields are cleared so nothing typed for an earlier mail is sent with the new
        // security code.
        ui->lineEdit_securityCode->clear();
        ui->lineEdit_securitycode_password->clear();
        ui->lineEdit_lineEdit_securitycode_passwordAgain->clear();
        ui->stackedWidget->setCurrentWidget(ui->page_inputEmailCode);
        return;
    }
    m_pError->Show(ui->label_error, ErrorText(code, QT_TR_NOOP("Reset Password Send Email Fail")));
    ui->stackedWidget->setCurrentWidget(ui->page_inputEmail);
    RequestValidationCode();
}

void CUIVQForgotPassword::on_pushButton_pushButton_inputSecurityCodeResetPassword_clicked() {
    const QString securityCode = ui->lineEdit_securityCode->text().trimmed();
    const QString password = ui->lineEdit_securitycode_password->text();
    const QString again = ui->lineEdit_lineEdit_securitycode_passwordAgain->text();
    // The first failure in order is reported. Example: a 7-character password fails the length
    // check before IsStrongPassword is asked, while a 12-character one goes on to the strength
    // check.
    if (const auto failed = FirstFailedCheck({
        {securityCode.isEmpty(), QT_TR_NOOP("Enter Email Security code"), ui->lineEdit_securityCode},
        {password.isEmpty(), QT_TR_NOOP("Enter New password"), ui->lineEdit_securitycode_password},
        {password.size() < 8 || password.size() > 16, QT_TR_NOOP("Incorrect password format(length between 8-16)"),
         ui->lineEdit_securitycode_password},
        {!IsStrongPassword(password), QT_TR_NOOP("Incorrect password format"), ui->lineEdit_securitycode_password},
        {again.isEmpty(), QT_TR_NOOP("Confirm new password"), ui->lineEdit_lineEdit_securitycode_passwordAgain},
        {again != password, QT_TR_NOOP("Passwords do not match"), ui->lineEdit_lineEdit_securitycode_passwordAgain},
        })) {
        m_pError->Show(ui->label_error_securitycode, tr(failed->text));
        failed->focus->setFocus();
        return;
    }
    // The e-mail from step 1 is read again here, so it must still be in its field.
    if (auto* logic = QueryInterface<ILogicRegister>(GetInterfaceMgr()))
        logic->SendResetPwdRequest(ui->lineEdit_email->text().trimmed(), password, securityCode);
    ui->stackedWidget->setCurrentWidget(ui->page_loading);
}

void CUIVQForgotPassword::on_lineEdit_lineEdit_securitycode_passwordAgain_returnPressed() {
    on_pushButton_pushButton_inputSecurityCodeResetPassword_clicked();
}

void CUIVQForgotPassword::OnResetPwdResult(bool ok, int code) {
    if (!LoginWindowShows(kLoginPageForgotPassword)) return;
    // A failed step 2 stays on step 2 and keeps the current picture code; only step 1 failures
    // fetch a new one.
    if (!ok) {
        ui->stackedWidget->setCurrentWidget(ui->page_inputEmailCode);
        CVQCommonShowDlg::ShowMsg(QObject::tr("Send Http Fail"), 1);
        return;
    }
    if (code == 20000) {
        ui->stackedWidget->setCurrentWidget(ui->page_resetSuccess);
        return;
    }
    m_pError->Show(ui->label_error_securitycode, ErrorText(code, QT_TR_NOOP("Reset Password Fail")));
    ui->stackedWidget->setCurrentWidget(ui->page_inputEmailCode);
}

void CUIVQForgotPassword::on_pushButton_securitycode_seePassword_toggled(bool checked) {
    ui->lineEdit_securitycode_password->setEchoMode(checked ? QLineEdit::Normal : QLineEdit::Password);
}

void CUIVQForgotPassword::on_pushButton_securitycode_seePasswordAgain_toggled(bool checked) {
    ui->lineEdit_lineEdit_securitycode_passwordAgain->setEchoMode(checked ? QLineEdit::Normal : QLineEdit::Password);
}

void CUIVQForgotPassword::on_pushButton_inputEmailBack_clicked() { ShowLoginAccountPage(); }

// Going back clears the e-mail and the picture code but does not fetch a new picture.
void CUIVQForgotPassword::on_pushButton_inputSecurityCodeBack_clicked() {
    ui->lineEdit_email->clear();
    ui->lineEdit_clientcode->clear();
    ui->stackedWidget->setCurrentWidget(ui->page_inputEmail);
}

void CUIVQForgotPassword::on_pushButton_resetpasswordSuccessBack_clicked() { ShowLoginAccountPage(); }

void CUIVQForgotPassword::on_pushButton_resetpasswordsuccessReturn_clicked() { ShowLoginAccountPage(); }

bool CUIVQForgotPassword::eventFilter(QObject* watched, QEvent* event) {
    // A release on the picture asks for a new code, and the event still reaches the base filter.
    if (watched == ui->label_clientcodeshow && event->type() == QEvent::MouseButtonRelease) RequestValidationCode();
    return CStyledWidget::eventFilter(watched, event);
}

void CUIVQForgotPassword::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) ui->retranslateUi(this);
    CStyledWidget::changeEvent(event);
}
