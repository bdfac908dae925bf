#pragma once
// The real objects behind the device list's hooks, installed by the program.
// The camera-session adapter (SetDeviceListCameraSessions) is created on the first refresh
// that completes.
#include "devices/logic/DeviceListHooks.h"

class CAdapterCameraSessions : public IDeviceListCameraSessions {
public:
    void UpdateDeviceList() override;
    // Only an adapter that exists has cameras to disconnect.
    void UnInit() override;
};

// The live-view manager's open views (SetDeviceListLiveViews): a PIN result goes to the
// single view's logic or to the grid cell's logic of that camera.
class CShowMgrLiveViews : public IDeviceListLiveViews {
public:
    void OnCheckPinCodeResult(QString cameraId, bool httpOk, bool matched, int error) override;
};
