#pragma once
// The session of the one camera shown on the single-camera page: it turns the page's actions
// (play, pause, sound, PIN, keys) into calls of the camera-session adapter, receives the
// adapter's reports for its camera, keeps the view state the page shows, runs the session's
// timers (bit rate, stalled-stream watchdog, hidden-window pause, usage flush) and records the
// usage measurements of watching.
//
// Everything runs on the GUI thread except OnVideoFrame, which runs on the engine's decode thread
// inside the live-view manager's lock; it touches only atomic fields and the page's
// ShowSharedVideoFrame (which keeps the decoder's picture buffer or a copy) and passes every other
// effect on through queued signals of this object to itself.
#include "camera/showmgr/CameraShowItem.h"
#include "camera/showmgr/ILogicCameraShowOne.h"
#include "camera/showlogic/ShowLogicShared.h"

#include <QDate>
#include <QObject>
#include <QString>

#include <atomic>

class CCameraShowMgr;
class ILogicTimerSource;

// The user wants the single page's camera to be heard (restored after a resume).
extern bool g_bListenWanted;


class CCameraShowLogicOne : public QObject, public IPBaseAdpaterCameraCallBack, public ILogicCameraShowOne {
    Q_OBJECT
public:
    // Timer intervals in milliseconds.
    enum {
        kHiddenWindowMs = 60000,
        kNoVideoWatchdogMs = 60000,
        kBitRateMs = 3000,
        kDurationFlushMs = 1800000,
        kSDRecordMs = 120000,
    };

    CCameraShowLogicOne();
    ~CCameraShowLogicOne() override;

    // The entry of this view (given by the manager before Start) and the manager that keeps it.
    void SetShowItem(const STRU_CAMERASHOW_ITEM& item) { m_item = item; }
    void SetShowMgr(CCameraShowMgr* mgr) { m_pShowMgr = mgr; }

    // ILogicCameraShowOne
    void Release() override;
    void Start(const STRU_DEVICE_INFO* device, bool fresh) override;
    void Stop() override;
    void SetMainWindowHidden(bool hidden) override;
    void OnCheckPinCodeResult(QString deviceId, bool replyReceived, bool accepted, int code) override;
    void Resume() override;
    void UserPause() override;
    void Close() override;
    void SetListen(bool on) override;
    void ResetState() override;
    void StopAutoPauseCountdown(bool pauseNow) override;
    void DisconnectForPause() override;
    void OnKeyboardControl(int key, bool pressed) override;
    void OnUserActivity(bool fromMouse) override;
    int GetRequestedResolution() override { return m_iRequestedResolution; }
    int GetEffectiveResolution() override { return m_iResolution; }
    void SetVideoResolution(int resolution) override;
    void SetPlayMode(int mode) override;
    int GetPlayMode() override { return m_iPlayMode; }
    void PlaySDCardRecord(QDateTime start) override;
    void ShowSDCardStateInPlayback(int reason) override;
    IPBaseAdpaterCameraCallBack* GetCameraCallBack() override { return this; }
    int GetState() override { return m_iState; }
    void PauseVideo() override;
    void SetPlaySpeed(int speed) override;
    int GetPlaySpeed() override { return m_iPlaySpeed; }
    bool SetLocalRecordFile(QString path) override;
    QString GetLocalRecordFile() override { return m_strLocalRecordFile; }
    bool StopLocalRecord() override;

    // IPBaseAdpaterCameraCallBack
    void OnVideoFrame(pbase::PBVideoFrame* frame) override;
    void OnConnectProgress(QString deviceId, int progress) override;
    void OnConnectFailed(QString deviceId, bool offline, int errorCode) override;
    void OnCameraStateChanged(QString deviceId, int kind, bool success, int errorCode) override;
    void OnNotAuthorized(bool infoKnown) override;
    void OnCameraOff(QString deviceId) override;
    void OnSDCardStateChanged(int state) override;
    void OnLocalRecordError() override;
    void OnLocalRecordDurationChanged(qint64 seconds) override;

    // SD-card playback stops and the page shows why: 0 no card, 1 card without recordings,
    // 2 nothing recorded on the day, 3 the playback reached the live end.
    virtual void ShowSDCardState(int reason);

    // Timer ids, 0 while stopped (for tests).
    int HiddenWindowTimer() const { return m_iHiddenWindowTimer; }
    int NoVideoTimer() const { return m_iNoVideoTimer; }
    int BitRateTimer() const { return m_iBitRateTimer; }
    int DurationTimer() const { return m_iDurationTimer; }
    int SDRecordTimer() const { return m_iSDRecordTimer; }

signals:
    void signal_NotifySuccess(unsigned int runMode);
    void signal_FrameRunModeChanged();
    void signal_VideoTimestampChanged(unsigned int timestamp);
    void signal_VideoSessionCountChange();
    void signal_VideoSDCardPlayToLive();
    void signal_NotifyVideoResulotionChanged(unsigned int width, unsigned int height);

protected:
    void timerEvent(QTimerEvent* event) override;

private slots:
    void slot_NotfiySuccess(unsigned int runMode);
    void slot_FrameRunModeChanged();
    void slot_VideoTimestampChanged(unsigned int timestamp);
    void slot_VideoSessionCountChange();
    void slot_VideoSDCardPlayToLive();
    void slot_NotifyVideoResulotionChanged(unsigned int width, unsigned int height);

private:
    QString DeviceId() const;
    STRU_CAMERASHOW_PARAM* Record() const { return m_item.pParam; }
    // Sets the state and pushes it to the page.
    void SetViewState(int state, bool offline = false, int errorCode = 0);
    void PushState(const STRU_CAMERASHOW_STATE& state);
    // The tip of the playing video: the run mode of run-mode models, else "Online".
    void ShowRunModeTip(int runMode);
    // Every timer but the bit-rate timer.
    void StopTimers();
    void StartTimer(int& id, int intervalMs);
    void StopTimer(int& id);
    // Controls and sound buttons disabled.
    void DisableControls();
    void EndOnlineMeasurement();
    // The end of watching after the camera refused or went off: online time, watch, link result,
    // connect result.
    void EndWatchingWithError(const QString& errorText);
    CCameraShowMgr* ShowMgr() const;
    // SD-card playback: the switch from live, the way back, and the text of the day button
    // (card present or not; a null day: nothing recorded).
    void EnterSDCardPlayback();
    void ReturnToLive();
    void StopListeningForPlayback();
    void ShowSDCardRecordText(bool cardPresent, const QDate& day);
    static unsigned int CameraSeconds(const QDateTime& time);

    ILogicTimerSource* m_pTimers;
    CCameraShowMgr* m_pShowMgr = nullptr;

    std::atomic<int> m_iPlayMode{0};
    std::atomic<int> m_iState{0};
    bool m_bWindowHidden = false;
    int m_iHiddenWindowTimer = 0;
    int m_iNoVideoTimer = 0;
    int m_iBitRateTimer = 0;
    std::atomic<int> m_iByteCount{0};
    int m_iDurationTimer = 0;
    std::atomic<bool> m_bVideoSeen{false};
    int m_iSDRecordTimer = 0;
    int m_iRequestedResolution = 2;
    int m_iResolution = 2;
    std::atomic<int> m_iRunMode{0};
    std::atomic<unsigned int> m_uStreamTime{0};
    int m_iSDCardState = -1;
    std::atomic<int> m_iSessionCount{0};
    std::atomic<bool> m_bSwitching{false};
    QDate m_sdDay;
    STRU_CAMERASHOW_ITEM m_item;
    std::atomic<int> m_iFrameWidth{0};
    std::atomic<int> m_iFrameHeight{0};
    int m_iPlaySpeed = 1;
    QString m_strLocalRecordFile;
    // Between Stop and the next Start frames are dropped.
    std::atomic<bool> m_bStopped{true};
};
