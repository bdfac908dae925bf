/*
 * Drives camera binding as a state machine over two timers and the current bind key. A get_bindkey
 * reply stores the key, arms the repeating 300 s expiry timer and reports the QR image.
 * StartCheckBindkey records the polling start time and sends a first check. Each check reply or
 * error re-arms the poll timer through ScheduleCheck until a final answer or the end of the
 * window. A nonzero m_nCheckStartTime means polling runs, and replies are matched to m_strBindKey,
 * so stopping or a new key makes late replies inert.
 */
#include "binddevice/logic/LogicBindDevice.h"

#include "app/common/CommonHelpers.h"
#include "app/common/JsonHelpers.h"
#include "binddevice/logic/BindQRText.h"
#include "logdll/VQLog.h"
#include "services/http/CloudRequest.h"
#include "services/session/VQUserInfoMgr.h"
#include "shell/interface/IUIBindDevice.h"
#include "shell/interface/IVQInterface.h"

#include <QDateTime>
#include <QImage>

#include <cjson/cJSON.h>

#include <algorithm>
#include <cmath>

namespace {

const std::wstring kLog = L"logicbinddevice.log";
const int kLogLevel = 3;
const char kTagGetBindkey[] = "CLogicBindDevice::DealSendGetBindkeyWithTimestamp";
const char kTagCheckBindkey[] = "CLogicBindDevice::DealSendCheckBindkeyWithBindkey";
const char kTagEdit[] = "CLogicBindDevice::DealSendV2DevicesEditWithUid";
// "getting the code failed"
const char kGetCodeFail[] = "\xbb\xf1\xc8\xa1\x63\x6f\x64\x65\xca\xa7\xb0\xdc";

// A replaceable clock for tests; null uses the UTC system clock.
CLogicBindDevice::Clock g_clock = nullptr;

quint32 NowSeconds() {
    return g_clock ? g_clock() : quint32(QDateTime::currentDateTimeUtc().toSecsSinceEpoch());
}

void Log(const char* tag, const char* text) { VQ_LOG(kLog, kLogLevel, tag, "%s", text); }

IUIBindDevice* Page() { return QueryInterface<IUIBindDevice>(GetInterfaceMgr()); }

QString TimestampText() { return QString::number(NowSeconds()); }

}  // namespace

void CLogicBindDevice::SetClock(Clock clock) { g_clock = clock; }

CLogicBindDevice::CLogicBindDevice() {
    m_timerQRCodeExpire.setInterval(kQRCodeLifetimeMs);
    m_timerPollBindResult.setInterval(kDefaultCheckIntervalMs);
    connect(&m_timerQRCodeExpire, &QTimer::timeout, this, &CLogicBindDevice::slot_timerQRCodeExpire);
    connect(&m_timerPollBindResult, &QTimer::timeout, this, &CLogicBindDevice::slot_timerPollBindResult);
}

CLogicBindDevice::~CLogicBindDevice() = default;

// Clearing the key makes any reply still in flight fail the key match and be ignored.
void CLogicBindDevice::StopBind() {
    m_timerQRCodeExpire.stop();
    m_timerPollBindResult.stop();
    m_nCheckStartTime = 0;
    m_strBindKey.clear();
}

void CLogicBindDevice::SendGetBindkeyWithTimestamp(QString ssid, QString password) {
    // Stops the expiry reports of the previous code; the old bind key stays until a new one
    // arrives.
    m_timerQRCodeExpire.stop();
    if (!CheckWifiInput(ssid, password).isEmpty()) {
        // the page refuses such input first; nothing that cannot go into a code is sent
        ReportQRCode(false, QImage());
        return;
    }
    const QUrl url = MakeVQSessionUrl(QStringLiteral("v2/qrcode/get_bindkey"),
                                      {{QStringLiteral("timestamp"), TimestampText()}});
    // The SSID and password go only into the request's caller data, and return as param.var0 and
    // var1 in the reply handler.
    SendRequest(url, DEF_VQHTTP_REQUEST_URL_vq_binddevice_GetBindkey, true, STRU_HTTP_REQUEST_PARAM(ssid, password));
}

void CLogicBindDevice::StartCheckBindkey() {
    // The QR code is no longer reported as expiring once polling starts.
    m_timerQRCodeExpire.stop();
    m_nCheckStartTime = NowSeconds();
    if (m_nCheckStartTime == 0) m_nCheckStartTime = 1;  // 0 means "not polling"
    // With no bind key yet, nothing is sent, but the start time is already set.
    SendCheckBindkeyWithBindkey(m_strBindKey);
}

void CLogicBindDevice::StopCheckBindkey() {
    m_timerPollBindResult.stop();
    m_nCheckStartTime = 0;
}

void CLogicBindDevice::SendCheckBindkeyWithBindkey(QString bindkey) {
    if (bindkey.isEmpty() || m_nCheckStartTime == 0) return;
    // Unsigned subtraction: start 1000 and now 1100 give 100, which reaches the 100 s window and
    // ends polling. A clock that moved backwards yields a huge difference and also ends polling.
    if (quint32(NowSeconds() - m_nCheckStartTime) >= kPollWindowSeconds) {
        EndPolling(IUIBindDevice::BindFailed, QString());
        return;
    }
    const QUrl url = MakeVQSignedUrl(QStringLiteral("v2/qrcode/check_bindkey"),
                                     {{QStringLiteral("seq"), QStringLiteral("1")},
                                      {QStringLiteral("bindkey"), bindkey, true},
                                      {QStringLiteral("timestamp"), TimestampText()}},
                                     CVQUserInfoMgr::GetInstance()->GetVQUserInfo());
    SendRequest(url, DEF_VQHTTP_REQUEST_URL_vq_binddevice_CheckBindkey, true, STRU_HTTP_REQUEST_PARAM(bindkey));
}

void CLogicBindDevice::SendEditDeviceName(QString uid, QString name) {
    const STRU_VQ_USER_INFO user = CVQUserInfoMgr::GetInstance()->GetVQUserInfo();
    const QUrl url = MakeVQSignedUrl(QStringLiteral("v2/devices/edit"),
                                     {{QStringLiteral("seq"), QStringLiteral("1")},
                                      {QStringLiteral("userid"), QString::number(user.userid)},
                                      {QStringLiteral("token"), QString::fromStdWString(user.token)},
                                      {QStringLiteral("uid"), uid},
                                      {QStringLiteral("name"), name, true},
                                      {QStringLiteral("message"), QLatin1String("")}},
                                     user, true);
    SendRequest(url, DEF_VQHTTP_REQUEST_URL_vq_V2DevicesEdit, true, STRU_HTTP_REQUEST_PARAM());
}

void CLogicBindDevice::slot_timerQRCodeExpire() {
    if (IUIBindDevice* page = Page()) page->OnBindQRCodeExpired();
}

// The poll timer repeats by default; stopping it after each send makes it act as a one-shot, so at
// most one check is in flight at a time.
void CLogicBindDevice::slot_timerPollBindResult() {
    SendCheckBindkeyWithBindkey(m_strBindKey);
    m_timerPollBindResult.stop();  // only a reply or an error arms it again
}

void CLogicBindDevice::DealHttpReplayJson(QString url, QString requestKey, cJSON* root,
                                          const STRU_HTTP_REQUEST_PARAM& param) {
    (void)url;
    // Replies are routed by request key; any other key is ignored.
    if (requestKey == QLatin1String(DEF_VQHTTP_REQUEST_URL_vq_binddevice_GetBindkey))
        DealSendGetBindkeyWithTimestamp(root, param);
    else if (requestKey == QLatin1String(DEF_VQHTTP_REQUEST_URL_vq_binddevice_CheckBindkey))
        DealSendCheckBindkeyWithBindkey(root, param);
    else if (requestKey == QLatin1String(DEF_VQHTTP_REQUEST_URL_vq_V2DevicesEdit))
        DealSendV2DevicesEditWithUid(root);
}

void CLogicBindDevice::DealHttpReplayJsonError(QString url, QString requestKey, int networkError,
                                               const STRU_HTTP_REQUEST_PARAM& param) {
    (void)url;
    (void)networkError;
    if (requestKey == QLatin1String(DEF_VQHTTP_REQUEST_URL_vq_binddevice_GetBindkey)) {
        ReportQRCode(false, QImage());
    } else if (requestKey == QLatin1String(DEF_VQHTTP_REQUEST_URL_vq_binddevice_CheckBindkey)) {
        // Network errors on a check of the current key are retried after the default 5 s, as long
        // as polling still runs.
        if (param.var0.toString() != m_strBindKey) return;  // a check of an older key
        ScheduleCheck(kDefaultCheckIntervalMs);
    } else if (requestKey == QLatin1String(DEF_VQHTTP_REQUEST_URL_vq_V2DevicesEdit)) {
        if (IUIBindDevice* page = Page()) page->OnEditDeviceNameResult(false);
    }
}

void CLogicBindDevice::DealSendGetBindkeyWithTimestamp(cJSON* root, const STRU_HTTP_REQUEST_PARAM& param) {
    QString code, bindkey;
    cJSON* data = nullptr;
    bool ok = false;
    if (!GetJsonString(root, "code", &code)) {
        Log(kTagGetBindkey, kGetCodeFail);
    } else if (code == QLatin1String("20000")) {
        data = cJSON_GetObjectItem(root, "data");
        if (!data || !cJSON_IsObject(data))
            Log(kTagGetBindkey, "lpItemData == NULL || lpItemData->type != cJSON_Object");
        else
            ok = GetJsonString(data, "bindkey", &bindkey);
    }
    if (!ok) {
        ReportQRCode(false, QImage());
        return;
    }
    const QString ssid = param.var0.toString();
    const QString password = param.var1.toString();
    const QImage image =
        CreateQRCodeImage(MakeBindQRText(bindkey, ssid, ScrambleWifiPassword(password, BindScrambleKey())));
    if (image.isNull()) {
        // more than a QR code holds (a long bind key or Wi-Fi name): the page says no code was made
        Log(kTagGetBindkey, "the QR text is too long for a QR code");
        ReportQRCode(false, QImage());
        return;
    }
    // The key is kept only once an image exists, so later check replies are matched against the
    // key shown to the user.
    m_strBindKey = bindkey;
    // The timer repeats, so OnBindQRCodeExpired comes every 300 s until the timer is stopped.
    m_timerQRCodeExpire.start(kQRCodeLifetimeMs);
    ReportQRCode(true, image);
}

void CLogicBindDevice::DealSendCheckBindkeyWithBindkey(cJSON* root, const STRU_HTTP_REQUEST_PARAM& param) {
    if (param.var0.toString() != m_strBindKey) return;  // a check of an older key
    QString code;
    if (!GetJsonString(root, "code", &code)) {
        Log(kTagCheckBindkey, kGetCodeFail);
        ScheduleCheck(kDefaultCheckIntervalMs);
        return;
    }
    // 20270 ends polling as a failure; every other non-20000 code is treated as transient and
    // checked again.
    if (code == QLatin1String("20270")) {
        EndPolling(IUIBindDevice::BindFailed, QString());
        return;
    }
    if (code != QLatin1String("20000")) {
        ScheduleCheck(kDefaultCheckIntervalMs);
        return;
    }
    cJSON* data = cJSON_GetObjectItem(root, "data");
    if (!data || !cJSON_IsObject(data)) {
        Log(kTagCheckBindkey, "lpItemData == NULL || lpItemData->type != cJSON_Object");
        ScheduleCheck(kDefaultCheckIntervalMs);
        return;
    }
    int ret = 0;
    if (!GetJsonInt(data, "ret", &ret)) {
        Log(kTagCheckBindkey, "get ret fail");
        ScheduleCheck(kDefaultCheckIntervalMs);
        return;
    }
    switch (ret) {
    case 0: {
        // Integer division: 5000 / 1000 gives a 5 s default when check_after is missing or not
        // finite.
        double checkAfter = kDefaultCheckIntervalMs / 1000;
        if (!GetJsonDouble(data, "check_after", &checkAfter) || !std::isfinite(checkAfter))
            checkAfter = kDefaultCheckIntervalMs / 1000;
        // Clamped to 1 to 100 s: 0.3 becomes 1000 ms, 250 becomes 100000 ms and 7.5 becomes 7500
        // ms.
        const double seconds = std::min(std::max(checkAfter, 1.0), double(kMaxCheckAfterSeconds));
        ScheduleCheck(int(seconds * 1000));
        break;
    }
    case 1: {
        QString uid;
        // A missing uid still reports BindOk, with an empty uid.
        GetJsonString(data, "uid", &uid);
        EndPolling(IUIBindDevice::BindOk, uid);
        break;
    }
    // Final answers schedule nothing more, so polling stops here without touching the timers.
    case -2: EndPolling(IUIBindDevice::BindFailed, QString()); break;
    default: EndPolling(IUIBindDevice::BindOtherFailure, QString()); break;
    }
}

void CLogicBindDevice::DealSendV2DevicesEditWithUid(cJSON* root) {
    QString code;
    // A missing code leaves code empty, which is reported as failure.
    if (!GetJsonString(root, "code", &code)) Log(kTagEdit, kGetCodeFail);
    if (IUIBindDevice* page = Page()) page->OnEditDeviceNameResult(code == QLatin1String("20000"));
}

void CLogicBindDevice::ReportQRCode(bool ok, const QImage& image) {
    if (IUIBindDevice* page = Page()) page->OnGetBindQRCodeResult(ok, ok ? image : QImage());
}

void CLogicBindDevice::EndPolling(int result, const QString& uid) {
    if (IUIBindDevice* page = Page()) page->OnCheckBindResult(result, uid);
}

void CLogicBindDevice::ScheduleCheck(int ms) {
    // Once StopCheckBindkey or StopBind has zeroed the start time, late replies do not restart
    // polling.
    if (m_nCheckStartTime != 0) m_timerPollBindResult.start(ms);
}
