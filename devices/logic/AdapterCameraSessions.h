#pragma once
// The camera-session adapter behind the device list's hook: the program installs it with
// SetDeviceListCameraSessions. The adapter is created on the first refresh that completes.
#include "devices/logic/DeviceListHooks.h"

class CAdapterCameraSessions : public IDeviceListCameraSessions {
public:
    void UpdateDeviceList() override;
    // Only an adapter that exists has cameras to disconnect.
    void UnInit() override;
};
