#pragma once
// What the device-list logic reaches outside its own subsystem that has no number in the
// interface lookup: the camera-session adapter and the open live views. The program installs
// the real ones; tests install doubles. Without one the step is skipped. GUI thread only.
#include <QString>

// The camera-session adapter as the device list drives it.
class IDeviceListCameraSessions {
public:
    // Per-camera states follow the session's current device map.
    virtual void UpdateDeviceList() = 0;
    // Every camera disconnected and its state dropped.
    virtual void UnInit() = 0;

protected:
    ~IDeviceListCameraSessions() = default;
};

// The live-view manager's open views as the PIN check answers them: the single view's or
// the grid cell's logic of that camera gets the result; nothing when the camera has no open
// view.
class IDeviceListLiveViews {
public:
    virtual void OnCheckPinCodeResult(QString cameraId, bool httpOk, bool matched, int error) = 0;

protected:
    ~IDeviceListLiveViews() = default;
};

void SetDeviceListCameraSessions(IDeviceListCameraSessions* sessions);
IDeviceListCameraSessions* GetDeviceListCameraSessions();
void SetDeviceListLiveViews(IDeviceListLiveViews* views);
IDeviceListLiveViews* GetDeviceListLiveViews();

// Milliseconds since 1970 (UTC): the time stamp of wrong PIN entries and of the ability
// request. Tests may install their own clock; null restores the system clock.
using DeviceListClock = qint64 (*)();
void SetDeviceListClock(DeviceListClock clock);
qint64 DeviceListNowMs();
