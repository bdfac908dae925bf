/*
 * Sends the alert requests to both clouds and downloads alert pictures and clips, then turns each
 * reply into one result signal. Every request carries a STRU_HTTP_REQUEST_PARAM record whose slots
 * are read back when the reply arrives, so each sender and its handler must agree on the slot
 * layout. Raw downloads come back through DealHttpReplayData. JSON replies come back through
 * DealHttpReplayJson, or through DealHttpReplayJsonError when the request failed. Failed list, day
 * and delete requests go through Resend until the attempts run out, and then through
 * ReportFailure. The clip fields are set by GetAlertMsgVideo and checked by
 * DealAlertMsgVideoReply, which is how replies to older clips are dropped.
 */
#include "alertmsg/logic/LogicAlertMsgHttp.h"

#include "alertmsg/logic/AlertRequestAttempts.h"
#include "alertmsg/logic/ChainSession.h"
#include "alertmsg/logic/LogicAlertMsgFun.h"
#include "app/common/CloudAddress.h"
#include "app/common/JsonHelpers.h"
#include "logdll/VQLog.h"
#include "services/http/CloudRequest.h"
#include "services/http/VQHttpManager.h"

#include <QDateTime>
#include <QNetworkReply>

#include <cjson/cJSON.h>

namespace {

using alertmsg::AttemptsLeft;
using alertmsg::ChainSessionCurrent;
using alertmsg::NextAttempt;

// Log file shared by every handler in this file; IsVQSuccessCode writes its reasons to the same
// file.
const std::wstring kLog = L"alertmsglogic.log";

// Logged at level 3 under the caller's tag, followed by the reason CheckCloudAddress gave.
void RefusedAddress(const char* tag, const char* what, const QString& why) {
    VQ_LOG(kLog, 3, tag, "%s address refused: %s", what, why.toUtf8().constData());
}

// A link whose expiry equals the current second already counts as expired: with expiry 1000 and
// now 1000 the result is true. Widening both sides to quint64 keeps the comparison unsigned.
bool Expired(uint expiry) { return static_cast<quint64>(QDateTime::currentSecsSinceEpoch()) >= expiry; }

// A decimal text as a number, 0 when it is none.
qint64 Decimal(const QString& text) {
    // Base 10 only, so "0x10" and "12a" both give 0, and so does an empty text; "010" gives 10.
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    return ok ? value : 0;
}

// cJSON_PrintUnformatted allocates the text, which must be released with cJSON_free after it is
// copied. If printing fails, the result is an empty QString.
QString PrintCompact(cJSON* json) {
    char* text = cJSON_PrintUnformatted(json);
    const QString out = text ? QString::fromUtf8(text) : QString();
    cJSON_free(text);
    return out;
}

// The data of the partner cloud's alert lists.
QString PartnerListData(const QString& from, const QString& to, const QString& limit) {
    // Any limit or time text that is not a decimal number is sent as 0. The model, type and key
    // are fixed, so both partner list requests ask for motion events only.
    cJSON* data = cJSON_CreateObject();
    cJSON_AddNumberToObject(data, "limit", static_cast<double>(Decimal(limit)));
    cJSON_AddNumberToObject(data, "time_end", static_cast<double>(Decimal(to)));
    cJSON_AddNumberToObject(data, "time_start", static_cast<double>(Decimal(from)));
    cJSON_AddStringToObject(data, "model", "nimbo.camera.v1");
    cJSON_AddStringToObject(data, "type", "event");
    cJSON_AddStringToObject(data, "key", "motion");
    const QString text = PrintCompact(data);
    cJSON_Delete(data);
    return text;
}

// Range-list keys of both clouds; DealHttpReplayJson and ReportFailure use this set to pick the
// range signal.
bool IsListKey(const QString& key) {
    return key == QLatin1String(DEF_VQHTTP_REQUEST_URL_vq_GetAlertList) ||
           key == QLatin1String(DEF_VQHTTP_REQUEST_URL_br_GetUserDeviceData);
}

// One-day keys of both clouds; their records hold the day in var1, which moves every later slot up
// by one.
bool IsDayKey(const QString& key) {
    return key == QLatin1String(DEF_VQHTTP_REQUEST_URL_vq_GetAlertListDel) ||
           key == QLatin1String(DEF_VQHTTP_REQUEST_URL_br_GetUserDeviceDataOneDay);
}

// Delete keys of both clouds; each is resent with the HTTP method its cloud expects.
bool IsDeleteKey(const QString& key) {
    return key == QLatin1String(DEF_VQHTTP_REQUEST_URL_vq_DeleteAlertMsg) ||
           key == QLatin1String(DEF_VQHTTP_REQUEST_URL_br_deleteUserDeviceAlertMsg);
}

// Returns 0 for the two maker's-cloud list keys and 1 for every other key. It is only called with
// list or day keys, and the value matches the deviceType the slots received.
int CloudOf(const QString& key) {
    return key == QLatin1String(DEF_VQHTTP_REQUEST_URL_vq_GetAlertList) ||
                   key == QLatin1String(DEF_VQHTTP_REQUEST_URL_vq_GetAlertListDel)
               ? 0
               : 1;
}

}  // namespace

// Two separate transport instances; GetAlertMsgImage picks one per call, and every clip goes
// through the player transport.
CLogicAlertMsgHttp::CLogicAlertMsgHttp()
    : m_pListTransport(std::make_unique<CVQHttpManager>()), m_pPlayerTransport(std::make_unique<CVQHttpManager>()) {}

CLogicAlertMsgHttp::~CLogicAlertMsgHttp() {
    // the private transports forget their requests before the handler goes
    m_pPlayerTransport.reset();
    // Both are released in the body, so the transports are gone before the QObject and
    // CLogicHttpBase parts are destroyed.
    m_pListTransport.reset();
}

void CLogicAlertMsgHttp::GetAlertMsgImage(QString url, QString key, uint expiry, bool secondTransport) {
    if (Expired(expiry)) {
        emit signal_httpGetAlertImgResult(url, key, expiry, 3, QByteArray());
        return;
    }
    // TolerantMode accepts loosely written URLs, such as ones with spaces, so that
    // CheckCloudAddress judges the parsed form.
    const QUrl target(url, QUrl::TolerantMode);
    QString why;
    if (!CheckCloudAddress(target, ECloudAddressUse::Fetch, &why)) {
        RefusedAddress("CLogicAlertMsgHttp::GetAlertMsgImage", "picture", why);
        emit signal_httpGetAlertImgResult(url, key, expiry, 1, QByteArray());
        return;
    }
    // Slot layout: var0 attempt counter "0", var1 key, var2 expiry, var3 the caller's URL text.
    // DealAlertMsgImageReply reads exactly this layout.
    const STRU_HTTP_REQUEST_PARAM param(QStringLiteral("0"), key, expiry, url);
    CVQHttpManager* transport = secondTransport ? m_pPlayerTransport.get() : m_pListTransport.get();
    // The reply reaches DealHttpReplayData under the picture key.
    transport->HttpGet(target, this, QStringLiteral(DEF_VQHTTP_REQUEST_URL_getAlertMsgImg), false, param);
}

void CLogicAlertMsgHttp::GetAlertMsgVideo(QString url, QString key, uint expiry, QString localPath) {
    if (Expired(expiry)) {
        emit signal_httpGetAlertVideoResult(url, key, localPath, expiry, 3, QByteArray());
        return;
    }
    const QUrl target(url, QUrl::TolerantMode);
    QString why;
    if (!CheckCloudAddress(target, ECloudAddressUse::Fetch, &why)) {
        // the clip asked for last: no reply of an earlier clip is passed on after this
        m_strCurrentVideoUrl.clear();
        m_strCurrentVideoUrlText.clear();
        RefusedAddress("CLogicAlertMsgHttp::GetAlertMsgVideo", "clip", why);
        emit signal_httpGetAlertVideoResult(url, key, localPath, expiry, 1, QByteArray());
        return;
    }
    m_strCurrentVideoUrl = target.toString(QUrl::FullyEncoded);
    m_strCurrentVideoUrlText = url;
    // This record has no attempt counter: var0 holds the key, var1 the local path, var2 the expiry
    // and var3 the URL. Clips are never resent.
    const STRU_HTTP_REQUEST_PARAM param(key, localPath, expiry, url);
    m_pPlayerTransport->HttpGet(target, this, QStringLiteral(DEF_VQHTTP_REQUEST_URL_getAlertMsgVideo), false, param);
}

void CLogicAlertMsgHttp::DeleteAlertMsg(int cameraKind, QString deviceId, uint time, int type) {
    if (cameraKind == 0) {
        SendDeleteAlertMsgVQ(deviceId, time, type);
    } else if (cameraKind == 1) {
        SendDeleteAlertMsgBR(deviceId, time, type);
    }
}

void CLogicAlertMsgHttp::slot_updatetotalSendHttpGetNewAlertMsg(int aiDeviceType, QString astrFrom, QString astrTo,
                                                                QString astrLimit, qint64 aiUserId, quint64 aiSession) {
    // A page from an earlier session sends nothing and emits no result, so the store's chain
    // waiting on this page ends here.
    if (!ChainSessionCurrent(aiSession, "CLogicAlertMsgHttp::slot_updatetotalSendHttpGetNewAlertMsg")) return;
    if (aiDeviceType == 0) {
        SendGetAlertListVQ(astrFrom, astrTo, astrLimit, aiUserId, aiSession);
    } else {
        SendGetUserDeviceDataBR(astrFrom, astrTo, astrLimit, aiUserId, aiSession);
    }
}

void CLogicAlertMsgHttp::slot_updateonedaySendHttpGetDelOrNewMsg(int aiDeviceType, QString astrFrom, QString astrTo,
                                                                 QString astrLimit, QDate aoDate, qint64 aiUserId,
                                                                 quint64 aiSession) {
    if (!ChainSessionCurrent(aiSession, "CLogicAlertMsgHttp::slot_updateonedaySendHttpGetDelOrNewMsg")) return;
    if (aiDeviceType == 0) {
        SendGetAlertListDelVQ(astrFrom, astrTo, astrLimit, aoDate, aiUserId, aiSession);
    } else {
        SendGetUserDeviceDataOneDayBR(astrFrom, astrTo, astrLimit, aoDate, aiUserId, aiSession);
    }
}

void CLogicAlertMsgHttp::SendGetAlertListVQ(QString from, QString to, QString limit, qint64 userId, quint64 session) {
    // Both the range and the one-day maker requests send type and sub_type with empty values; only
    // this request adds fromDB and expires.
    const QUrl url = MakeVQSessionUrl(QStringLiteral("v2/alert/list"),
                                      {{QStringLiteral("type"), QString(), false},
                                       {QStringLiteral("sub_type"), QString(), false},
                                       {QStringLiteral("from"), from, true},
                                       {QStringLiteral("to"), to, true},
                                       {QStringLiteral("limit"), limit, true},
                                       {QStringLiteral("fromDB"), QStringLiteral("true"), false},
                                       {QStringLiteral("expires"), QStringLiteral("1440"), true}});
    // Slot layout: var0 "0", var1 from, var2 userId, var3 session. DealHttpReplayJson and
    // ReportFailure read these same slots for list keys.
    SendRequest(url, QStringLiteral(DEF_VQHTTP_REQUEST_URL_vq_GetAlertList), true,
                STRU_HTTP_REQUEST_PARAM(QStringLiteral("0"), from, userId, session));
}

void CLogicAlertMsgHttp::SendGetAlertListDelVQ(QString from, QString to, QString limit, QDate day, qint64 userId,
                                               quint64 session) {
    const QUrl url = MakeVQSessionUrl(QStringLiteral("v5/alert/del_list"),
                                      {{QStringLiteral("type"), QString(), false},
                                       {QStringLiteral("sub_type"), QString(), false},
                                       {QStringLiteral("from"), from, true},
                                       {QStringLiteral("to"), to, true},
                                       {QStringLiteral("limit"), limit, true}});
    // Day slot layout: var0 "0", var1 day, var2 from, var3 userId, var4 session.
    SendRequest(url, QStringLiteral(DEF_VQHTTP_REQUEST_URL_vq_GetAlertListDel), true,
                STRU_HTTP_REQUEST_PARAM(QStringLiteral("0"), day, from, userId, session));
}

void CLogicAlertMsgHttp::SendGetUserDeviceDataBR(QString from, QString to, QString limit, qint64 userId,
                                                 quint64 session) {
    // The range and one-day partner requests use the same path and data; only the request key
    // differs, and that key decides which signal and slot layout apply to the reply.
    SendRequest(MakeBRUrl(QStringLiteral("user/get_user_device_data"), PartnerListData(from, to, limit)),
                QStringLiteral(DEF_VQHTTP_REQUEST_URL_br_GetUserDeviceData), true,
                STRU_HTTP_REQUEST_PARAM(QStringLiteral("0"), from, userId, session));
}

void CLogicAlertMsgHttp::SendGetUserDeviceDataOneDayBR(QString from, QString to, QString limit, QDate day,
                                                       qint64 userId, quint64 session) {
    SendRequest(MakeBRUrl(QStringLiteral("user/get_user_device_data"), PartnerListData(from, to, limit)),
                QStringLiteral(DEF_VQHTTP_REQUEST_URL_br_GetUserDeviceDataOneDay), true,
                STRU_HTTP_REQUEST_PARAM(QStringLiteral("0"), day, from, userId, session));
}

void CLogicAlertMsgHttp::SendDeleteAlertMsgVQ(QString deviceId, uint time, int type) {
    // Builds a one-element array such as [{"uid":"A1","time":1000}]. The array is sent compactly
    // as the events query item.
    cJSON* events = cJSON_CreateArray();
    cJSON* event = cJSON_CreateObject();
    cJSON_AddStringToObject(event, "uid", deviceId.toUtf8().constData());
    // Every uint value fits exactly in cJSON's double.
    cJSON_AddNumberToObject(event, "time", time);
    cJSON_AddItemToArray(events, event);
    const QString text = PrintCompact(events);
    cJSON_Delete(events);
    const QUrl url = MakeVQSessionUrl(QStringLiteral("v4/alert/events"), {{QStringLiteral("events"), text, true}});
    // Sent with DELETE. Slots var1 to var3 hold the device, time and type, which
    // signal_DeleteAlertMsgResult hands back with either outcome.
    DeleteRequest(url, QStringLiteral(DEF_VQHTTP_REQUEST_URL_vq_DeleteAlertMsg), true,
                  STRU_HTTP_REQUEST_PARAM(QStringLiteral("0"), deviceId, time, type));
}

void CLogicAlertMsgHttp::SendDeleteAlertMsgBR(QString deviceId, uint time, int type) {
    // The partner entry names the device "did" and also carries the fixed event type and motion
    // key. The array is sent as the request data by POST.
    cJSON* data = cJSON_CreateArray();
    cJSON* entry = cJSON_CreateObject();
    cJSON_AddStringToObject(entry, "did", deviceId.toUtf8().constData());
    cJSON_AddNumberToObject(entry, "time", time);
    cJSON_AddStringToObject(entry, "type", "event");
    cJSON_AddStringToObject(entry, "key", "motion");
    cJSON_AddItemToArray(data, entry);
    const QString text = PrintCompact(data);
    cJSON_Delete(data);
    PostRequest(MakeBRUrl(QStringLiteral("user/del_user_device_data_batch"), text),
                QStringLiteral(DEF_VQHTTP_REQUEST_URL_br_deleteUserDeviceAlertMsg), true,
                STRU_HTTP_REQUEST_PARAM(QStringLiteral("0"), deviceId, time, type));
}

// Replies under any other key are ignored here.
void CLogicAlertMsgHttp::DealHttpReplayData(QString requestKey, QNetworkReply* reply,
                                            const STRU_HTTP_REQUEST_PARAM& param) {
    if (requestKey == QLatin1String(DEF_VQHTTP_REQUEST_URL_getAlertMsgImg)) {
        DealAlertMsgImageReply(reply, param);
    } else if (requestKey == QLatin1String(DEF_VQHTTP_REQUEST_URL_getAlertMsgVideo)) {
        DealAlertMsgVideoReply(reply, param);
    }
}

void CLogicAlertMsgHttp::DealAlertMsgImageReply(QNetworkReply* reply, const STRU_HTTP_REQUEST_PARAM& param) {
    const QString key = param.var1.toString();
    const uint expiry = param.var2.toUInt();
    // the URL the caller gave, so that it finds its request again
    const QString url = param.var3.isValid() ? param.var3.toString() : reply->url().toString(QUrl::FullyEncoded);
    if (reply->error() != QNetworkReply::NoError) {
        if (!AttemptsLeft(param)) {
            emit signal_httpGetAlertImgResult(url, key, expiry, 1, QByteArray());
        } else {
            // The retry goes through the base SendRequest with the reply's URL, not through the
            // transport chosen first. An image that has used all its attempts ends with result 1.
            SendRequest(reply->url(), QStringLiteral(DEF_VQHTTP_REQUEST_URL_getAlertMsgImg), false, NextAttempt(param));
        }
        return;
    }
    const QByteArray body = reply->readAll();
    // An empty successful body is reported as a failure, result 1.
    if (body.isEmpty()) {
        emit signal_httpGetAlertImgResult(url, key, expiry, 1, QByteArray());
    } else {
        emit signal_httpGetAlertImgResult(url, key, expiry, 0, body);
    }
}

void CLogicAlertMsgHttp::DealAlertMsgVideoReply(QNetworkReply* reply, const STRU_HTTP_REQUEST_PARAM& param) {
    // The fully encoded URLs are compared. Any reply that is not for the last clip asked for,
    // including one from a clip whose later request was refused, is dropped without a signal.
    if (reply->url().toString(QUrl::FullyEncoded) != m_strCurrentVideoUrl) return;  // a newer clip was asked for
    const QString key = param.var0.toString();
    const QString localPath = param.var1.toString();
    const uint expiry = param.var2.toUInt();
    // A network error yields an empty body and so result 1.
    const QByteArray body = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
    emit signal_httpGetAlertVideoResult(m_strCurrentVideoUrlText, key, localPath, expiry, body.isEmpty() ? 1 : 0, body);
}

void CLogicAlertMsgHttp::DealHttpReplayJson(QString url, QString requestKey, cJSON* root,
                                            const STRU_HTTP_REQUEST_PARAM& param) {
    // The reply's success code is not checked here. The tree is printed back to compact text and
    // handed to the store's thread, whose GetAlertMsgInfoByJson readers decide whether it is
    // usable.
    if (IsListKey(requestKey)) {
        emit signal_updatetotalSendHttpGetNewAlertMsgResult(CloudOf(requestKey), PrintCompact(root),
                                                            param.var1.toString(), param.var2.toLongLong(),
                                                            param.var3.toULongLong());
    } else if (IsDayKey(requestKey)) {
        emit signal_updateonedaySendHttpDelOrNewMsgResult(CloudOf(requestKey), PrintCompact(root),
                                                          param.var1.toDate(), param.var2.toString(),
                                                          param.var3.toLongLong(), param.var4.toULongLong());
    } else if (requestKey == QLatin1String(DEF_VQHTTP_REQUEST_URL_vq_DeleteAlertMsg)) {
        DealDeleteAlertMsgVQ(url, root, param);
    } else if (requestKey == QLatin1String(DEF_VQHTTP_REQUEST_URL_br_deleteUserDeviceAlertMsg)) {
        DealDeleteAlertMsgBR(url, root, param);
    }
}

void CLogicAlertMsgHttp::DealDeleteAlertMsgVQ(const QString& url, cJSON* root, const STRU_HTTP_REQUEST_PARAM& param) {
    // With numberToo left false, only the text code "20000" counts as success; a numeric 20000
    // does not.
    if (IsVQSuccessCode(root, "CLogicAlertMsgHttp::DealDeleteAlertMsgVQ")) {
        emit signal_DeleteAlertMsgResult(true, param.var1.toString(), param.var2.toUInt(), param.var3.toInt());
        return;
    }
    if (!Resend(url, QStringLiteral(DEF_VQHTTP_REQUEST_URL_vq_DeleteAlertMsg), param))
        ReportFailure(QStringLiteral(DEF_VQHTTP_REQUEST_URL_vq_DeleteAlertMsg), param);
}

void CLogicAlertMsgHttp::DealDeleteAlertMsgBR(const QString& url, cJSON* root, const STRU_HTTP_REQUEST_PARAM& param) {
    static const char kTag[] = "CLogicAlertMsgHttp::DealDeleteAlertMsgBR";
    double code = 0;
    // The partner cloud signals success with a numeric code of 0; a missing or non-numeric code
    // counts as failure.
    if (!GetJsonDouble(root, "code", &code)) {
        VQ_LOG(kLog, 3, kTag, "%s", "globalcJSON_GetInt get code fail");
    } else if (code != 0) {
        // The code is truncated to int only for the log line.
        VQ_LOG(kLog, 3, kTag, "%s(%d)", "liErrorCode != 0", static_cast<int>(code));
    } else {
        emit signal_DeleteAlertMsgResult(true, param.var1.toString(), param.var2.toUInt(), param.var3.toInt());
        return;
    }
    if (!Resend(url, QStringLiteral(DEF_VQHTTP_REQUEST_URL_br_deleteUserDeviceAlertMsg), param))
        ReportFailure(QStringLiteral(DEF_VQHTTP_REQUEST_URL_br_deleteUserDeviceAlertMsg), param);
}

void CLogicAlertMsgHttp::DealHttpReplayJsonError(QString url, QString requestKey, int,
                                                 const STRU_HTTP_REQUEST_PARAM& param) {
    // The network error value is not used. Picture and clip keys are skipped, because their errors
    // are handled in the raw-reply path.
    if (!IsListKey(requestKey) && !IsDayKey(requestKey) && !IsDeleteKey(requestKey)) return;
    if (!Resend(url, requestKey, param)) ReportFailure(requestKey, param);
}

// Whether another attempt is allowed depends only on the counter in var0. Attempts numbered 0, 1
// and 2 each lead to a resend, so the request goes out four times before this returns false.
bool CLogicAlertMsgHttp::Resend(const QString& url, const QString& requestKey, const STRU_HTTP_REQUEST_PARAM& param) {
    if (!AttemptsLeft(param)) return false;
    // The full URL of the failed request is reused, with its query and session values; only the
    // record's counter advances.
    const QUrl target(url, QUrl::TolerantMode);
    if (requestKey == QLatin1String(DEF_VQHTTP_REQUEST_URL_vq_DeleteAlertMsg)) {
        DeleteRequest(target, requestKey, true, NextAttempt(param));
    } else if (requestKey == QLatin1String(DEF_VQHTTP_REQUEST_URL_br_deleteUserDeviceAlertMsg)) {
        PostRequest(target, requestKey, true, NextAttempt(param));  // the partner cloud deletes by POST only
    } else {
        SendRequest(target, requestKey, true, NextAttempt(param));
    }
    return true;
}

// An empty JSON text tells the store the page failed; for a delete the same device, time and type
// come back with false.
void CLogicAlertMsgHttp::ReportFailure(const QString& requestKey, const STRU_HTTP_REQUEST_PARAM& param) {
    if (IsListKey(requestKey)) {
        emit signal_updatetotalSendHttpGetNewAlertMsgResult(CloudOf(requestKey), QString(), param.var1.toString(),
                                                            param.var2.toLongLong(), param.var3.toULongLong());
    } else if (IsDayKey(requestKey)) {
        emit signal_updateonedaySendHttpDelOrNewMsgResult(CloudOf(requestKey), QString(), param.var1.toDate(),
                                                          param.var2.toString(), param.var3.toLongLong(),
                                                          param.var4.toULongLong());
    } else if (IsDeleteKey(requestKey)) {
        emit signal_DeleteAlertMsgResult(false, param.var1.toString(), param.var2.toUInt(), param.var3.toInt());
    }
}
