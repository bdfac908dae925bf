#pragma once
#include "shell/interface/IVQInterface.h"

// The cloud-playback logic (interface 19).
class ILogicCameraShowCloudStorage : public IVQInterface {
public:
    enum { kInterfaceId = 19 };

    virtual void StopCloudPlay() = 0;
    // key 0 up, 1 down, 2 left, 3 right, 4 space. Nothing by default.
    virtual void OnKeyboardControl(int key, bool pressed) {
        (void)key;
        (void)pressed;
    }

protected:
    ~ILogicCameraShowCloudStorage() = default;
};
