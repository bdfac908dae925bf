#pragma once
// The sign-in logic: the password sign-in against the maker's cloud, the common end of every
// sign-in, cancelling, and the automatic sign-in of a sign-in of the last seven days. The
// main window owns the one object and answers it as interface 1. GUI thread only.

#include "app/common/BackgroundJobs.h"
#include "services/http/LogicHttpBase.h"
#include "shell/interface/ILogicLogin.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <string>

// Usage analytics of the sign-in: the program's analytics managers, unless another answer is
// installed with CLogicLogin::SetUsage (tests).
class ILoginUsage {
public:
    virtual ~ILoginUsage() = default;
    // LoginResult: login kind 1 own account, 2 partner, 3 Facebook; result 0 success,
    // 1 failure (text: the reply code), 2 cancelled.
    virtual void SendLoginResult(int loginType, int result, const QString& text) = 0;
    // PageHome, once per signed-in session.
    virtual void SendPageHomeOnce() = 0;
};

class CLogicLogin : public CLogicHttpBase, public ILogicLogin {
public:
    // Login kinds, as the session keeps them.
    enum { LoginVQ = 1, LoginBR = 2, LoginFaceBook = 3 };
    // The longest age of a remembered sign-in that is restored: seven days less one millisecond.
    static constexpr qint64 kAutoLoginMaxAgeMs = 7LL * 24 * 3600 * 1000 - 1;

    CLogicLogin() = default;
    ~CLogicLogin() override = default;

    // ILogicLogin
    bool TryAutoLogin() override;
    void SendHttpVQLoginRequest(QString account, QString password) override;
    void SendBrindleUserProfileRequest() override;
    void SendFaceBookGetUserInfoRequest() override;
    void SendGetUserPhotoRequest(QString url, int kind) override;
    void CancelLogin() override;
    void SendGetQRCodeTokenRequest() override;
    void SendCheckQRCodeTokenRequest(QString token) override;

    // CLogicHttpBase
    void DealHttpReplayData(QString requestKey, QNetworkReply* reply, const STRU_HTTP_REQUEST_PARAM& param) override;
    void DealHttpReplayJson(QString url, QString requestKey, cJSON* root, const STRU_HTTP_REQUEST_PARAM& param) override;
    void DealHttpReplayJsonError(QString url, QString requestKey, int networkError,
                                 const STRU_HTTP_REQUEST_PARAM& param) override;

    // The text shown for a reply code of a sign-in.
    static QString GetErrorText(QString code);

    int GetLoginType() const { return m_nLoginType; }
    bool IsLoginCancelled() const { return m_bCancelLogin; }

    // Clock of the automatic sign-in, milliseconds since the epoch; null restores the
    // system clock.
    using Clock = qint64 (*)();
    static void SetClock(Clock clock);
    // The analytics answer; null: the program's analytics managers. No ownership passes.
    static void SetUsage(ILoginUsage* usage);

    // The common end of every sign-in: the session, the main window or the error on the
    // login page.
    void OnLoginResult(bool ok, QString errorText, int code);

    // Partner or Facebook sign-in to the maker's cloud (v2/auth/login) with the provider's
    // token and profile in the session: loginType 2 partner, 3 Facebook; others send nothing.
    void SendHttpOmbraAuthLoginRequest(int loginType);
    // A string member of a JSON object as text (empty when missing).
    static std::wstring JsonText(cJSON* object, const char* name);
    // The operating system's product name without blanks, at most 32 characters.
    static QString OsNameForSignIn();
    // The user photo follows at most this many redirects.
    static constexpr int kMaxPhotoRedirects = 5;

    // Seconds before the next QR check after an unusable or failed one: 2, doubling up to 30.
    int NextQRCodeRetryDelay();

private:
    // oauth: the reply of v2/auth/login (the login kind stays that of the provider).
    void DealLoginResult(cJSON* root, bool oauth = false);
    // Partner and Facebook sign-in, user photo (LogicLoginOAuth.cpp).
    bool DealOAuthReply(const QString& requestKey, cJSON* root, const STRU_HTTP_REQUEST_PARAM& param);
    void DealBrindleUserProfile(cJSON* root);
    void DealFaceBookGetUserInfo(cJSON* root);
    void SendUserPhotoRequest(const QUrl& url, const QString& owner, int redirects);
    void DealGetUserPhoto(QNetworkReply* reply, const STRU_HTTP_REQUEST_PARAM& param);
    // The decoded photo of the user (null: none came) is stored and shown; without one, the one
    // stored before is shown. Dropped when another user has signed in meanwhile.
    void ShowUserPhoto(qint64 user, const QImage& image, const QByteArray& png);
    void DealGetQRCodeTokenRequest(cJSON* root);
    void DealCheckQRCodeTokenRequest(cJSON* root, const STRU_HTTP_REQUEST_PARAM& param);
    // An unusable or failed check: the next one after the back-off, while the QR page shows.
    void RetryQRCodeCheck();
    // After a sign-in: the app configuration and the advertisements (LogicLoginAppConfig.cpp).
    // Their failures are logged and never undo the sign-in.
    void SendGetAppConfigRequest(bool isDogFood);
    void SendGetADSRequest();
    void DealOmbraGetV5AppConfig(cJSON* root);
    void DealADSRequest(cJSON* root);
    void DealGetADImage(QNetworkReply* reply, const STRU_HTTP_REQUEST_PARAM& param);
    // True for the keys of the requests above.
    static bool IsAfterLoginRequestKey(const QString& requestKey);
    bool IsCurrentAttempt(const STRU_HTTP_REQUEST_PARAM& param) const;

    bool m_bCancelLogin = false;
    int m_nLoginType = 0;
    // Numbers the password sign-ins; a reply of an earlier one is ignored.
    int m_nLoginAttempt = 0;
    // Back-off of the QR checks; 0 after a usable reply and for a new code.
    int m_nQRRetryDelay = 0;
    // Decodes the downloaded pictures (advertisements, the user photo) off the GUI thread. Last
    // member: it goes first, with the results it has not handed back.
    CBackgroundJobs m_pictureJobs;
};
