#pragma once
// The view logic behind the single-camera page, as the page and the live-view manager call it.
// GUI thread only.
#include "shell/interface/IVQInterface.h"

#include <QDateTime>
#include <QString>

struct STRU_DEVICE_INFO;
class IPBaseAdpaterCameraCallBack;

class ILogicCameraShowOne : public IVQInterface {
public:
    // Deletes the object.
    virtual void Release() = 0;
    // Connects the camera of the device record; fresh is false when the page is reopened after
    // cloud playback (the resolution button keeps its value).
    virtual void Start(const STRU_DEVICE_INFO* device, bool fresh) = 0;
    virtual void Stop() = 0;
    virtual void SetMainWindowHidden(bool hidden) = 0;
    // The cloud's answer to a PIN check of this camera.
    virtual void OnCheckPinCodeResult(QString deviceId, bool replyReceived, bool accepted, int code) = 0;
    // The play button.
    virtual void Resume() = 0;
    // The pause button.
    virtual void UserPause() = 0;
    virtual void Close() = 0;
    // The sound buttons.
    virtual void SetListen(bool on) = 0;
    // View state 0, then the camera is connected again.
    virtual void ResetState() = 0;
    // The pause notice: true pauses now, false keeps playing.
    virtual void StopAutoPauseCountdown(bool pauseNow) = 0;
    // The system is about to sleep.
    virtual void DisconnectForPause() = 0;
    // key 0 up, 1 down, 2 left, 3 right, 4 space.
    virtual void OnKeyboardControl(int key, bool pressed) = 0;
    virtual void OnUserActivity(bool fromMouse) = 0;
    // Resolution: 1 Auto, 2 SD, 3 HD.
    virtual int GetRequestedResolution() = 0;
    virtual int GetEffectiveResolution() = 0;
    virtual void SetVideoResolution(int resolution) = 0;
    // 0 live video, 1 SD-card playback.
    virtual void SetPlayMode(int mode) = 0;
    virtual int GetPlayMode() = 0;
    virtual void PlaySDCardRecord(QDateTime start) = 0;
    virtual void ShowSDCardStateInPlayback(int reason) = 0;
    virtual IPBaseAdpaterCameraCallBack* GetCameraCallBack() = 0;
    // The view state (camera/showmgr/CameraShowRecords.h).
    virtual int GetState() = 0;
    virtual void PauseVideo() = 0;
    virtual void SetPlaySpeed(int speed) = 0;
    virtual int GetPlaySpeed() = 0;
    // Remembers the path and starts the camera's local recording into it; false (and nothing
    // remembered) when the recording could not start.
    virtual bool SetLocalRecordFile(QString path) = 0;
    // The recording's path, empty when none runs.
    virtual QString GetLocalRecordFile() = 0;
    // Forgets the path and stops the recording; true when its file is complete at the path.
    virtual bool StopLocalRecord() = 0;

protected:
    ~ILogicCameraShowOne() = default;
};
