#pragma once
// The view logic behind one grid cell, as far as the live-view manager calls it. GUI thread.
#include "shell/interface/IVQInterface.h"

#include <QString>

struct STRU_DEVICE_INFO;
class IPBaseAdpaterCameraCallBack;

class ILogicCameraShowGroupItem : public IVQInterface {
public:
    // Deletes the object.
    virtual void Release() = 0;
    virtual void Start(const STRU_DEVICE_INFO* device) = 0;
    virtual void Stop() = 0;
    virtual void Pause() = 0;
    // Connects again after a pause.
    virtual void Restart() = 0;
    // The system is about to sleep.
    virtual void DisconnectForPause() = 0;
    // key 0 up, 1 down, 2 left, 3 right, 4 space.
    virtual void OnKeyboardControl(int key, bool pressed) = 0;
    virtual IPBaseAdpaterCameraCallBack* GetCameraCallBack() = 0;
    // The view state (camera/showmgr/CameraShowRecords.h).
    virtual int GetState() = 0;

    // Operations of the cell and of the device-list logic.
    // The cloud's answer to the PIN check of a camera; answers for other cameras are ignored.
    virtual void OnCheckPinCodeResult(QString deviceId, bool replyReceived, bool accepted, int code) {
        (void)deviceId, (void)replyReceived, (void)accepted, (void)code;
    }
    // The play and pause buttons of the cell.
    virtual void Resume() {}
    virtual void PauseVideo() {}
    // The sound buttons of the cell.
    virtual void SetListen(bool on) { (void)on; }
    // The retry button of the cell's failure page: connect again from the start.
    virtual void ResetState() {}

protected:
    ~ILogicCameraShowGroupItem() = default;
};
