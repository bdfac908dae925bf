/*
 * Drives the sign-in to the cloud. It builds the password and QR-code requests, receives the
 * replies through the HTTP base's three Deal callbacks, routes each reply by its request key, and
 * funnels every outcome into OnLoginResult, which fills the session, reports analytics and
 * switches the windows. Password sign-ins are numbered so that replies to earlier attempts are
 * dropped, and m_bCancelLogin turns a late success into a cancelled result. TryAutoLogin restores
 * a session from the login stores when its stored time is recent. The QR path polls through the
 * login page's timer and backs off with m_nQRRetryDelay after unusable replies.
 */
#include "account/LogicLogin.h"

#include "app/common/CommonHelpers.h"
#include "app/common/JsonHelpers.h"
#include "app/crypto/CryptoHelpers.h"
#include "app/paths/DataPaths.h"
#include "app/region/LocationLanguage.h"
#include "app/sysinfo/SystemInfo.h"
#include "logdll/VQLog.h"
#include "services/analytics/DeskClientDA.h"
#include "services/analytics/VQClientDAMgr.h"
#include "services/http/CloudRequest.h"
#include "services/session/VQUserInfoMgr.h"
#include "services/stores/LoginDatStore.h"
#include "shell/interface/IUILogin.h"
#include "shell/interface/IUIMain.h"
#include "shell/interface/IVQInterface.h"

#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QUrlQuery>

#include <cjson/cJSON.h>

#include <algorithm>
#include <cmath>

namespace {

const std::wstring kLog = L"logiclogin.log";
const int kLogLevel = 3;

// Test hook set by SetClock; null means NowMs reads the system clock.
CLogicLogin::Clock g_clock = nullptr;
// Test hook set by SetUsage; null means Usage falls back to the built-in analytics object.
ILoginUsage* g_usage = nullptr;

// The program's usage analytics.
class CAnalyticsLoginUsage : public ILoginUsage {
public:
    void SendLoginResult(int loginType, int result, const QString& text) override {
        CVQClientDAMgr::GetInstance()->SendLoginResult(loginType, result, text);
    }
    void SendPageHomeOnce() override { CDeskClientDA::GetInstance()->SendPageHomeOnce(); }
};

ILoginUsage* Usage() {
    static CAnalyticsLoginUsage analytics;
    // The function-local static is built on first use, so tests that install their own answer
    // never touch the analytics managers.
    return g_usage ? g_usage : &analytics;
}

qint64 NowMs() { return g_clock ? g_clock() : QDateTime::currentMSecsSinceEpoch(); }

std::string Utf8(const QString& text) { return text.toUtf8().toStdString(); }

void Log(const char* function, const char* message) {
    VQ_LOG(kLog, kLogLevel, std::string("CLogicLogin::") + function, "%s", message);
}

void Log(const char* function, const char* message, const QString& value) {
    VQ_LOG(kLog, kLogLevel, std::string("CLogicLogin::") + function, "%s(%s)", message, Utf8(value).c_str());
}

// The account members of a sign-in reply's "data".
STRU_VQ_USER_INFO ReadUserRecord(cJSON* data) {
    STRU_VQ_USER_INFO user;
    bool flag = false;
    if (GetJsonBool(data, "flag", &flag)) user.flag = flag;
    double userid = 0;
    // The finiteness and magnitude test keeps the double within qint64's range before the cast;
    // outside that range the userid keeps its default.
    if (GetJsonDouble(data, "userid", &userid) && std::isfinite(userid) && std::fabs(userid) < 9.2e18)
        user.userid = static_cast<qint64>(userid);
    user.email = CLogicLogin::JsonText(data, "email");
    user.account = CLogicLogin::JsonText(data, "account");
    user.mobile = CLogicLogin::JsonText(data, "mobile");
    user.name = CLogicLogin::JsonText(data, "name");
    user.img = CLogicLogin::JsonText(data, "img");
    user.token = CLogicLogin::JsonText(data, "token");
    user.token_secret = CLogicLogin::JsonText(data, "token_secret");
    return user;
}

IVQInterfaceMgr* Registry() { return GetInterfaceMgr(); }

}  // namespace

std::wstring CLogicLogin::JsonText(cJSON* object, const char* name) {
    QString value;
    GetJsonString(object, name, &value);
    return value.toStdWString();
}

QString CLogicLogin::OsNameForSignIn() {
    char buffer[1024] = {0};
    // The buffer starts zeroed, so the text is terminated even if nothing is written into it.
    GetOSNameText(buffer, sizeof buffer);
    QString name = QString::fromUtf8(buffer);
    name.remove(QLatin1Char(' '));
    return name.left(32);
}

void CLogicLogin::SetClock(Clock clock) { g_clock = clock; }
void CLogicLogin::SetUsage(ILoginUsage* usage) { g_usage = usage; }

QString CLogicLogin::GetErrorText(QString code) {
    // Both 20253 and 20261 map to the same text; any other code, for example 30001, becomes "Login
    // Fail(30001)".
    if (code == QLatin1String("20250")) return QObject::tr("Must fill in the username");
    if (code == QLatin1String("20253")) return QObject::tr("Invalid user id or password");
    if (code == QLatin1String("20260")) return QObject::tr("Must fill in the password");
    if (code == QLatin1String("20261")) return QObject::tr("Invalid user id or password");
    if (code == QLatin1String("40110")) return QObject::tr("Account not activated");
    return QStringLiteral("%1(%2)").arg(QObject::tr("Login Fail"), code);
}

void CLogicLogin::SendHttpVQLoginRequest(QString account, QString password) {
    // A new attempt clears an earlier cancel and takes the next attempt number, which travels in
    // the request parameter so that IsCurrentAttempt can match the reply.
    m_bCancelLogin = false;
    m_nLoginType = LoginVQ;
    ++m_nLoginAttempt;

    const bool isEmail = IsValidEmail(account);
    QUrl url = MakeVQUrl(QStringLiteral("v4/users/login"));
    QUrlQuery query;
    AddQueryItem(query, QStringLiteral("seq"), QStringLiteral("1"));
    // The account member is always sent empty; the input goes into email when it looks like an
    // e-mail address and into mobile otherwise, leaving the other empty.
    AddQueryItem(query, QStringLiteral("account"), QString());
    AddQueryItem(query, QStringLiteral("email"), isEmail ? PercentEncodeValue(account) : QString());
    AddQueryItem(query, QStringLiteral("mobile"), isEmail ? QString() : PercentEncodeValue(account));
    AddQueryItem(query, QStringLiteral("password"),
                       PercentEncodeValue(HashPasswordHmacSha256(password.toUtf8().toStdString())));
    AddQueryItem(query, QStringLiteral("dev_id"), QString());
    AddQueryItem(query, QStringLiteral("dev_name"), QStringLiteral("windows"));
    AddQueryItem(query, QStringLiteral("dev_type"), PercentEncodeValue(GetOSVersionText()));
    AddQueryItem(query, QStringLiteral("dev_os_version"), PercentEncodeValue(OsNameForSignIn()));
    url.setQuery(query);

    // The query carries the account and the password digest: only the address without it
    // is logged.
    Log("SendHttpVQLoginRequest", isEmail ? "sign in by e-mail" : "sign in by phone", UrlForLog(url));
    SendRequest(url, DEF_VQHTTP_REQUEST_URL_ombralogin, true, STRU_HTTP_REQUEST_PARAM(m_nLoginAttempt));
}

bool CLogicLogin::IsCurrentAttempt(const STRU_HTTP_REQUEST_PARAM& param) const {
    return param.var0.toInt() == m_nLoginAttempt;
}

void CLogicLogin::CancelLogin() {
    m_bCancelLogin = true;
    Log("CancelLogin", "sign-in cancelled");
}

void CLogicLogin::DealHttpReplayJson(QString url, QString requestKey, cJSON* root, const STRU_HTTP_REQUEST_PARAM& param) {
    (void)url;
    // OAuth and photo keys are claimed first; keys that no branch matches are ignored.
    if (DealOAuthReply(requestKey, root, param)) return;
    if (requestKey == QLatin1String(DEF_VQHTTP_REQUEST_URL_ombralogin)) {
        // Only the latest numbered attempt is handled, so a slow reply to an abandoned sign-in
        // cannot sign anyone in.
        if (!IsCurrentAttempt(param)) {
            Log("DealHttpReplayJson", "reply of an earlier sign-in ignored");
            return;
        }
        DealLoginResult(root);
    } else if (requestKey == QLatin1String(DEF_VQHTTP_REQUEST_URL_OmbraGetQRCodeToken)) {
        DealGetQRCodeTokenRequest(root);
    } else if (requestKey == QLatin1String(DEF_VQHTTP_REQUEST_URL_OmbraCheckQRCodeToken)) {
        DealCheckQRCodeTokenRequest(root, param);
    } else if (requestKey == QLatin1String(DEF_VQHTTP_REQUEST_URL_ombragetconfigIsDogFood)) {
        DealOmbraGetV5AppConfig(root);
    } else if (requestKey == QLatin1String(DEF_VQHTTP_REQUEST_URL_ombraGetADSInfo)) {
        DealADSRequest(root);
    }
}

void CLogicLogin::DealHttpReplayData(QString requestKey, QNetworkReply* reply, const STRU_HTTP_REQUEST_PARAM& param) {
    // The two tests are independent, and a key that matches neither is dropped.
    if (requestKey == QLatin1String(DEF_VQHTTP_REQUEST_URL_ombragetADImage)) DealGetADImage(reply, param);
    if (requestKey == QLatin1String(DEF_VQHTTP_REQUEST_URL_getuserphoto)) DealGetUserPhoto(reply, param);
}

void CLogicLogin::DealHttpReplayJsonError(QString url, QString requestKey, int networkError,
                                          const STRU_HTTP_REQUEST_PARAM& param) {
    (void)url;
    if (requestKey == QLatin1String(DEF_VQHTTP_REQUEST_URL_OmbraGetQRCodeToken)) {
        // A failed token fetch is reported to the login page as a failure with no token and a null
        // image.
        if (auto* login = QueryInterface<IUILogin>(Registry())) login->OnGetQRCodeTokenResult(false, QString(), QImage());
        return;
    }
    if (requestKey == QLatin1String(DEF_VQHTTP_REQUEST_URL_OmbraCheckQRCodeToken)) {
        Log("DealHttpReplayJsonError", "QR check failed", QString::number(networkError));
        RetryQRCodeCheck();
        return;
    }
    if (IsAfterLoginRequestKey(requestKey)) {
        // The sign-in has already succeeded: a missing configuration or advertisement list
        // only leaves the defaults in place.
        Log("DealHttpReplayJsonError", "request after sign-in failed", QString::number(networkError));
        return;
    }
    const bool signInStep = requestKey == QLatin1String(DEF_VQHTTP_REQUEST_URL_ombralogin) ||
                            requestKey == QLatin1String(DEF_VQHTTP_REQUEST_URL_ombraoauthlogin) ||
                            requestKey == QLatin1String(DEF_VQHTTP_REQUEST_URL_brindleuserprofile) ||
                            requestKey == QLatin1String(DEF_VQHTTP_REQUEST_URL_FaceBookGetUserInfo);
    // Stale failures of the sign-in steps are dropped just as stale successes are; any other key
    // falls through to a failed result.
    if (signInStep && !IsCurrentAttempt(param)) {
        Log("DealHttpReplayJsonError", "failure of an earlier sign-in ignored");
        return;
    }
    Log("DealHttpReplayJsonError", "Send Http Fail", QString::number(networkError));
    // The network error is shown in the text, for example "Send Http Fail(5)", and the code -2
    // goes to analytics.
    OnLoginResult(false, QObject::tr("Send Http Fail(%1)").arg(networkError), -2);
}

void CLogicLogin::DealLoginResult(cJSON* root, bool oauth) {
    const char* tag = oauth ? "DealOmbraAuthLogin" : "DealLoginResult";
    QString errorText;
    bool ok = false;
    int code = -1;
    QString codeText;
    cJSON* data = nullptr;
    // A missing code leaves the code at -1; a code that is not a number becomes 0; both values
    // reach the analytics text on failure.
    if (!GetJsonString(root, "code", &codeText)) {
        Log(tag, oauth ? "get code fail" : "获取code失败");
        errorText = QStringLiteral("json invalid, get code fail");
    } else {
        bool number = false;
        code = codeText.toInt(&number);
        if (!number) code = 0;
        if (codeText != QLatin1String("20000")) {
            Log(tag, "sign-in refused", codeText);
            errorText = GetErrorText(codeText);
        } else if (!(data = cJSON_GetObjectItem(root, "data")) || !cJSON_IsObject(data)) {
            Log(tag, "lpItemData == NULL || lpItemData->type != cJSON_Object");
            errorText = oauth ? QStringLiteral("json invalid data==NULL") : QStringLiteral("json invalid, data==NULL");
        } else {
            const STRU_VQ_USER_INFO user = ReadUserRecord(data);
            // A sign-in the user has cancelled signs nobody in: its session is not kept.
            if (m_bCancelLogin)
                Log(tag, "sign-in cancelled, the reply's session is dropped");
            else
                CVQUserInfoMgr::GetInstance()->SetVQUserInfo(user);
            // OAuth replies keep the provider's login kind set by the caller.
            if (!oauth) m_nLoginType = LoginVQ;
            ok = true;
        }
    }
    OnLoginResult(ok, errorText, code);
}

void CLogicLogin::OnLoginResult(bool ok, QString errorText, int code) {
    IVQInterfaceMgr* registry = Registry();
    // A cancel wins over success, so a reply that was accepted after cancelling reports result 2
    // and opens no window.
    if (m_bCancelLogin) {
        Usage()->SendLoginResult(m_nLoginType, 2, QString());
    } else if (ok) {
        Usage()->SendLoginResult(m_nLoginType, 0, QString());
        // These requests follow only a successful, uncancelled sign-in; their failures are logged
        // in DealHttpReplayJsonError.
        SendGetAppConfigRequest(false);
        SendGetADSRequest();
        CVQUserInfoMgr::GetInstance()->SetLoginType(m_nLoginType);
        if (auto* main = QueryInterface<IUIMain>(registry)) {
            main->ShowPage(1);
            main->OnLoginSuccess();
        }
    } else {
        Usage()->SendLoginResult(m_nLoginType, 1, QString::number(code));
        if (auto* login = QueryInterface<IUILogin>(registry)) {
            login->ShowLoginError(errorText);
            login->ShowPage(0);
        }
    }
    // Called on every path, including failures and cancels.
    Usage()->SendPageHomeOnce();
}

bool CLogicLogin::TryAutoLogin() {
    QString type, timeText;
    // Both settings must exist and be non-empty before the age is checked.
    if (!ReadSetIni(QStringLiteral("LastLoginType"), type) || !ReadSetIni(QStringLiteral("LastLoginTime"), timeText) ||
        type.isEmpty() || timeText.isEmpty())
        return false;
    bool number = false;
    const double stored = timeText.toDouble(&number);
    // The same range guard as for userid keeps the cast defined; a bad number returns false
    // without clearing the settings.
    if (!number || !std::isfinite(stored) || std::fabs(stored) > 9.2e18) return false;
    const qint64 age = NowMs() - static_cast<qint64>(stored);
    auto forget = [] {
        WriteSetIni(QStringLiteral("LastLoginType"), QString());
        WriteSetIni(QStringLiteral("LastLoginTime"), QString());
    };
    // A negative age (a clock set back) and an age beyond the limit both clear the remembered
    // sign-in.
    if (age < 0 || age > kAutoLoginMaxAgeMs) {
        Log("TryAutoLogin", "remembered sign-in too old");
        forget();
        return false;
    }

    CVQUserInfoMgr* session = CVQUserInfoMgr::GetInstance();
    int kind = 0;
    bool loaded = false;
    if (type == QLatin1String("vq")) {
        kind = LoginVQ;
        STRU_VQ_USER_INFO user;
        if ((loaded = LoadLoginDatVQ(&user))) session->SetVQUserInfo(user);
    } else if (type == QLatin1String("br")) {
        kind = LoginBR;
        STRU_BR_OAUTH_TOKEN token;
        STRU_BR_USER_PROFILE profile;
        STRU_VQ_USER_INFO user;
        if ((loaded = LoadLoginDatBR(&token, &profile, &user))) {
            session->SetBROAuthToken(token);
            session->SetBRUserProfile(profile);
            session->SetVQUserInfo(user);
        }
    } else if (type == QLatin1String("facebook")) {
        kind = LoginFaceBook;
        STRU_FACEBOOK_OAUTH_TOKEN token;
        STRU_FACEBOOK_USER_INFO profile;
        STRU_VQ_USER_INFO user;
        if ((loaded = LoadLoginDatFaceBook(&token, &profile, &user))) {
            session->SetFaceBookOAuthToken(token);
            session->SetFaceBookUserInfo(profile);
            session->SetVQUserInfo(user);
        }
    }
    // Once the age test passes, the function returns true even when no type matched; an unreadable
    // store clears the settings so the next start goes to the login page.
    if (kind != 0 && loaded) {
        Log("TryAutoLogin", "remembered sign-in restored", type);
        session->SetLoginType(kind);
        if (auto* main = QueryInterface<IUIMain>(Registry())) {
            main->ShowPage(1);
            main->OnLoginSuccess();
        }
        SendGetAppConfigRequest(false);
        SendGetADSRequest();
    } else if (kind != 0) {
        Log("TryAutoLogin", "saved session unreadable", type);
        forget();
    }
    Usage()->SendPageHomeOnce();
    return true;
}

// ---- QR-code sign-in ----

void CLogicLogin::SendGetQRCodeTokenRequest() {
    // A new code clears an earlier cancel and resets the back-off, so the first retry of the new
    // code waits 2 s.
    m_bCancelLogin = false;
    m_nQRRetryDelay = 0;
    SendRequest(MakeVQUrl(QStringLiteral("v4/users/auth_token")), DEF_VQHTTP_REQUEST_URL_OmbraGetQRCodeToken, true,
                STRU_HTTP_REQUEST_PARAM());
}

void CLogicLogin::DealGetQRCodeTokenRequest(cJSON* root) {
    QString code, token;
    cJSON* data = nullptr;
    if (!GetJsonString(root, "code", &code))
        Log("DealGetQRCodeTokenRequest", "get code fail");
    else if (code != QLatin1String("20000"))
        Log("DealGetQRCodeTokenRequest", "code!=20000", code);
    else if (!(data = cJSON_GetObjectItem(root, "data")) || !cJSON_IsObject(data))
        Log("DealGetQRCodeTokenRequest", "get data fail");
    else if (!GetJsonString(data, "token", &token))
        Log("DealGetQRCodeTokenRequest", "get token failt");
    else if (token.isEmpty())
        Log("DealGetQRCodeTokenRequest", "token is empty");
    // Every failure branch leaves the token empty, so the single test below decides the result.
    auto* login = QueryInterface<IUILogin>(Registry());
    if (!login) return;
    if (token.isEmpty())
        login->OnGetQRCodeTokenResult(false, QString(), QImage());
    else
        login->OnGetQRCodeTokenResult(true, token, CreateQRCodeImage(QStringLiteral("%1&%2").arg("1", token)));
}

void CLogicLogin::SendCheckQRCodeTokenRequest(QString token) {
    QUrl url = MakeVQUrl(QStringLiteral("v4/users/check_auth_token"));
    QUrlQuery query;
    AddQueryItem(query, QStringLiteral("token"), PercentEncodeValue(token));
    AddQueryItem(query, QStringLiteral("dev_id"), QString());
    AddQueryItem(query, QStringLiteral("dev_name"), QStringLiteral("windows"));
    AddQueryItem(query, QStringLiteral("dev_type"), PercentEncodeValue(GetOSVersionText()));
    AddQueryItem(query, QStringLiteral("dev_os_version"), PercentEncodeValue(OsNameForSignIn()));
    url.setQuery(query);
    // The token travels in the request parameter, although DealCheckQRCodeTokenRequest does not
    // read it.
    SendRequest(url, DEF_VQHTTP_REQUEST_URL_OmbraCheckQRCodeToken, true, STRU_HTTP_REQUEST_PARAM(token));
}

int CLogicLogin::NextQRCodeRetryDelay() {
    // The sequence is 2, 4, 8, 16, 30, 30 seconds until something resets the field to 0.
    m_nQRRetryDelay = m_nQRRetryDelay <= 0 ? 2 : std::min(m_nQRRetryDelay * 2, 30);
    return m_nQRRetryDelay;
}

void CLogicLogin::RetryQRCodeCheck() {
    // The QR picture's own timer brings the next check, so leaving the page ends the cycle.
    auto* login = QueryInterface<IUILogin>(Registry());
    // Page 2 is the QR page; on any other page no further check is scheduled.
    if (login && login->GetCurrentPage() == 2) login->ScheduleQRCodeCheck(NextQRCodeRetryDelay());
}

void CLogicLogin::DealCheckQRCodeTokenRequest(cJSON* root, const STRU_HTTP_REQUEST_PARAM& param) {
    (void)param;
    enum { Waiting = 0, OwnAccount = 1, Partner = 2, FaceBook = 3 };
    bool goOn = false;
    int kind = Waiting;
    int delay = 0;
    STRU_VQ_USER_INFO user;
    STRU_BR_OAUTH_TOKEN partnerToken;
    STRU_BR_USER_PROFILE partnerProfile;
    STRU_FACEBOOK_OAUTH_TOKEN faceBookToken;
    STRU_FACEBOOK_USER_INFO faceBookUser;
    QString code;
    cJSON* data = nullptr;
    double checkAfter = 0;
    if (!GetJsonString(root, "code", &code)) {
        Log("DealCheckQRCodeTokenRequest", "获取code失败");
    } else if (code == QLatin1String("20219")) {
        // Code 20219 leaves the kind at Waiting with delay 0, so the next check is scheduled right
        // away.
        goOn = true;  // expired
    } else if (code != QLatin1String("20000")) {
        Log("DealCheckQRCodeTokenRequest", "code!=20000", code);
    } else if (!(data = cJSON_GetObjectItem(root, "data")) || !cJSON_IsObject(data)) {
        Log("DealCheckQRCodeTokenRequest", "lpItemData == NULL || lpItemData->type != cJSON_Object");
    } else if (!GetJsonDouble(data, "check_after", &checkAfter) || !std::isfinite(checkAfter)) {
        Log("DealCheckQRCodeTokenRequest", "get check_after fail");
    } else {
        goOn = true;
        // check_after is clamped to between -1 and 86400 seconds before truncation; for example,
        // 3.7 becomes 3 and keeps the kind at Waiting.
        delay = static_cast<int>(std::max(-1.0, std::min(checkAfter, 86400.0)));
        double userid = 0;
        // A zero delay that comes with a userid means the scan was confirmed and the reply carries
        // the account.
        if (delay == 0 && GetJsonDouble(data, "userid", &userid)) {
            user = ReadUserRecord(data);
            kind = OwnAccount;
            cJSON* auth = cJSON_GetObjectItem(data, "auth");
            if (auth && cJSON_IsObject(auth)) {
                bool digits = false;
                // A non-numeric authCode leaves digits false, and the partner user id or the
                // Facebook id then becomes 0.
                const qint64 authCode = QString::fromStdWString(JsonText(auth, "authCode")).toLongLong(&digits);
                const std::wstring accessToken = JsonText(auth, "accessToken");
                const std::wstring expiresIn = JsonText(auth, "expiresIn");
                const std::wstring authName = JsonText(auth, "authName");
                const std::wstring authImg = JsonText(auth, "authImg");
                double authType = 0;
                GetJsonDouble(auth, "authType", &authType);
                // Whenever the auth object has an authImg member, its text replaces the account
                // picture, even when that text is empty.
                if (cJSON_GetObjectItem(auth, "authImg")) user.img = authImg;
                // An authType other than 1 or 9 leaves the kind at OwnAccount.
                if (authType == 1) {
                    kind = Partner;
                    partnerToken.access_token = accessToken;
                    partnerToken.mac_key = JsonText(auth, "otherKey");
                    partnerToken.scope = JsonText(auth, "scope");
                    partnerToken.expires_in = expiresIn;
                    partnerProfile.userId = digits ? authCode : 0;
                    partnerProfile.tovrelNick = authName;
                    partnerProfile.tovrelIcon = authImg;
                } else if (authType == 9) {
                    kind = FaceBook;
                    faceBookToken.access_token = accessToken;
                    faceBookToken.expires_in = expiresIn;
                    faceBookUser.id = QString::number(digits ? authCode : 0).toStdWString();
                    faceBookUser.name = authName;
                    faceBookUser.pictureUrl = authImg;
                }
            }
        }
    }

    auto* login = QueryInterface<IUILogin>(Registry());
    // With no login interface the reply is still handled; only a login page that shows another
    // page stops it.
    if (login && login->GetCurrentPage() != 2) {
        Log("DealCheckQRCodeTokenRequest", "the QR page is no longer shown");
        return;
    }
    if (!goOn) {
        RetryQRCodeCheck();
        return;
    }
    // A usable reply resets the back-off, so a later failure starts again at 2 s.
    m_nQRRetryDelay = 0;
    CVQUserInfoMgr* session = CVQUserInfoMgr::GetInstance();
    switch (kind) {
    case Waiting:
        if (login) login->ScheduleQRCodeCheck(delay);
        return;
    case OwnAccount:
        session->SetVQUserInfo(user);
        m_nLoginType = LoginVQ;
        break;
    case Partner:
        session->SetVQUserInfo(user);
        session->SetBROAuthToken(partnerToken);
        session->SetBRUserProfile(partnerProfile);
        m_nLoginType = LoginBR;
        break;
    // Only FaceBook can reach the default branch, since Waiting returns and the other kinds have
    // cases.
    default:
        session->SetVQUserInfo(user);
        session->SetFaceBookOAuthToken(faceBookToken);
        session->SetFaceBookUserInfo(faceBookUser);
        m_nLoginType = LoginFaceBook;
        break;
    }
    Log("DealCheckQRCodeTokenRequest", "signed in by QR code");
    // The code -3 marks a QR sign-in and is not reported, since analytics sends a code only on
    // failure.
    OnLoginResult(true, QString(), -3);
}

