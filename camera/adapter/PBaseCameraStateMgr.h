#pragma once
// The camera-session adapter: the application's only door into the camera engine. It keeps
// one record per camera of the signed-in user, fetches what the engine needs to reach a camera
// (engine id, P2P kind, password, TNP server information), registers cameras once that is
// complete, connects, starts, pauses and stops the video of open views with the retry rules,
// passes commands, listening and recording on, and turns every engine callback into a queued
// signal handled on the GUI thread. Open views are found only through the live-view
// manager's lookups (camera/showmgr/ICameraShowMgr.h).
//
// All operations run on the GUI thread except the engine callbacks, the result functions of
// CCameraResultFunc, the frame path, CheckDeviceOnline (thread pool) and the two audio
// pass-throughs.
#include "camera/adapter/CameraState.h"
#include "camera/adapter/LogicCameraThread.h"
#include "pbase/PBase.h"

#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <map>
#include <memory>
#include <mutex>
#include <string>

struct STRU_APP_CONFIG;
struct STRU_CAMERASHOW_PARAM;
struct STRU_CAMERASHOW_ITEM;

namespace pbase {
class PBAudioFrame;
}

class CPBaseCameraStateMgr : public QObject,
                             public pbase::PBaseHandler,
                             public pbase::PBaseLocalRecodeHandler,
                             public ICameraCredentialSink {
    Q_OBJECT
public:
    // The process's adapter over the process's engine, made and started on the first call;
    // never deleted.
    static CPBaseCameraStateMgr* GetInstance();
    // The adapter that currently exists (the result functions of engine commands report to
    // it), or null.
    static CPBaseCameraStateMgr* Current();

    // An adapter over the given engine, which it starts; null means the process's engine, with
    // this adapter as its handler (a test engine must be told to call this adapter). The TNP
    // store is the given one, else the file store. It is Current() until destroyed; destroying
    // it shuts the engine down (its threads report to this adapter).
    explicit CPBaseCameraStateMgr(pbase::PBase* engine, std::unique_ptr<ICameraTnpInfoStore> store = nullptr);
    ~CPBaseCameraStateMgr() override;

    // Camera records.
    void UpdateDeviceList();
    void AddOneCameraThread(QString deviceId, QString password, QString name, bool wakeup);
    void UnInit();
    // Before the process exits (GUI thread, after the windows are gone): waits for the online
    // checks, ends the credential retries and shuts the engine down, joining every engine
    // thread. The adapter does nothing with the engine afterwards.
    void Shutdown();
    STRU_CAMERA_STATE* GetCameraStateByDeviceID(QString deviceId);
    STRU_CAMERA_STATE* GetCameraStateByPBaseID(QString pbaseId);
    int GetCameraCount() const { return static_cast<int>(m_mapCameraState.size()); }

    // Credential results (from CLogicCameraThread).
    void OnTnpServerInfoResult(QString cameraId, bool success, int errorCode, QString DID, QString InitString,
                               QString License) override;
    void OnCameraPasswordResult(QString cameraId, bool success, QString password) override;

    void SetRelayQualityPolicy(const STRU_APP_CONFIG& config);
    // Asks the engine whether the camera is online, on the adapter's thread pool; the answer
    // comes through signal_CheckOnlineRes (automatic connection: queued to the GUI thread).
    // A TUTK camera is not checked and gets no answer: its engine has no online check.
    void CheckDeviceOnline(QString deviceId);

    // View operations.
    void StartVideo(STRU_CAMERASHOW_PARAM* view, int resolution);
    bool showVideoRecord(STRU_CAMERASHOW_PARAM* view, unsigned int startTime, int resolution);
    void RestartVideo(STRU_CAMERASHOW_PARAM* view);
    void ReconnectVideo(STRU_CAMERASHOW_PARAM* view);
    void PauseVideo(STRU_CAMERASHOW_PARAM* view);
    void StopVideo(STRU_CAMERASHOW_PARAM* view);
    void StartListen(STRU_CAMERASHOW_PARAM* view);
    void StopListen(STRU_CAMERASHOW_PARAM* view);
    void StartTalk(STRU_CAMERASHOW_PARAM* view, bool aac);
    void StopTalk(STRU_CAMERASHOW_PARAM* view);
    bool StartLocalRecord(STRU_CAMERASHOW_PARAM* view, QString filePath);
    bool StopLocalRecord(STRU_CAMERASHOW_PARAM* view);
    void SendCameraSetting(STRU_CAMERASHOW_PARAM* view, int value);

    // Device operations.
    void DisConnectCurDevice(QString deviceId);
    void SetVideoResolution(QString deviceId, int resolution);
    void ctrlPTZDirection(QString deviceId, int direction);
    void stopCtrlPTZDirection(QString deviceId);
    void UpdateCurVideoRecordInfo(QString deviceId);
    bool UpdateCameraVersion(QString deviceId, QString* version);
    void NotifyError(QString deviceId, bool isOffline, QString text, int code);

    // Audio pass-throughs (audio threads).
    void SendTalkAudio(qint64 timestamp, const void* data, int length);
    pbase::PBAudioFrame* GetAudioFrame(const std::string& pbaseId);

    // View value (1 Auto, 2 SD, 3 HD) to the engine's (0 auto, 2 SD, 1 HD).
    static int ToPBaseResolution(int resolution);

    // Emitters used by the result functions (any thread).
    void OnResultCallAPI(const std::string& pbaseId, int type, int resultCode);
    void SetIsCameraOff(const std::string& pbaseId, bool off);
    void OnSetTFStatCur(const std::string& pbaseId, char state);
    void OnGetVideoRecordInfo(const std::string& pbaseId, const QMap<QDateTime, unsigned int>& records, bool isEnd);
    void OnGetCameraVersion(int resultCode, const std::string& pbaseId, const QString& version);
    // The P2P kind the engine id was registered with (0 TNP, 1 TUTK), -1 when unknown.
    int GetRegisteredP2PType(const std::string& pbaseId);

    CLogicCameraThread* GetLogicCameraThread() { return &m_logicCameraThread; }

    // pbase::PBaseHandler (engine threads).
    void onCameraState(const std::string& cameraID, int state) override;
    void onPBError(const std::string& cameraID, int errorCode) override;
    void onConnectResult(const std::string& cameraID, int result, bool doConnect) override;
    void onVideoFrameReadyForRender(pbase::PBVideoFrame* frame) override;
    void onAudioFrameReady(const std::string& cameraID) override;
    void onResolutionLimited(const std::string& cameraID) override;
    // pbase::PBaseLocalRecodeHandler (record thread).
    void onLocalRecordError(const std::string& cameraID) override;
    void onLocalRecordDurationChanged(const std::string& cameraID, long long seconds) override;

signals:
    void signal_onCameraState(QString astrPBaseID, int aiState);
    void signal_onPBError(QString astrPBaseID, int aiCode);
    void signal_onConnectResult(QString astrID, int result, bool doConnect);
    void signal_IsCameraOff(QString astrID, bool abOff);
    void signal_OnResultCallAPI(QString astrID, int aiType, int aiResultCode);
    void signal_PTZDirectionBorder(QString astrDeviceID, bool abIsX);
    void signal_OnSetTFStatCur(QString astrPBaseID, char acTFStat);
    void signal_OnGetVideoRecordInfo(QString astrID, QMap<QDateTime, unsigned int> vRecordInfo, bool abIsEnd);
    void signal_onResolutionLimited(QString astrPBaseID);
    void signal_onGetCameraVersion(int aiResultCode, QString astrPBaseID, QString astrVersion);
    void signal_CheckOnlineRes(bool bOnline, QString cameraID, int nLastTime);
    void signal_onLocalRecordError(QString astrPBaseID);
    void signal_onLocalRecordDurationChanged(QString astrPBaseID, qint64 ai64Duration);

private slots:
    void slot_onCameraState(QString astrPBaseID, int aiState);
    void slot_onPBError(QString astrPBaseID, int aiCode);
    void slot_onConnectResult(QString astrID, int result, bool doConnect);
    void slot_IsCameraOff(QString astrID, bool abOff);
    void slot_OnResultCallAPI(QString astrID, int aiType, int aiResultCode);
    void slot_PTZDirectionBorder(QString astrDeviceID, bool abIsX);
    void slot_OnSetTFStatCur(QString astrPBaseID, char acTFStat);
    void slot_OnGetVideoRecordInfo(QString astrID, QMap<QDateTime, unsigned int> vRecordInfo, bool abIsEnd);
    void slot_onResolutionLimited(QString astrPBaseID);
    void slot_onGetCameraVersion(int aiResultCode, QString astrPBaseID, QString astrVersion);
    void slot_onLocalRecordError(QString astrPBaseID);
    void slot_onLocalRecordDurationChanged(QString astrPBaseID, qint64 ai64Duration);

private:
    void ConnectSignals();

    // Registration with the engine; checkOnline queues the online check.
    void RegisterCamera(STRU_CAMERA_STATE* state, bool checkOnline);
    void ApplyTnpServerInfo(const QString& cameraId, const QString& did, const QString& initString,
                            const QString& license, STRU_CAMERA_STATE* state);
    // Preparing a camera: true when it is ready (the caller acts), else the missing
    // credentials are asked for with the budget.
    bool PrepareCamera(STRU_CAMERA_STATE* state, int budget);
    void StartVideoOrConnect(STRU_CAMERA_STATE* state, STRU_CAMERASHOW_PARAM* view);
    void CallPBConnectCamera(STRU_CAMERA_STATE* state, bool doConnect);
    void CallPBStartVideo(STRU_CAMERA_STATE* state, STRU_CAMERASHOW_PARAM* view);
    bool HandleConnectError(int code, STRU_CAMERA_STATE* state, STRU_CAMERASHOW_PARAM* view);
    // The view's next automatic retry, after 1 s, 2 s, 4 s ... by its retry count (attempt 0:
    // after 15 s, the slow retry of a lost camera): credentials
    // the cloud did not give are asked for again, else the camera is connected or started. A
    // later start, pause, stop or retry of the camera cancels it.
    void ScheduleRetry(STRU_CAMERA_STATE* state, int attempt);
    static void CancelRetry(STRU_CAMERA_STATE* state) { ++state->m_uRetryTicket; }
    // After the failure of a view that had video: the camera is tried again every 15 s without
    // further reports, so that it comes back by itself after a longer outage.
    void WatchLostCamera(STRU_CAMERA_STATE* state, STRU_CAMERASHOW_PARAM* view);
    // The view's engine id, written inside the live-view manager's lock.
    void SetViewPBaseID(STRU_CAMERASHOW_PARAM* view, const std::string& pbaseId);
    void TellCloudPlayback(const QString& deviceId, int code, const QString& version = QString());

    static bool FindView(const QString& deviceId, STRU_CAMERASHOW_ITEM* item);
    static bool FindViewByPBaseID(const std::string& pbaseId, STRU_CAMERASHOW_ITEM* item);

    pbase::PBase* m_pPBase = nullptr;
    std::unique_ptr<ICameraTnpInfoStore> m_pTnpInfoMgr;
    CLogicCameraThread m_logicCameraThread;
    std::map<QString, STRU_CAMERA_STATE*> m_mapCameraState;

    QThreadPool m_onlinePool;              // online checks may block for seconds each
    std::mutex m_kindsMutex;               // engine id -> P2P kind, read by result functions
    std::map<std::string, int> m_mapRegisteredKinds;
};

// Result functions handed to the engine with its commands; called on camera threads. They
// report to CPBaseCameraStateMgr::Current().
class CCameraResultFunc {
public:
    static void OnResultFuncStartVideo(const std::string& cameraID, int resultCode, const void* data, int dataSize);
    static void OnResultFuncStartListen(const std::string& cameraID, int resultCode, const void* data, int dataSize);
    static void OnSetVideoResulotionResultFunc(const std::string& cameraID, int resultCode, const void* data,
                                               int dataSize);
    static void OnGetCameraInfoResultFunc(const std::string& cameraID, int resultCode, const void* data, int dataSize);
    static void OnGetCameraVersionResultFunc(const std::string& cameraID, int resultCode, const void* data,
                                             int dataSize);
    static void OnGetVideoRecordInfoFunc(const std::string& cameraID, int resultCode, const void* data, int dataSize);
    static void OnIgnoreResultFunc(const std::string& cameraID, int resultCode, const void* data, int dataSize);
};
