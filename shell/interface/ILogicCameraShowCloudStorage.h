#pragma once
#include "shell/interface/IVQInterface.h"

// The cloud-playback logic (interface 19).
class ILogicCameraShowCloudStorage : public IVQInterface {
public:
    enum { kInterfaceId = 19 };

    virtual void StopCloudPlay() = 0;

protected:
    ~ILogicCameraShowCloudStorage() = default;
};
