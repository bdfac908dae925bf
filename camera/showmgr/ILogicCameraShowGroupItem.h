#pragma once
// The view logic behind one grid cell, as far as the live-view manager calls it. GUI thread.
#include "shell/interface/IVQInterface.h"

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

protected:
    ~ILogicCameraShowGroupItem() = default;
};
