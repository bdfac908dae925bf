#pragma once
#include "shell/interface/IVQInterface.h"

#include <QString>

struct STRU_DEVICE_INFO;

// The cloud-playback logic (interface 19).
class ILogicCameraShowCloudStorage : public IVQInterface {
public:
    enum { kInterfaceId = 19 };
    // The answer to a PIN check of the played camera, handed on by the device-list logic
    // while the right-hand pane shows cloud playback; error is the transport's error code.
    virtual void OnCheckPinCodeResult(QString cameraId, bool httpOk, bool matched, int error) = 0;

    virtual void StopCloudPlay() = 0;
    // Starts cloud playback of the camera at the given speed on today's date. Nothing by default.
    virtual void StartForDevice(const STRU_DEVICE_INFO& device, int speed) {
        (void)device;
        (void)speed;
    }
    // key 0 up, 1 down, 2 left, 3 right, 4 space. Nothing by default.
    virtual void OnKeyboardControl(int key, bool pressed) {
        (void)key;
        (void)pressed;
    }
    // The camera's firmware version is known (code >= 0 with the version) or could not be had
    // (a negative code, empty text). Calls for another camera than the one played are ignored.
    virtual void UpdateServiceState(QString cameraId, int resultCode, QString version) = 0;

protected:
    ~ILogicCameraShowCloudStorage() = default;
};
