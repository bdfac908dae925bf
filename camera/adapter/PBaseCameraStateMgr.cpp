/*
 * Bridges the P2P engine and the camera views. It keeps one STRU_CAMERA_STATE per device of the
 * signed-in user and gathers each camera's TNP information and password through
 * m_logicCameraThread, whose results return through OnTnpServerInfoResult and
 * OnCameraPasswordResult. The camera is then registered with the engine, connected, and its video
 * started. Engine callbacks run on engine threads and only emit signals, queued to slots on this
 * object's thread; the frame path is the exception and works under the show manager's lock. Views
 * are matched to engine reports by their m_strPBaseID copy, and failures go through
 * HandleConnectError, which spaces retries with ScheduleRetry.
 */
#include "camera/adapter/PBaseCameraStateMgr.h"

#include "app/common/CommonHelpers.h"
#include "camera/adapter/CameraReplyParsers.h"
#include "camera/showmgr/CameraShowItem.h"
#include "camera/showmgr/ICameraShowMgr.h"
#include "logdll/VQLog.h"
#include "pbase/video/PBVideoFrame.h"
#include "services/analytics/VQClientDAMgr.h"
#include "services/session/VQUserInfoMgr.h"
#include "shell/interface/ILogicCameraShowCloudStorage.h"
#include "shell/interface/IVQInterface.h"

#include <QMetaType>
#include <QTimer>

#include <atomic>

namespace {

const std::wstring kLog = L"CameraPBaseAdapter.log";
// The user name sent with every camera registration.
const char kUser[] = "admin";
// Caps both a view's automatic retries and the credential budget requested when a view starts.
const int kMaxRetries = 3;
const int kRetryBaseMs = 1000;  // first automatic retry; each further one waits twice as long
const int kWatchMs = 15000;     // a lost camera after its retries: tried again this often
// The timeout handed to the engine's online check, in seconds.
const int kOnlineCheckSeconds = 5;
const int kPTZPadChild = 2;  // the single view's pan-tilt pad

// Holds the adapter constructed last, and is cleared only when that same adapter is destroyed. The
// static result functions reach the adapter through it from camera threads.
std::atomic<CPBaseCameraStateMgr*> g_current{nullptr};

std::string U8(const QString& text) { return text.toUtf8().toStdString(); }
QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string Tag(const char* operation) { return std::string("CPBaseCameraStateMgr::") + operation; }

// Turns a non-negative connect result into the link name kept on the record and the view.
// CallPBStartVideo compares that name with RELAY and TCP, and any other value gives an empty name.
QString LinkTypeName(int mode) {
    switch (mode) {
    case 0:
        return QStringLiteral("P2P");
    case 1:
        return QStringLiteral("RELAY");
    case 2:
        return QStringLiteral("LAN");
    case 3:
        return QStringLiteral("TCP");
    default:
        return QString();
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction and the records

CPBaseCameraStateMgr* CPBaseCameraStateMgr::Current() { return g_current.load(); }

// When no adapter exists, a function-local static one is built once with the engine's own instance
// and is never deleted. Because its constructor sets g_current, later calls reach it through
// Current().
CPBaseCameraStateMgr* CPBaseCameraStateMgr::GetInstance() {
    if (CPBaseCameraStateMgr* current = Current()) return current;
    static CPBaseCameraStateMgr* instance = new CPBaseCameraStateMgr(nullptr);
    return instance;
}

// The file-backed store is the default. g_current is set before the engine starts, so result
// functions fired once the engine runs already find this adapter; this object is also the
// credential sink of m_logicCameraThread.
CPBaseCameraStateMgr::CPBaseCameraStateMgr(pbase::PBase* engine, std::unique_ptr<ICameraTnpInfoStore> store)
    : m_pTnpInfoMgr(store ? std::move(store) : MakeFileCameraTnpInfoStore()),
      m_logicCameraThread(this) {
    g_current.store(this);
    m_pPBase = engine ? engine : pbase::PBase::getInstance(this);
    m_pPBase->start();
    m_onlinePool.setMaxThreadCount(64);
    m_onlinePool.setExpiryTimeout(30000);
    ConnectSignals();
    m_pTnpInfoMgr->Load();
}

// Online checks still running use the engine and emit from this object, so they are waited for
// first. The compare-exchange clears g_current only when it still points here. The map owns its
// records and deletes them last.
CPBaseCameraStateMgr::~CPBaseCameraStateMgr() {
    m_onlinePool.waitForDone();
    CPBaseCameraStateMgr* self = this;
    g_current.compare_exchange_strong(self, nullptr);
    // The engine reports to this adapter from its threads and timers: they end before it goes.
    m_pPBase->shutdown();
    for (auto& entry : m_mapCameraState) delete entry.second;
    m_mapCameraState.clear();
}

void CPBaseCameraStateMgr::ConnectSignals() {
    // Needed for the queued record-info signal to carry its map type across threads.
    qRegisterMetaType<QMap<QDateTime, unsigned int>>("QMap<QDateTime, unsigned int>");
    connect(this, &CPBaseCameraStateMgr::signal_onCameraState, this, &CPBaseCameraStateMgr::slot_onCameraState,
            Qt::QueuedConnection);
    connect(this, &CPBaseCameraStateMgr::signal_onPBError, this, &CPBaseCameraStateMgr::slot_onPBError,
            Qt::QueuedConnection);
    connect(this, &CPBaseCameraStateMgr::signal_onConnectResult, this, &CPBaseCameraStateMgr::slot_onConnectResult,
            Qt::QueuedConnection);
    connect(this, &CPBaseCameraStateMgr::signal_IsCameraOff, this, &CPBaseCameraStateMgr::slot_IsCameraOff,
            Qt::QueuedConnection);
    connect(this, &CPBaseCameraStateMgr::signal_OnResultCallAPI, this, &CPBaseCameraStateMgr::slot_OnResultCallAPI,
            Qt::QueuedConnection);
    // AutoConnection runs the slot directly when the signal is emitted on this object's thread and
    // queues it otherwise; the rest are always queued because engine threads emit them.
    connect(this, &CPBaseCameraStateMgr::signal_PTZDirectionBorder, this,
            &CPBaseCameraStateMgr::slot_PTZDirectionBorder, Qt::AutoConnection);
    connect(this, &CPBaseCameraStateMgr::signal_OnSetTFStatCur, this, &CPBaseCameraStateMgr::slot_OnSetTFStatCur,
            Qt::AutoConnection);
    connect(this, &CPBaseCameraStateMgr::signal_onResolutionLimited, this,
            &CPBaseCameraStateMgr::slot_onResolutionLimited, Qt::QueuedConnection);
    connect(this, &CPBaseCameraStateMgr::signal_onGetCameraVersion, this,
            &CPBaseCameraStateMgr::slot_onGetCameraVersion, Qt::QueuedConnection);
    connect(this, &CPBaseCameraStateMgr::signal_onLocalRecordError, this,
            &CPBaseCameraStateMgr::slot_onLocalRecordError, Qt::QueuedConnection);
    connect(this, &CPBaseCameraStateMgr::signal_onLocalRecordDurationChanged, this,
            &CPBaseCameraStateMgr::slot_onLocalRecordDurationChanged, Qt::QueuedConnection);
    connect(this, &CPBaseCameraStateMgr::signal_OnGetVideoRecordInfo, this,
            &CPBaseCameraStateMgr::slot_OnGetVideoRecordInfo, Qt::QueuedConnection);
}

// Null when the device has no record, which every caller checks.
STRU_CAMERA_STATE* CPBaseCameraStateMgr::GetCameraStateByDeviceID(QString deviceId) {
    auto it = m_mapCameraState.find(deviceId);
    return it == m_mapCameraState.end() ? nullptr : it->second;
}

// A linear scan returning the first record with that engine id; engine reports name cameras only
// by engine id.
STRU_CAMERA_STATE* CPBaseCameraStateMgr::GetCameraStateByPBaseID(QString pbaseId) {
    for (auto& entry : m_mapCameraState)
        if (entry.second->m_strPBaseID == pbaseId) return entry.second;
    return nullptr;
}

// True only when a view exists and has a param, so callers may use item->pParam after a true
// result.
bool CPBaseCameraStateMgr::FindView(const QString& deviceId, STRU_CAMERASHOW_ITEM* item) {
    ICameraShowMgr* manager = GetCameraShowMgr();
    return manager && manager->FindCameraShowItem(deviceId, item) && item->pParam;
}

bool CPBaseCameraStateMgr::FindViewByPBaseID(const std::string& pbaseId, STRU_CAMERASHOW_ITEM* item) {
    ICameraShowMgr* manager = GetCameraShowMgr();
    return manager && !pbaseId.empty() && manager->FindCameraShowItemByPBaseID(pbaseId, item) &&
           item->pParam;
}

// Written under the show manager's lock because the frame path finds views by engine id while
// holding that lock.
void CPBaseCameraStateMgr::SetViewPBaseID(STRU_CAMERASHOW_PARAM* view, const std::string& pbaseId) {
    ICameraShowMgr* manager = GetCameraShowMgr();
    if (manager) manager->Lock();
    view->m_strPBaseID = pbaseId;
    if (manager) manager->Unlock();
}

void CPBaseCameraStateMgr::TellCloudPlayback(const QString& deviceId, int code, const QString& version) {
    if (auto* cloud = QueryInterface<ILogicCameraShowCloudStorage>(GetInterfaceMgr()))
        cloud->UpdateServiceState(deviceId, code, version);
}

// Works on a copy of the session's device map. The first pass creates records for new devices and
// refreshes the password of known ones, re-registering those that are ready. The second pass
// removes records whose device left the session.
void CPBaseCameraStateMgr::UpdateDeviceList() {
    VQ_LOG(kLog, 0, Tag("UpdateDeviceList"), "enter");
    CVQUserInfoMgr* session = CVQUserInfoMgr::GetInstance();
    const DeviceInfoMap devices = *session->GetDeviceMap();
    for (const auto& entry : devices) {
        const STRU_DEVICE_INFO& device = entry.second;
        STRU_CAMERA_STATE* state = GetCameraStateByDeviceID(device.uid);
        if (!state) {
            AddOneCameraThread(device.uid, device.password, device.name, device.GetWakeup());
            continue;
        }
        state->m_strPassword = device.password;
        if (state->IsReady()) RegisterCamera(state, true);
    }
    for (auto it = m_mapCameraState.begin(); it != m_mapCameraState.end();) {
        if (session->IsDeviceExist(it->first)) {
            ++it;
            continue;
        }
        STRU_CAMERA_STATE* state = it->second;
        // Records without an engine id were never connected, so only the others are disconnected.
        if (!state->m_strPBaseID.isEmpty()) m_pPBase->disconnectCamera(U8(state->m_strPBaseID));
        // Its credential retries end with it.
        m_logicCameraThread.CancelCamera(it->first);
        delete state;
        it = m_mapCameraState.erase(it);
    }
}

// A duplicate device id is ignored. UID type 2 uses the device id as its engine id directly; types
// 1 and 2 start with P2P type 0. Only types 0 to 2 ask the cloud for TNP information, with a
// budget of one attempt.
void CPBaseCameraStateMgr::AddOneCameraThread(QString deviceId, QString password, QString name, bool wakeup) {
    VQ_LOG(kLog, 0, Tag("AddOneCameraThread"), "DeviceID==%s, name=%s", U8(deviceId).c_str(), U8(name).c_str());
    if (GetCameraStateByDeviceID(deviceId)) return;
    auto* state = new STRU_CAMERA_STATE;
    state->m_eUidType = GetP2PTypeByUID(deviceId);
    state->m_strDeviceID = deviceId;
    state->m_strPassword = password;
    state->m_bWakeup = wakeup;
    if (state->m_eUidType == 2) {
        state->m_strPBaseID = deviceId;
        state->m_eP2PType = 0;
    } else if (state->m_eUidType == 1) {
        state->m_eP2PType = 0;
    }
    m_mapCameraState[deviceId] = state;
    if (state->m_eUidType >= 0 && state->m_eUidType <= 2) m_logicCameraThread.SendRequestGetTNPServerInfo(deviceId, 1);
}

void CPBaseCameraStateMgr::UnInit() {
    VQ_LOG(kLog, 0, Tag("UnInit"), "enter");
    // Every record is disconnected, when it has an engine id, and then deleted.
    for (auto& entry : m_mapCameraState) {
        if (!entry.second->m_strPBaseID.isEmpty()) m_pPBase->disconnectCamera(U8(entry.second->m_strPBaseID));
        delete entry.second;
    }
    m_mapCameraState.clear();
    // Retries of the ended session would otherwise block the next one's requests.
    m_logicCameraThread.ClearPending();
}

void CPBaseCameraStateMgr::Shutdown() {
    VQ_LOG(kLog, 0, Tag("Shutdown"), "enter");
    // Queued online checks that have not started are dropped; running ones finish before the
    // engine is shut down, since they call into it.
    m_onlinePool.clear();
    m_onlinePool.waitForDone();
    m_logicCameraThread.ClearPending();
    m_pPBase->shutdown();
}

void CPBaseCameraStateMgr::RegisterCamera(STRU_CAMERA_STATE* state, bool checkOnline) {
    const std::string pbaseId = U8(state->m_strPBaseID);
    // The wakeup flag goes to the engine as 1 or 0. Registering again overwrites the kind recorded
    // below.
    m_pPBase->registerCamera(pbaseId, state->m_eP2PType, kUser, U8(state->m_strPassword), state->m_bWakeup ? 1 : 0,
                             U8(state->m_strInitString), U8(state->m_strLicense));
    {
        // The mutex exists because GetRegisteredP2PType is read on camera threads by
        // OnGetVideoRecordInfoFunc.
        std::lock_guard<std::mutex> lock(m_kindsMutex);
        m_mapRegisteredKinds[pbaseId] = state->m_eP2PType;
    }
    if (checkOnline) CheckDeviceOnline(state->m_strDeviceID);
}

int CPBaseCameraStateMgr::GetRegisteredP2PType(const std::string& pbaseId) {
    std::lock_guard<std::mutex> lock(m_kindsMutex);
    auto it = m_mapRegisteredKinds.find(pbaseId);
    // -1 means the camera was never registered, and the caller then falls back on the UID type.
    return it == m_mapRegisteredKinds.end() ? -1 : it->second;
}

// ---------------------------------------------------------------------------------------------
// Credential results

void CPBaseCameraStateMgr::ApplyTnpServerInfo(const QString& cameraId, const QString& did, const QString& initString,
                                              const QString& license, STRU_CAMERA_STATE* state) {
    // Cameras of UID type 0 are not written to the persistent store; every other type is, so a
    // later cloud failure can fall back on it.
    if (state->m_eUidType != 0) m_pTnpInfoMgr->SetTnpInfo(cameraId, did, initString, license);
    state->m_strLicense = license;
    state->m_strPBaseID = did;
    state->m_strInitString = initString;
    state->m_eP2PType = 0;
    STRU_CAMERASHOW_ITEM item;
    const bool hasView = FindView(cameraId, &item);
    // A ready record is registered with an online check; an open view gets the new engine id and
    // is started or connected.
    if (state->IsReady()) {
        RegisterCamera(state, true);
        if (hasView) {
            SetViewPBaseID(item.pParam, U8(state->m_strPBaseID));
            StartVideoOrConnect(state, item.pParam);
        }
    } else if (hasView && state->HasPassword()) {
        // The answer lacked a license: nothing more will come for this start.
        NotifyError(cameraId, false, QStringLiteral("get tnpinfo fail"), -100000);
    }
}

void CPBaseCameraStateMgr::OnTnpServerInfoResult(QString cameraId, bool success, int errorCode, QString DID,
                                                 QString InitString, QString License) {
    STRU_CAMERA_STATE* state = GetCameraStateByDeviceID(cameraId);
    if (!state) return;
    // Answered stays set, but PrepareCamera asks again whenever m_bTnpInfoMissing is set.
    state->m_bTnpInfoAnswered = true;
    // No answer from the cloud (the request failed, or its reply could not be read) is not a
    // final word; an answer with an error code is.
    state->m_bTnpInfoMissing = !success && errorCode == -1;
    if (success) {
        // The license is cut at its first colon: for example "ABC:XYZ" becomes "ABC".
        const int colon = License.indexOf(QLatin1Char(':'));
        if (colon >= 0) License.truncate(colon);
        ApplyTnpServerInfo(cameraId, DID, InitString, License, state);
        return;
    }

    STRU_CAMERASHOW_ITEM item;
    const bool hasView = FindView(cameraId, &item);
    // Each miss raises the view's count and spaces the retry: counts 1, 2 and 3 wait 1000, 2000
    // and 4000 ms, and the fourth miss shows the error.
    if (state->m_bTnpInfoMissing && state->m_eUidType == 0) {
        // The cloud was not reached: whether this is a TNP camera is not known yet. An open
        // view asks again after its spaced retry; otherwise the next start does.
        if (hasView) {
            if (item.pParam->m_iRetryCount < kMaxRetries) {
                ++item.pParam->m_iRetryCount;
                ScheduleRetry(state, item.pParam->m_iRetryCount);
            } else {
                NotifyError(cameraId, false, QStringLiteral("get tnpinfo fail"), -100000);
            }
        }
        return;
    }
    if (state->m_eUidType == 0) {
        // Not a TNP camera: a TUTK camera known by its device id.
        state->m_eP2PType = 1;
        state->m_strPBaseID = cameraId;
        // No online check follows, which matches CheckDeviceOnline skipping P2P type 1 anyway.
        // Without a view the camera is still connected, without doConnect.
        RegisterCamera(state, false);
        if (hasView) {
            SetViewPBaseID(item.pParam, U8(cameraId));
            StartVideoOrConnect(state, item.pParam);
        } else {
            CallPBConnectCamera(state, false);
        }
        return;
    }

    const QString failText = QStringLiteral("get tnpinfo fail");
    QString storedDid, storedInit, storedLicense;
    const bool stored = m_pTnpInfoMgr->GetTnpInfo(cameraId, &storedDid, &storedInit, &storedLicense);
    // Code 20000 with an empty DID and init string counts as an empty answer. The stored copy is
    // then blanked rather than reused.
    const bool emptyAnswer = errorCode == 20000 && DID.isEmpty() && InitString.isEmpty();
    if (emptyAnswer) {
        if (stored) m_pTnpInfoMgr->UpdateTnpInfo(cameraId, QString(), QString(), QString());
        // UID type 2 shows error -100002. Other types get OnNotAuthorized, told whether stored
        // information existed, and the cloud player is sent -100000.
        if (state->m_eUidType == 2) {
            if (hasView) NotifyError(cameraId, false, failText, -100002);
            TellCloudPlayback(cameraId, -100002);
        } else {
            if (hasView && item.pCallBack) item.pCallBack->OnNotAuthorized(stored);
            TellCloudPlayback(cameraId, -100000);
        }
        return;
    }
    // After a failed answer, fall back on complete stored information, trimmed at the colon as
    // above. A record that is still not ready stops here and waits for the other credential's
    // result.
    if (stored && !storedDid.isEmpty() && !storedInit.isEmpty() && !storedLicense.isEmpty()) {
        const int colon = storedLicense.indexOf(QLatin1Char(':'));
        if (colon >= 0) storedLicense.truncate(colon);
        state->m_strLicense = storedLicense;
        state->m_strPBaseID = storedDid;
        state->m_strInitString = storedInit;
        state->m_eP2PType = 0;
        if (!state->IsReady()) return;
        RegisterCamera(state, false);
        if (hasView) {
            SetViewPBaseID(item.pParam, U8(state->m_strPBaseID));
            StartVideoOrConnect(state, item.pParam);
        } else {
            CallPBConnectCamera(state, false);
        }
        return;
    }
    // Nothing usable: an open view asks again after its spaced retry while the cloud was not
    // reached, else it stops waiting.
    if (hasView && state->m_bTnpInfoMissing && item.pParam->m_iRetryCount < kMaxRetries) {
        ++item.pParam->m_iRetryCount;
        ScheduleRetry(state, item.pParam->m_iRetryCount);
        return;
    }
    if (hasView) NotifyError(cameraId, false, failText, -100000);
    // The cloud player gets -100002 only when nothing was stored and the UID type is 2; otherwise
    // it gets -100000.
    TellCloudPlayback(cameraId, stored || state->m_eUidType != 2 ? -100000 : -100002);
}

void CPBaseCameraStateMgr::OnCameraPasswordResult(QString cameraId, bool success, QString password) {
    STRU_CAMERA_STATE* state = GetCameraStateByDeviceID(cameraId);
    if (!state) return;
    STRU_CAMERASHOW_ITEM item;
    const bool hasView = FindView(cameraId, &item);
    // A failed password request shows -100001 on an open view and sends the same code to the cloud
    // player.
    if (!success) {
        if (hasView) NotifyError(cameraId, false, QStringLiteral("get password fail"), -100001);
        TellCloudPlayback(cameraId, -100001);
        return;
    }
    state->m_strPassword = password;
    // The password alone may not complete the record; the TNP result then continues the start.
    if (!state->IsReady()) return;
    RegisterCamera(state, true);
    if (hasView)
        StartVideoOrConnect(state, item.pParam);
    else
        CallPBConnectCamera(state, false);
}

// Packs twelve engine values: the normal rate, the peak rate, then up to five peak periods as
// start and end seconds since midnight. For example, 08:30:15 becomes 8*3600 + 30*60 + 15 = 30615.
// Periods beyond five are dropped, unused slots stay 0, and a disabled config sends all zeros.
void CPBaseCameraStateMgr::SetRelayQualityPolicy(const STRU_APP_CONFIG& config) {
    int values[12] = {0};
    if (config.enabled) {
        values[0] = config.normal_rate;
        values[1] = config.peak_rate;
        const int periods = qMin(5, config.peak_periods.size());
        for (int i = 0; i < periods; ++i) {
            const QTime start = config.peak_periods.at(i).start;
            const QTime end = config.peak_periods.at(i).end;
            values[2 + 2 * i] = start.hour() * 3600 + start.minute() * 60 + start.second();
            values[3 + 2 * i] = end.hour() * 3600 + end.minute() * 60 + end.second();
        }
    }
    m_pPBase->setRelayQualityPolicy(values[0], values[1], values[2], values[3], values[4], values[5], values[6],
                                    values[7], values[8], values[9], values[10], values[11]);
}

void CPBaseCameraStateMgr::CheckDeviceOnline(QString deviceId) {
    // The engine knows a TNP camera by its engine id (its DID), which may differ from the
    // device id; the answer still names the device.
    STRU_CAMERA_STATE* state = GetCameraStateByDeviceID(deviceId);
    // The TUTK engine has no online check (it answers 0 for every camera): such a camera keeps
    // the state it has rather than being reported offline.
    if (state && state->m_eP2PType == 1) return;
    // Without a record or engine id, the device id itself is asked about.
    const std::string pbaseId =
        U8(state && !state->m_strPBaseID.isEmpty() ? state->m_strPBaseID : deviceId);
    pbase::PBase* engine = m_pPBase;
    // The task captures only copies and the engine pointer, so it never reads the record from the
    // pool thread; its answer returns as a signal.
    m_onlinePool.start([this, engine, pbaseId, deviceId] {
        int lastTime = 0;
        const int result = engine->checkDeviceOnline(pbaseId, kOnlineCheckSeconds, &lastTime);
        // the P2P library's error codes are negative: only a positive answer means online
        emit signal_CheckOnlineRes(result > 0, deviceId, lastTime);
    });
}

// ---------------------------------------------------------------------------------------------
// View operations

int CPBaseCameraStateMgr::ToPBaseResolution(int resolution) {
    // 2 maps to 2 and 3 maps to 1; every other value maps to 0.
    switch (resolution) {
    case 2:
        return 2;
    case 3:
        return 1;
    default:
        return 0;
    }
}

// Returns true only when the record has a password and complete, non-missing connect information.
// Otherwise it requests each missing piece with the given budget, possibly both at once, and the
// start continues from OnTnpServerInfoResult or OnCameraPasswordResult.
bool CPBaseCameraStateMgr::PrepareCamera(STRU_CAMERA_STATE* state, int budget) {
    const bool hasPassword = state->HasPassword();
    // Information the cloud did not give last time is asked for again.
    const bool infoReady = state->IsConnectInfoReady() && !state->m_bTnpInfoMissing;
    if (hasPassword && infoReady) return true;
    if (!infoReady) m_logicCameraThread.SendRequestGetTNPServerInfo(state->m_strDeviceID, budget);
    // A false return means the device list no longer holds the camera, so the view would otherwise
    // wait forever.
    if (!hasPassword && !m_logicCameraThread.SendRequestGetPassword(state->m_strDeviceID, budget)) {
        // Not in the device list any more: no password result will come.
        STRU_CAMERASHOW_ITEM item;
        if (FindView(state->m_strDeviceID, &item))
            NotifyError(state->m_strDeviceID, false, QStringLiteral("get password fail"), -100001);
    }
    return false;
}

void CPBaseCameraStateMgr::StartVideo(STRU_CAMERASHOW_PARAM* view, int resolution) {
    if (!view) return;
    // A reused view always starts live, with no pending seek, error, off state or retries.
    view->m_bSDCardMode = 0;
    view->m_bStreamTimeAsked = false;
    view->m_bPBError = false;
    view->m_bCameraOff = false;
    view->m_iRetryCount = 0;
    view->m_bPaused = false;
    STRU_CAMERA_STATE* state = GetCameraStateByDeviceID(view->deviceId);
    if (!state) return;
    // Spaced retries from the previous start must not fire into this one.
    CancelRetry(state);
    view->m_bNeedCameraInfo = true;
    // The engine id may still be empty here; StartVideoOrConnect copies it again once the
    // credentials have completed it.
    SetViewPBaseID(view, U8(state->m_strPBaseID));
    // The wanted resolution is kept on the record, because CallPBStartVideo reads it from there.
    state->m_iResolution = resolution;
    if (PrepareCamera(state, kMaxRetries)) StartVideoOrConnect(state, view);
}

// SD-card playback goes straight to the engine without PrepareCamera, assuming the camera is
// already set up. It returns false only when the view or its record is missing.
bool CPBaseCameraStateMgr::showVideoRecord(STRU_CAMERASHOW_PARAM* view, unsigned int startTime, int resolution) {
    STRU_CAMERA_STATE* state = view ? GetCameraStateByDeviceID(view->deviceId) : nullptr;
    if (!state) {
        VQ_LOG(kLog, 3, Tag("showVideoRecord"), "GetCameraStateByDeviceID error curid=%s",
               view ? U8(view->deviceId).c_str() : "");
        return false;
    }
    view->m_bPaused = false;
    // Camera info is asked for only after a live start.
    view->m_bNeedCameraInfo = false;
    view->m_bSDCardMode = 1;
    {
        // the frame path writes the same field under the lock: no frame of the stream that plays
        // now comes between the start asked for and its request
        ICameraShowMgr* manager = GetCameraShowMgr();
        if (manager) manager->Lock();
        view->m_uStreamTime = startTime;
        view->m_bStreamTimeAsked = true;
        if (manager) manager->Unlock();
    }
    state->m_iResolution = resolution;
    StartVideoOrConnect(state, view);
    return true;
}

// Keeps any engine session and reuses it when checkSession still reports one.
void CPBaseCameraStateMgr::RestartVideo(STRU_CAMERASHOW_PARAM* view) {
    if (!view) return;
    view->m_bNeedCameraInfo = true;
    view->m_bCameraOff = false;
    view->m_iRetryCount = 0;
    view->m_bPaused = false;
    STRU_CAMERA_STATE* state = GetCameraStateByDeviceID(view->deviceId);
    if (!state) return;
    CancelRetry(state);
    if (PrepareCamera(state, kMaxRetries)) StartVideoOrConnect(state, view);
}

void CPBaseCameraStateMgr::ReconnectVideo(STRU_CAMERASHOW_PARAM* view) {
    if (!view) return;
    view->m_bNeedCameraInfo = true;
    view->m_bCameraOff = false;
    view->m_iRetryCount = 0;
    view->m_bPaused = false;
    STRU_CAMERA_STATE* state = GetCameraStateByDeviceID(view->deviceId);
    if (!state) return;
    CancelRetry(state);
    // Unlike RestartVideo, the session is dropped and the connect state reset, so the camera is
    // connected anew.
    m_pPBase->disconnectCamera(U8(state->m_strPBaseID));
    state->m_ePBaseConnectResult = 0;
    if (PrepareCamera(state, kMaxRetries)) StartVideoOrConnect(state, view);
}

void CPBaseCameraStateMgr::StartVideoOrConnect(STRU_CAMERA_STATE* state, STRU_CAMERASHOW_PARAM* view) {
    // The engine id may have become known after the view started (a password or TNP answer
    // that completed the camera): the engine's reports find the view only by it.
    const std::string pbaseId = U8(state->m_strPBaseID);
    if (view->m_strPBaseID != pbaseId) SetViewPBaseID(view, pbaseId);
    // With a live session the video starts now. Otherwise a connect is made, and
    // slot_onConnectResult calls this again to start the video.
    if (m_pPBase->checkSession(U8(state->m_strPBaseID)))
        CallPBStartVideo(state, view);
    else
        CallPBConnectCamera(state, true);
}

void CPBaseCameraStateMgr::CallPBConnectCamera(STRU_CAMERA_STATE* state, bool doConnect) {
    VQ_LOG(kLog, 0, Tag("CallPBConnectCamera"), "PBaseID=%s, connect result=%d", U8(state->m_strPBaseID).c_str(),
           int(state->m_ePBaseConnectResult));
    STRU_CAMERASHOW_ITEM item;
    // State 2 means a connect is outstanding; it is set just below before the engine call. A
    // second caller only gets progress 30 reported to a single view.
    if (state->m_ePBaseConnectResult == 2) {
        if (FindView(state->m_strDeviceID, &item) && item.isOne && item.pCallBack)
            item.pCallBack->OnConnectProgress(state->m_strDeviceID, 30);
        return;
    }
    state->m_ePBaseConnectResult = 2;
    VQ_LOG(kLog, 0, Tag("CallPBConnectCamera"), "connectCamera PBaseID=%s", U8(state->m_strPBaseID).c_str());
    const int result = m_pPBase->connectCamera(U8(state->m_strPBaseID), doConnect);
    // An immediate failure sets state 1; an answer that arrives later sets 3 or 4 in
    // slot_onConnectResult.
    if (result < 0) {
        state->m_ePBaseConnectResult = 1;
        if (FindView(state->m_strDeviceID, &item)) HandleConnectError(result, state, item.pParam);
    }
}

void CPBaseCameraStateMgr::CallPBStartVideo(STRU_CAMERA_STATE* state, STRU_CAMERASHOW_PARAM* view) {
    VQ_LOG(kLog, 0, Tag("CallPBStartVideo"), "PBaseID=%s, start video result=%d", U8(state->m_strPBaseID).c_str(),
           int(view->m_ePBaseStartVideoResult));
    // A paused view starts nothing, including the retries and replays that come back here.
    if (view->m_bPaused) return;
    // State 2 is the outstanding start; slot_OnResultCallAPI replays the saved time once that
    // start succeeds.
    if (view->m_ePBaseStartVideoResult == 2) {
        // Switching between live and SD-card playback, or seeking, while the last start is
        // still on its way: the newest wish is made when that one answers.
        view->m_bStartAgain = true;
        view->m_uStartAgainTime = view->m_uStreamTime.load();
        return;
    }
    view->m_bStartAgain = false;
    view->m_ePBaseStartVideoResult = 2;

    STRU_CAMERASHOW_ITEM item;
    IUIVQVideoShowOne* page = FindView(view->deviceId, &item) && item.isOne ? item.pShowOne : nullptr;
    // The engine gets 8 when the view already had video and did not come back from the cloud
    // player.
    int engineResolution = 8;
    if (!view->hasReceivedVideo) {
        const bool relayedTnp = (state->m_strLinkType == QLatin1String("RELAY") ||
                                 state->m_strLinkType == QLatin1String("TCP")) &&
                                state->m_eP2PType == 0;
        // The first start over a relayed or TCP link to a TNP camera uses resolution 2, whatever
        // was asked.
        if (relayedTnp) {
            engineResolution = 2;
            if (page) page->SetResolution(2);
        } else {
            engineResolution = ToPBaseResolution(state->m_iResolution);
            if (page) page->SetResolution(state->m_iResolution);
        }
    } else if (view->m_bBackFromCloud) {
        engineResolution = ToPBaseResolution(state->m_iResolution);
        if (page) page->SetResolution(state->m_iResolution);
    }

    const std::string pbaseId = U8(state->m_strPBaseID);
    int result = 0;
    if (view->m_bSDCardMode == 0) {
        result = m_pPBase->startLiveVideo(pbaseId, engineResolution, &CCameraResultFunc::OnResultFuncStartVideo);
    } else {
        // The camera's record times are local wall-clock times: the same wall-clock time,
        // written as if it were UTC.
        const qint64 local = view->m_uStreamTime.load();
        // Cleared so that the frames of the new stream update m_uStreamTime again.
        view->m_bStreamTimeAsked = false;
        // Adds the local zone's offset: with an offset of +7200 s, a value T is sent as T + 7200.
        const qint64 start = local + QDateTime::fromSecsSinceEpoch(local).offsetFromUtc();
        result = m_pPBase->startVideo(pbaseId, start, engineResolution, &CCameraResultFunc::OnResultFuncStartVideo);
    }
    view->m_bBackFromCloud = false;
    // An immediate failure sets state 1; an answer that comes later goes through
    // slot_OnResultCallAPI.
    if (result < 0) {
        view->m_ePBaseStartVideoResult = 1;
        HandleConnectError(result, state, view);
    }
}

void CPBaseCameraStateMgr::NotifyError(QString deviceId, bool isOffline, QString text, int code) {
    VQ_LOG(kLog, 0, Tag("NotifyError"), "cameraid=%s, isoffline=%s, %s", U8(deviceId).c_str(),
           isOffline ? "true" : "false", U8(text).c_str());
    STRU_CAMERASHOW_ITEM item;
    // Without a view or callback the error is only logged.
    if (FindView(deviceId, &item) && item.pCallBack) item.pCallBack->OnConnectFailed(deviceId, isOffline, code);
}

// Disconnects first and resets the connect state, so any retry connects anew. It returns true when
// it schedules a retry itself; the offline and default paths return false even when
// WatchLostCamera schedules one.
bool CPBaseCameraStateMgr::HandleConnectError(int code, STRU_CAMERA_STATE* state, STRU_CAMERASHOW_PARAM* view) {
    if (code >= 0 || !state) return false;
    m_pPBase->disconnectCamera(U8(state->m_strPBaseID));
    state->m_ePBaseConnectResult = 0;
    if (!view) return false;
    const QString& deviceId = state->m_strDeviceID;
    const QString text = QStringLiteral("onPBError return %1").arg(code);
    // A view that had video lost its camera: offline is then an outage (a camera restarting)
    // and gets the spaced retries like any other failure.
    const bool outage = view->hasReceivedVideo;
    const bool refused = code == -20009 || code == -3030;
    if (outage && !refused && view->m_iRetryCount > kMaxRetries) {
        // A lost camera whose failure the view already shows: tried again quietly, until it is
        // back (its first frame ends the watch) or the view is restarted, paused or closed.
        ScheduleRetry(state, 0);
        return true;
    }
    switch (code) {
    case pbase::PB_ERR_SESSION_GIVEN_UP:
        // The engine closed the idle session to make room for another camera: not this
        // camera's failure, so it costs no retry.
        ScheduleRetry(state, 1);
        return true;
    case -20009:
    case -3030:  // the password was refused
        // A password request already under way will answer; no second one is made.
        if (m_logicCameraThread.IsPasswordRequestPending(deviceId)) return false;
        // The cleared password makes the next PrepareCamera ask for it. The start resumes from
        // OnCameraPasswordResult rather than from a timer.
        state->m_strPassword.clear();
        if (view->m_iRetryCount < kMaxRetries) {
            ++view->m_iRetryCount;
            if (!m_logicCameraThread.SendRequestGetPassword(deviceId, kMaxRetries))
                NotifyError(deviceId, false, text, code);
        } else {
            NotifyError(deviceId, false, text, code);
        }
        return false;
    case -3006:
    case -90:
    case -19:  // the camera is offline
        // A camera that never sent video and is offline is reported at once; the count goes to the
        // maximum so later failures do not retry.
        if (outage && view->m_iRetryCount < kMaxRetries) {
            ++view->m_iRetryCount;
            ScheduleRetry(state, view->m_iRetryCount);
            return true;
        }
        view->m_iRetryCount = kMaxRetries;
        NotifyError(deviceId, true, text, code);
        if (outage) WatchLostCamera(state, view);
        return false;
    case -3029:
    case -48:
    case -3100:
    case -3101:  // no retry
        view->m_iRetryCount = kMaxRetries;
        NotifyError(deviceId, false, text, code);
        return false;
    default:
        // Counts 0, 1 and 2 retry after 1000, 2000 and 4000 ms; the fourth failure shows the
        // error, and a view that had video then moves to the watch.
        if (view->m_iRetryCount < kMaxRetries) {
            ++view->m_iRetryCount;
            ScheduleRetry(state, view->m_iRetryCount);
            return true;
        }
        NotifyError(deviceId, false, text, code);
        if (outage) WatchLostCamera(state, view);
        return false;
    }
}

void CPBaseCameraStateMgr::WatchLostCamera(STRU_CAMERA_STATE* state, STRU_CAMERASHOW_PARAM* view) {
    // A count above kMaxRetries is what HandleConnectError tests to keep rescheduling at kWatchMs.
    view->m_iRetryCount = kMaxRetries + 1;
    view->m_bPBError = true;  // the first frame again clears the retry count
    ScheduleRetry(state, 0);
}

void CPBaseCameraStateMgr::ScheduleRetry(STRU_CAMERA_STATE* state, int attempt) {
    // Each new schedule makes earlier timers for this record do nothing when they fire.
    const quint64 ticket = ++state->m_uRetryTicket;
    const QString deviceId = state->m_strDeviceID;
    // An attempt of 0 or less waits kWatchMs. Otherwise the wait is 1000 shifted by attempt-1,
    // capped at 5: attempts 1, 2 and 3 give 1000, 2000 and 4000 ms, and attempt 6 or more gives
    // 32000 ms.
    const int delayMs = attempt <= 0 ? kWatchMs : kRetryBaseMs << qBound(0, attempt - 1, 5);
    VQ_LOG(kLog, 0, Tag("ScheduleRetry"), "cameraid=%s, attempt=%d, in %d ms", U8(deviceId).c_str(), attempt,
           delayMs);
    // With this as the context object, the timer does not run after the adapter is destroyed. The
    // record is looked up again by device id because it may have been deleted meanwhile.
    QTimer::singleShot(delayMs, this, [this, deviceId, ticket] {
        STRU_CAMERA_STATE* record = GetCameraStateByDeviceID(deviceId);
        if (!record || record->m_uRetryTicket != ticket) return;
        STRU_CAMERASHOW_ITEM item;
        // A closed or paused view ends the retry chain.
        if (!FindView(deviceId, &item) || item.pParam->m_bPaused) return;
        // What the cloud did not give is asked for again; its answer restarts the view.
        if (PrepareCamera(record, 1)) StartVideoOrConnect(record, item.pParam);
    });
}

void CPBaseCameraStateMgr::PauseVideo(STRU_CAMERASHOW_PARAM* view) {
    if (!view) return;
    VQ_LOG(kLog, 0, Tag("PauseVideo"), "curid=%s", U8(view->deviceId).c_str());
    STRU_CAMERA_STATE* state = GetCameraStateByDeviceID(view->deviceId);
    if (!state) {
        VQ_LOG(kLog, 3, "PauseVideo GetCameraStateByDeviceID error CPBaseCameraStateMgr::PauseVideo", "curid=%s",
               U8(view->deviceId).c_str());
        return;
    }
    CancelRetry(state);
    // The engine is stopped only for states 2 to 4, the states CallPBStartVideo and
    // slot_OnResultCallAPI set once a start has been made.
    if (view->m_ePBaseStartVideoResult >= 2 && view->m_ePBaseStartVideoResult <= 4)
        m_pPBase->stopVideo(U8(state->m_strPBaseID));
    view->m_ePBaseStartVideoResult = 0;
    view->m_bStartAgain = false;
    STRU_CAMERASHOW_ITEM item;
    if (FindView(view->deviceId, &item) && item.pCallBack)
        item.pCallBack->OnCameraStateChanged(view->deviceId, 2, true, 0);
    // Set last; CallPBStartVideo and ScheduleRetry's timer both check it.
    view->m_bPaused = true;
}

void CPBaseCameraStateMgr::StopVideo(STRU_CAMERASHOW_PARAM* view) {
    if (!view) return;
    VQ_LOG(kLog, 0, Tag("StopVideo"), "curid=%s", U8(view->deviceId).c_str());
    STRU_CAMERA_STATE* state = GetCameraStateByDeviceID(view->deviceId);
    if (!state) return;
    CancelRetry(state);
    const std::string pbaseId = U8(state->m_strPBaseID);
    m_pPBase->stopVideo(pbaseId);
    m_pPBase->disconnectCamera(pbaseId);
    // With its engine id cleared, the frame path and the engine-id slots no longer find this view.
    SetViewPBaseID(view, std::string());
    view->m_ePBaseStartVideoResult = 0;
    view->m_bStartAgain = false;
}

void CPBaseCameraStateMgr::StartListen(STRU_CAMERASHOW_PARAM* view) {
    STRU_CAMERA_STATE* state = view ? GetCameraStateByDeviceID(view->deviceId) : nullptr;
    // The result comes back as type 1 in slot_OnResultCallAPI, which sets m_bListening on success.
    if (!state || view->m_bListening) return;
    m_pPBase->startListen(U8(state->m_strPBaseID), &CCameraResultFunc::OnResultFuncStartListen);
}

void CPBaseCameraStateMgr::StopListen(STRU_CAMERASHOW_PARAM* view) {
    STRU_CAMERA_STATE* state = view ? GetCameraStateByDeviceID(view->deviceId) : nullptr;
    if (!state) return;
    view->m_bListening = false;
    m_pPBase->stopListen(U8(state->m_strPBaseID));
    STRU_CAMERASHOW_ITEM item;
    if (FindView(view->deviceId, &item) && item.pCallBack)
        item.pCallBack->OnCameraStateChanged(view->deviceId, 3, true, 0);
}

void CPBaseCameraStateMgr::StartTalk(STRU_CAMERASHOW_PARAM* view, bool aac) {
    // Uses the view's engine id rather than the record's.
    if (view) m_pPBase->startTalk(view->m_strPBaseID, 2, aac, nullptr);
}

void CPBaseCameraStateMgr::StopTalk(STRU_CAMERASHOW_PARAM* view) {
    if (view) m_pPBase->stopTalk(view->m_strPBaseID);
}

bool CPBaseCameraStateMgr::StartLocalRecord(STRU_CAMERASHOW_PARAM* view, QString filePath) {
    if (!view) return false;
    // The byte array holds the UTF-8 path until the call returns.
    const QByteArray path = filePath.toUtf8();
    return m_pPBase->startLocalRecord(view->m_strPBaseID, path.constData(), this);
}

bool CPBaseCameraStateMgr::StopLocalRecord(STRU_CAMERASHOW_PARAM* view) {
    return view && m_pPBase->stopLocalRecord(view->m_strPBaseID);
}

void CPBaseCameraStateMgr::SendCameraSetting(STRU_CAMERASHOW_PARAM* view, int value) {
    if (view) m_pPBase->sendCameraSetting(view->m_strPBaseID, value, &CCameraResultFunc::OnIgnoreResultFunc);
}

// ---------------------------------------------------------------------------------------------
// Device operations

void CPBaseCameraStateMgr::DisConnectCurDevice(QString deviceId) {
    STRU_CAMERA_STATE* state = GetCameraStateByDeviceID(deviceId);
    if (!state) {
        VQ_LOG(kLog, 0, Tag("DisConnectCurDevice"), "GetCameraStateByPBaseID fail curid==%s", U8(deviceId).c_str());
        return;
    }
    m_pPBase->disconnectCamera(U8(state->m_strPBaseID));
    // Reset so the next CallPBConnectCamera really connects.
    state->m_ePBaseConnectResult = 0;
}

void CPBaseCameraStateMgr::SetVideoResolution(QString deviceId, int resolution) {
    STRU_CAMERA_STATE* state = GetCameraStateByDeviceID(deviceId);
    if (!state) return;
    // Stored for later starts as well as sent now in the engine's own values.
    state->m_iResolution = resolution;
    m_pPBase->setVideoResolution(U8(state->m_strPBaseID), ToPBaseResolution(resolution),
                                 &CCameraResultFunc::OnSetVideoResulotionResultFunc);
}

void CPBaseCameraStateMgr::ctrlPTZDirection(QString deviceId, int direction) {
    VQ_LOG(kLog, 0, Tag("ctrlPTZDirection"), "enter");
    STRU_CAMERA_STATE* state = GetCameraStateByDeviceID(deviceId);
    if (!state) {
        VQ_LOG(kLog, 3, Tag("ctrlPTZDirection"), "GetCameraStateByDeviceID error ");
        return;
    }
    m_pPBase->ctrlPTZDirection(U8(state->m_strPBaseID), direction, 0, nullptr);
}

void CPBaseCameraStateMgr::stopCtrlPTZDirection(QString deviceId) {
    VQ_LOG(kLog, 0, Tag("stopCtrlPTZDirection"), "enter");
    STRU_CAMERA_STATE* state = GetCameraStateByDeviceID(deviceId);
    if (!state) {
        VQ_LOG(kLog, 3, Tag("stopCtrlPTZDirection"), "GetCameraStateByDeviceID error curid=%s", U8(deviceId).c_str());
        return;
    }
    m_pPBase->stopCtrlPTZDirection(U8(state->m_strPBaseID), nullptr);
}

void CPBaseCameraStateMgr::UpdateCurVideoRecordInfo(QString deviceId) {
    STRU_CAMERA_STATE* state = GetCameraStateByDeviceID(deviceId);
    if (!state) {
        VQ_LOG(kLog, 0, Tag("UpdateCurVideoRecordInfo"), "GetCameraStateByDeviceID fail");
        return;
    }
    m_pPBase->getVideoRecordInfo(U8(state->m_strPBaseID), &CCameraResultFunc::OnGetVideoRecordInfoFunc);
}

// Returns false only when the camera has no record, and writes the version only when it is cached.
// Otherwise the version is asked for directly, or after a connect, whose result asks for it, or
// after PrepareCamera completes the credentials.
bool CPBaseCameraStateMgr::UpdateCameraVersion(QString deviceId, QString* version) {
    STRU_CAMERA_STATE* state = GetCameraStateByDeviceID(deviceId);
    if (!state) {
        VQ_LOG(kLog, 0, Tag("UpdateCameraVersion"), "GetCameraStateByPBaseID fail deviceid==%s", U8(deviceId).c_str());
        return false;
    }
    if (!state->m_strVersion.isEmpty()) {
        if (version) *version = state->m_strVersion;
        return true;
    }
    if (m_pPBase->checkSession(U8(state->m_strPBaseID)))
        m_pPBase->getCameraVersion(U8(state->m_strPBaseID), &CCameraResultFunc::OnGetCameraVersionResultFunc);
    else if (state->IsReady())
        CallPBConnectCamera(state, false);
    else
        PrepareCamera(state, 1);
    return true;
}

void CPBaseCameraStateMgr::SendTalkAudio(qint64 timestamp, const void* data, int length) {
    m_pPBase->sendTalkAudio(timestamp, data, length);
}

pbase::PBAudioFrame* CPBaseCameraStateMgr::GetAudioFrame(const std::string& pbaseId) {
    return m_pPBase->getAudioFrame(pbaseId);
}

// ---------------------------------------------------------------------------------------------
// Engine callbacks (engine threads): signals only, except the frame path

void CPBaseCameraStateMgr::onCameraState(const std::string& cameraID, int state) {
    VQ_LOG(kLog, 0, Tag("onCameraState"), "PBaseID=%s, state=%d", cameraID.c_str(), state);
    // The id is copied into a QString, and the queued slot runs on this object's thread.
    emit signal_onCameraState(Q(cameraID), state);
}

void CPBaseCameraStateMgr::onPBError(const std::string& cameraID, int errorCode) {
    VQ_LOG(kLog, 0, Tag("onPBError"), "cameraID=%s, errorCode=%d", cameraID.c_str(), errorCode);
    emit signal_onPBError(Q(cameraID), errorCode);
}

void CPBaseCameraStateMgr::onConnectResult(const std::string& cameraID, int result, bool doConnect) {
    VQ_LOG(kLog, 0, Tag("onConnectResult"), "cameraID=%s, result=%d, , doConnect=%s", cameraID.c_str(), result,
           doConnect ? "true" : "false");
    emit signal_onConnectResult(Q(cameraID), result, doConnect);
}

// Nothing is done here; GetAudioFrame reads audio from the engine on request.
void CPBaseCameraStateMgr::onAudioFrameReady(const std::string&) {}

void CPBaseCameraStateMgr::onResolutionLimited(const std::string& cameraID) {
    emit signal_onResolutionLimited(Q(cameraID));
}

void CPBaseCameraStateMgr::onLocalRecordError(const std::string& cameraID) {
    emit signal_onLocalRecordError(Q(cameraID));
}

void CPBaseCameraStateMgr::onLocalRecordDurationChanged(const std::string& cameraID, long long seconds) {
    emit signal_onLocalRecordDurationChanged(Q(cameraID), seconds);
}

void CPBaseCameraStateMgr::onVideoFrameReadyForRender(pbase::PBVideoFrame* frame) {
    ICameraShowMgr* manager = GetCameraShowMgr();
    if (!manager || !frame) return;
    // The lock is held for the whole frame, including the view callback, so view fields set
    // elsewhere under it are not read half-changed.
    manager->Lock();
    STRU_CAMERASHOW_ITEM item;
    if (!FindViewByPBaseID(frame->cameraID, &item)) {
        manager->Unlock();
        return;
    }
    STRU_CAMERASHOW_PARAM* view = item.pParam;
    // While a requested start time is pending, frames of the old stream must not overwrite it;
    // CallPBStartVideo clears the flag when it sends.
    if (!view->m_bStreamTimeAsked) view->m_uStreamTime = frame->timestamp;
    // The first frame after an error ends the error and the quiet watch by zeroing the count.
    if (view->m_bPBError.exchange(false)) {
        VQ_LOG(kLog, 0, Tag("onVideoFrameReadyForRender"), "get video after pberror(curid=%s)",
               U8(view->deviceId).c_str());
        view->m_iRetryCount = 0;
    }
    // Bit 5 of the frame header: at the horizontal limit; bit 4: at the vertical limit.
    const int borderX = frame->endFlag1 ? 1 : 0;
    const int borderY = frame->endFlag0 ? 1 : 0;
    // A signal goes out only when a limit is first reached. If both are reached in the same frame,
    // only the horizontal signal is sent.
    if (borderX == 1 && view->m_iPTZBorderX == 0)
        emit signal_PTZDirectionBorder(view->deviceId, true);
    else if (borderY == 1 && view->m_iPTZBorderY == 0)
        emit signal_PTZDirectionBorder(view->deviceId, false);
    view->m_iPTZBorderX = borderX;
    view->m_iPTZBorderY = borderY;
    if (item.pCallBack) item.pCallBack->OnVideoFrame(frame);
    view->hasReceivedVideo = true;
    manager->Unlock();
}

// Emitters of the result functions (any thread).

void CPBaseCameraStateMgr::OnResultCallAPI(const std::string& pbaseId, int type, int resultCode) {
    VQ_LOG(kLog, 0, Tag("OnResultCallAPI"), "PBaseID=%s, type=%d, resultCode=%d", pbaseId.c_str(), type, resultCode);
    emit signal_OnResultCallAPI(Q(pbaseId), type, resultCode);
}

void CPBaseCameraStateMgr::SetIsCameraOff(const std::string& pbaseId, bool off) {
    VQ_LOG(kLog, 0, Tag("SetIsCameraOff"), "PBaseID=%s, off=%d", pbaseId.c_str(), int(off));
    emit signal_IsCameraOff(Q(pbaseId), off);
}

void CPBaseCameraStateMgr::OnSetTFStatCur(const std::string& pbaseId, char state) {
    emit signal_OnSetTFStatCur(Q(pbaseId), state);
}

void CPBaseCameraStateMgr::OnGetVideoRecordInfo(const std::string& pbaseId,
                                                const QMap<QDateTime, unsigned int>& records, bool isEnd) {
    emit signal_OnGetVideoRecordInfo(Q(pbaseId), records, isEnd);
}

void CPBaseCameraStateMgr::OnGetCameraVersion(int resultCode, const std::string& pbaseId, const QString& version) {
    emit signal_onGetCameraVersion(resultCode, Q(pbaseId), version);
}

// ---------------------------------------------------------------------------------------------
// Slots (GUI thread)

void CPBaseCameraStateMgr::slot_onCameraState(QString astrPBaseID, int aiState) {
    VQ_LOG(kLog, 0, Tag("slot_onCameraState"), "PBaseID=%s, state=%d", U8(astrPBaseID).c_str(), aiState);
    STRU_CAMERA_STATE* state = GetCameraStateByPBaseID(astrPBaseID);
    if (!state) {
        VQ_LOG(kLog, 0, Tag("slot_onCameraState"), "GetCameraStateByDeviceID fail PBaseID=%s",
               U8(astrPBaseID).c_str());
        return;
    }
    // The state is stored even when the view shows the camera as off, which suppresses only the
    // progress report.
    state->m_iCameraState = aiState;
    STRU_CAMERASHOW_ITEM item;
    if (FindView(state->m_strDeviceID, &item) && !item.pParam->m_bCameraOff && item.pCallBack)
        item.pCallBack->OnConnectProgress(state->m_strDeviceID, aiState);
}

void CPBaseCameraStateMgr::slot_onPBError(QString astrPBaseID, int aiCode) {
    VQ_LOG(kLog, 0, Tag("slot_onPBError"), "PBaseID=%s, code=%d", U8(astrPBaseID).c_str(), aiCode);
    STRU_CAMERA_STATE* state = GetCameraStateByPBaseID(astrPBaseID);
    // While a connect is outstanding, errors are left to its own result.
    if (!state || state->m_ePBaseConnectResult == 2) return;
    STRU_CAMERASHOW_ITEM item;
    if (FindView(state->m_strDeviceID, &item)) {
        STRU_CAMERASHOW_PARAM* view = item.pParam;
        view->m_bNeedCameraInfo = true;
        view->m_bPBError = true;
        // During an outstanding start the error is left to that start's answer.
        if (view->m_ePBaseStartVideoResult != 2) HandleConnectError(aiCode, state, view);
    } else {
        m_pPBase->disconnectCamera(U8(state->m_strPBaseID));
        state->m_ePBaseConnectResult = 0;
    }
}

void CPBaseCameraStateMgr::slot_onConnectResult(QString astrID, int result, bool doConnect) {
    STRU_CAMERA_STATE* state = GetCameraStateByPBaseID(astrID);
    if (!state) return;
    STRU_CAMERASHOW_ITEM item;
    const bool hasView = FindView(state->m_strDeviceID, &item);
    if (result >= 0) {
        // A non-negative result is the link mode, kept by name on both record and view.
        const QString linkType = LinkTypeName(result);
        state->m_strLinkType = linkType;
        state->m_ePBaseConnectResult = 3;
        if (hasView) {
            item.pParam->m_strLinkType = linkType;
            item.pParam->m_eP2PType = state->m_eP2PType;
            // The session now exists, so this call starts the video.
            StartVideoOrConnect(state, item.pParam);
        }
        CVQClientDAMgr* usage = CVQClientDAMgr::GetInstance();
        usage->SetVideoShowDurationConnectType(state->m_strDeviceID, linkType);
        // Only connects made with doConnect are recorded as connect results.
        if (doConnect) usage->AddDeviceConnectResult(state->m_strDeviceID, true, linkType, QString());
        // The version is asked for once per record, until one is cached.
        if (state->m_strVersion.isEmpty())
            m_pPBase->getCameraVersion(U8(state->m_strPBaseID), &CCameraResultFunc::OnGetCameraVersionResultFunc);
        return;
    }
    if (doConnect)
        CVQClientDAMgr::GetInstance()->AddDeviceConnectResult(state->m_strDeviceID, false, QString(),
                                                              QString::number(result));
    // State 4 lets PauseVideo and the next connect know the last attempt failed.
    state->m_ePBaseConnectResult = 4;
    if (hasView) HandleConnectError(result, state, item.pParam);
    TellCloudPlayback(state->m_strDeviceID, result);
}

void CPBaseCameraStateMgr::slot_IsCameraOff(QString astrID, bool abOff) {
    STRU_CAMERASHOW_ITEM item;
    if (!FindViewByPBaseID(U8(astrID), &item)) return;
    // Set here and cleared by StartVideo, RestartVideo and ReconnectVideo; OnCameraOff is called
    // only when the camera goes off.
    item.pParam->m_bCameraOff = abOff;
    if (abOff && item.pCallBack) item.pCallBack->OnCameraOff(item.pParam->deviceId);
}

void CPBaseCameraStateMgr::slot_OnResultCallAPI(QString astrID, int aiType, int aiResultCode) {
    STRU_CAMERASHOW_ITEM item;
    if (!FindViewByPBaseID(U8(astrID), &item)) return;
    STRU_CAMERASHOW_PARAM* view = item.pParam;
    STRU_CAMERA_STATE* state = GetCameraStateByPBaseID(astrID);
    if (!state) {
        VQ_LOG(kLog, 0, Tag("slot_OnResultCallAPI"), "GetCameraStateByPBaseID fail PBaseID=%s", U8(astrID).c_str());
        return;
    }
    const QString deviceId = view->deviceId;
    if (aiType == 0) {
        VQ_LOG(kLog, 0, Tag("slot_OnResultCallAPI"), "PBaseID=%s, start video result=%d", U8(astrID).c_str(),
               int(view->m_ePBaseStartVideoResult));
        // Only the outstanding start's answer counts; answers that arrive after a pause or a new
        // start are ignored.
        if (view->m_ePBaseStartVideoResult != 2) return;  // stale
        if (aiResultCode >= 0) {
            if (item.pCallBack) item.pCallBack->OnCameraStateChanged(deviceId, 0, true, aiResultCode);
            // Camera info, which reports the SD state and the off flag, is asked for only after
            // live starts.
            if (view->m_bNeedCameraInfo)
                m_pPBase->getCameraInfo(U8(state->m_strPBaseID), &CCameraResultFunc::OnGetCameraInfoResultFunc);
            view->m_ePBaseStartVideoResult = 3;
            // A start wished for while this one was outstanding is replayed with its saved time.
            if (view->m_bStartAgain) {
                view->m_uStreamTime = view->m_uStartAgainTime;
                CallPBStartVideo(state, view);
            }
        } else {
            view->m_bStartAgain = false;
            // Failure is shown to the view only when no retries remain; earlier failures are
            // retried quietly.
            if (view->m_iRetryCount >= kMaxRetries && item.pCallBack)
                item.pCallBack->OnCameraStateChanged(deviceId, 0, false, aiResultCode);
            view->m_ePBaseStartVideoResult = 4;
            HandleConnectError(aiResultCode, state, view);
        }
    } else if (aiType == 1) {
        if (aiResultCode >= 0) view->m_bListening = true;
        if (item.pCallBack) item.pCallBack->OnCameraStateChanged(deviceId, 1, aiResultCode >= 0, aiResultCode);
    }
}

void CPBaseCameraStateMgr::slot_PTZDirectionBorder(QString astrDeviceID, bool abIsX) {
    (void)abIsX;
    STRU_CAMERASHOW_ITEM item;
    if (!FindView(astrDeviceID, &item)) return;
    const QString text = tr("This is as far as I can go!");
    if (item.isOne) {
        if (!item.pShowOne) return;
        auto* pad =
            static_cast<IUIVQVideoShowPTZDirection*>(item.pShowOne->GetChildInterface(kPTZPadChild));
        // A single view shows the tip only while a pan-tilt direction is held down. A grid cell
        // shows it only while its bottom panel is active; either way it shows for 3000 ms.
        if (pad && pad->IsDirectionDown()) item.pShowOne->ShowCommonTip(text, 3000);
    } else if (item.pShowGroupItem && item.pShowGroupItem->IsBottomPanelActive()) {
        item.pShowGroupItem->ShowCommonTip(text, 3000);
    }
}

void CPBaseCameraStateMgr::slot_OnGetVideoRecordInfo(QString astrID, QMap<QDateTime, unsigned int> vRecordInfo,
                                                     bool abIsEnd) {
    STRU_CAMERASHOW_ITEM item;
    if (!FindViewByPBaseID(U8(astrID), &item)) return;
    if (item.isOne && item.pLogicOne && item.pShowOne) item.pShowOne->SetSDCardRecordInfo(vRecordInfo, abIsEnd);
    // The final batch reports state 1 when it is empty and 2 otherwise.
    if (abIsEnd && item.pCallBack) item.pCallBack->OnSDCardStateChanged(vRecordInfo.isEmpty() ? 1 : 2);
}

void CPBaseCameraStateMgr::slot_OnSetTFStatCur(QString astrPBaseID, char acTFStat) {
    STRU_CAMERASHOW_ITEM item;
    if (!FindViewByPBaseID(U8(astrPBaseID), &item)) return;
    item.pParam->m_cTFState = acTFStat;
    // State 5 reports SD state 0; any other state asks for the record list again.
    if (acTFStat == 5) {
        if (item.pCallBack) item.pCallBack->OnSDCardStateChanged(0);
    } else {
        UpdateCurVideoRecordInfo(item.pParam->deviceId);
    }
}

void CPBaseCameraStateMgr::slot_onResolutionLimited(QString astrPBaseID) {
    STRU_CAMERASHOW_ITEM item;
    if (FindViewByPBaseID(U8(astrPBaseID), &item) && item.pShowOne)
        item.pShowOne->ShowCommonTip(tr("Video quality will be lowered because the network is busy"), 3000);
}

void CPBaseCameraStateMgr::slot_onGetCameraVersion(int aiResultCode, QString astrPBaseID, QString astrVersion) {
    STRU_CAMERA_STATE* state = GetCameraStateByPBaseID(astrPBaseID);
    if (!state) {
        VQ_LOG(kLog, 0, Tag("slot_onGetCameraVersion"), "GetCameraStateByPBaseID fail pbaseid==%s",
               U8(astrPBaseID).c_str());
        return;
    }
    // Only a successful, non-empty version is cached; the cloud player is told the code and
    // version either way.
    if (aiResultCode >= 0 && !astrVersion.isEmpty()) state->m_strVersion = astrVersion;
    TellCloudPlayback(state->m_strDeviceID, aiResultCode, astrVersion);
}

void CPBaseCameraStateMgr::slot_onLocalRecordError(QString astrPBaseID) {
    STRU_CAMERASHOW_ITEM item;
    if (FindViewByPBaseID(U8(astrPBaseID), &item) && item.pCallBack) item.pCallBack->OnLocalRecordError();
}

void CPBaseCameraStateMgr::slot_onLocalRecordDurationChanged(QString astrPBaseID, qint64 ai64Duration) {
    STRU_CAMERASHOW_ITEM item;
    if (FindViewByPBaseID(U8(astrPBaseID), &item) && item.pCallBack)
        item.pCallBack->OnLocalRecordDurationChanged(ai64Duration);
}

// ---------------------------------------------------------------------------------------------
// Result functions (camera threads)

namespace {

void LogResult(const char* function, int resultCode, int dataSize) {
    VQ_LOG(kLog, 0, std::string("CCameraResultFunc::") + function, "enter(dataSize=%d,resultCode=%d)", dataSize,
           resultCode);
}

}  // namespace

// Result functions run on camera threads and reach the adapter only through Current(); with no
// adapter they do nothing.
void CCameraResultFunc::OnResultFuncStartVideo(const std::string& cameraID, int resultCode, const void*, int dataSize) {
    LogResult("OnResultFuncStartVideo", resultCode, dataSize);
    if (CPBaseCameraStateMgr* adapter = CPBaseCameraStateMgr::Current()) adapter->OnResultCallAPI(cameraID, 0, resultCode);
}

void CCameraResultFunc::OnResultFuncStartListen(const std::string& cameraID, int resultCode, const void*,
                                                int dataSize) {
    LogResult("OnResultFuncStartListen", resultCode, dataSize);
    if (CPBaseCameraStateMgr* adapter = CPBaseCameraStateMgr::Current()) adapter->OnResultCallAPI(cameraID, 1, resultCode);
}

// The result of a resolution change is only logged.
void CCameraResultFunc::OnSetVideoResulotionResultFunc(const std::string&, int resultCode, const void*, int dataSize) {
    LogResult("OnSetVideoResulotionResultFunc", resultCode, dataSize);
}

void CCameraResultFunc::OnGetCameraInfoResultFunc(const std::string& cameraID, int resultCode, const void* data,
                                                  int dataSize) {
    LogResult("OnGetCameraInfoResultFunc", resultCode, dataSize);
    STRU_CAMERA_INFO_REPLY info;
    if (!ParseCameraInfoReply(resultCode, static_cast<const char*>(data), dataSize, &info)) return;
    CPBaseCameraStateMgr* adapter = CPBaseCameraStateMgr::Current();
    if (!adapter) return;
    adapter->OnSetTFStatCur(cameraID, info.sdState);
    // Only the off state is reported from here; clearing it is left to the view restarts.
    if (info.cameraOff) adapter->SetIsCameraOff(cameraID, true);
}

void CCameraResultFunc::OnGetCameraVersionResultFunc(const std::string& cameraID, int resultCode, const void* data,
                                                     int dataSize) {
    LogResult("OnGetCameraVersionResultFunc", resultCode, dataSize);
    const QString version = ParseCameraVersionReply(resultCode, static_cast<const char*>(data), dataSize);
    if (CPBaseCameraStateMgr* adapter = CPBaseCameraStateMgr::Current())
        adapter->OnGetCameraVersion(resultCode, cameraID, version);
}

void CCameraResultFunc::OnGetVideoRecordInfoFunc(const std::string& cameraID, int resultCode, const void* data,
                                                 int dataSize) {
    const std::string tag = "CCameraResultFunc::OnGetVideoRecordInfoFunc";
    VQ_LOG(kLog, 0, tag, "enter(dataSize=%d,resultCode=%d)", dataSize, resultCode);
    CPBaseCameraStateMgr* adapter = CPBaseCameraStateMgr::Current();
    if (!adapter) return;
    // The layout follows the P2P kind the camera was registered with.
    const int kind = adapter->GetRegisteredP2PType(cameraID);
    // When the camera was never registered, UID type 2 is read as TNP.
    const bool tnp = kind >= 0 ? kind == 0 : GetP2PTypeByUID(QString::fromStdString(cameraID)) == 2;
    STRU_RECORD_LIST_REPLY reply;
    if (!ParseVideoRecordListReply(resultCode, static_cast<const char*>(data), dataSize, tnp, &reply)) return;
    for (const QString& invalid : reply.invalidTimes)
        VQ_LOG(kLog, 2, tag, tnp ? "tnp datetime invalid (%s)" : "not tnp datetime invalid (%s)",
               invalid.toUtf8().constData());
    // A shortened list is still forwarded, with what could be read.
    if (reply.readCount < reply.declaredCount)
        VQ_LOG(kLog, 2, tag, "record list cut short (%d of %d)", reply.readCount, reply.declaredCount);
    adapter->OnGetVideoRecordInfo(cameraID, reply.records, reply.isEnd);
}

// Used for settings whose result nobody waits for.
void CCameraResultFunc::OnIgnoreResultFunc(const std::string&, int, const void*, int) {}
