#include "account/UIVQLogin.h"

#include "account/UILoginQRCode.h"
#include "account/UIVQForgotPassword.h"
#include "account/UIVQRegister.h"

#include "app/GlobalApplication.h"
#include "app/paths/DataPaths.h"
#include "logdll/VQLog.h"
#include "shell/chrome/FramelessChrome.h"
#include "shell/common/ShellHelpers.h"
#include "shell/interface/ILogicLogin.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyleOption>
#include <QTimerEvent>
#include <QVBoxLayout>

static void InitLoginResources() {
    Q_INIT_RESOURCE(login);
    Q_INIT_RESOURCE(register);
}

namespace {

int g_errorShowMs = 5000;

const char kAccountPlaceholder[] = "手机号/邮箱";

const char kStyle[] = R"(
CUIVQLogin, QLabel, QCheckBox, QPushButton, QLineEdit { font-family: "微软雅黑"; }
QStackedWidget#stackedWidget > QWidget {
    background: white; border: 2px solid rgb(230,229,231); border-radius: 4px;
}
QLineEdit#lineEdit_username, QLineEdit#lineEdit_password {
    font-size: 11pt; color: rgb(51,51,51); background: white;
    border: 1px solid rgb(230,229,231); padding-left: 12px;
}
QLineEdit#lineEdit_username { border-top-left-radius: 4px; border-top-right-radius: 4px; }
QLineEdit#lineEdit_password { border-top: none; border-bottom-left-radius: 4px; border-bottom-right-radius: 4px; }
QPushButton#pushButton_login, QPushButton#pushButton_loginBrindle, QPushButton#pushButton_loginFaceBook {
    color: white; font-size: 15px; border: none; border-radius: 19px;
}
QPushButton#pushButton_login { background: #E42749; }
QPushButton#pushButton_login:hover { background: #F84968; }
QPushButton#pushButton_login:pressed { background: #D64102; }
QPushButton#pushButton_loginBrindle { background: #FF4B00; }
QPushButton#pushButton_loginFaceBook { background: #577DD0; }
QPushButton#pushButton_login_cancel {
    background: white; color: rgba(0,0,0,102); font-size: 15px;
    border: 1px solid rgba(0,0,0,102); border-radius: 19px;
}
QPushButton#pushButton_changelanguage, QPushButton#pushButton_selectLocation {
    border: none; background: transparent; color: rgb(201,134,131); text-decoration: underline; font-size: 12px;
}
QPushButton#pushButton_login_forgotPassword, QPushButton#pushButton_login_register {
    border: none; background: transparent; color: rgb(153,153,153); font-size: 12px;
}
QPushButton#pushButton_switchToQRCode {
    border: none; background: transparent; border-image: url(:/VQClient/Resources/login_switchtoQRCode.png);
}
QPushButton#pushButton_switchToAccount {
    border: none; background: transparent; border-image: url(:/VQClient/Resources/login_switchtoaccount.png);
}
QPushButton#pushButton_QRCodeRefresh { border: none; background: transparent; color: rgb(39,172,163); font-size: 13px; }
QWidget#widget, QWidget#widget_2 { border: none; border-image: url(:/VQClient/Resources/loginlogon.png); }
QWidget#widget_longerrorflag { border: none; border-image: url(:/VQClient/Resources/mainlogin_errorshow_flag.png); }
QWidget#widget_languageflag { border-image: url(:/VQClient/Resources/main_change_language_flag.png); }
QWidget#widget_8 { border-image: url(:/VQClient/Resources/loginpage_position_flag.png); }
QWidget#widget_richScanFlag, QWidget#widget_5 { border: none; border-image: url(:/VQClient/Resources/login_richscan.png); }
QWidget#widget_3 { border: none; background: rgb(230,229,231); }
QWidget#widget_loginerror, QWidget#widget_oauthrow, QWidget#widget_QRCodeRefreshRow, QWidget#widget_richScanRow {
    border: none; background: transparent;
}
QLabel { border: none; background: transparent; }
QLabel#label_loginerrorshow { color: #E42749; font-size: 12px; }
QLabel#label { color: rgb(51,51,51); font-size: 16px; }
QLabel#label_2, QLabel#label_6, QLabel#label_3, QLabel#label_4, QLabel#label_5 { color: rgb(102,102,102); font-size: 12px; }
QCheckBox#checkBox_AutoLogin, QCheckBox#checkBox_SaveUserName { color: rgb(102,102,102); font-size: 12px; }
QLabel#label_language, QLabel#label_Area { color: rgb(102,102,102); font-size: 12px; }
)";

QWidget* StyledBox(QWidget* parent, const char* name) {
    QWidget* w = new CStyledWidget(parent);
    w->setObjectName(name);
    return w;
}

template <class T>
T* Named(T* widget, const char* name) {
    widget->setObjectName(name);
    return widget;
}

}  // namespace

void CUIVQLogin::SetErrorShowTimeMs(int ms) { g_errorShowMs = ms > 0 ? ms : 5000; }

CUIVQLogin::CUIVQLogin(QWidget* parent) : QWidget(parent) {
    InitLoginResources();
    omdshell::InitShellLook();
    BuildForm();

    connect(m_pBtnLogin, &QPushButton::clicked, this, &CUIVQLogin::slot_btnClickLogin);
    connect(m_pBtnBrindle, &QPushButton::clicked, this, &CUIVQLogin::slot_btnClickLoginBrindle);
    connect(m_pBtnFaceBook, &QPushButton::clicked, this, &CUIVQLogin::slot_btnClickLoginFaceBook);
    connect(m_pBtnCancel, &QPushButton::clicked, this, &CUIVQLogin::slot_btnClickCancel);
    connect(m_pBtnSwitchToQRCode, &QPushButton::clicked, this, &CUIVQLogin::slot_btnClickSwitchToQRCode);
    connect(m_pBtnSwitchToAccount, &QPushButton::clicked, this, &CUIVQLogin::slot_btnClickSwitchToAccount);
    connect(m_pBtnQRCodeRefresh, &QPushButton::clicked, this, &CUIVQLogin::slot_btnClickQRcodeRefresh);
    connect(m_pBtnSelectLocation, &QPushButton::clicked, this, &CUIVQLogin::slot_btnClickSelectLocation);
    connect(m_pBtnChangeLanguage, &QPushButton::clicked, this, &CUIVQLogin::slot_btnClickSelectLanguage);

    m_pEditUser->installEventFilter(this);
    m_pEditPassword->installEventFilter(this);

    // Region, language, Facebook, "Remember me", sign-up and password reset are not offered.
    for (QWidget* w : {static_cast<QWidget*>(m_pBtnFaceBook), static_cast<QWidget*>(m_pLabelOr),
                       static_cast<QWidget*>(m_pLabelArea), static_cast<QWidget*>(m_pBtnSelectLocation),
                       m_pPositionFlag, m_pLanguageFlag, static_cast<QWidget*>(m_pLabelLanguage),
                       static_cast<QWidget*>(m_pBtnChangeLanguage), static_cast<QWidget*>(m_pCheckSaveUserName),
                       static_cast<QWidget*>(m_pBtnForgotPassword), static_cast<QWidget*>(m_pBtnRegister)})
        w->hide();
    m_pOAuthSpacer->changeSize(0, 20, QSizePolicy::Fixed, QSizePolicy::Minimum);
    m_pBottomSpacer->changeSize(0, 20, QSizePolicy::Fixed, QSizePolicy::Minimum);

    m_pEditUser->setPlaceholderText(QString::fromUtf8(kAccountPlaceholder));
    m_pEditUser->setGeometry(46, 171, 290, 40);
    m_pEditPassword->setGeometry(46, 211, 290, 40);
    m_pLogo->setFixedSize(70, 70);
    UpdateLoginButtonTexts();
    PlaceQRCodePicture();
    PlaceAccountPages();
}

void CUIVQLogin::PlaceQRCodePicture() {
    // the picture takes the place (and the name) of the form's QR area
    QWidget* place = m_pQRCode;
    m_pQRCodePicture = new CUILoginQRCode(place->parentWidget());
    QLayout* layout = place->parentWidget()->layout();
    if (QLayoutItem* old = layout ? layout->replaceWidget(place, m_pQRCodePicture) : nullptr)
        delete old;
    else
        m_pQRCodePicture->setGeometry(place->geometry());
    const QString name = place->objectName();
    delete place;
    m_pQRCode = m_pQRCodePicture;
    m_pQRCodePicture->setObjectName(name);
}

void CUIVQLogin::PlaceAccountPages() {
    auto place = [this](int page, QWidget* content, const char* name) {
        QWidget* holder = m_pStack->widget(page);
        auto* layout = new QVBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        content->setObjectName(name);
        layout->addWidget(content);
    };
    m_pRegister = new CUIVQRegister;
    place(PageRegister, m_pRegister, "widget_registerMain");
    m_pForgotPassword = new CUIVQForgotPassword;
    place(PageForgotPassword, m_pForgotPassword, "widget_forgotPasswordMain");
}

CUIVQLogin::~CUIVQLogin() = default;

void CUIVQLogin::BuildForm() {
    setObjectName("CUIVQLogin");
    resize(1005, 825);
    setStyleSheet(QString::fromUtf8(kStyle));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // top bar: language
    m_pTopBar = StyledBox(this, "widget_top");
    m_pTopBar->setFixedHeight(50);
    auto* top = new QHBoxLayout(m_pTopBar);
    top->setContentsMargins(0, 0, 30, 0);
    top->setSpacing(6);
    top->addStretch(1);
    m_pLanguageFlag = StyledBox(m_pTopBar, "widget_languageflag");
    m_pLanguageFlag->setFixedSize(12, 12);
    m_pLabelLanguage = Named(new QLabel(m_pTopBar), "label_language");
    m_pBtnChangeLanguage = Named(new QPushButton(m_pTopBar), "pushButton_changelanguage");
    m_pBtnChangeLanguage->setCursor(Qt::PointingHandCursor);
    top->addWidget(m_pLanguageFlag);
    top->addWidget(m_pLabelLanguage);
    top->addWidget(m_pBtnChangeLanguage);
    root->addWidget(m_pTopBar);

    // the card
    root->addStretch(1);
    auto* middle = new QHBoxLayout;
    middle->addStretch(1);
    m_pStack = Named(new QStackedWidget(this), "stackedWidget");
    m_pStack->setFixedSize(384, 479);
    middle->addWidget(m_pStack);
    middle->addStretch(1);
    root->addLayout(middle);
    root->addStretch(1);

    // page 0: account and password
    QWidget* page0 = StyledBox(nullptr, "page_loginshow");
    m_pBtnSwitchToQRCode = Named(new QPushButton(page0), "pushButton_switchToQRCode");
    m_pBtnSwitchToQRCode->setGeometry(342, 12, 26, 26);
    m_pBtnSwitchToQRCode->setCursor(Qt::PointingHandCursor);
    m_pLogo = StyledBox(page0, "widget");
    m_pLogo->setGeometry(157, 70, 70, 70);
    m_pEditUser = Named(new QLineEdit(page0), "lineEdit_username");
    m_pEditPassword = Named(new QLineEdit(page0), "lineEdit_password");
    m_pEditPassword->setEchoMode(QLineEdit::Password);
    for (QLineEdit* e : {m_pEditUser, m_pEditPassword}) {
        e->setContextMenuPolicy(Qt::NoContextMenu);
        e->setFont(QFont(QString::fromUtf8("微软雅黑"), 11));
    }
    m_pCheckSaveUserName = Named(new QCheckBox(page0), "checkBox_SaveUserName");
    m_pCheckSaveUserName->setGeometry(46, 258, 140, 20);
    m_pBtnForgotPassword = Named(new QPushButton(page0), "pushButton_login_forgotPassword");
    m_pBtnForgotPassword->setGeometry(216, 258, 120, 20);
    m_pErrorRow = StyledBox(page0, "widget_loginerror");
    m_pErrorRow->setGeometry(46, 254, 290, 30);
    auto* errorRow = new QHBoxLayout(m_pErrorRow);
    errorRow->setContentsMargins(0, 0, 0, 0);
    errorRow->setSpacing(6);
    QWidget* errorFlag = StyledBox(m_pErrorRow, "widget_longerrorflag");
    errorFlag->setFixedSize(14, 14);
    m_pErrorLabel = Named(new QLabel(m_pErrorRow), "label_loginerrorshow");
    errorRow->addWidget(errorFlag);
    errorRow->addWidget(m_pErrorLabel, 1);
    m_pErrorRow->hide();  // the warning flag shows only with an error beside it
    m_pBtnLogin = Named(new QPushButton(page0), "pushButton_login");
    m_pBtnLogin->setGeometry(46, 292, 290, 38);
    m_pBtnLogin->setCursor(Qt::PointingHandCursor);
    m_pLabelOr = Named(new QLabel(page0), "label_2");
    m_pLabelOr->setGeometry(46, 340, 290, 20);
    m_pLabelOr->setAlignment(Qt::AlignCenter);
    QWidget* oauthRow = StyledBox(page0, "widget_oauthrow");
    oauthRow->setGeometry(46, 364, 290, 38);
    auto* oauth = new QHBoxLayout(oauthRow);
    oauth->setContentsMargins(0, 0, 0, 0);
    oauth->setSpacing(0);
    m_pBtnBrindle = Named(new QPushButton(oauthRow), "pushButton_loginBrindle");
    m_pBtnFaceBook = Named(new QPushButton(oauthRow), "pushButton_loginFaceBook");
    for (QPushButton* b : {m_pBtnBrindle, m_pBtnFaceBook}) {
        b->setFixedHeight(38);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setCursor(Qt::PointingHandCursor);
    }
    m_pOAuthSpacer = new QSpacerItem(20, 20, QSizePolicy::Fixed, QSizePolicy::Minimum);
    oauth->addWidget(m_pBtnBrindle);
    oauth->addSpacerItem(m_pOAuthSpacer);
    oauth->addWidget(m_pBtnFaceBook);
    m_pBtnRegister = Named(new QPushButton(page0), "pushButton_login_register");
    m_pBtnRegister->setGeometry(46, 420, 290, 30);
    m_pStack->addWidget(page0);

    // page 1: signing in
    QWidget* page1 = StyledBox(nullptr, "page_loginingshow");
    QWidget* logo2 = StyledBox(page1, "widget_2");
    logo2->setGeometry(157, 110, 70, 70);
    m_pLabelLogging = Named(new QLabel(page1), "label");
    m_pLabelLogging->setGeometry(0, 200, 384, 30);
    m_pLabelLogging->setAlignment(Qt::AlignCenter);
    m_pBtnCancel = Named(new QPushButton(page1), "pushButton_login_cancel");
    m_pBtnCancel->setGeometry(46, 292, 290, 38);
    m_pBtnCancel->setCursor(Qt::PointingHandCursor);
    m_pStack->addWidget(page1);

    // page 2: QR code
    QWidget* page2 = StyledBox(nullptr, "page_QRCode");
    m_pBtnSwitchToAccount = Named(new QPushButton(page2), "pushButton_switchToAccount");
    m_pBtnSwitchToAccount->setGeometry(342, 12, 26, 26);
    m_pBtnSwitchToAccount->setCursor(Qt::PointingHandCursor);
    m_pQRCode = StyledBox(page2, "widget_QRCode");
    m_pQRCode->setGeometry(67, 45, 250, 250);
    QWidget* refreshRow = StyledBox(page2, "widget_QRCodeRefreshRow");
    refreshRow->setGeometry(0, 300, 384, 50);
    auto* refresh = new QHBoxLayout(refreshRow);
    refresh->setContentsMargins(0, 0, 0, 0);
    refresh->addStretch(1);
    m_pLabelScan = Named(new QLabel(refreshRow), "label_6");
    m_pBtnQRCodeRefresh = Named(new QPushButton(refreshRow), "pushButton_QRCodeRefresh");
    m_pBtnQRCodeRefresh->setIcon(QIcon(":/VQClient/Resources/login_QRCode_Refresh.png"));
    m_pBtnQRCodeRefresh->setCursor(Qt::PointingHandCursor);
    refresh->addWidget(m_pLabelScan);
    refresh->addWidget(m_pBtnQRCodeRefresh);
    refresh->addStretch(1);
    QWidget* line = StyledBox(page2, "widget_3");
    line->setGeometry(0, 364, 384, 1);
    QWidget* scanRow = StyledBox(page2, "widget_richScanRow");
    scanRow->setGeometry(0, 390, 384, 50);
    auto* scan = new QHBoxLayout(scanRow);
    scan->setContentsMargins(0, 0, 0, 0);
    scan->setSpacing(10);
    scan->addStretch(1);
    QWidget* scanFlag = StyledBox(scanRow, "widget_richScanFlag");
    scanFlag->setFixedSize(29, 27);
    auto* scanTexts = new QVBoxLayout;
    scanTexts->setSpacing(2);
    m_pLabelRichScan = Named(new QLabel(scanRow), "label_3");
    auto* clickLine = new QHBoxLayout;
    clickLine->setSpacing(2);
    m_pLabelClick = Named(new QLabel(scanRow), "label_4");
    QWidget* smallScan = StyledBox(scanRow, "widget_5");
    smallScan->setFixedSize(16, 16);
    m_pLabelToScan = Named(new QLabel(scanRow), "label_5");
    clickLine->addWidget(m_pLabelClick);
    clickLine->addWidget(smallScan);
    clickLine->addWidget(m_pLabelToScan);
    clickLine->addStretch(1);
    scanTexts->addWidget(m_pLabelRichScan);
    scanTexts->addLayout(clickLine);
    scan->addWidget(scanFlag);
    scan->addLayout(scanTexts);
    scan->addStretch(1);
    m_pStack->addWidget(page2);

    // pages 3 and 4: sign-up and password reset
    m_pStack->addWidget(StyledBox(nullptr, "page_register"));
    m_pStack->addWidget(StyledBox(nullptr, "page_forgotPassword"));

    // bottom bar: keep me logged in, region
    m_pBottomBar = StyledBox(this, "widget_6");
    m_pBottomBar->setFixedHeight(50);
    auto* bottom = new QHBoxLayout(m_pBottomBar);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(6);
    bottom->addStretch(1);
    m_pCheckAutoLogin = Named(new QCheckBox(m_pBottomBar), "checkBox_AutoLogin");
    m_pCheckAutoLogin->setChecked(false);
    m_pCheckAutoLogin->setCursor(Qt::PointingHandCursor);
    m_pBottomSpacer = new QSpacerItem(40, 20, QSizePolicy::Fixed, QSizePolicy::Minimum);
    m_pPositionFlag = StyledBox(m_pBottomBar, "widget_8");
    m_pPositionFlag->setFixedSize(9, 12);
    m_pLabelArea = Named(new QLabel(m_pBottomBar), "label_Area");
    m_pBtnSelectLocation = Named(new QPushButton(m_pBottomBar), "pushButton_selectLocation");
    m_pBtnSelectLocation->setCursor(Qt::PointingHandCursor);
    bottom->addWidget(m_pCheckAutoLogin);
    bottom->addSpacerItem(m_pBottomSpacer);
    bottom->addWidget(m_pPositionFlag);
    bottom->addWidget(m_pLabelArea);
    bottom->addWidget(m_pBtnSelectLocation);
    bottom->addStretch(1);
    root->addWidget(m_pBottomBar);

    RetranslateUi();
    m_pStack->setCurrentIndex(PageLogin);
    QMetaObject::connectSlotsByName(this);
}

void CUIVQLogin::RetranslateUi() {
    m_pBtnChangeLanguage->setText(tr("Change Language"));
    m_pCheckAutoLogin->setText(tr("Keep me logged in for next 7 days"));
    m_pBtnSelectLocation->setText(tr("Change Location"));
    m_pEditUser->setPlaceholderText(tr("E-mail"));
    m_pEditPassword->setPlaceholderText(tr("Password"));
    m_pCheckSaveUserName->setText(tr("Remember me"));
    m_pBtnForgotPassword->setText(tr("Forgot password"));
    m_pLabelOr->setText(tr("or connect with"));
    m_pBtnRegister->setText(tr("Sign up"));
    m_pLabelLogging->setText(tr("Logging in"));
    m_pBtnCancel->setText(tr("Cancel login"));
    m_pLabelScan->setText(tr("Please scan QR Code with your phone"));
    m_pBtnQRCodeRefresh->setText(tr("Refresh"));
    m_pLabelRichScan->setText(tr("Log in to VO Dedi roz on your phone"));
    m_pLabelClick->setText(tr("click") + QLatin1Char('"'));
    m_pLabelToScan->setText(QLatin1Char('"') + tr("to scan QR code Log in on your PC"));
    // the form's text setting starts both fields empty
    m_pEditUser->clear();
    m_pEditPassword->clear();
}

void CUIVQLogin::UpdateLoginButtonTexts() {
    m_pBtnLogin->setText(tr("Login with OM account"));
    m_pBtnBrindle->setText(tr("Login with QJ account"));
    m_pBtnFaceBook->setText(tr("Login with Facebook account"));
}

// ---- IUILogin --------------------------------------------------------------------------

void CUIVQLogin::ShowPage(int page) {
    switch (page) {
    case PageLogin:
        m_pStack->setCurrentIndex(PageLogin);
        FocusAccountOrPassword();
        break;
    case PageLogging: m_pStack->setCurrentIndex(PageLogging); break;
    case PageQRCode:
        m_pStack->setCurrentIndex(PageQRCode);
        m_pQRCodePicture->SetState(CUILoginQRCode::StateGenerating);
        break;
    case PageRegister:
        m_pRegister->ResetPage();
        m_pStack->setCurrentIndex(PageRegister);
        break;
    case PageForgotPassword:
        m_pForgotPassword->ResetPage();
        m_pStack->setCurrentIndex(PageForgotPassword);
        break;
    default: break;
    }
}

int CUIVQLogin::GetCurrentPage() {
    const int index = m_pStack->currentIndex();
    return index >= PageLogin && index <= PageForgotPassword ? index : PageLogin;
}

void CUIVQLogin::ShowLoginError(QString text) {
    ShowPage(PageLogin);
    m_pErrorLabel->setText(text);
    m_pErrorRow->show();
    if (m_nErrorTimerId) killTimer(m_nErrorTimerId);
    m_nErrorTimerId = startTimer(g_errorShowMs, Qt::CoarseTimer);
}

void CUIVQLogin::HideLoginError() {
    if (m_nErrorTimerId) killTimer(m_nErrorTimerId);
    m_nErrorTimerId = 0;
    m_pErrorLabel->clear();
    m_pErrorRow->hide();
}

void CUIVQLogin::OnGetQRCodeTokenResult(bool ok, QString code, QImage image) {
    if (!ok) {
        m_pQRCodePicture->SetState(CUILoginQRCode::StateFailed);
        return;
    }
    m_pQRCodePicture->SetQRCode(code, image);
    m_pQRCodePicture->SetState(CUILoginQRCode::StateShown);
}

void CUIVQLogin::ScheduleQRCodeCheck(int seconds) { m_pQRCodePicture->ScheduleCheck(seconds); }

bool CUIVQLogin::IsKeepLoggedInChecked() { return m_pCheckAutoLogin->isChecked(); }

void CUIVQLogin::ClearKeepLoggedIn() { m_pCheckAutoLogin->setChecked(false); }

QString CUIVQLogin::GetAccountName() {
    if (!m_bAccountEdited && !m_strLastLoginName.isEmpty()) return m_strLastLoginName;
    return m_pEditUser->text();
}

IVQInterface* CUIVQLogin::GetInterface(int id) {
    switch (id) {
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
    for (int i = 3; i < head.size() && i < 7; ++i) head[i] = QLatin1Char('*');
    return head + tail;
}

void CUIVQLogin::LoadLastLoginAccount() {
    QString name;
    if (!ReadSetIniEncrypted(QStringLiteral("LastLoginName"), name) || name.isEmpty()) {
        m_strLastLoginName.clear();
        m_bAccountEdited = true;
        m_pEditUser->clear();
        m_pCheckSaveUserName->setChecked(false);
    } else {
        m_strLastLoginName = name;
        m_bAccountEdited = false;
        m_pEditUser->setText(MaskAccountName(name));
    }
    if (auto* logic = QueryInterface<ILogicLogin>(GetInterfaceMgr())) logic->TryAutoLogin();
    FocusAccountOrPassword();
}

void CUIVQLogin::ResetAccountPage() {
    LoadLastLoginAccount();
    m_pEditPassword->clear();
}

void CUIVQLogin::FocusAccountOrPassword() {
    if (m_pEditUser->text().isEmpty())
        m_pEditUser->setFocus();
    else
        m_pEditPassword->setFocus();
}

// ---- sign-in ---------------------------------------------------------------------------

void CUIVQLogin::slot_btnClickLogin() {
    if (m_pEditUser->text().isEmpty()) {
        ShowLoginError(tr("Must fill in the username"));
        m_pEditUser->setFocus();
        return;
    }
    if (m_pEditPassword->text().isEmpty()) {
        ShowLoginError(tr("Must fill in the password"));
        m_pEditPassword->setFocus();
        return;
    }
    ShowPage(PageLogging);
    if (m_nLoginTimerId) killTimer(m_nLoginTimerId);
    m_nLoginTimerId = startTimer(0);
}

void CUIVQLogin::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_nLoginTimerId) {
        killTimer(m_nLoginTimerId);
        m_nLoginTimerId = 0;
        const QString account =
            !m_bAccountEdited && !m_strLastLoginName.isEmpty() ? m_strLastLoginName : m_pEditUser->text();
        if (auto* logic = QueryInterface<ILogicLogin>(GetInterfaceMgr()))
            logic->SendHttpVQLoginRequest(account, m_pEditPassword->text());
        return;
    }
    if (event->timerId() == m_nErrorTimerId) {
        HideLoginError();
        return;
    }
    QWidget::timerEvent(event);
}

void CUIVQLogin::slot_btnClickCancel() {
    ShowPage(PageLogin);
    if (auto* logic = QueryInterface<ILogicLogin>(GetInterfaceMgr())) logic->CancelLogin();
}

void CUIVQLogin::slot_btnClickLoginBrindle() {
    // the partner sign-in dialog takes over here once it is part of the program
    VQ_LOG(L"logiclogin.log", 3, "CUIVQLogin::slot_btnClickLoginBrindle", "%s", "partner sign-in not available");
}

void CUIVQLogin::slot_btnClickLoginFaceBook() {
    VQ_LOG(L"logiclogin.log", 3, "CUIVQLogin::slot_btnClickLoginFaceBook", "%s", "Facebook sign-in not available");
}

void CUIVQLogin::slot_btnClickSwitchToQRCode() { ShowPage(PageQRCode); }
void CUIVQLogin::slot_btnClickSwitchToAccount() { ShowPage(PageLogin); }
void CUIVQLogin::slot_btnClickQRcodeRefresh() { m_pQRCodePicture->slot_btnClickRefresh(); }
void CUIVQLogin::slot_btnClickSelectLocation() {}
void CUIVQLogin::slot_btnClickSelectLanguage() {}
void CUIVQLogin::on_pushButton_login_forgotPassword_clicked() { ShowPage(PageForgotPassword); }
void CUIVQLogin::on_pushButton_login_register_clicked() { ShowPage(PageRegister); }

// ---- events ----------------------------------------------------------------------------

bool CUIVQLogin::eventFilter(QObject* watched, QEvent* event) {
    const bool enterKey = event->type() == QEvent::KeyPress &&
                          (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return ||
                           static_cast<QKeyEvent*>(event)->key() == Qt::Key_Enter);
    if (watched == m_pEditUser) {
        if (enterKey) {
            m_pEditPassword->setFocus();
            return true;
        }
        if (event->type() == QEvent::FocusIn && !m_bAccountEdited) {
            // the remembered account is dropped as soon as the user enters the field
            m_bAccountEdited = true;
            m_strLastLoginName.clear();
            m_pEditUser->clear();
        }
    } else if (watched == m_pEditPassword && enterKey) {
        slot_btnClickLogin();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CUIVQLogin::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange && m_pEditUser) {
        const QString user = m_pEditUser->text();
        const QString password = m_pEditPassword->text();
        RetranslateUi();
        UpdateLoginButtonTexts();
        m_pEditUser->setPlaceholderText(QString::fromUtf8(kAccountPlaceholder));
        m_pEditUser->setText(user);
        m_pEditPassword->setText(password);
    }
    QWidget::changeEvent(event);
}

void CUIVQLogin::paintEvent(QPaintEvent* event) {
    (void)event;
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
