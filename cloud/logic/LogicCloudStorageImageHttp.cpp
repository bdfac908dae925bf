/*
 * Sends the picture store's day-list requests and the picture downloads, and turns their replies
 * into the signals the store and the picture logic wait on. A day list is sent only while the
 * session it began under is still current. SendList builds the signed URL for the day's window and
 * packs attempt, camera, PIN, day, kind, user and session into the request parameters. The reply
 * handlers read these back by position, either to resend with attempt + 1 or to let EmitList
 * choose the total or one-day result signal. A download first passes CheckCloudAddress, and any
 * failure ends in a null byte array.
 */
#include "cloud/logic/LogicCloudStorageImageHttp.h"

#include "app/common/CloudAddress.h"
#include "app/crypto/CryptoHelpers.h"
#include "logdll/VQLog.h"
#include "services/http/CloudRequest.h"
#include "services/session/VQUserInfoMgr.h"

#include <QDateTime>
#include <QNetworkReply>

#include <cjson/cJSON.h>

namespace {

// The cast keeps only the low 32 bits, so a negative value such as -1 becomes the text 4294967295.
QString Seconds(qint64 value) { return QString::number(quint32(value)); }

// Whether an update that began under session may still ask for a day.
bool SessionCurrent(quint64 session) {
    // On a mismatch the day is logged and dropped. Its slot then neither sends a request nor emits
    // a result for that day.
    if (session == CVQUserInfoMgr::GetInstance()->GetSessionGeneration()) return true;
    VQ_LOG(L"logicVideoShowCloudStorage.log", 2, "CLogicCloudStorageImageHttp", "%s",
           "day of an earlier session not asked for");
    return false;
}

}  // namespace

void CLogicCloudStorageImageHttp::slot_updatetotalSendHttpGetNew(QString astrDeviceID, QString astrPinCode,
                                                                 QDate adate, qint64 aiUserId, quint64 aiSession) {
    if (!SessionCurrent(aiSession)) return;
    SendV5CloudImages(astrDeviceID, astrPinCode, adate, KindTotal, aiUserId, aiSession);
}

void CLogicCloudStorageImageHttp::slot_updateonedaySendHttpGetNew(QString astrDeviceID, QString astrPinCode,
                                                                  QDate adate, qint64 aiUserId, quint64 aiSession) {
    if (!SessionCurrent(aiSession)) return;
    SendV5CloudImages(astrDeviceID, astrPinCode, adate, KindOneDay, aiUserId, aiSession);
}

void CLogicCloudStorageImageHttp::SendV5CloudImages(QString deviceId, QString pinCode, QDate day, int kind,
                                                    qint64 userId, quint64 session) {
    // Every list request starts at attempt 0. With MaxRetries 3, attempts 0 to 3 give at most four
    // sends.
    SendList(deviceId, pinCode, day, kind, 0, userId, session);
}

void CLogicCloudStorageImageHttp::SendList(QString deviceId, QString pinCode, QDate day, int kind, int attempt,
                                           qint64 userId, quint64 session) {
    // A QDateTime built without a zone is local time, so the window follows the machine's zone, as
    // the store's DayStart and DayEnd do.
    const qint64 start = QDateTime(day, QTime(0, 0, 0)).toSecsSinceEpoch();
    const qint64 end = QDateTime(day, QTime(23, 59, 59)).toSecsSinceEpoch();
    // The PIN travels as its digest keyed with the camera id, never in the clear.
    const QString pin = HmacSha1Base64(deviceId.toUtf8(), pinCode.toUtf8(), true);
    // The request expires one day (86400 seconds) after it is built.
    const QUrl url =
        MakeVQSessionUrl(QStringLiteral("v5/cloud/images"),
                         {{QStringLiteral("expire"), Seconds(QDateTime::currentSecsSinceEpoch() + 86400), true},
                          {QStringLiteral("uid"), deviceId, true},
                          {QStringLiteral("start_time"), Seconds(start), true},
                          {QStringLiteral("end_time"), Seconds(end), true},
                          {QStringLiteral("pincode"), pin, true}});
    // Parameter positions are var0 attempt (as text), var1 camera, var2 plain PIN, var3 day, var4
    // kind, var5 user, var6 session. EmitList and DealHttpReplayJsonError read them back by these
    // positions, so the order must stay the same. The plain PIN is kept here only for resends and
    // the result signals; the URL carries its digest.
    SendRequest(url, DEF_VQHTTP_REQUEST_URL_vqget_v5cloudimages, true,
                STRU_HTTP_REQUEST_PARAM(QString::number(attempt), deviceId, pinCode, day, kind, userId, session));
}

// The kind recorded at send time picks the signal, so a total update's day never answers a one-day
// update.
void CLogicCloudStorageImageHttp::EmitList(const STRU_HTTP_REQUEST_PARAM& param, const QString& json) {
    const QString deviceId = param.var1.toString();
    const QString pinCode = param.var2.toString();
    const QDate day = param.var3.toDate();
    const qint64 userId = param.var5.toLongLong();
    const quint64 session = param.var6.toULongLong();
    if (param.var4.toInt() == KindTotal)
        emit signal_updatetotalSendHttpGetNewResult(deviceId, pinCode, json, day, userId, session);
    else
        emit signal_updateonedaySendHttpGetNewResult(deviceId, pinCode, json, day, userId, session);
}

void CLogicCloudStorageImageHttp::DealHttpReplayJson(QString, QString requestKey, cJSON* root,
                                                     const STRU_HTTP_REQUEST_PARAM& param) {
    if (requestKey != QLatin1String(DEF_VQHTTP_REQUEST_URL_vqget_v5cloudimages)) return;
    // the store reads the reply on its own thread
    char* text = cJSON_PrintUnformatted(root);
    const QString json = text ? QString::fromUtf8(text) : QString();
    cJSON_free(text);
    EmitList(param, json);
}

void CLogicCloudStorageImageHttp::DealHttpReplayJsonError(QString, QString requestKey, int networkError,
                                                          const STRU_HTTP_REQUEST_PARAM& param) {
    if (requestKey != QLatin1String(DEF_VQHTTP_REQUEST_URL_vqget_v5cloudimages)) return;
    // The attempt travels as text in var0, so it is parsed back here.
    const int attempt = param.var0.toString().toInt();
    // A network failure is tried again; a reply that arrived but is unusable (no JSON, no code)
    // would be the same the next time and ends the request at once.
    if (networkError != QNetworkReply::UnknownContentError && attempt < MaxRetries) {
        SendList(param.var1.toString(), param.var2.toString(), param.var3.toDate(), param.var4.toInt(), attempt + 1,
                 param.var5.toLongLong(), param.var6.toULongLong());
        return;
    }
    // Empty text is the failure answer, so the waiting update still hears back.
    EmitList(param, QString());
}

void CLogicCloudStorageImageHttp::DownloadCloudImage(QString url, QString password, uint expire) {
    SendDownload(url, password, expire, 0);
}

void CLogicCloudStorageImageHttp::SendDownload(QString url, QString password, uint expire, int attempt) {
    // TolerantMode accepts addresses with stray characters instead of rejecting them at parse
    // time.
    const QUrl address = QUrl::fromEncoded(url.toUtf8(), QUrl::TolerantMode);
    QString why;
    // A refused address is never requested, and the null result is emitted at once without
    // retries.
    if (!CheckCloudAddress(address, ECloudAddressUse::Fetch, &why)) {
        VQ_LOG(L"logicVideoShowCloudStorage.log", 3, "CLogicCloudStorageImageHttp::SendDownload",
               "picture address refused: %s", why.toUtf8().constData());
        emit signal_httpGetCloudImagegResult(url, password, expire, QByteArray());
        return;
    }
    // Parameter positions are var0 attempt, var1 original url text, var2 password, var3 expire.
    // The result signal hands back the original text so the receiver can match it.
    SendRequest(address, DEF_VQHTTP_REQUEST_URL_downloadCloudImage, false,
                STRU_HTTP_REQUEST_PARAM(QString::number(attempt), url, password, expire));
}

void CLogicCloudStorageImageHttp::DealHttpReplayData(QString requestKey, QNetworkReply* reply,
                                                     const STRU_HTTP_REQUEST_PARAM& param) {
    if (requestKey != QLatin1String(DEF_VQHTTP_REQUEST_URL_downloadCloudImage)) return;
    const int attempt = param.var0.toString().toInt();
    const QString url = param.var1.toString();
    const QString password = param.var2.toString();
    const uint expire = param.var3.toUInt();
    // Every reply error is retried here, unlike the list requests, which do not retry unusable
    // content.
    if (reply->error() != QNetworkReply::NoError) {
        if (attempt < MaxRetries)
            SendDownload(url, password, expire, attempt + 1);
        else
            emit signal_httpGetCloudImagegResult(url, password, expire, QByteArray());
        return;
    }
    QByteArray body = reply->readAll();
    if (body.isNull()) body = QByteArray("");  // an empty body is data, not a failed download
    emit signal_httpGetCloudImagegResult(url, password, expire, body);
}
