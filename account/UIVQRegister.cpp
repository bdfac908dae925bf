/*
 * Drives the sign-up page: ResetPage empties the form and fetches a picture code, the register
 * button validates the fields in a fixed order and sends them through the ILogicRegister
 * interface, and OnRegisterResult either shows the activation-mail page or returns to the form
 * with an error and a new code. The page is tied to page 3 of the login window, and results that
 * arrive while that page is not showing are dropped. The agree checkbox gates the register button,
 * and the Enter key on the form follows the same gate.
 */
#include "account/UIVQRegister.h"

#include "ui_UIVQRegister.h"

#include "account/AccountFormSupport.h"
#include "app/common/CommonHelpers.h"
#include "shell/common/ShellHelpers.h"
#include "shell/interface/ILogicRegister.h"
#include "shell/interface/IUILogin.h"
#include "shell/interface/IVQInterface.h"
#include "shell/popup/VQCommonShowDlg.h"

#include <QKeyEvent>
#include <QUrl>
#include <QUrlQuery>

using namespace account_form;

namespace {
// Must equal the login window's PageRegister. It tags the picture-code requests and is checked
// before a registration result is handled.
const int kLoginPageRegister = 3;
}  // namespace

CUIVQRegister::CUIVQRegister(QWidget* parent) : CStyledWidget(parent), ui(std::make_unique<Ui::CUIVQRegister>()) {
    ui->setupUi(this);
    ui->label_error->hide();
    // Disabled until the terms checkbox is ticked (see on_checkBox_agree_toggled).
    ui->pushButton_register->setEnabled(false);
    RefuseIdeographs(ui->lineEdit_password);
    RefuseIdeographs(ui->lineEdit_passwordAgain);
    // Clicking the picture code asks for a new one, and Enter on the form page submits; both are
    // handled in eventFilter.
    ui->label_clientcodeshow->installEventFilter(this);
    ui->page_inputUserInfo->installEventFilter(this);
    m_pDots = new CLoadingDots(ui->page_loading, ui->widget_load1, ui->widget_load2, ui->widget_load3);
    m_pError = new CErrorText(this, {ui->label_error});
    m_pPictureCode = std::make_unique<CPictureCode>(ui->label_clientcodeshow, ui->lineEdit_clientcode, 0,
                                                    kLoginPageRegister);
}

CUIVQRegister::~CUIVQRegister() = default;

bool CUIVQRegister::IsCodeRequestOutstanding() const { return m_pPictureCode->IsOutstanding(); }

void CUIVQRegister::ResetPage() {
    for (QLineEdit* edit : {ui->lineEdit_email, ui->lineEdit_nickname, ui->lineEdit_password,
                            ui->lineEdit_passwordAgain, ui->lineEdit_clientcode})
        edit->clear();
    // Unticking the box also disables the button through the toggled slot; the explicit disable
    // below covers the case where it was already unticked.
    ui->checkBox_agree->setChecked(false);
    ui->pushButton_register->setEnabled(false);
    m_pError->Hide();
    ui->pushButton_cannotreciveemail->hide();
    // Every reset fetches a fresh picture code, so a code typed for an earlier form is never
    // reused.
    RequestValidationCode();
}

void CUIVQRegister::RequestValidationCode() {
    // The form page is shown only when the request actually goes out; otherwise the page shown
    // stays as it is.
    if (m_pPictureCode->Request()) ui->stackedWidget->setCurrentWidget(ui->page_inputUserInfo);
}

void CUIVQRegister::OnGetValidationCodeResult(QImage image) { m_pPictureCode->OnResult(image); }

void CUIVQRegister::ShowErrorText(const QString& text) { m_pError->Show(ui->label_error, text); }

void CUIVQRegister::on_pushButton_register_clicked() {
    const QString email = ui->lineEdit_email->text().trimmed();
    const QString name = ui->lineEdit_nickname->text().trimmed();
    const QString password = ui->lineEdit_password->text();
    const QString again = ui->lineEdit_passwordAgain->text();
    const QString code = ui->lineEdit_clientcode->text();
    // Checks run in order and only the first failure is shown. For example, an empty e-mail
    // reports "Enter email" and not also the format error, and a 7-character password fails the 8
    // to 16 length rule before the strength check is reached.
    if (const auto failed = FirstFailedCheck({
        {email.isEmpty(), QT_TR_NOOP("Enter email"), ui->lineEdit_email},
        {!IsValidEmail(email), QT_TR_NOOP("Incorrect account format"), ui->lineEdit_email},
        {name.isEmpty(), QT_TR_NOOP("Enter username"), ui->lineEdit_nickname},
        {name.size() > 40, QT_TR_NOOP("Username can not more than 40"), ui->lineEdit_nickname},
        {password.isEmpty(), QT_TR_NOOP("Enter password"), ui->lineEdit_password},
        {password.size() < 8 || password.size() > 16, QT_TR_NOOP("Incorrect password format(length between 8-16)"),
         ui->lineEdit_password},
        {!IsStrongPassword(password), QT_TR_NOOP("Incorrect password format"), ui->lineEdit_password},
        {again.isEmpty(), QT_TR_NOOP("Confirm new password"), ui->lineEdit_passwordAgain},
        {again != password, QT_TR_NOOP("Passwords do not match"), ui->lineEdit_passwordAgain},
        {code.isEmpty(), QT_TR_NOOP("Enter verification code"), ui->lineEdit_clientcode},
        })) {
        // The texts are marked with QT_TR_NOOP and translated only here, at display time, so they
        // follow the current language.
        ShowErrorText(tr(failed->text));
        failed->focus->setFocus();
        return;
    }
    if (auto* logic = QueryInterface<ILogicRegister>(GetInterfaceMgr()))
        logic->SendRegisterRequest(name, email, password, QString(), QString(), RegistrationLanguage(), code);
    // The loading page stays until OnRegisterResult switches away from it.
    ui->stackedWidget->setCurrentWidget(ui->page_loading);
}

void CUIVQRegister::OnRegisterResult(bool ok, int code) {
    // Returns early when the login window is not on the sign-up page, so a late result does not
    // change a page the user has left.
    if (!LoginWindowShows(kLoginPageRegister)) return;
    if (!ok) {
        CVQCommonShowDlg::ShowMsg(QObject::tr("Send Http Fail"), 1);
        ui->stackedWidget->setCurrentWidget(ui->page_inputUserInfo);
        // Each failed attempt asks for a new picture code before the user can try again.
        RequestValidationCode();
        return;
    }
    // 20000 is the only code handled as success. Any other code goes to the logic's error lookup,
    // with "Sign up Fail" as the fallback text.
    if (code == 20000) {
        // These two widgets are visible again after an earlier resend click had hidden them.
        ui->label_toLoginEmail_2->show();
        ui->pushButton_resendEmail->show();
        ui->pushButton_cannotreciveemail->hide();
        ui->label_toLoginEmail->setText(tr("Confirm your registration within 30 minutes\nusing the activation link "
                                           "sent to your email\n%1")
                                            .arg(ui->lineEdit_email->text().trimmed()));
        ui->stackedWidget->setCurrentWidget(ui->page_registersuccess);
        return;
    }
    QString text = tr("Sign up Fail");
    if (auto* logic = QueryInterface<ILogicRegister>(GetInterfaceMgr())) text = logic->GetErrorText(code, text);
    ShowErrorText(text);
    ui->stackedWidget->setCurrentWidget(ui->page_inputUserInfo);
    RequestValidationCode();
}

// The button's enabled state simply follows the checkbox.
void CUIVQRegister::on_checkBox_agree_toggled(bool checked) { ui->pushButton_register->setEnabled(checked); }

void CUIVQRegister::on_pushButton_seePassword_toggled(bool checked) {
    ui->lineEdit_password->setEchoMode(checked ? QLineEdit::Normal : QLineEdit::Password);
}

void CUIVQRegister::on_pushButton_seePasswordAgain_toggled(bool checked) {
    ui->lineEdit_passwordAgain->setEchoMode(checked ? QLineEdit::Normal : QLineEdit::Password);
}

void CUIVQRegister::on_pushButton_inputInfoBack_clicked() {
    // Page 0 is the login window's account page.
    if (auto* login = QueryInterface<IUILogin>(GetInterfaceMgr())) login->ShowPage(0);
}

void CUIVQRegister::on_pushButton_registersuccessBack_clicked() { on_pushButton_inputInfoBack_clicked(); }

void CUIVQRegister::on_pushButton_theTermsOfUse_clicked() {
    QUrl url(omdshell::MakerWebUrl());
    url.setPath(QStringLiteral("/legal/en_terms_of_us"));
    OpenUrl(url);
}

void CUIVQRegister::on_pushButton_resendEmail_clicked() {
    if (auto* logic = QueryInterface<ILogicRegister>(GetInterfaceMgr()))
        logic->SendResendActivationCodeRequest(ui->lineEdit_email->text().trimmed(),
                                               ui->lineEdit_password->text().trimmed());
    // After a resend, the resend offer is replaced by the link to help for missing mail.
    ui->label_toLoginEmail_2->hide();
    ui->pushButton_resendEmail->hide();
    ui->pushButton_cannotreciveemail->show();
}

void CUIVQRegister::on_pushButton_cannotreciveemail_clicked() {
    QUrl url(omdshell::MakerHelpUrl());
    url.setPath(QStringLiteral("/result/nomail"));
    url.setQuery(QStringLiteral("lang=en"));
    OpenUrl(url);
}

bool CUIVQRegister::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->label_clientcodeshow && event->type() == QEvent::MouseButtonRelease) {
        RequestValidationCode();
    } else if (watched == ui->page_inputUserInfo && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter submits only when the terms are accepted, the same gate as the button.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && ui->pushButton_register->isEnabled()) {
            on_pushButton_register_clicked();
            return true;
        }
    }
    return CStyledWidget::eventFilter(watched, event);
}

void CUIVQRegister::changeEvent(QEvent* event) {
    // retranslateUi resets only the form's own texts; texts set in code, such as the activation
    // note, keep their old language.
    if (event->type() == QEvent::LanguageChange) ui->retranslateUi(this);
    CStyledWidget::changeEvent(event);
}
