#pragma once
#include "shell/interface/IVQInterface.h"

// The cloud-storage list of the side panel (interface 21).
class IUICloudStorageList : public IVQInterface {
public:
    enum { kInterfaceId = 21 };

    virtual void RequestCloudDeviceList() = 0;

protected:
    ~IUICloudStorageList() = default;
};
