#pragma once
#include "shell/interface/IVQInterface.h"

#include <QString>

// The cloud-storage list of the side panel (interface 21).
class IUICloudStorageList : public IVQInterface {
public:
    enum { kInterfaceId = 21 };

    virtual void RequestCloudDeviceList() = 0;
    // Marks that camera's tile as selected. Nothing by default.
    virtual void SelectCloudStorageItem(const QString& deviceId) { (void)deviceId; }

protected:
    ~IUICloudStorageList() = default;
};
