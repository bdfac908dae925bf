/*
 * Runs a browser OAuth sign-in (implicit flow, token in the URL fragment) inside a modal frameless
 * dialog for the partner account or Facebook. ConfigureForKind builds the authorize URL with a
 * fresh random state, and every navigation the web view reports passes through OnBeforeNavigation.
 * That method lets ordinary pages load and stops any navigation to the redirect endpoint: it
 * rejects redirects that fail the frame, scheme or state checks, and otherwise stores the parsed
 * token in the user-info manager. A zero-length timer then hides the dialog, asks the login logic
 * for the user profile, clears the web cookies and accepts, leaving ResultStarted for the caller.
 */
#include "account/VQLoginOAuth.h"
#include "ui_VQLoginOAuth.h"

#include "logdll/VQLog.h"
#include "services/http/CloudRequest.h"
#include "services/http/ProviderEndpoints.h"
#include "shell/CefWebView/CefWebViewBase.h"
#include "shell/common/WidgetHelpers.h"
#include "shell/interface/ILogicLogin.h"
#include "shell/interface/IUILogin.h"
#include "shell/interface/IVQInterface.h"

#include <QGuiApplication>
#include <QRandomGenerator>
#include <QScreen>
#include <QTimerEvent>

namespace {

void Log(const char* function, const char* message) {
    VQ_LOG(L"logiclogin.log", 3, std::string("CVQLoginOAuth::") + function, "%s", message);
}

// 128 random bits from the system's cryptographic source, as 32 hex digits.
QString NewState() {
    quint32 words[4];
    // fillRange over the array fills all four 32-bit words, which gives 128 bits.
    QRandomGenerator::system()->fillRange(words);
    QString text;
    // Each word is zero-padded to 8 hex digits, so the text is always 32 characters long and needs
    // no URL encoding.
    for (quint32 w : words) text += QStringLiteral("%1").arg(w, 8, 16, QLatin1Char('0'));
    return text;
}

}  // namespace

CVQLoginOAuth::CVQLoginOAuth(int kind, QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint), ui(new Ui::CVQLoginOAuth) {
    ui->setupUi(this);
    ui->widget_title->SetCallBack(this);
    setWindowModality(Qt::WindowModal);

    m_pWebView = new CCefWebViewBase(this);
    m_pWebView->setObjectName(QStringLiteral("widget_webView"));
    ui->verticalLayout_2->addWidget(m_pWebView);
    // Returning true from the filter stops the navigation; OnBeforeNavigation decides for each
    // URL.
    m_pWebView->SetNavigationFilter(
        [this](const QUrl& url, bool isMainFrame) { return OnBeforeNavigation(url, isMainFrame); });

    // Sets the size, title, redirect URL and authorize URL that the following lines and
    // LoadAuthorizePage use.
    ConfigureForKind(kind);
    setGeometry(0, 0, m_nWidth, m_nHeight);
    const QRect centred = GetCenterShowRect(this, parent);
    // If no centred rectangle can be computed, the dialog keeps the 0,0 geometry set above.
    if (!centred.isEmpty()) setGeometry(centred);
    ui->label->setText(m_strTitle);

    connect(ui->pushButton_close, &QPushButton::clicked, this, &CVQLoginOAuth::slot_btnClickClose);
    connect(ui->pushButton_retry, &QPushButton::clicked, this, &CVQLoginOAuth::slot_btnClickRetry);
    connect(m_pWebView, &CCefWebViewBase::signal_OnLoadFinished, this, &CVQLoginOAuth::slot_cefLoadFinished);
    connect(m_pWebView, &CCefWebViewBase::signal_OnAddressChange, this, &CVQLoginOAuth::slot_cefAddressChanged);
    connect(m_pWebView, &CCefWebViewBase::signal_CertificateError, this,
            &CVQLoginOAuth::slot_cefCertificateError);
    LoadAuthorizePage();
}

CVQLoginOAuth::~CVQLoginOAuth() { delete ui; }

void CVQLoginOAuth::ConfigureForKind(int kind) {
    QString base, clientId, path;
    if (kind == KindPartner) {
        m_strTitle = tr("Login with QJ account");
        m_redirectUrl = PartnerOAuthRedirectUrl();
        base = PartnerAccountBaseUrl();
        path = QStringLiteral("/oauth2/authorize");
        clientId = PartnerClientId();
        m_nWidth = 700;
        m_nHeight = 700;
    } else if (kind == KindFaceBook) {
        m_strTitle = tr("Login with Facebook account");
        m_redirectUrl = FaceBookOAuthRedirectUrl();
        base = FaceBookGraphBaseUrl();
        path = QStringLiteral("/oauth/authorize");
        clientId = FaceBookAppId();
        m_nWidth = 1000;
        m_nHeight = 800;
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect available = screen->availableGeometry();
            // The Facebook page is shrunk to fit the available screen area; for example, an
            // available area 900 px high gives a height of 900 instead of 800.
            m_nWidth = std::min(m_nWidth, available.width());
            m_nHeight = std::min(m_nHeight, available.height());
        }
    } else {
        // An unknown kind leaves m_nKind, the state and the URL unset, so LoadAuthorizePage goes
        // straight to the retry text and OnBeforeNavigation lets every navigation through.
        return;
    }
    m_nKind = kind;
    // Each dialog, and so each sign-in attempt, gets its own state, which the redirect must echo
    // back.
    m_strState = NewState();
    const QString query = QStringLiteral("client_id=%1&redirect_uri=%2&response_type=token&state=%3")
                              .arg(PercentEncodeValue(clientId),
                                   PercentEncodeValue(m_redirectUrl.toString(QUrl::FullyEncoded)), m_strState);
    m_authUrl = QUrl::fromEncoded((base + path + QLatin1Char('?') + query).toUtf8());
}

void CVQLoginOAuth::GetTitleControls(QList<QWidget*>* out) { out->append(ui->pushButton_close); }

void CVQLoginOAuth::ShowStatus(const QString& text, bool retry) {
    ui->label_2->setText(text);
    ui->pushButton_retry->setVisible(retry);
}

void CVQLoginOAuth::LoadAuthorizePage() {
    // Retry clears the earlier failure, so a new load is not blocked by a refusal from the
    // previous attempt.
    m_failure = Failure::None;
    ShowStatus(tr("Loading..."), false);
    ui->stackedWidget->setCurrentIndex(0);
    // A refused LoadUrl, or an unconfigured kind, goes directly to the retry state.
    if (m_nKind < 0 || !m_pWebView->LoadUrl(m_authUrl)) ShowStatus(tr("Unable to load, please try again"), true);
}

void CVQLoginOAuth::slot_btnClickClose() { close(); }

void CVQLoginOAuth::slot_btnClickRetry() { LoadAuthorizePage(); }

void CVQLoginOAuth::slot_cefLoadFinished(QString astrUrl, int aiHttpCode) {
    (void)astrUrl;
    // A refusal from OnBeforeNavigation must not be overwritten by the load result of the same
    // navigation.
    if (m_failure == Failure::Refused) return;  // the refusal's text stays
    // Any HTTP 200 shows the web page, even after a certificate warning on an earlier load.
    if (aiHttpCode == 200) {
        ui->stackedWidget->setCurrentIndex(1);
        return;
    }
    if (m_failure == Failure::Certificate) {
        ShowStatus(tr("The sign-in page's certificate is not trusted, please try again later"), true);
        ui->stackedWidget->setCurrentIndex(0);
    } else {
        ShowStatus(tr("Unable to load, please try again"), true);
    }
}

void CVQLoginOAuth::slot_cefCertificateError(QString url) {
    (void)url;
    Log("slot_cefCertificateError", "certificate refused");
    // Recorded only here; the message is shown when the load finishes with a code other than 200.
    m_failure = Failure::Certificate;
}

void CVQLoginOAuth::slot_cefAddressChanged(const QString& url) {
    // address changes are those of the main frame
    OnBeforeNavigation(QUrl(url, QUrl::TolerantMode), true);
}

CVQLoginOAuth::Redirect CVQLoginOAuth::CheckRedirect(const QUrl& url, bool isMainFrame, const QUrl& endpoint,
                                                     const QString& state) {
    // First decides whether the URL is the redirect endpoint at all, comparing the host
    // case-insensitively, the port (-1 when absent) and the decoded path. Anything else is an
    // ordinary page.
    if (!url.isValid() || url.host().compare(endpoint.host(), Qt::CaseInsensitive) != 0 ||
        url.port(-1) != endpoint.port(-1) || url.path(QUrl::FullyDecoded) != endpoint.path(QUrl::FullyDecoded))
        return Redirect::Other;
    // A redirect to the endpoint is accepted only in the main frame, over https, and with a
    // non-empty state equal to the one sent. For example, a fragment "access_token=t&state=S" with
    // m_strState S is accepted, while a missing or different state is refused.
    if (!isMainFrame || url.scheme() != QLatin1String("https") || state.isEmpty() ||
        FragmentValue(url.fragment(), QStringLiteral("state")) != state)
        return Redirect::Refused;
    return Redirect::Accepted;
}

bool CVQLoginOAuth::OnBeforeNavigation(const QUrl& url, bool isMainFrame) {
    if (m_nKind < 0) return false;
    switch (CheckRedirect(url, isMainFrame, m_redirectUrl, m_strState)) {
    // False lets the web view continue with ordinary pages.
    case Redirect::Other: return false;
    case Redirect::Refused:
        Log("OnBeforeNavigation", isMainFrame ? "redirect refused" : "redirect of a sub-frame refused");
        m_failure = Failure::Refused;
        ShowStatus(tr("The sign-in could not be completed, please try again"), true);
        ui->stackedWidget->setCurrentIndex(0);
        // The refused redirect is stopped as well and never loaded.
        return true;
    case Redirect::Accepted: break;
    }
    if (auto* login = QueryInterface<IUILogin>(GetInterfaceMgr())) login->ShowPage(1);
    // The fragment as sent: each value is decoded once, after it has been split from the others.
    const QString fragment = url.fragment(QUrl::FullyEncoded);
    CVQUserInfoMgr* session = CVQUserInfoMgr::GetInstance();
    if (m_nKind == KindPartner)
        session->SetBROAuthToken(ParseBrindleOAuthFragment(fragment));
    else
        session->SetFaceBookOAuthToken(ParseFaceBookOAuthFragment(fragment));
    // The filter and the address-change slot can both report the same redirect; restarting the
    // timer means only one hand-off runs.
    if (m_nTimerId) killTimer(m_nTimerId);
    m_nTimerId = startTimer(0);
    return true;  // the token stays in the client: the endpoint itself is never loaded
}

QString CVQLoginOAuth::FragmentValue(const QString& fragment, const QString& key) {
    QString value;
    for (const QString& part : fragment.split(QLatin1Char('&'))) {
        const QStringList pieces = part.split(QLatin1Char('='));
        // Splitting happens before decoding, so an encoded "&" or "=" inside a value stays part of
        // it. Parts with more or fewer than one "=" are skipped, and if a key appears twice the
        // last one wins: "state=a&state=b" gives "b".
        if (pieces.size() == 2 && pieces[0] == key) value = QUrl::fromPercentEncoding(pieces[1].toUtf8());
    }
    return value;
}

STRU_BR_OAUTH_TOKEN CVQLoginOAuth::ParseBrindleOAuthFragment(const QString& fragment) {
    STRU_BR_OAUTH_TOKEN token;
    const std::pair<const char*, std::wstring*> fields[] = {
        {"access_token", &token.access_token}, {"token_type", &token.token_type},
        {"mac_algorithm", &token.mac_algorithm}, {"mac_key", &token.mac_key},
        {"expires_in", &token.expires_in},     {"scope", &token.scope}};
    // A field absent from the fragment becomes an empty string.
    for (const auto& field : fields) *field.second = FragmentValue(fragment, QLatin1String(field.first)).toStdWString();
    return token;
}

STRU_FACEBOOK_OAUTH_TOKEN CVQLoginOAuth::ParseFaceBookOAuthFragment(const QString& fragment) {
    STRU_FACEBOOK_OAUTH_TOKEN token;
    token.access_token = FragmentValue(fragment, QStringLiteral("access_token")).toStdWString();
    token.expires_in = FragmentValue(fragment, QStringLiteral("expires_in")).toStdWString();
    return token;
}

void CVQLoginOAuth::timerEvent(QTimerEvent* event) {
    // Any timer other than the hand-off timer goes to the base class.
    if (event->timerId() != m_nTimerId) {
        QDialog::timerEvent(event);
        return;
    }
    // Runs from a later pass of the event loop, outside the navigation callback. The dialog is
    // hidden first, before the profile request goes out.
    hide();
    killTimer(m_nTimerId);
    m_nTimerId = 0;
    if (auto* logic = QueryInterface<ILogicLogin>(GetInterfaceMgr())) {
        if (m_nKind == KindPartner)
            logic->SendBrindleUserProfileRequest();
        else
            logic->SendFaceBookGetUserInfoRequest();
    }
    // Set before accept, so that when exec returns RunOAuthDialog sees it and shows the signing-in
    // page.
    m_nResult = ResultStarted;
    // Cookies from this sign-in are cleared, so the next dialog starts without that session.
    DeleteAllWebCookies();
    Log("timerEvent", "sign-in handed to the login logic");
    accept();
}
