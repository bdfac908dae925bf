/*
 * Sends the account pages' sign-up, activation-resend and password-reset requests to the cloud,
 * and hands each result to the page that asked. The four account requests go through
 * PutUsersRequest as PUTs with an empty body. Each password is replaced by its Digest before it
 * joins the query. The picture-code request is a GET, and its image is decoded on m_pictureJobs.
 * Replies come back through DealHttpReplayJson, DealHttpReplayJsonError or DealHttpReplayData,
 * which choose a handler by routing key.
 */
#include "account/LogicRegister.h"

#include "app/common/JsonHelpers.h"
#include "app/common/PictureGuard.h"
#include "app/crypto/CryptoHelpers.h"
#include "logdll/VQLog.h"
#include "services/http/CloudRequest.h"
#include "shell/interface/IUIForgotPassword.h"
#include "shell/interface/IUIRegister.h"
#include "shell/interface/IVQInterface.h"

#include <QImage>
#include <QNetworkReply>
#include <QObject>
#include <QUrlQuery>

#include <cjson/cJSON.h>

namespace {

const std::wstring kLog = L"LogicRegister.log";

// The same Digest is used for register, resend and reset, so the cloud compares values made the
// same way.
QString Digest(const QString& password) { return HashPasswordHmacSha256(password.toUtf8().toStdString()); }

template <class I>
I* Page() {
    // The page is looked up at each call. When the interface manager returns null, the result is
    // dropped.
    return QueryInterface<I>(GetInterfaceMgr());
}

}  // namespace

void CLogicRegister::PutUsersRequest(const QString& path, const QList<QPair<QString, QString>>& items,
                                     const char* key) {
    QUrl url = MakeVQUrl(path);
    QUrlQuery query;
    // Names go in as given and values percent-encoded, in list order.
    for (const auto& item : items) AddQueryItem(query, item.first, PercentEncodeValue(item.second));
    url.setQuery(query);
    // the query holds the account and the password digest: the address alone is logged
    VQ_LOG(kLog, 1, "PutUsersRequest", "%s", UrlForLog(url).toUtf8().constData());
    // The key becomes the reply's routing key, which DealHttpReplayJson and
    // DealHttpReplayJsonError match. No param is attached.
    PutRequest(url, QByteArray(), QString::fromLatin1(key), true, STRU_HTTP_REQUEST_PARAM());
}

void CLogicRegister::SendValidationCodeRequest(int target) {
    const QUrl url = MakeVQUrl(QStringLiteral("v4/users/validation_code"));
    // target selects the page that gets the picture: 0 for the sign-up page, 1 for the
    // forgot-password page.
    SendRequest(url, QStringLiteral(DEF_VQHTTP_REQUEST_URL_vq_v4usersvalidation_code), false,
                STRU_HTTP_REQUEST_PARAM(target));
}

void CLogicRegister::SendRegisterRequest(QString name, QString account, QString password, QString mobile,
                                         QString img, QString language, QString clientCode) {
    // mobile, img and the other values are sent even when empty. Only the password is replaced, by
    // its digest.
    PutUsersRequest(QStringLiteral("v4/users/register"),
                    {{"seq", "1"},
                     {"name", name},
                     {"account", account},
                     {"password", Digest(password)},
                     {"mobile", mobile},
                     {"img", img},
                     {"language", language},
                     {"client_code", clientCode}},
                    DEF_VQHTTP_REQUEST_URL_vq_v4usersregister);
}

void CLogicRegister::SendResendActivationCodeRequest(QString email, QString password) {
    PutUsersRequest(QStringLiteral("v4/users/resend_activation_code"),
                    {{"seq", "1"}, {"email", email}, {"password", Digest(password)}},
                    DEF_VQHTTP_REQUEST_UTL_vq_v4usersresend_activation_code);
}

void CLogicRegister::SendRequestResetPwdRequest(QString account, QString clientCode) {
    PutUsersRequest(QStringLiteral("v4/users/request_reset_pwd"),
                    {{"seq", "1"}, {"account", account}, {"client_code", clientCode}},
                    DEF_VQHTTP_REQUEST_URL_vq_v4usersrequest_reset_pwd);
}

void CLogicRegister::SendResetPwdRequest(QString account, QString password, QString emailCode) {
    PutUsersRequest(QStringLiteral("v4/users/reset_pwd"),
                    {{"seq", "1"}, {"account", account}, {"password", Digest(password)}, {"email_code", emailCode}},
                    DEF_VQHTTP_REQUEST_URL_vq_v4usersreset_pwd);
}

QString CLogicRegister::GetErrorText(int code, QString defaultText) {
    // Several codes share one text, for example 20260 to 20262 all give "Incorrect password". Any
    // unlisted code, 0 included, returns defaultText unchanged.
    switch (code) {
    case 20251: return QObject::tr("account format incorrect");
    case 20252: return QObject::tr("account invalid");
    case 20253: return QObject::tr("Account not exist");
    case 20254: return QObject::tr("The email has been registered");
    case 20260:
    case 20261:
    case 20262: return QObject::tr("Incorrect password");
    case 40110: return QObject::tr("Account not activated");
    case 40111:
    case 40112:
    case 40120: return QObject::tr("Invalid validation code");
    case 40113: return QObject::tr("Verification code send fail");
    case 41501: return QObject::tr("SMS Send too frequently");
    case 41502: return QObject::tr("SMS Send Fail");
    case 50107: return QObject::tr("Email or Phone already binded");
    default: return defaultText;
    }
}

void CLogicRegister::ReadReplyCode(cJSON* root, bool* ok, int* code) {
    QString text;
    *ok = GetJsonString(root, "code", &text);
    bool number = false;
    *code = *ok ? text.toInt(&number, 10) : 0;
    // Text that is not a decimal number, such as "abc", gives code 0 while ok stays true.
    if (!number) *code = 0;
}

// ---- replies ----

void CLogicRegister::DealHttpReplayData(QString requestKey, QNetworkReply* reply, const STRU_HTTP_REQUEST_PARAM& param) {
    // Only the picture-code reply arrives as raw data; every other key is ignored here.
    if (requestKey == QLatin1String(DEF_VQHTTP_REQUEST_URL_vq_v4usersvalidation_code))
        DealSendHttpV4UsersValidationCode(reply, param);
}

void CLogicRegister::DealSendHttpV4UsersValidationCode(QNetworkReply* reply, const STRU_HTTP_REQUEST_PARAM& param) {
    // A failed or missing reply still runs the job with an empty body, so the page is still
    // answered, with a null image.
    const QByteArray body = reply && reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
    const int target = param.var0.toInt();
    m_pictureJobs.Run([body] { return DecodePicture(body); },
                      [target](const QImage& image) {
                          // A null image is logged and still handed on; the page decides what it
                          // means.
                          if (image.isNull()) VQ_LOG(kLog, 2, "DealSendHttpV4UsersValidationCode", "no picture code");
                          // Any target other than 0 or 1 drops the picture.
                          switch (target) {
                          case 0:
                              if (auto* page = Page<IUIRegister>()) page->OnGetValidationCodeResult(image);
                              break;
                          case 1:
                              if (auto* page = Page<IUIForgotPassword>()) page->OnGetValidationCodeResult(image);
                              break;
                          default: break;
                          }
                      });
}

void CLogicRegister::DealHttpReplayJson(QString url, QString requestKey, cJSON* root, const STRU_HTTP_REQUEST_PARAM& param) {
    (void)url;
    (void)param;
    bool ok = false;
    int code = 0;
    ReadReplyCode(root, &ok, &code);
    // A resend reply without a code is not logged, since its outcome is never shown.
    if (!ok && requestKey != QLatin1String(DEF_VQHTTP_REQUEST_UTL_vq_v4usersresend_activation_code))
        VQ_LOG(kLog, 3, "DealHttpReplayJson", "get code fail(%s)", requestKey.toUtf8().constData());
    // ok and code reach the page exactly as read, so ok true with code 0 means the code text was
    // not a number.
    if (requestKey == QLatin1String(DEF_VQHTTP_REQUEST_URL_vq_v4usersregister))
        DealSendHttpV4UsersRegister(ok, code);
    else if (requestKey == QLatin1String(DEF_VQHTTP_REQUEST_UTL_vq_v4usersresend_activation_code))
        DealSendHttpV4UsersResendActivationCode();
    else if (requestKey == QLatin1String(DEF_VQHTTP_REQUEST_URL_vq_v4usersrequest_reset_pwd))
        DealSendHttpV4UsersRequestResetPwdWithAccount(ok, code);
    else if (requestKey == QLatin1String(DEF_VQHTTP_REQUEST_URL_vq_v4usersreset_pwd))
        DealSendHttpV4UsersResetPwd(ok, code);
}

void CLogicRegister::DealHttpReplayJsonError(QString url, QString requestKey, int networkError,
                                             const STRU_HTTP_REQUEST_PARAM& param) {
    (void)url;
    (void)param;
    // Resend failures are only logged. The other three keys reach their page as (false, 0), the
    // same as a reply without a code.
    VQ_LOG(kLog, 2, "DealHttpReplayJsonError", "%s failed (%d)", requestKey.toUtf8().constData(), networkError);
    if (requestKey == QLatin1String(DEF_VQHTTP_REQUEST_URL_vq_v4usersregister))
        DealSendHttpV4UsersRegister(false, 0);
    else if (requestKey == QLatin1String(DEF_VQHTTP_REQUEST_URL_vq_v4usersrequest_reset_pwd))
        DealSendHttpV4UsersRequestResetPwdWithAccount(false, 0);
    else if (requestKey == QLatin1String(DEF_VQHTTP_REQUEST_URL_vq_v4usersreset_pwd))
        DealSendHttpV4UsersResetPwd(false, 0);
}

void CLogicRegister::DealSendHttpV4UsersRegister(bool ok, int code) {
    if (auto* page = Page<IUIRegister>()) page->OnRegisterResult(ok, code);
}

void CLogicRegister::DealSendHttpV4UsersResendActivationCode() {
    // the outcome of a resend is not shown
}

void CLogicRegister::DealSendHttpV4UsersRequestResetPwdWithAccount(bool ok, int code) {
    if (auto* page = Page<IUIForgotPassword>()) page->OnRequestResetPwdResult(ok, code);
}

void CLogicRegister::DealSendHttpV4UsersResetPwd(bool ok, int code) {
    if (auto* page = Page<IUIForgotPassword>()) page->OnResetPwdResult(ok, code);
}
