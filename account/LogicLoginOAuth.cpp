// The partner and Facebook sign-in steps of CLogicLogin and the user photo: the provider's
// profile, then v2/auth/login at the maker's cloud, read like the password sign-in.
//
// Every value put into a query is percent-encoded, and no value (token, name, picture
// address) reaches a log line: only the routing key and the address without its query do.
#include "account/LogicLogin.h"

#include "app/common/CloudAddress.h"
#include "app/common/CommonHelpers.h"
#include "app/common/JsonHelpers.h"
#include "app/common/PictureGuard.h"
#include "app/paths/DataPaths.h"
#include "app/sysinfo/SystemInfo.h"
#include "logdll/VQLog.h"
#include "services/http/CloudRequest.h"
#include "services/http/ProviderEndpoints.h"
#include "services/session/VQUserInfoMgr.h"
#include "shell/interface/IUILogin.h"
#include "shell/interface/IUIMainFrame.h"
#include "shell/interface/IVQInterface.h"

#include <QFileInfo>
#include <QImage>
#include <QNetworkReply>
#include <QPixmap>
#include <QSaveFile>
#include <QUrlQuery>

#include <cjson/cJSON.h>

#include <cmath>

namespace {

const std::wstring kLog = L"logiclogin.log";

void Log(const char* function, const char* message) {
    VQ_LOG(kLog, 3, std::string("CLogicLogin::") + function, "%s", message);
}

// This form puts the value in parentheses after the message.
void Log(const char* function, const char* message, const QString& value) {
    VQ_LOG(kLog, 3, std::string("CLogicLogin::") + function, "%s(%s)", message, value.toUtf8().constData());
}

// Names are taken as Latin-1, and each value goes through PercentEncodeValue.
void AddItem(QUrlQuery* query, const char* name, const QString& value) {
    AddQueryItem(*query, QString::fromLatin1(name), PercentEncodeValue(value));
}

QString W(const std::wstring& text) { return QString::fromStdWString(text); }

// Shows the text on the sign-in page and switches that page to page 0. Without a sign-in page,
// nothing is shown.
void ShowProfileError(const QString& text) {
    if (auto* login = QueryInterface<IUILogin>(GetInterfaceMgr())) {
        login->ShowLoginError(text);
        login->ShowPage(0);
    }
}

// A photo address (or where one redirects to) the client may fetch from.
bool IsPhotoAddress(const QUrl& url) {
    // The refusal is always logged under SendGetUserPhotoRequest, including when DealGetUserPhoto
    // checks a redirect target.
    QString why;
    if (CheckCloudAddress(url, ECloudAddressUse::Fetch, &why)) return true;
    Log("SendGetUserPhotoRequest", "photo address refused", why);
    return false;
}

}  // namespace

// Returns false only for keys this handler does not own, so the caller can pass the reply on. For
// its three keys it returns true, even when the reply is dropped.
bool CLogicLogin::DealOAuthReply(const QString& requestKey, cJSON* root, const STRU_HTTP_REQUEST_PARAM& param) {
    const bool profile = requestKey == QLatin1String(DEF_VQHTTP_REQUEST_URL_brindleuserprofile);
    const bool faceBook = requestKey == QLatin1String(DEF_VQHTTP_REQUEST_URL_FaceBookGetUserInfo);
    const bool signIn = requestKey == QLatin1String(DEF_VQHTTP_REQUEST_URL_ombraoauthlogin);
    if (!profile && !faceBook && !signIn) return false;
    // Every request of an attempt carries m_nLoginAttempt in its param. IsCurrentAttempt uses it
    // to decide whether the reply still belongs to the running sign-in.
    if (!IsCurrentAttempt(param)) {
        Log("DealHttpReplayJson", "reply of an earlier sign-in ignored");
        return true;
    }
    if (profile) DealBrindleUserProfile(root);
    if (faceBook) DealFaceBookGetUserInfo(root);
    if (signIn) DealLoginResult(root, true);
    return true;
}

// ---- partner ---------------------------------------------------------------------------

void CLogicLogin::SendBrindleUserProfileRequest() {
    // A new partner sign-in clears an earlier cancel and bumps the attempt number, so this
    // attempt's param differs from those of every earlier one.
    m_bCancelLogin = false;
    m_nLoginType = LoginBR;
    ++m_nLoginAttempt;
    QUrl url(PartnerAccountBaseUrl() + QStringLiteral("/user/profile"));
    QUrlQuery query;
    AddItem(&query, "clientId", PartnerClientId());
    AddItem(&query, "token", W(CVQUserInfoMgr::GetInstance()->GetBROAuthToken().access_token));
    url.setQuery(query);
    Log("SendBrindleUserProfileRequest", "partner profile", UrlForLog(url));
    SendRequest(url, DEF_VQHTTP_REQUEST_URL_brindleuserprofile, true, STRU_HTTP_REQUEST_PARAM(m_nLoginAttempt));
}

void CLogicLogin::DealBrindleUserProfile(cJSON* root) {
    int code = 0;
    // code stays 0 when the member is missing, so such a reply counts as success and then depends
    // on data.
    GetJsonInt(root, "code", &code);
    QString error;
    cJSON* data = nullptr;
    if (code != 0) {
        Log("DealBrindleUserProfile", "liCode != 0");
        error = QStringLiteral("%1(code=%2)").arg(QStringLiteral("Get QjProfile Fail,")).arg(code);
    } else if (!(data = cJSON_GetObjectItem(root, "data"))) {
        Log("DealBrindleUserProfile", "lpdata == NULL");
        error = QStringLiteral("Get QjProfile Fail,data==NULL");
    }
    if (!error.isEmpty()) {
        ShowProfileError(error);
        return;
    }
    STRU_BR_USER_PROFILE profile;
    double userId = 0;
    // userId is kept only when it is finite and within qint64's range; otherwise profile.userId
    // keeps its default.
    if (GetJsonDouble(data, "userId", &userId) && std::isfinite(userId) && std::fabs(userId) < 9.2e18)
        profile.userId = static_cast<qint64>(userId);
    profile.tovrelNick = JsonText(data, "tovrelNick");
    profile.tovrelIcon = JsonText(data, "tovrelIcon");
    profile.tovrelIcon_orig = JsonText(data, "tovrelIcon_orig");
    profile.tovrelIcon_75 = JsonText(data, "tovrelIcon_75");
    profile.tovrelIcon_90 = JsonText(data, "tovrelIcon_90");
    profile.tovrelIcon_120 = JsonText(data, "tovrelIcon_120");
    profile.tovrelIcon_320 = JsonText(data, "tovrelIcon_320");
    // The profile must be in the session before the next call, because
    // SendHttpOmbraAuthLoginRequest reads it back from there.
    CVQUserInfoMgr::GetInstance()->SetBRUserProfile(profile);
    SendHttpOmbraAuthLoginRequest(LoginBR);
}

// ---- Facebook --------------------------------------------------------------------------

void CLogicLogin::SendFaceBookGetUserInfoRequest() {
    m_bCancelLogin = false;
    m_nLoginType = LoginFaceBook;
    ++m_nLoginAttempt;
    QUrl url(FaceBookGraphBaseUrl() + QStringLiteral("/me"));
    QUrlQuery query;
    AddItem(&query, "fields", QStringLiteral("id,name,email,first_name,last_name,link,birthday,picture"));
    AddItem(&query, "access_token", W(CVQUserInfoMgr::GetInstance()->GetFaceBookOAuthToken().access_token));
    url.setQuery(query);
    Log("SendFaceBookGetUserInfoRequest", "Facebook user", UrlForLog(url));
    SendRequest(url, DEF_VQHTTP_REQUEST_URL_FaceBookGetUserInfo, true, STRU_HTTP_REQUEST_PARAM(m_nLoginAttempt));
}

void CLogicLogin::DealFaceBookGetUserInfo(cJSON* root) {
    QString id, name, email;
    // id and name are required, and each failure shows its own message. email is optional and
    // stays empty when absent.
    if (!GetJsonString(root, "id", &id)) {
        Log("DealFaceBookGetUserInfo", "globalcJSON_GetString get id fail");
        ShowProfileError(QStringLiteral("Get Info Fail, no id"));
        return;
    }
    if (!GetJsonString(root, "name", &name)) {
        Log("DealFaceBookGetUserInfo", "globalcJSON_GetString get name fail");
        ShowProfileError(QStringLiteral("Get Info Fail, no name"));
        return;
    }
    GetJsonString(root, "email", &email);
    STRU_FACEBOOK_USER_INFO user;
    user.id = id.toStdWString();
    user.name = name.toStdWString();
    user.email = email.toStdWString();
    // the id becomes one path segment of the picture address
    user.pictureUrl = QStringLiteral("%1%2%3")
                          .arg(FaceBookGraphBaseUrl() + QLatin1Char('/'), QString::fromLatin1(QUrl::toPercentEncoding(id)),
                               QStringLiteral("/picture?type=large"))
                          .toStdWString();
    // With id "123", the picture address is <graph base>/123/picture?type=large. Percent-encoding
    // keeps a '/' or '?' in an id from changing the path. The user record is stored before the
    // cloud sign-in, which reads it from the session.
    CVQUserInfoMgr::GetInstance()->SetFaceBookUserInfo(user);
    SendHttpOmbraAuthLoginRequest(LoginFaceBook);
}

// ---- the maker's cloud -----------------------------------------------------------------

void CLogicLogin::SendHttpOmbraAuthLoginRequest(int loginType) {
    // Any other login type sends nothing.
    if (loginType != LoginBR && loginType != LoginFaceBook) return;
    CVQUserInfoMgr* session = CVQUserInfoMgr::GetInstance();
    const bool partner = loginType == LoginBR;
    // All four session records are read whatever the provider, but only the chosen provider's
    // values reach the query.
    const STRU_BR_OAUTH_TOKEN brToken = session->GetBROAuthToken();
    const STRU_BR_USER_PROFILE brProfile = session->GetBRUserProfile();
    const STRU_FACEBOOK_OAUTH_TOKEN fbToken = session->GetFaceBookOAuthToken();
    const STRU_FACEBOOK_USER_INFO fbUser = session->GetFaceBookUserInfo();

    QUrl url = MakeVQUrl(QStringLiteral("v2/auth/login"));
    QUrlQuery query;
    // Both providers send the same members in the same order. Members that do not apply (key,
    // value and scope for Facebook; reftoken and dev_id always) go out empty rather than being
    // left out.
    AddItem(&query, "seq", QStringLiteral("1"));
    AddItem(&query, "code", partner ? QString::number(brProfile.userId) : W(fbUser.id));
    AddItem(&query, "img", partner ? W(brProfile.tovrelIcon) : W(fbUser.pictureUrl));
    AddItem(&query, "name", partner ? W(brProfile.tovrelNick) : W(fbUser.name));
    if (!partner) AddItem(&query, "email", W(fbUser.email));
    // The cloud tells the providers apart by type: 1 for the partner, 9 for Facebook.
    AddItem(&query, "type", partner ? QStringLiteral("1") : QStringLiteral("9"));
    AddItem(&query, "token", partner ? W(brToken.access_token) : W(fbToken.access_token));
    AddItem(&query, "key", partner ? W(brToken.mac_key) : QString());
    AddItem(&query, "value", partner ? W(brToken.mac_algorithm) : QString());
    AddItem(&query, "expires", partner ? W(brToken.expires_in) : W(fbToken.expires_in));
    AddItem(&query, "scope", partner ? W(brToken.scope) : QString());
    AddItem(&query, "reftoken", QString());
    AddItem(&query, "dev_id", QString());
    AddItem(&query, "dev_name", QStringLiteral("windows"));
    AddItem(&query, "dev_type", GetOSVersionText());
    AddItem(&query, "dev_os_version", OsNameForSignIn());
    url.setQuery(query);
    Log("SendHttpOmbraAuthLoginRequest", partner ? "partner sign-in" : "Facebook sign-in", UrlForLog(url));
    // The reply returns under the oauthlogin key with this attempt's number, so a later attempt
    // makes it stale.
    SendRequest(url, DEF_VQHTTP_REQUEST_URL_ombraoauthlogin, true, STRU_HTTP_REQUEST_PARAM(m_nLoginAttempt));
}

// ---- user photo ------------------------------------------------------------------------

void CLogicLogin::SendGetUserPhotoRequest(QString url, int kind) {
    // Kind 0 treats the text as an address that is already encoded. Kind 1 lets QUrl encode it.
    // Any other kind fetches nothing. Both start at zero redirects, under owner "vq" or "br".
    if (kind == 0)
        SendUserPhotoRequest(QUrl::fromEncoded(url.toUtf8()), QStringLiteral("vq"), 0);
    else if (kind == 1)
        SendUserPhotoRequest(QUrl(url), QStringLiteral("br"), 0);
}

// Every address, whether first or redirected, must pass IsPhotoAddress. The owner and redirect
// count ride in the param back to DealGetUserPhoto.
void CLogicLogin::SendUserPhotoRequest(const QUrl& url, const QString& owner, int redirects) {
    if (!IsPhotoAddress(url)) return;
    SendRequest(url, DEF_VQHTTP_REQUEST_URL_getuserphoto, false, STRU_HTTP_REQUEST_PARAM(owner, redirects));
}

void CLogicLogin::DealGetUserPhoto(QNetworkReply* reply, const STRU_HTTP_REQUEST_PARAM& param) {
    // The user is read when the reply arrives, so ShowUserPhoto can drop the photo if the session
    // changed while the picture was prepared.
    const qint64 user = CVQUserInfoMgr::GetInstance()->GetVQUserInfo().userid;
    if (reply->error() == QNetworkReply::NoError) {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Only status 302 is followed, and it is followed by hand. The target is resolved against
        // the reply's address, so a relative location like /p/1.png keeps the original host.
        if (status == 302) {
            // The first request carries 0 and each hop adds one. With kMaxPhotoRedirects at N, the
            // Nth redirect is followed and the next is refused.
            const int redirects = param.var1.toInt() + 1;
            const QUrl target = reply->url().resolved(reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl());
            if (redirects > kMaxPhotoRedirects) {
                Log("DealGetUserPhoto", "too many redirects");
            } else if (!IsPhotoAddress(target)) {
                Log("DealGetUserPhoto", "redirect to a non-web address refused");
            } else {
                // Returning here shows nothing between hops; only the final reply reaches
                // ShowUserPhoto.
                SendUserPhotoRequest(target, param.var0.toString(), redirects);
                return;
            }
        } else {
            // Any status other than 302 is taken as picture bytes, and decoding decides. An empty
            // body falls through to the fallback below.
            const QByteArray body = reply->readAll();
            if (!body.isEmpty()) {
                // decoded and encoded for the photo file on a worker
                m_pictureJobs.Run([body] { return PreparePictureForFile(body, QStringLiteral("png")); },
                                  [this, user](const PictureForFile& photo) {
                                      if (photo.check == PictureCheck::TooLarge)
                                          Log("DealGetUserPhoto", "photo refused, too large");
                                      ShowUserPhoto(user, photo.image, photo.fileBytes);
                                  });
                return;
            }
        }
    }
    // Network errors, refused or exhausted redirects and empty bodies all end with a null image,
    // which sends ShowUserPhoto to the saved file.
    ShowUserPhoto(user, QImage(), QByteArray());
}

void CLogicLogin::ShowUserPhoto(qint64 user, const QImage& image, const QByteArray& png) {
    // a photo of an earlier sign-in is dropped
    if (user != CVQUserInfoMgr::GetInstance()->GetVQUserInfo().userid) return;
    // The file is <vq photo dir>/<user>.png, for example 1001.png. The "vq" directory is used even
    // for a "br" photo.
    const QString path = GetUserPhotoDirPath(QStringLiteral("vq")) + QString::number(user) + QStringLiteral(".png");
    QPixmap photo;
    if (!image.isNull()) {
        // QSaveFile replaces the target only on commit, so a failed write leaves the previous file
        // whole. A failed save is logged, and the decoded image is still shown.
        QSaveFile file(path);
        if (png.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(png) != png.size() || !file.commit())
            Log("DealGetUserPhoto", "photo not saved");
        photo = CreateRoundPixmap(QPixmap::fromImage(image), 52);
    }
    // When there is no new picture, or it failed to decode, the file saved by an earlier fetch is
    // shown. If neither exists, the main frame is left as it was.
    if (photo.isNull()) {
        const QImage stored = QFileInfo::exists(path) ? LoadPictureFile(path) : QImage();
        if (!stored.isNull()) photo = CreateRoundPixmap(QPixmap::fromImage(stored), 52);
    }
    if (photo.isNull()) return;
    if (auto* frame = QueryInterface<IUIMainFrame>(GetInterfaceMgr())) frame->SetUserPhoto(photo);
}
