/*
 * Gives every cloud class its four send operations and the single reply pipeline. Each send logs
 * the request key and path, then hands the request to the shared transport with this object as the
 * reply handler. The transport later calls HandleHttpReplay, which drops replies from an earlier
 * session and passes raw replies to DealHttpReplayData. Network failures, unparsable bodies and
 * missing codes go to DealHttpReplayJsonError, and parsed trees go to DealHttpReplayJson. The two
 * key families have their reply codes checked first, and an expiry code starts OnSessionExpired.
 */
#include "services/http/LogicHttpBase.h"

#include "app/common/JsonHelpers.h"
#include "logdll/VQLog.h"
#include "services/http/VQHttpManager.h"
#include "services/session/VQUserInfoMgr.h"
#include "shell/interface/IVQInterface.h"

#include <QCoreApplication>
#include <QNetworkReply>
#include <QSet>

#include <cjson/cJSON.h>

namespace {

const std::wstring kNetworkLog = L"Network.log";
const char kPipelineTag[] = "CLogicHttpBase::HandleHttpReplay";
// Null until SetSessionExpiryUiAdapter is called, in which case OnSessionExpired falls back to a
// dynamic_cast of the main interface.
CLogicHttpBase::SessionExpiryUiAdapter g_expiryAdapter = nullptr;

std::string Utf8(const QString& text) { return text.toUtf8().toStdString(); }

// The request key is printed under "url=" and only the path of the address follows, so query items
// never reach Network.log.
void LogSend(const char* tag, const QString& requestKey, const QUrl& url) {
    VQ_LOG(kNetworkLog, 0, tag, "url=%s path=%s", Utf8(requestKey).c_str(), Utf8(url.path()).c_str());
}

}  // namespace

QString UrlForLog(const QUrl& url) {
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
}

// Clears this object as handler of its pending entries, so a reply arriving after destruction is
// dropped by the transport instead of calling into a destroyed object.
CLogicHttpBase::~CLogicHttpBase() { CVQHttpManager::GetInstance()->RemoveHandler(this); }

// The default ignores raw replies; a class that requests raw data (isJson false) overrides this.
void CLogicHttpBase::DealHttpReplayData(QString, QNetworkReply*, const STRU_HTTP_REQUEST_PARAM&) {}

void CLogicHttpBase::SendRequest(QUrl url, QString requestKey, bool isJson, const STRU_HTTP_REQUEST_PARAM& param) {
    LogSend("CLogicHttpBase::SendRequest", requestKey, url);
    CVQHttpManager::GetInstance()->HttpGet(url, this, requestKey, isJson, param);
}

// The transport posts an empty form body, so any items of a POST must already be in the url's
// query.
void CLogicHttpBase::PostRequest(QUrl url, QString requestKey, bool isJson, const STRU_HTTP_REQUEST_PARAM& param) {
    LogSend("CLogicHttpBase::PostRequest", requestKey, url);
    CVQHttpManager::GetInstance()->HttpPost(url, this, requestKey, isJson, param);
}

void CLogicHttpBase::DeleteRequest(QUrl url, QString requestKey, bool isJson, const STRU_HTTP_REQUEST_PARAM& param) {
    LogSend("CLogicHttpBase::DeleteRequest", requestKey, url);
    CVQHttpManager::GetInstance()->HttpDelete(url, this, requestKey, isJson, param);
}

void CLogicHttpBase::PutRequest(QUrl url, const QByteArray& body, QString requestKey, bool isJson,
                                const STRU_HTTP_REQUEST_PARAM& param) {
    LogSend("CLogicHttpBase::PutRequest", requestKey, url);
    CVQHttpManager::GetInstance()->HttpPut(url, body, this, requestKey, isJson, param);
}

// Keys whose replies must carry a "code" either as text or as a number; the set is built once, on
// the first call.
bool CLogicHttpBase::IsVQRequestKey(QString key) {
    static const QSet<QString> keys = {
        DEF_VQHTTP_REQUEST_URL_ombralogin,
        DEF_VQHTTP_REQUEST_URL_ombradevicelist,
        DEF_VQHTTP_REQUEST_URL_ombraoauthlogin,
        DEF_VQHTTP_REQUEST_URL_ombratnpdeviceinfo,
        DEF_VQHTTP_REQUEST_URL_ombradevicepassword,
        DEF_VQHTTP_REQUEST_URL_checkpincodevq,
        DEF_VQHTTP_REQUEST_URL_ishavepincodevq,
        DEF_VQHTTP_REQUEST_URL_ombragetconfigIsDogFood,
        DEF_VQHTTP_REQUEST_URL_OmbraGetUpLoadLogUrl,
        DEF_VQHTTP_REQUEST_URL_OmbraGetDeviceInfo,
        DEF_VQHTTP_REQUEST_URL_ombraGetADSInfo,
        DEF_VQHTTP_REQUEST_URL_OmbraGetQRCodeToken,
        DEF_VQHTTP_REQUEST_URL_OmbraCheckQRCodeToken,
        DEF_VQHTTP_REQUEST_URL_vq_GetAlertList,
        DEF_VQHTTP_REQUEST_URL_OmbraV5CloudStats,
        DEF_VQHTTP_REQUEST_URL_OmbraV5CloudVideosQuickviewWithUid,
        DEF_VQHTTP_REQUEST_URL_OmbraV5CloudVideosDeleteWithUid,
        DEF_VQHTTP_REQEST_URL_OmbraV5CloudDevices,
        DEF_VQHTTP_REQUEST_URL_OmbraV5OrderPaymentProducts,
        DEF_VQHTTP_REQUEST_URL_OmbraV5CloudStatsAll,
        DEF_VQHTTP_REQUEST_URL_OmbRAV5OrderpaymentOrderGenerate,
        DEF_VQHTTP_REQUEST_URL_OmbraV5CloudStorageChargeCoupon,
        DEF_VQHTTP_REQUEST_URL_OmbraV5CloudStorageChargeCheckCharge,
        DEF_VQHTTP_REQUEST_URL_OmbRAV5OrderpaymentOrders,
        DEF_VQHTTP_REQUEST_URL_vq_binddevice_GetBindkey,
        DEF_VQHTTP_REQUEST_URL_vq_binddevice_CheckBindkey,
        DEF_VQHTTP_REQUEST_URL_vq_V2DevicesEdit,
        DEF_VQHTTP_REQUEST_URL_vq_v5cloudvazezuruvas,
        DEF_VQHTTP_REQUEST_URL_vq_Deletev5cloudvazezuruva,
        DEF_VQHTTP_REQUEST_URL_vqget_v5cloudimages,
    };
    return keys.contains(key);
}

// Keys whose replies must carry a "code" that GetJsonInt can read.
bool CLogicHttpBase::IsBRRequestKey(QString key) {
    static const QSet<QString> keys = {
        DEF_VQHTTP_REQUEST_URL_brindleuserprofile, DEF_VQHTTP_REQUEST_URL_brindledevicelist,
        DEF_VQHTTP_REQUEST_URL_brindledevicenimbo, DEF_VQHTTP_REQUEST_URL_checkpincodebr,
        DEF_VQHTTP_REQUEST_URL_ishavepincodebr,    DEF_VQHTTP_REQUEST_URL_br_GetUserDeviceData,
    };
    return keys.contains(key);
}

bool CLogicHttpBase::HandleHttpReplay(QNetworkReply* reply, QString requestKey, bool isJson,
                                      const STRU_HTTP_REQUEST_PARAM& param) {
    // A reply to a request of an earlier session (signed out or signed in
    // anew meanwhile) belongs to nobody any more.
    const QVariant session = reply->request().attribute(kSessionAttribute);
    // A request without the attribute skips this check; a mismatch returns before any Deal call,
    // so nothing waiting on that request is told.
    if (session.isValid() && session.toULongLong() != CVQUserInfoMgr::GetInstance()->GetSessionGeneration()) {
        VQ_LOG(kNetworkLog, 3, kPipelineTag, "%s(%s)", "reply of an earlier session", Utf8(requestKey).c_str());
        return true;
    }
    // Raw replies reach the handler even when they failed, so DealHttpReplayData must check
    // reply->error() itself.
    if (!isJson) {
        DealHttpReplayData(requestKey, reply, param);
        return true;
    }
    const std::string key = Utf8(requestKey);
    // Handlers get the whole URL including its query, unlike log lines, which use UrlForLog or the
    // path only.
    const QString url = reply->url().toString();
    const QNetworkReply::NetworkError error = reply->error();
    if (error != QNetworkReply::NoError) {
        VQ_LOG(kNetworkLog, 3, kPipelineTag, "%s(%s)", "Send Http Fail", key.c_str());
        DealHttpReplayJsonError(url, requestKey, error, param);
        return true;
    }

    const QByteArray body = reply->readAll();
    // An empty or non-JSON body makes cJSON_Parse return null and is reported as
    // UnknownContentError.
    cJSON* root = cJSON_Parse(body.constData());
    if (!root) {
        VQ_LOG(kNetworkLog, 3, kPipelineTag, "lpRoot == NULL(%s)", key.c_str());
        DealHttpReplayJsonError(url, requestKey, QNetworkReply::UnknownContentError, param);
        return true;
    }

    // A key in neither family skips every code check and goes straight to DealHttpReplayJson.
    if (IsVQRequestKey(requestKey)) {
        QString code;
        int number = 0;
        // A text code is taken as it is; when it is missing or empty, an integer code is turned
        // into text, so {"code":20202} becomes "20202" and meets the same check as
        // {"code":"20202"}.
        if (!GetJsonString(root, "code", &code) || code.isEmpty()) {
            code.clear();
            if (GetJsonInt(root, "code", &number)) code = QString::number(number);
        }
        if (code.isEmpty()) {
            VQ_LOG(kNetworkLog, 3, kPipelineTag, "%s(%s)", "get code fail", key.c_str());
            // The tree is freed before the error callback, which never sees it.
            cJSON_Delete(root);
            DealHttpReplayJsonError(url, requestKey, QNetworkReply::UnknownContentError, param);
            return true;
        }
        if (code == QLatin1String("20202")) {
            // The reply still goes on to DealHttpReplayJson after the expiry handling.
            OnSessionExpired();
            VQ_LOG(kNetworkLog, 3, kPipelineTag, "%s(%s)", "code==20202", key.c_str());
        }
    } else if (IsBRRequestKey(requestKey)) {
        int code = 0;
        if (!GetJsonInt(root, "code", &code)) {
            VQ_LOG(kNetworkLog, 3, kPipelineTag, "%s(%s)", "get code fail", key.c_str());
            cJSON_Delete(root);
            DealHttpReplayJsonError(url, requestKey, QNetworkReply::UnknownContentError, param);
            return true;
        }
        if (code == -13) {
            VQ_LOG(kNetworkLog, 3, kPipelineTag, "%s(%s)", "code==-13", key.c_str());
            // As in the other family, the reply still reaches DealHttpReplayJson afterwards.
            OnSessionExpired();
        }
    }

    // The tree is deleted right after this call, so overrides must not keep pointers into it.
    DealHttpReplayJson(url, requestKey, root, param);
    cJSON_Delete(root);
    return true;
}

// A plain global with no locking; set it before the first reply can arrive.
void CLogicHttpBase::SetSessionExpiryUiAdapter(SessionExpiryUiAdapter adapter) { g_expiryAdapter = adapter; }

void CLogicHttpBase::OnSessionExpired() {
    IVQInterfaceMgr* manager = GetInterfaceMgr();
    // A missing interface manager or a missing interface 13 ends the path silently.
    IVQInterface* mainInterface = manager ? manager->GetInterface(13) : nullptr;
    if (!mainInterface) return;
    ISessionExpiryUi* ui =
        g_expiryAdapter ? g_expiryAdapter(mainInterface) : dynamic_cast<ISessionExpiryUi*>(mainInterface);
    if (!ui) return;
    // Only a signed-in user is signed out; once the login page shows, later
    // expired replies stay silent.
    if (ui->GetCurrentPage() != 1) return;
    // Sign-out comes before the modal message, and ShowMsg gets buttons 1, the OK bit per
    // ISessionExpiryUi.
    ui->OnLogout();
    ui->ShowMsg(QCoreApplication::translate("CLogicHttpBase", "Your login session has expired, please log in again"),
                1);
}
