/*
 * Sends the network requests for motion clips and routes their replies by request key. The request
 * parameter carries the chain's context: var1 holds the from time, var2 the purpose, var3 the day,
 * var4 the clip URL, var5 the user id and var6 the session. A delete carries var1 deviceId, var2
 * time and var3 kind. A failed reply is resent until its attempts are used up, and then reported
 * as a failure. A download runs on the downloader's thread. Its final state returns through a
 * signal to slot_ondownloadstate, which sends a one-clip list request with purpose 2. The reply to
 * that request is what reports the result 0.
 */
#include "alertmsg/logic/LogicVazezuruvaHttp.h"

#include "alertmsg/logic/AlertRequestAttempts.h"
#include "alertmsg/logic/ChainSession.h"
#include "alertmsg/logic/LogicAlertMsgFun.h"
#include "app/common/CloudAddress.h"
#include "app/common/JsonHelpers.h"
#include "logdll/VQLog.h"
#include "services/http/CloudRequest.h"

#include <QDateTime>

#include <cjson/cJSON.h>

namespace {

using alertmsg::AttemptsLeft;
using alertmsg::ChainSessionCurrent;
using alertmsg::NextAttempt;

// The purpose of a download confirmation, compared with var2 of the parameter in the reply
// handlers.
const int kConfirm = 2;
const std::wstring kMotionClipLog = L"alertmsglogic.log";

// Replies are routed by request key. Keys other than these two are ignored in both reply handlers.
bool IsListKey(const QString& key) { return key == QLatin1String(DEF_VQHTTP_REQUEST_URL_vq_v5cloudvazezuruvas); }
bool IsDeleteKey(const QString& key) {
    return key == QLatin1String(DEF_VQHTTP_REQUEST_URL_vq_Deletev5cloudvazezuruva);
}

}  // namespace

CLogicVazezuruvaHttp::CLogicVazezuruvaHttp() {
    // onDownloadState runs on the downloader's thread. This signal-to-slot connection delivers its
    // report on this object's thread, because Qt queues a signal emitted from another thread.
    connect(this, &CLogicVazezuruvaHttp::signal_ondownloadstate, this, &CLogicVazezuruvaHttp::slot_ondownloadstate);
}

// The destructor cancels any download and waits for it before the members go away.
CLogicVazezuruvaHttp::~CLogicVazezuruvaHttp() { StopDownloadVazezuruvaVideo(); }

void CLogicVazezuruvaHttp::slot_updatetotalMemonotionSendHttpGetNew(QString astrFrom, QString astrTo, QString astrLimit,
                                                                    qint64 aiUserId, quint64 aiSession) {
    // A request of an earlier session is dropped here. Its chain then receives no reply at all.
    if (!ChainSessionCurrent(aiSession, "CLogicVazezuruvaHttp::slot_updatetotalMemonotionSendHttpGetNew")) return;
    // Purpose 0 with no day: the total update.
    SendGetVazezuruvaList(astrFrom, astrTo, astrLimit, 0, QDate(), aiUserId, aiSession);
}

void CLogicVazezuruvaHttp::slot_updateonedayMemonotionSendHttpGetNew(QString astrFrom, QString astrTo,
                                                                     QString astrLimit, QDate aoDate, qint64 aiUserId,
                                                                     quint64 aiSession) {
    if (!ChainSessionCurrent(aiSession, "CLogicVazezuruvaHttp::slot_updateonedayMemonotionSendHttpGetNew")) return;
    SendGetVazezuruvaList(astrFrom, astrTo, astrLimit, 1, aoDate, aiUserId, aiSession);
}

void CLogicVazezuruvaHttp::SendGetVazezuruvaList(QString from, QString to, QString limit, int purpose, QDate day,
                                                 qint64 userId, quint64 session) {
    const QUrl url = MakeVQSessionUrl(QStringLiteral("v5/cloud/vazezuruvas"),
                                      {{QStringLiteral("uid"), QString(), false},
                                       {QStringLiteral("start_time"), from, true},
                                       {QStringLiteral("end_time"), to, true},
                                       {QStringLiteral("states"), QStringLiteral("4,5"), false},
                                       {QStringLiteral("start"), QStringLiteral("0"), false},
                                       {QStringLiteral("limit"), limit, true}});
    // A confirmation remembers its clip, so that a late answer for a replaced clip is ignored.
    const QVariant clip = purpose == kConfirm ? QVariant(m_strCurrentUrl) : QVariant();
    // All three purposes share one request key. DealGetVazezuruvaList tells them apart by var2.
    SendRequest(url, QStringLiteral(DEF_VQHTTP_REQUEST_URL_vq_v5cloudvazezuruvas), true,
                STRU_HTTP_REQUEST_PARAM(QStringLiteral("0"), from, purpose, day, clip, userId, session));
}

void CLogicVazezuruvaHttp::SendDeleteVazezuruvaMsg(QString deviceId, uint time, QString memoId, int kind) {
    // the clip id from the cloud is one path segment, whatever it holds
    const QUrl url = MakeVQSessionUrl(QStringLiteral("v5/cloud/vazezuruva/") + PercentEncodeValue(memoId),
                                      {{QStringLiteral("memoIds"), memoId, true}});
    // deviceId, time and kind travel with the request, so the result signal can name the row it
    // concerns.
    DeleteRequest(url, QStringLiteral(DEF_VQHTTP_REQUEST_URL_vq_Deletev5cloudvazezuruva), true,
                  STRU_HTTP_REQUEST_PARAM(QStringLiteral("0"), deviceId, time, kind));
}

void CLogicVazezuruvaHttp::DealHttpReplayJson(QString url, QString requestKey, cJSON* root,
                                              const STRU_HTTP_REQUEST_PARAM& param) {
    if (IsListKey(requestKey)) {
        DealGetVazezuruvaList(root, param);
    } else if (IsDeleteKey(requestKey)) {
        DealDeleteVazezuruvaMsg(url, root, param);
    }
}

void CLogicVazezuruvaHttp::DealGetVazezuruvaList(cJSON* root, const STRU_HTTP_REQUEST_PARAM& param) {
    // The purpose stored with the request decides which signal the reply feeds.
    switch (param.var2.toInt()) {
    case 0:
    case 1: {
        // The whole reply is printed back to text, and the store parses it itself. If printing
        // gives null, the text is empty.
        char* text = cJSON_PrintUnformatted(root);
        const QString json = text ? QString::fromUtf8(text) : QString();
        cJSON_free(text);
        if (param.var2.toInt() == 0) {
            emit signal_updatetotalMemonotionSendHttpGetNewResult(json, param.var1.toString(), param.var5.toLongLong(),
                                                                  param.var6.toULongLong());
        } else {
            emit signal_updateonedayMemonotionSendHttpNewResult(json, param.var3.toDate(), param.var1.toString(),
                                                                param.var5.toLongLong(), param.var6.toULongLong());
        }
        break;
    }
    // A confirmation reply reports 0 for the current clip whatever its content, but only if it
    // belongs to the clip still being downloaded. A confirmation of a stopped or replaced download
    // is ignored.
    case kConfirm:
        if (!m_strCurrentUrl.isEmpty() && param.var4.toString() == m_strCurrentUrl)
            emit signal_downloadVazezuruvaVideoResult(m_strCurrentUrl, 0, m_strCurrentPath);
        break;
    default: break;
    }
}

void CLogicVazezuruvaHttp::DealDeleteVazezuruvaMsg(const QString& url, cJSON* root,
                                                   const STRU_HTTP_REQUEST_PARAM& param) {
    // A success code reports the deletion as done.
    if (IsVQSuccessCode(root, "CLogicAlertMsgHttp::DealDeleteVazezuruvaMsg")) {
        emit signal_DeleteVazezuruvaMsgResult(true, param.var1.toString(), param.var2.toUInt(), param.var3.toInt());
        return;
    }
    // An unsuccessful delete reply is sent again. When no attempts are left, the deletion is
    // reported as failed.
    if (!Resend(url, QStringLiteral(DEF_VQHTTP_REQUEST_URL_vq_Deletev5cloudvazezuruva), param))
        ReportFailure(QStringLiteral(DEF_VQHTTP_REQUEST_URL_vq_Deletev5cloudvazezuruva), param);
}

void CLogicVazezuruvaHttp::DealHttpReplayJsonError(QString url, QString requestKey, int,
                                                   const STRU_HTTP_REQUEST_PARAM& param) {
    if (!IsListKey(requestKey) && !IsDeleteKey(requestKey)) return;
    if (!Resend(url, requestKey, param)) ReportFailure(requestKey, param);
}

bool CLogicVazezuruvaHttp::Resend(const QString& url, const QString& requestKey, const STRU_HTTP_REQUEST_PARAM& param) {
    // When no attempts are left, this returns false and the caller reports the failure instead.
    if (!AttemptsLeft(param)) return false;
    // The request is resent to the exact URL it used before, with the next attempt number in its
    // parameter.
    const QUrl target(url, QUrl::TolerantMode);
    if (IsDeleteKey(requestKey)) {
        // A delete is resent as a delete, and a list request is resent with SendRequest.
        DeleteRequest(target, requestKey, true, NextAttempt(param));
    } else {
        SendRequest(target, requestKey, true, NextAttempt(param));
    }
    return true;
}

void CLogicVazezuruvaHttp::ReportFailure(const QString& requestKey, const STRU_HTTP_REQUEST_PARAM& param) {
    if (IsDeleteKey(requestKey)) {
        emit signal_DeleteVazezuruvaMsgResult(false, param.var1.toString(), param.var2.toUInt(), param.var3.toInt());
        return;
    }
    // A failed list request of the store's chains hands back an empty text with the same from,
    // user and session. The result slot for that chain then decides how the chain ends.
    switch (param.var2.toInt()) {
    case 0:
        emit signal_updatetotalMemonotionSendHttpGetNewResult(QString(), param.var1.toString(), param.var5.toLongLong(),
                                                              param.var6.toULongLong());
        break;
    case 1:
        emit signal_updateonedayMemonotionSendHttpNewResult(QString(), param.var3.toDate(), param.var1.toString(),
                                                            param.var5.toLongLong(), param.var6.toULongLong());
        break;
    case kConfirm:
        // A failed confirmation of the current clip reports 1.
        if (!m_strCurrentUrl.isEmpty() && param.var4.toString() == m_strCurrentUrl)
            emit signal_downloadVazezuruvaVideoResult(m_strCurrentUrl, 1, m_strCurrentPath);
        break;
    default: break;
    }
}

void CLogicVazezuruvaHttp::DownloadVazezuruvaVideo(QString url, uint expire, QString filePath) {
    // An expired link is reported as 3 before anything is stopped or fetched. With expire 1000 and
    // now at 1000, the result is 3.
    if (static_cast<quint64>(QDateTime::currentSecsSinceEpoch()) >= expire) {
        emit signal_downloadVazezuruvaVideoResult(url, 3, filePath);
        return;
    }
    // Any running download is stopped first, so at most one runs at a time, and its URL is cleared
    // before the new one is checked.
    StopDownloadVazezuruvaVideo();
    QString why;
    // A clip address refused by the cloud address check is logged with its reason and reported as
    // 1.
    if (!CheckCloudAddress(QUrl::fromEncoded(url.toUtf8(), QUrl::TolerantMode), ECloudAddressUse::Fetch, &why)) {
        VQ_LOG(kMotionClipLog, 3, "CLogicVazezuruvaHttp::DownloadVazezuruvaVideo", "clip address refused: %s",
               why.toUtf8().constData());
        emit signal_downloadVazezuruvaVideoResult(url, 1, filePath);
        return;
    }
    // The URL and path are recorded before the downloader starts, so its state report can be
    // matched to this clip.
    m_strCurrentUrl = url;
    m_strCurrentPath = filePath;
    // The downloader writes a temporary file and renames it over filePath only when the whole
    // clip arrived, so a failed download keeps the older file.
    m_pDownloader.reset(pbase::PBHLSDownloader::create(url.toUtf8().constData(), filePath.toUtf8().constData(), this));
    // No downloader could be made: the result is 1, but m_strCurrentUrl stays set.
    if (!m_pDownloader) {
        emit signal_downloadVazezuruvaVideoResult(url, 1, filePath);
        return;
    }
    m_pDownloader->start();
}

void CLogicVazezuruvaHttp::StopDownloadVazezuruvaVideo() {
    // The URL is cleared before cancelling, so a report that arrives late from the cancelled
    // download fails the check in slot_ondownloadstate.
    m_strCurrentUrl.clear();
    m_strCurrentPath.clear();
    if (m_pDownloader) {
        m_pDownloader->cancel();
        // Blocks the calling thread until the downloader's worker has ended.
        m_pDownloader->wait();
        m_pDownloader.reset();
    }
}

// Progress is not reported.
void CLogicVazezuruvaHttp::onDownloadProgress(const char*, int) {}

void CLogicVazezuruvaHttp::onDownloadState(const char* url, int state) {
    // Runs on the downloader's thread. It only converts the URL and emits, so nothing else is
    // touched from that thread.
    emit signal_ondownloadstate(QString::fromUtf8(url), state);
}

void CLogicVazezuruvaHttp::slot_ondownloadstate(QString astrFileName, int aiState) {
    // a report of a download that was stopped or replaced meanwhile
    if (m_strCurrentUrl.isEmpty() || astrFileName != m_strCurrentUrl) return;
    // Any state other than 0 counts as a failed download and reports 1.
    if (aiState != 0) {
        emit signal_downloadVazezuruvaVideoResult(astrFileName, 1, m_strCurrentPath);
        return;
    }
    // Confirms with a list request for the last ten seconds with limit 1. With now at 5000, the
    // range is 4990..5000. User and session default to 0.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    SendGetVazezuruvaList(QString::number(now - 10), QString::number(now), QStringLiteral("1"), kConfirm, QDate());
}
