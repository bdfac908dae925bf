/*
 * Keeps a retry budget per camera for two cloud requests, the TNP server information and the
 * camera password, and reports each request's final outcome once to the sink given at
 * construction. A Send method stamps a table entry with the current session generation and sends
 * the first request. The reply handlers route by request key to a parser, then to TnpOutcome or
 * PasswordOutcome, which resend while attempts remain or remove the entry and notify. An entry
 * from an earlier generation counts as absent and is dropped when met, so replies that arrive
 * after sign-out or CancelCamera are never reported.
 */
#include "camera/adapter/LogicCameraThread.h"

#include "app/crypto/CryptoHelpers.h"
#include "camera/adapter/CredentialReplyParsers.h"
#include "camera/showmgr/CameraShowItem.h"
#include "camera/showmgr/ICameraShowMgr.h"
#include "logdll/VQLog.h"
#include "services/http/CloudRequest.h"
#include "services/http/VQHttpManager.h"
#include "services/session/VQUserInfoMgr.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cjson/cJSON.h>

namespace {

const std::wstring kLog = L"httplogiccamera.log";

std::string Utf8(const QString& text) { return text.toUtf8().toStdString(); }
std::string Tag(const char* operation) { return std::string("CLogicCameraThread::") + operation; }

const int kCellOverlayChild = 1;  // a grid cell's state overlay with the PIN field

// The generation stamped into every retry entry; a later sign-in changes it, which turns older
// entries stale.
quint64 CurrentSession() { return CVQUserInfoMgr::GetInstance()->GetSessionGeneration(); }

}  // namespace

CLogicCameraThread::CLogicCameraThread(ICameraCredentialSink* sink) : m_pSink(sink) {}

// Callers that follow a true result with operator[] rely on the entry existing, because QMap's
// operator[] would otherwise insert a default entry with a zero budget.
bool CLogicCameraThread::HasLiveEntry(Table& table, const QString& cameraId) {
    auto it = table.find(cameraId);
    if (it == table.end()) return false;
    if (it->session == CurrentSession()) return true;
    table.erase(it);
    return false;
}

void CLogicCameraThread::SendRequestGetTNPServerInfo(QString cameraId, int maxTryCount) {
    VQ_LOG(kLog, 0, Tag("SendRequestGetTNPServerInfo"), "cameraid=%s, maxtrycount=%d", Utf8(cameraId).c_str(),
           maxTryCount);
    // An outstanding request already exists in this session, so no second request goes out in
    // parallel. Example: allowed 1 and made 0, then a call with 3 gives allowed 4, so the pending
    // request may be resent up to three times after failures.
    if (HasLiveEntry(m_mapTnpRetry, cameraId)) {
        m_mapTnpRetry[cameraId].allowed += maxTryCount;
        return;
    }
    // The entry exists before the request leaves, so its reply finds it live.
    Attempts attempts;
    attempts.allowed = maxTryCount;
    attempts.session = CurrentSession();
    m_mapTnpRetry.insert(cameraId, attempts);
    SendHttpRequestInternalTNPServer(cameraId);
}

bool CLogicCameraThread::SendRequestGetPassword(QString cameraId, int maxTryCount) {
    VQ_LOG(kLog, 0, Tag("SendRequestGetPassword"), "cameraid=%s, maxtrycount=%d", Utf8(cameraId).c_str(),
           maxTryCount);
    STRU_DEVICE_INFO device;
    // The device record is checked first: a camera missing from the list gets no entry, so no
    // outcome is ever reported for it.
    if (!CVQUserInfoMgr::GetInstance()->GetDeviceInfo(cameraId, &device)) {
        VQ_LOG(kLog, 3, Tag("SendRequestGetPassword"), "GetCameraDeviceInfoByDeviceID Fail");
        return false;
    }
    if (HasLiveEntry(m_mapPasswordRetry, cameraId)) {
        m_mapPasswordRetry[cameraId].allowed += maxTryCount;
        return true;
    }
    Attempts attempts;
    attempts.allowed = maxTryCount;
    attempts.session = CurrentSession();
    m_mapPasswordRetry.insert(cameraId, attempts);
    // Kind 1 takes the partner-cloud path and every other kind the own-cloud path; PasswordOutcome
    // later picks the same path again from the reply's request key.
    if (device.kind == 1)
        SendHttpRequestInternalPasswordBR(device);
    else
        SendHttpRequestInternalPasswordVQ(device);
    return true;
}

// Unlike HasLiveEntry, this const check leaves a stale entry in place and only reports it as not
// pending.
bool CLogicCameraThread::IsPasswordRequestPending(QString cameraId) const {
    auto it = m_mapPasswordRetry.find(cameraId);
    return it != m_mapPasswordRetry.end() && it->session == CurrentSession();
}

bool CLogicCameraThread::IsTnpRequestPending(QString cameraId) const {
    auto it = m_mapTnpRetry.find(cameraId);
    return it != m_mapTnpRetry.end() && it->session == CurrentSession();
}

// A reply still in flight for this camera then finds no live entry, so it is neither retried nor
// reported.
void CLogicCameraThread::CancelCamera(QString cameraId) {
    m_mapTnpRetry.remove(cameraId);
    m_mapPasswordRetry.remove(cameraId);
}

void CLogicCameraThread::ClearPending() {
    VQ_LOG(kLog, 0, Tag("ClearPending"), "tnp=%d, password=%d", m_mapTnpRetry.size(), m_mapPasswordRetry.size());
    m_mapTnpRetry.clear();
    m_mapPasswordRetry.clear();
    // The tables are emptied first, then this object is also removed from the HTTP manager's
    // handlers.
    CVQHttpManager::GetInstance()->RemoveHandler(this);
}

QString CLogicCameraThread::PinOfOpenView(const QString& cameraId) {
    ICameraShowMgr* manager = GetCameraShowMgr();
    STRU_CAMERASHOW_ITEM item;
    // An empty string results when there is no show manager or no item, when the camera shows in
    // the single view (isOne), or when there is no group item.
    if (!manager || !manager->FindCameraShowItem(cameraId, &item) || item.isOne || !item.pShowGroupItem) return QString();
    auto* fail = static_cast<IUIVQVideoShowFailGroupItem*>(
        item.pShowGroupItem->GetChildInterface(kCellOverlayChild));
    return fail ? fail->GetPinCode() : QString();
}

void CLogicCameraThread::SendHttpRequestInternalTNPServer(const QString& cameraId) {
    const QUrl url = MakeVQSessionUrl(QStringLiteral("v5/tnp/device_info"),
                                      {{QStringLiteral("uid"), cameraId, true},
                                       {QStringLiteral("check_tnp_online"), QStringLiteral("false"), false}});
    // The camera id rides in the request param; the reply handlers read it back from var0.
    SendRequest(url, DEF_VQHTTP_REQUEST_URL_ombratnpdeviceinfo, true, STRU_HTTP_REQUEST_PARAM(cameraId));
}

void CLogicCameraThread::SendHttpRequestInternalPasswordVQ(const STRU_DEVICE_INFO& device) {
    QUrl url;
    // There are three request shapes. A device with a PIN code sends the HMAC of the PIN typed
    // into its grid cell, or of an empty PIN when no cell shows it.
    if (device.hasPincode) {
        const QString pin = PinOfOpenView(device.uid);
        const QString hashed = HmacSha1Base64(device.uid.toLatin1(), pin.toLatin1(), true);
        url = MakeVQSessionUrl(QStringLiteral("v5/devices/password"),
                               {{QStringLiteral("uid"), device.uid, true}, {QStringLiteral("pincode"), hashed, true}});
    } else if (device.category == 1) {
        url = MakeVQSessionUrl(QStringLiteral("v4/devices/sharepassword"), {{QStringLiteral("uid"), device.uid, true}});
    } else {
        url = MakeVQSignedUrl(QStringLiteral("v2/devices/password"),
                              {{QStringLiteral("seq"), QStringLiteral("1"), false},
                               {QStringLiteral("uid"), device.uid, true}},
                              CVQUserInfoMgr::GetInstance()->GetVQUserInfo());
    }
    // All three shapes share one request key, so their replies reach DealReplayPasswordVQ.
    SendRequest(url, DEF_VQHTTP_REQUEST_URL_ombradevicepassword, true, STRU_HTTP_REQUEST_PARAM(device.uid));
}

void CLogicCameraThread::SendHttpRequestInternalPasswordBR(const STRU_DEVICE_INFO& device) {
    // The partner request carries a compact JSON body with the did, a pinCheck flag and the PIN
    // from the open grid cell.
    QJsonObject data;
    data.insert(QStringLiteral("did"), device.did);
    data.insert(QStringLiteral("pinCheck"), true);
    data.insert(QStringLiteral("pincode"), PinOfOpenView(device.uid));
    const QString json = QString::fromUtf8(QJsonDocument(data).toJson(QJsonDocument::Compact));
    SendRequest(MakeBRUrl(QStringLiteral("device/nimbo"), json), DEF_VQHTTP_REQUEST_URL_brindledevicenimbo, true,
                STRU_HTTP_REQUEST_PARAM(device.uid));
}

void CLogicCameraThread::DealHttpReplayJson(QString url, QString requestKey, cJSON* root,
                                            const STRU_HTTP_REQUEST_PARAM& param) {
    // The id placed in var0 by the Send methods.
    const QString cameraId = param.var0.toString();
    // The URL carries the signature or the partner token: only its path is logged.
    VQ_LOG(kLog, 0, Tag("DealHttpReplayJson"), "cameraid=%s, url=%s", Utf8(cameraId).c_str(),
           Utf8(UrlForLog(QUrl(url))).c_str());
    // A reply with any other key is ignored and leaves the table untouched.
    if (requestKey == QLatin1String(DEF_VQHTTP_REQUEST_URL_ombratnpdeviceinfo))
        DealReplayGetTnpServerInfo(cameraId, root);
    else if (requestKey == QLatin1String(DEF_VQHTTP_REQUEST_URL_ombradevicepassword))
        DealReplayPasswordVQ(cameraId, root);
    else if (requestKey == QLatin1String(DEF_VQHTTP_REQUEST_URL_brindledevicenimbo))
        DealReplayPasswordBR(cameraId, root);
}

// The error code -1 passed below is the value OnTnpServerInfoResult in the state manager treats as
// no answer from the cloud.
void CLogicCameraThread::DealHttpReplayJsonError(QString url, QString requestKey, int networkError,
                                                 const STRU_HTTP_REQUEST_PARAM& param) {
    const QString cameraId = param.var0.toString();
    VQ_LOG(kLog, 3, Tag("DealHttpReplayJsonError"), "cameraid=%s, url=%s, error=%d", Utf8(cameraId).c_str(),
           Utf8(UrlForLog(QUrl(url))).c_str(), networkError);
    // A network failure, and also a reply the common handling could not read: both retryable.
    if (requestKey == QLatin1String(DEF_VQHTTP_REQUEST_URL_ombratnpdeviceinfo))
        TnpOutcome(cameraId, false, true, -1, QString(), QString(), QString());
    else if (requestKey == QLatin1String(DEF_VQHTTP_REQUEST_URL_ombradevicepassword) ||
             requestKey == QLatin1String(DEF_VQHTTP_REQUEST_URL_brindledevicenimbo))
        PasswordOutcome(cameraId, requestKey, false, QString());
}

void CLogicCameraThread::DealReplayGetTnpServerInfo(const QString& cameraId, cJSON* root) {
    VQ_LOG(kLog, 0, Tag("DealReplayGetTnpServerInfo"), "cameraid=%s", Utf8(cameraId).c_str());
    STRU_TNP_INFO_REPLY reply;
    // The parser fills every outcome field, including whether a failure may be retried; problem is
    // only a text to log.
    ParseTnpInfoReply(root, &reply);
    if (reply.problem) VQ_LOG(kLog, 3, Tag("DealReplayGetTnpServerInfo"), "%s", reply.problem);
    TnpOutcome(cameraId, reply.success, reply.retryable, reply.errorCode, reply.did, reply.initString,
               reply.license);
}

void CLogicCameraThread::DealReplayPasswordVQ(const QString& cameraId, cJSON* root) {
    const std::string tag = Tag("DealReplayPasswordVQ");
    VQ_LOG(kLog, 0, tag, "cameraid=%s", Utf8(cameraId).c_str());
    const QString key = QStringLiteral(DEF_VQHTTP_REQUEST_URL_ombradevicepassword);
    std::string secret;
    const char* problem = nullptr;
    // An unreadable reply is a failed attempt, and PasswordOutcome retries every failure while
    // budget remains.
    if (!ParseOwnPasswordReply(root, &secret, &problem)) {
        VQ_LOG(kLog, 3, tag, "%s", problem);
        PasswordOutcome(cameraId, key, false, QString());
        return;
    }
    // The block is zero-padded: the password ends at its first zero byte, and at 15 characters.
    const std::string plain = DecryptCameraPassword(secret, Utf8(cameraId));
    const QString password = QString::fromUtf8(plain.c_str()).left(15);
    PasswordOutcome(cameraId, key, true, password);
}

void CLogicCameraThread::DealReplayPasswordBR(const QString& cameraId, cJSON* root) {
    const std::string tag = Tag("DealReplayPasswordBR");
    VQ_LOG(kLog, 0, tag, "cameraid=%s", Utf8(cameraId).c_str());
    const QString key = QStringLiteral(DEF_VQHTTP_REQUEST_URL_brindledevicenimbo);
    QString password;
    const char* problem = nullptr;
    if (!ParsePartnerPasswordReply(root, &password, &problem)) {
        VQ_LOG(kLog, 3, tag, "%s", problem);
        PasswordOutcome(cameraId, key, false, QString());
        return;
    }
    PasswordOutcome(cameraId, key, true, password);
}

// Only a retryable failure for a live entry spends an attempt. Example: allowed 1, the first
// failure makes made 1, and 1 < 1 is false, so the entry ends and the failure is reported.
void CLogicCameraThread::TnpOutcome(const QString& cameraId, bool success, bool retryable, int errorCode,
                                    const QString& did, const QString& initString, const QString& license) {
    const bool known = HasLiveEntry(m_mapTnpRetry, cameraId);
    if (!success && retryable && known) {
        Attempts& attempts = m_mapTnpRetry[cameraId];
        ++attempts.made;
        if (attempts.made < attempts.allowed) {
            SendHttpRequestInternalTNPServer(cameraId);
            return;
        }
    }
    // Every path that does not resend removes the entry, so the next Send starts with a fresh
    // budget.
    m_mapTnpRetry.remove(cameraId);
    // A reply for a camera whose retries were ended (it left the list, or the user signed
    // out) is nobody's any more.
    if (!known) return;
    // A retryable failure that ran out of attempts reports blank credentials. A non-retryable one
    // passes through whatever the reply held.
    if (success)
        NotifyTnpServerResult(cameraId, true, errorCode, did, initString, license);
    else if (retryable)
        NotifyTnpServerResult(cameraId, false, errorCode, QString(), QString(), QString());
    else
        NotifyTnpServerResult(cameraId, false, errorCode, did, initString, license);
}

void CLogicCameraThread::PasswordOutcome(const QString& cameraId, const QString& requestKey, bool success,
                                         const QString& password) {
    const bool known = HasLiveEntry(m_mapPasswordRetry, cameraId);
    // Password failures are retried whatever their cause, unlike TNP failures.
    if (!success && known) {
        Attempts& attempts = m_mapPasswordRetry[cameraId];
        ++attempts.made;
        if (attempts.made < attempts.allowed) {
            STRU_DEVICE_INFO device;
            // The device record is read again because the request needs its uid, did and PIN
            // state. If it is gone, control falls through, the entry is removed, and a failure is
            // reported.
            if (CVQUserInfoMgr::GetInstance()->GetDeviceInfo(cameraId, &device)) {
                if (requestKey == QLatin1String(DEF_VQHTTP_REQUEST_URL_brindledevicenimbo))
                    SendHttpRequestInternalPasswordBR(device);
                else
                    SendHttpRequestInternalPasswordVQ(device);
                return;
            }
            // The camera left the device list: its retries end here.
        }
    }
    m_mapPasswordRetry.remove(cameraId);
    if (!known) return;
    // The password travels only with a success.
    NotifyPasswordResult(cameraId, success, success ? password : QString());
}

void CLogicCameraThread::NotifyTnpServerResult(const QString& cameraId, bool success, int errorCode,
                                               const QString& did, const QString& initString,
                                               const QString& license) {
    VQ_LOG(kLog, 0, Tag("NotifyTnpServerResult"), "cameraid=%s,success=%s,errorcode=%d", Utf8(cameraId).c_str(),
           success ? "true" : "false", errorCode);
    // With no sink the outcome is only logged.
    if (m_pSink) m_pSink->OnTnpServerInfoResult(cameraId, success, errorCode, did, initString, license);
}

void CLogicCameraThread::NotifyPasswordResult(const QString& cameraId, bool success, const QString& password) {
    VQ_LOG(kLog, 0, Tag("NotifyPasswordResult"), "cameraid=%s,success=%s", Utf8(cameraId).c_str(),
           success ? "true" : "false");
    if (m_pSink) m_pSink->OnCameraPasswordResult(cameraId, success, password);
}
