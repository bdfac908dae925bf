#pragma once
// The session of one camera shown as a cell of the camera-group grid: the smaller twin of the
// single-camera logic (no SD-card playback, no resolution choice, no local recording, no
// hidden-window pause). It turns the cell's actions (play, pause, sound, retry, PIN) and the
// manager's calls into calls of the camera-session adapter, receives the adapter's reports for
// its camera, keeps the view state the cell shows and runs the session's timers.
//
// Everything runs on the GUI thread except OnVideoFrame, which runs on the engine's decode thread
// inside the live-view manager's lock; it touches only atomic fields and the cell's
// ShowSharedVideoFrame (which keeps the decoder's picture buffer or a copy) and passes every other
// effect on through queued signals of this object to itself.
#include "camera/showmgr/CameraShowItem.h"
#include "camera/showmgr/ILogicCameraShowGroupItem.h"

#include <QObject>
#include <QString>

#include <atomic>

class CCameraShowMgr;
class ILogicTimerSource;

class CCameraShowLogicGroupItem : public QObject, public IPBaseAdpaterCameraCallBack, public ILogicCameraShowGroupItem {
    Q_OBJECT
public:
    // Timer intervals in milliseconds.
    enum {
        kNoVideoWatchdogMs = 60000,
        kBitRateMs = 3000,
        kDurationFlushMs = 1800000,
    };
    // The resolution asked of the camera at every start.
    enum { kResolution = 2 };

    CCameraShowLogicGroupItem();
    ~CCameraShowLogicGroupItem() override;

    // The entry of this cell (given by the manager before Start) and the manager that keeps it
    // (default: the process's manager).
    void SetShowItem(const STRU_CAMERASHOW_ITEM& item) { m_item = item; }
    void SetShowMgr(CCameraShowMgr* mgr) { m_pShowMgr = mgr; }

    // ILogicCameraShowGroupItem
    void Release() override;
    void Start(const STRU_DEVICE_INFO* device) override;
    void Stop() override;
    void Pause() override;
    void Restart() override;
    void DisconnectForPause() override;
    void OnKeyboardControl(int key, bool pressed) override;
    IPBaseAdpaterCameraCallBack* GetCameraCallBack() override { return this; }
    int GetState() override { return m_iState; }
    void OnCheckPinCodeResult(QString deviceId, bool replyReceived, bool accepted, int code) override;
    void Resume() override { Restart(); }
    void PauseVideo() override { Pause(); }
    void SetListen(bool on) override;
    void ResetState() override;

    // IPBaseAdpaterCameraCallBack
    void OnVideoFrame(pbase::PBVideoFrame* frame) override;
    void OnConnectProgress(QString deviceId, int progress) override;
    void OnConnectFailed(QString deviceId, bool offline, int errorCode) override;
    void OnCameraStateChanged(QString deviceId, int kind, bool success, int errorCode) override;
    void OnNotAuthorized(bool infoKnown) override;
    void OnCameraOff(QString deviceId) override;
    void OnSDCardStateChanged(int) override {}
    void OnLocalRecordError() override {}
    void OnLocalRecordDurationChanged(qint64) override {}

    // Timer ids, 0 while stopped (for tests).
    int NoVideoTimer() const { return m_iNoVideoTimer; }
    int BitRateTimer() const { return m_iBitRateTimer; }
    int DurationTimer() const { return m_iDurationTimer; }

signals:
    void signal_NotifySuccess(unsigned int runMode);
    void signal_FrameRunModeChanged();
    void signal_VideoTimestampChanged(unsigned int timestamp);
    void signal_NotifyVideoResulotionChanged(unsigned int width, unsigned int height);

protected:
    void timerEvent(QTimerEvent* event) override;

private slots:
    void slot_NotfiySuccess(unsigned int runMode);
    void slot_FrameRunModeChanged();
    void slot_VideoTimestampChanged(unsigned int timestamp);
    void slot_NotifyVideoResulotionChanged(unsigned int width, unsigned int height);

private:
    QString DeviceId() const { return m_item.DeviceId(); }
    STRU_CAMERASHOW_PARAM* Record() const { return m_item.pParam; }
    IUIVQVideoShowGroupItem* Cell() const { return m_item.pShowGroupItem; }
    CCameraShowMgr* ShowMgr() const;
    // Sets the state and pushes it to the cell.
    void SetViewState(int state, bool offline = false, int errorCode = 0);
    // The watchdog and the duration timer.
    void StopTimers();
    void StartTimer(int& id, int intervalMs);
    void StopTimer(int& id);
    // The end of watching after a failure: online time, watch, link result, connect result.
    void EndWatchingWithError(const QString& errorText);

    ILogicTimerSource* m_pTimers;
    CCameraShowMgr* m_pShowMgr = nullptr;

    std::atomic<int> m_iState{0};
    int m_iNoVideoTimer = 0;
    int m_iBitRateTimer = 0;
    std::atomic<int> m_iByteCount{0};
    std::atomic<bool> m_bVideoSeen{false};
    int m_iDurationTimer = 0;
    std::atomic<int> m_iRunMode{0};
    std::atomic<unsigned int> m_uStreamTime{0};
    STRU_CAMERASHOW_ITEM m_item;
    std::atomic<int> m_iFrameWidth{0};
    std::atomic<int> m_iFrameHeight{0};
    // Between Stop (or before the first start) and the next start frames are dropped.
    std::atomic<bool> m_bStopped{true};
};
