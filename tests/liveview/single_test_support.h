#pragma once
// Recorders for what the pan-tilt pad and the single-camera page send out: the adapter's
// commands through the live view's back end, the usage events, and the live-view manager.

#include "camera/showmgr/CameraShowBackend.h"
#include "camera/showmgr/CameraShowUsage.h"
#include "camera/showmgr/ICameraShowMgr.h"
#include "shell/interface/ILogicCameraShowCloudStorage.h"
#include "shell/interface/IUIAlertMsgList.h"
#include "shell/interface/IUICloudStorageList.h"
#include "shell/interface/IUIDeviceList.h"
#include "shell/interface/IUIMain.h"
#include "shell/interface/IUIVQCameraVideoShowMain.h"
#include "shell/interface/IUIVQVideoShowMain.h"
#include "services/session/DeviceInfo.h"
#include "tests/support/NullCameraShowUsage.h"
#include "tests/support/NullCameraVideoShowMain.h"
#include "tests/support/NullDeviceList.h"
#include "tests/support/NullLogicCameraShowOne.h"
#include "tests/support/FakeMainWindow.h"

#include <functional>

#include <QStringList>

// The back end: records the pan-tilt commands; installed while it lives.
class CRecordingBackend : public ICameraShowBackend {
public:
    CRecordingBackend() { SetCameraShowBackend(this); }
    ~CRecordingBackend() override { SetCameraShowBackend(nullptr); }
    void ctrlPTZDirection(QString deviceId, int direction) override {
        log << QString("move(%1,%2)").arg(deviceId).arg(direction);
    }
    void stopCtrlPTZDirection(QString deviceId) override { log << QString("stop(%1)").arg(deviceId); }
    QStringList log;
};

// The usage recorder: records the events of the live-view controls; installed while it lives.
class CRecordingUsage : public NullCameraShowUsage {
public:
    CRecordingUsage() { SetCameraShowUsage(this); }
    ~CRecordingUsage() override { SetCameraShowUsage(nullptr); }
    void AddEventCount(const QString& name) override { log << "count:" + name; }
    void AddEventResult(const QString& name, bool result) override {
        log << QString("result:%1=%2").arg(name).arg(result ? "true" : "false");
    }
    void SendEvent(const QString& name, const QString& result) override { log << QString("send:%1=%2").arg(name, result); }
    void BeginPTZDirectionDuration() override { log << "ptzBegin"; }
    void EndPTZDirectionDuration() override { log << "ptzEnd"; }
    QStringList log;
};

// The single view's logic: records what the page asks of it.
class CRecordingLogicOne : public NullLogicCameraShowOne {
public:
    void SetListen(bool on) override { log << QString("SetListen(%1)").arg(on); }
    void SetVideoResolution(int r) override { log << QString("SetVideoResolution(%1)").arg(r); }
    void Resume() override { log << "Resume"; }
    void UserPause() override { log << "UserPause"; }
    void StopAutoPauseCountdown(bool now) override { log << QString("StopAutoPauseCountdown(%1)").arg(now); }
    // SD-card playback: the mode and speed as the page asks for them.
    void SetPlayMode(int mode) override {
        playMode = mode;
        log << QString("SetPlayMode(%1)").arg(mode);
    }
    int GetPlayMode() override { return playMode; }
    void SetPlaySpeed(int speed) override {
        playSpeed = speed;
        log << QString("SetPlaySpeed(%1)").arg(speed);
    }
    int GetPlaySpeed() override { return playSpeed; }
    void PlaySDCardRecord(QDateTime start) override { log << "PlaySDCardRecord(" + start.toString(Qt::ISODate) + ")"; }
    int playMode = 0;
    int playSpeed = 1;
    QStringList log;
};

// The live-view page (interface 15): only full screen matters to the single page.
class CFakeCameraVideoShowMain : public NullCameraVideoShowMain {
public:
    void SetFullScreen(bool on) override {
        fullScreen = on;
        log << QString("SetFullScreen(%1)").arg(on);
    }
    bool IsFullScreen() override { return fullScreen; }
    bool fullScreen = false;
    QStringList log;
};

// The right-hand pane (interface 14).
class CFakePane : public IUIVQVideoShowMain {
public:
    QWidget* GetWidget() override { return nullptr; }
    void SetPage(int page) override {
        log << QString("SetPage(%1)").arg(page);
        if (onSetPage) onSetPage(page);
    }
    int GetPage() override { return 1; }
    void SetFullScreen(bool) override {}
    bool IsFullScreen() override { return fullScreen; }
    bool fullScreen = false;
    std::function<void(int)> onSetPage;
    QStringList log;
};

// The main window (interface 13): only whether it is shown.
class CFakeMain : public omdtest::FakeMainUi {
public:
    bool IsMainWindowShown() override { return shown; }
    bool shown = true;
};

// The device list (12), the alert list (4), the cloud logic (19) and the cloud list (21),
// writing into one shared log.
class CFakeNeighbours : public NullDeviceList,
                        public IUIAlertMsgList,
                        public ILogicCameraShowCloudStorage,
                        public IUICloudStorageList {
public:
    // IUIDeviceList
    void ClearSelection() override { log << "ClearSelection"; }
    // IUIAlertMsgList
    void ClearAlertMsgList() override {}
    void GetFilterDeviceId(STRU_ALERT_FILTER_DEVICE*) override {}
    bool HasCurrentAlertMsg(bool need) override {
        log << QString("HasCurrentAlertMsg(%1)").arg(need);
        return alertPageVisible;
    }
    void ShowAlertMsgPage() override { log << "ShowAlertMsgPage"; }
    // ILogicCameraShowCloudStorage
    void OnCheckPinCodeResult(QString, bool, bool, int) override {}
    void StopCloudPlay() override {}
    void UpdateServiceState(QString, int, QString) override {}
    void StartForDevice(const STRU_DEVICE_INFO& device, bool fromLiveView) override {
        log << QString("StartForDevice(%1,%2)").arg(device.uid).arg(fromLiveView);
    }
    // IUICloudStorageList
    void RequestCloudDeviceList() override {}
    void SelectCloudStorageItem(const QString& id) override { log << QString("SelectCloudStorageItem(%1)").arg(id); }

    bool alertPageVisible = false;
    QStringList log;
};

// The live-view manager: records CloseAllCameraShow and runs a hook (the real one deletes the
// views there).
class CFakeCameraShowMgr : public ICameraShowMgr {
public:
    CFakeCameraShowMgr() {
        s_current = this;
        SetCameraShowMgrProvider([]() -> ICameraShowMgr* { return s_current; });
    }
    ~CFakeCameraShowMgr() {
        SetCameraShowMgrProvider(nullptr);
        s_current = nullptr;
    }
    void NotifyUserActivity(bool) override {}
    void DealKeyPress(int, bool) override {}
    void DealMouseMove(int, int) override {}
    void ToggleInfoOverlay() override {}
    bool CanCloseCameraShow() override { return true; }
    void CloseAllCameraShow(bool flag) override {
        if (log) *log << QString("CloseAllCameraShow(%1)").arg(flag);
        if (onCloseAll) onCloseAll();
    }
    void CloseAllOnAppExit() override {}
    void SetMainWindowHidden(bool) override {}
    void SuspendAllCameraShow() override {}
    QStringList* log = nullptr;
    std::function<void()> onCloseAll;
    static inline CFakeCameraShowMgr* s_current = nullptr;
};
