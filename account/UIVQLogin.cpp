/*
 * Builds and drives the sign-in card: a stacked widget whose pages are the account form, the
 * signing-in wait, the QR code, sign-up and password reset, switched only through ShowPage. The QR
 * page's form and the sign-up and password-reset widgets are created on first use by
 * EnsureQRCodePage and EnsureAccountPages, so every path that touches them calls one of these
 * first. Typed credentials, the remembered account and the OAuth dialogs all end in calls on the
 * ILogicLogin interface, and the logic reports back through the IUILogin methods here. Two timers
 * share timerEvent: a zero-length one that sends the account sign-in, and the error row's timeout
 * taken from the logic timer source.
 */
#include "account/UIVQLogin.h"
#include "account/VQLoginOAuth.h"
#include "ui_UILoginQRCodePage.h"
#include "ui_UIVQLogin.h"

#include "account/UILoginQRCode.h"
#include "app/common/LogicTimers.h"
#include "account/UISelectLocation.h"
#include "shell/common/WidgetHelpers.h"
#include "account/UIVQForgotPassword.h"
#include "account/UIVQRegister.h"

#include "app/crypto/CryptoHelpers.h"
#include "app/paths/DataPaths.h"
#include "logdll/VQLog.h"
#include "shell/chrome/FramelessChrome.h"
#include "shell/common/ShellHelpers.h"
#include "shell/interface/ILogicLogin.h"
#include "shell/interface/IVQInterface.h"

#include <QCheckBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyleOption>
#include <QThread>
#include <QTimerEvent>
#include <QVBoxLayout>

static void InitLoginResources() {
    Q_INIT_RESOURCE(login);
    Q_INIT_RESOURCE(register);
}

namespace {

// Passed to the logic timer source in ShowLoginError; when it fires, timerEvent hides the error
// row.
const int kErrorShowMs = 5000;  // how long an error stays shown

}  // namespace


CUIVQLogin::CUIVQLogin(QWidget* parent)
    : QWidget(parent), m_pTimers(GetLogicTimerSource()), ui(new Ui::CUIVQLogin()) {
    // Both resource sets must be registered before setupUi, whose form refers to their images.
    InitLoginResources();
    omdshell::InitShellLook();
    ui->setupUi(this);
    // This returns at once here, because the QR page's form is not built yet; EnsureQRCodePage
    // calls it again once it is.
    RetranslateComposedTexts();
    ui->stackedWidget->setCurrentIndex(PageLogin);
    ui->widget_loginerror->hide();  // the warning flag shows only with an error beside it

    connect(ui->pushButton_login, &QPushButton::clicked, this, &CUIVQLogin::slot_btnClickLogin);
    connect(ui->pushButton_loginBrindle, &QPushButton::clicked, this, &CUIVQLogin::slot_btnClickLoginBrindle);
    connect(ui->pushButton_loginFaceBook, &QPushButton::clicked, this, &CUIVQLogin::slot_btnClickLoginFaceBook);
    connect(ui->pushButton_login_cancel, &QPushButton::clicked, this, &CUIVQLogin::slot_btnClickCancel);
    connect(ui->pushButton_switchToQRCode, &QPushButton::clicked, this, &CUIVQLogin::slot_btnClickSwitchToQRCode);
    connect(ui->pushButton_selectLocation, &QPushButton::clicked, this, &CUIVQLogin::slot_btnClickSelectLocation);
    connect(ui->pushButton_changelanguage, &QPushButton::clicked, this, &CUIVQLogin::slot_btnClickSelectLanguage);

    // Both fields are filtered so Enter moves from the account to the password and submits from
    // the password, and so focusing the account field can drop the remembered account (see
    // eventFilter).
    ui->lineEdit_username->installEventFilter(this);
    ui->lineEdit_password->installEventFilter(this);

    // Region, language, Facebook, "Remember me", sign-up and password reset are not offered.
    for (QWidget* w : std::initializer_list<QWidget*>{ui->pushButton_loginFaceBook, ui->label_2,
                       ui->label_Area, ui->pushButton_selectLocation,
                       ui->widget_8, ui->widget_languageflag, ui->label_language,
                       ui->pushButton_changelanguage, ui->checkBox_SaveUserName,
                       ui->pushButton_login_forgotPassword, ui->pushButton_login_register})
        w->hide();
    // With the buttons between them hidden, both spacers are shrunk to zero width so no gap is
    // left where they were.
    ui->horizontalSpacer_oauth->changeSize(0, 20, QSizePolicy::Fixed, QSizePolicy::Minimum);
    ui->horizontalSpacer_bottom->changeSize(0, 20, QSizePolicy::Fixed, QSizePolicy::Minimum);

    UpdateLoginButtonTexts();
    // (the QR page and the sign-up and password-reset pages are built when first needed)
}

CUILoginQRCode* CUIVQLogin::QRCodePicture() {
    // Every access to m_qrPage goes through here or EnsureQRCodePage, because m_qrPage stays null
    // until the page is first needed.
    EnsureQRCodePage();
    return m_qrPage->widget_QRCode;
}

void CUIVQLogin::EnsureQRCodePage() {
    // Built once; later calls return at once, so the buttons are connected only once.
    if (m_qrPage) return;
    m_qrPage = std::make_unique<Ui::CUILoginQRCodePage>();
    // The second form is set up inside the existing, empty page_QRCode, so the page's index in the
    // stack stays PageQRCode.
    m_qrPage->setupUi(ui->page_QRCode);
    RetranslateComposedTexts();
    connect(m_qrPage->pushButton_switchToAccount, &QPushButton::clicked, this,
            &CUIVQLogin::slot_btnClickSwitchToAccount);
    connect(m_qrPage->pushButton_QRCodeRefresh, &QPushButton::clicked, this, &CUIVQLogin::slot_btnClickQRcodeRefresh);
}

void CUIVQLogin::EnsureAccountPages() {
    // Returns without building when the pages exist or when called from another thread, since
    // widgets may only be created on the GUI thread; RegisterPage and ForgotPasswordPage then
    // return null.
    if (m_pRegister || QThread::currentThread() != thread()) return;
    auto place = [this](int page, QWidget* content, const char* name) {
        QWidget* holder = ui->stackedWidget->widget(page);
        // The holder page gets its first layout here. Building a second time would try to add
        // another layout, which the m_pRegister check above prevents.
        auto* layout = new QVBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        content->setObjectName(name);
        // Adding to the layout reparents the widget to the holder page, so Qt's parent ownership
        // deletes both pages and no delete is needed in the destructor.
        layout->addWidget(content);
    };
    m_pRegister = new CUIVQRegister;
    place(PageRegister, m_pRegister, "widget_registerMain");
    m_pForgotPassword = new CUIVQForgotPassword;
    place(PageForgotPassword, m_pForgotPassword, "widget_forgotPasswordMain");
    // Emitted once, only on the call that actually built the pages.
    emit signal_accountPagesBuilt();
}

CUIVQRegister* CUIVQLogin::RegisterPage() {
    EnsureAccountPages();
    return m_pRegister;
}

CUIVQForgotPassword* CUIVQLogin::ForgotPasswordPage() {
    EnsureAccountPages();
    return m_pForgotPassword;
}

CUIVQLogin::~CUIVQLogin() {
    // Only the error timer comes from the shared timer source and has to be stopped there; a zero
    // id means none is running.
    if (m_nErrorTimerId) m_pTimers->StopTimer(this, m_nErrorTimerId);
}

// Texts made of a translated part and a quotation mark, which the form cannot hold.
void CUIVQLogin::RetranslateComposedTexts() {
    if (!m_qrPage) return;
    // The quotation marks are added in code around the translated words, so a language change must
    // call this again after retranslateUi.
    m_qrPage->label_4->setText(tr("click") + QLatin1Char('"'));
    m_qrPage->label_5->setText(QLatin1Char('"') + tr("to scan QR code Log in on your PC"));
}

void CUIVQLogin::UpdateLoginButtonTexts() {
    // Set in code rather than taken from the form, so changeEvent calls this after retranslateUi
    // replaces the form's texts.
    ui->pushButton_login->setText(tr("Login with OM account"));
    ui->pushButton_loginBrindle->setText(tr("Login with QJ account"));
    ui->pushButton_loginFaceBook->setText(tr("Login with Facebook account"));
}

// ---- IUILogin --------------------------------------------------------------------------

void CUIVQLogin::ShowPage(int page) {
    switch (page) {
    case PageLogin:
        ui->stackedWidget->setCurrentIndex(PageLogin);
        // Showing the account page always moves focus, which matters for the remembered account
        // (see FocusAccountOrPassword).
        FocusAccountOrPassword();
        break;
    case PageLogging: ui->stackedWidget->setCurrentIndex(PageLogging); break;
    case PageQRCode:
        EnsureQRCodePage();
        ui->stackedWidget->setCurrentIndex(PageQRCode);
        // Entering the QR page always restarts it in the generating state, whatever it showed
        // before.
        m_qrPage->widget_QRCode->SetState(CUILoginQRCode::StateGenerating);
        break;
    case PageRegister:
        EnsureAccountPages();
        // Each entry into sign-up or password reset starts from an empty form with a new picture
        // code.
        m_pRegister->ResetPage();
        ui->stackedWidget->setCurrentIndex(PageRegister);
        break;
    case PageForgotPassword:
        EnsureAccountPages();
        m_pForgotPassword->ResetPage();
        ui->stackedWidget->setCurrentIndex(PageForgotPassword);
        break;
    // Unknown page numbers are ignored and the current page stays.
    default: break;
    }
}

int CUIVQLogin::GetCurrentPage() {
    const int index = ui->stackedWidget->currentIndex();
    // Any index outside 0 to 4, such as -1 from an empty stack, is reported as the account page.
    return index >= PageLogin && index <= PageForgotPassword ? index : PageLogin;
}

void CUIVQLogin::ShowLoginError(QString text) {
    // Errors are shown only on the account page, so the card returns there first, and its focus
    // rule applies.
    ShowPage(PageLogin);
    ui->label_loginerrorshow->setText(text);
    ui->widget_loginerror->show();
    // A second error replaces the first and restarts the full 5 seconds rather than expiring with
    // the earlier one.
    if (m_nErrorTimerId) m_pTimers->StopTimer(this, m_nErrorTimerId);
    m_nErrorTimerId = m_pTimers->StartTimer(this, kErrorShowMs);
}

void CUIVQLogin::HideLoginError() {
    if (m_nErrorTimerId) m_pTimers->StopTimer(this, m_nErrorTimerId);
    m_nErrorTimerId = 0;
    ui->label_loginerrorshow->clear();
    ui->widget_loginerror->hide();
}

void CUIVQLogin::OnGetQRCodeTokenResult(bool ok, QString code, QImage image) {
    if (!ok) {
        // A failed token request only changes the picture's state; any earlier code stays as it
        // was.
        QRCodePicture()->SetState(CUILoginQRCode::StateFailed);
        return;
    }
    QRCodePicture()->SetQRCode(code, image);
    QRCodePicture()->SetState(CUILoginQRCode::StateShown);
}

void CUIVQLogin::ScheduleQRCodeCheck(int seconds) { QRCodePicture()->ScheduleCheck(seconds); }

bool CUIVQLogin::IsKeepLoggedInChecked() { return ui->checkBox_AutoLogin->isChecked(); }

void CUIVQLogin::ClearKeepLoggedIn() { ui->checkBox_AutoLogin->setChecked(false); }

QString CUIVQLogin::GetAccountName() {
    // While the remembered account has not been touched, the field holds a masked copy, so the
    // unmasked name is returned instead of the field's text.
    if (!m_bAccountEdited && !m_strLastLoginName.isEmpty()) return m_strLastLoginName;
    return ui->lineEdit_username->text();
}

IVQInterface* CUIVQLogin::GetInterface(int id) {
    // Asking for interface 8 or 9 builds the pages, so callers never get null for them on the GUI
    // thread; BuiltInterface alone does not build.
    if (id == IUIRegister::kInterfaceId || id == IUIForgotPassword::kInterfaceId) EnsureAccountPages();
    return BuiltInterface(id);
}

IVQInterface* CUIVQLogin::BuiltInterface(int id) {
    switch (id) {
    // Null until EnsureAccountPages has run.
    case IUIRegister::kInterfaceId: return static_cast<IUIRegister*>(m_pRegister);
    case IUIForgotPassword::kInterfaceId: return static_cast<IUIForgotPassword*>(m_pForgotPassword);
    case 11: return static_cast<IUILogin*>(this);
    default: return nullptr;
    }
}

// ---- remembered account ----------------------------------------------------------------

QString CUIVQLogin::MaskAccountName(const QString& name) {
    const int at = name.indexOf(QLatin1Char('@'));
    QString head = at >= 0 ? name.left(at) : name;
    const QString tail = at >= 0 ? name.mid(at) : QString();
    // The loop covers indices 3 to 6, so at most four characters change; "abcde" becomes "abc**".
    for (int i = 3; i < head.size() && i < 7; ++i) head[i] = QLatin1Char('*');
    return head + tail;
}

void CUIVQLogin::LoadLastLoginAccount() {
    QString name;
    // A read failure and an empty stored name are treated the same way: no remembered account.
    if (!ReadSetIniEncrypted(QStringLiteral("LastLoginName"), name) || name.isEmpty()) {
        m_strLastLoginName.clear();
        // With nothing remembered, the field counts as already edited, so focusing it later does
        // not clear what the user types.
        m_bAccountEdited = true;
        ui->lineEdit_username->clear();
        ui->checkBox_SaveUserName->setChecked(false);
    } else {
        m_strLastLoginName = name;
        m_bAccountEdited = false;
        // The field shows only the masked form. The real name stays in m_strLastLoginName and is
        // what GetAccountName and the sign-in request use.
        ui->lineEdit_username->setText(MaskAccountName(name));
    }
    // The automatic sign-in is asked for whether or not an account was remembered; the logic
    // decides whether to act.
    if (auto* logic = QueryInterface<ILogicLogin>(GetInterfaceMgr())) logic->TryAutoLogin();
    // A filled, masked field sends focus to the password. Focusing the account field instead would
    // fire the FocusIn branch of eventFilter and discard the remembered account.
    FocusAccountOrPassword();
}

void CUIVQLogin::ResetAccountPage() {
    LoadLastLoginAccount();
    ui->lineEdit_password->clear();
}

void CUIVQLogin::FocusAccountOrPassword() {
    if (ui->lineEdit_username->text().isEmpty())
        ui->lineEdit_username->setFocus();
    else
        ui->lineEdit_password->setFocus();
}

// ---- sign-in ---------------------------------------------------------------------------

void CUIVQLogin::slot_btnClickLogin() {
    // Empty fields are caught here before any request. The username is checked first, so with both
    // empty only its message shows.
    if (ui->lineEdit_username->text().isEmpty()) {
        ShowLoginError(tr("Must fill in the username"));
        ui->lineEdit_username->setFocus();
        return;
    }
    if (ui->lineEdit_password->text().isEmpty()) {
        ShowLoginError(tr("Must fill in the password"));
        ui->lineEdit_password->setFocus();
        return;
    }
    ShowPage(PageLogging);
    // A second click before the timer fires restarts it, so only one request is sent.
    if (m_nLoginTimerId) killTimer(m_nLoginTimerId);
    // A zero-length timer sends the request from a later pass of the event loop, after the switch
    // to the signing-in page.
    m_nLoginTimerId = startTimer(0);
}

void CUIVQLogin::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_nLoginTimerId) {
        killTimer(m_nLoginTimerId);
        m_nLoginTimerId = 0;
        // The same choice as GetAccountName: the unmasked remembered name while the field is
        // untouched, otherwise the typed text.
        const QString account =
            !m_bAccountEdited && !m_strLastLoginName.isEmpty() ? m_strLastLoginName : ui->lineEdit_username->text();
        if (auto* logic = QueryInterface<ILogicLogin>(GetInterfaceMgr()))
            logic->SendHttpVQLoginRequest(account, ui->lineEdit_password->text());
        return;
    }
    // The non-zero test stops a zero id from matching an unrelated timer event.
    if (m_nErrorTimerId && event->timerId() == m_nErrorTimerId) {
        // HideLoginError clears the id, so the next ShowLoginError starts a fresh timer.
        HideLoginError();
        return;
    }
    // Timer ids that belong to neither timer go to the base class.
    QWidget::timerEvent(event);
}

void CUIVQLogin::slot_btnClickCancel() {
    ShowPage(PageLogin);
    // The page changes first, so the account form shows even if no logic interface is found.
    if (auto* logic = QueryInterface<ILogicLogin>(GetInterfaceMgr())) logic->CancelLogin();
}

void CUIVQLogin::slot_btnClickLoginBrindle() { RunOAuthDialog(CVQLoginOAuth::KindPartner); }

void CUIVQLogin::slot_btnClickLoginFaceBook() { RunOAuthDialog(CVQLoginOAuth::KindFaceBook); }

void CUIVQLogin::RunOAuthDialog(int kind) {
    CVQLoginOAuth dialog(kind, this);
    // exec blocks until the dialog closes; the dialog lives on this stack frame and is destroyed
    // on return.
    dialog.exec();
    // Closing the dialog, or a failed or refused sign-in, leaves the current page as it is.
    if (dialog.GetResult() == CVQLoginOAuth::ResultStarted) ShowPage(PageLogging);
}

void CUIVQLogin::slot_btnClickSwitchToQRCode() { ShowPage(PageQRCode); }
void CUIVQLogin::slot_btnClickSwitchToAccount() { ShowPage(PageLogin); }
void CUIVQLogin::slot_btnClickQRcodeRefresh() { QRCodePicture()->slot_btnClickRefresh(); }
// The region (mode 0) or language (mode 1) dialog, 25 px below the centre; a changed choice
// shows its name. A new region asks the newly chosen server for a fresh QR code when the
// QR page shows.
QString CUIVQLogin::RunSelectLocation(int mode) {
    CUISelectLocation dialog(mode, this);
    QRect place = GetCenterShowRect(&dialog);
    // When no centred rectangle can be computed, the dialog keeps its default position.
    if (!place.isEmpty()) dialog.move(place.topLeft() + QPoint(0, 25));
    dialog.exec();
    // An unchanged or cancelled choice gives an empty text, which both callers ignore.
    return dialog.GetResultText();
}

void CUIVQLogin::slot_btnClickSelectLocation() {
    const QString text = RunSelectLocation(CUISelectLocation::ModeLocation);
    if (text.isEmpty()) return;
    ui->label_Area->setText(text);
    // Returning the QR picture to the generating state is how a fresh code is asked for after a
    // region change; other pages are left alone.
    if (ui->stackedWidget->currentIndex() == PageQRCode) QRCodePicture()->SetState(CUILoginQRCode::StateGenerating);
    // Taiwan's users sign in with the partner account or Facebook; every other region's with
    // Facebook alone.
    const bool both = text == QString::fromUtf8("台灣");
    ui->pushButton_loginBrindle->setVisible(both);
    ui->pushButton_loginFaceBook->setVisible(true);
    // The spacer between the two OAuth buttons is only as wide as needed: 20 px when both show, 0
    // when Facebook stands alone.
    ui->horizontalSpacer_oauth->changeSize(both ? 20 : 0, 20, QSizePolicy::Fixed, QSizePolicy::Minimum);
    ui->label_2->setVisible(both);
    // changeSize on a spacer does not lay the row out again by itself, so the layout is
    // invalidated to apply the new width.
    ui->horizontalLayout_oauth->invalidate();
}

void CUIVQLogin::slot_btnClickSelectLanguage() {
    const QString text = RunSelectLocation(CUISelectLocation::ModeLanguage);
    if (!text.isEmpty()) ui->label_language->setText(text);
}
void CUIVQLogin::on_pushButton_login_forgotPassword_clicked() { ShowPage(PageForgotPassword); }
void CUIVQLogin::on_pushButton_login_register_clicked() { ShowPage(PageRegister); }

// ---- events ----------------------------------------------------------------------------

bool CUIVQLogin::eventFilter(QObject* watched, QEvent* event) {
    // Return and the keypad Enter key both count as Enter.
    const bool enterKey = event->type() == QEvent::KeyPress &&
                          (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return ||
                           static_cast<QKeyEvent*>(event)->key() == Qt::Key_Enter);
    if (watched == ui->lineEdit_username) {
        if (enterKey) {
            ui->lineEdit_password->setFocus();
            // The key is consumed so the account field does not also handle it.
            return true;
        }
        // Fires only once per remembered account: afterwards m_bAccountEdited is true until
        // LoadLastLoginAccount finds a name again.
        if (event->type() == QEvent::FocusIn && !m_bAccountEdited) {
            // the remembered account is dropped as soon as the user enters the field
            m_bAccountEdited = true;
            m_strLastLoginName.clear();
            ui->lineEdit_username->clear();
        }
    } else if (watched == ui->lineEdit_password && enterKey) {
        // Enter in the password field runs the same checks as the login button, empty-field errors
        // included.
        slot_btnClickLogin();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CUIVQLogin::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange && ui->lineEdit_username) {
        // The field contents are saved and restored around retranslateUi, so a language change
        // keeps whatever the user has typed.
        const QString user = ui->lineEdit_username->text();
        const QString password = ui->lineEdit_password->text();
        ui->retranslateUi(this);
        // The QR page is retranslated only if it has been built; otherwise it gets current texts
        // when it is built.
        if (m_qrPage) m_qrPage->retranslateUi(ui->page_QRCode);
        RetranslateComposedTexts();
        UpdateLoginButtonTexts();
        ui->lineEdit_username->setText(user);
        ui->lineEdit_password->setText(password);
    }
    QWidget::changeEvent(event);
}

void CUIVQLogin::paintEvent(QPaintEvent* event) {
    (void)event;
    // A plain QWidget subclass draws its style-sheet background only through PE_Widget, so without
    // this the card's styled background would not appear.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
