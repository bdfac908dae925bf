#pragma once
#include "shell/interface/IVQInterface.h"

class ILogicCloudStorageImage;

// The cloud-storage request logic (interface 20).
class ILogicCameraShowCloudStorageHttp : public IVQInterface {
public:
    enum { kInterfaceId = 20 };

    // The cloud-image store, or null.
    virtual ILogicCloudStorageImage* GetCloudStorageImage() = 0;

protected:
    ~ILogicCameraShowCloudStorageHttp() = default;
};
