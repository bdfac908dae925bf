#pragma once
#include "shell/interface/IVQInterface.h"

#include <QString>

// The cloud-playback logic (interface 19).
class ILogicCameraShowCloudStorage : public IVQInterface {
public:
    enum { kInterfaceId = 19 };

    virtual void StopCloudPlay() = 0;
    // The camera's firmware version is known (code >= 0 with the version) or could not be had
    // (a negative code, empty text). Calls for another camera than the one played are ignored.
    virtual void UpdateServiceState(QString cameraId, int resultCode, QString version) = 0;

protected:
    ~ILogicCameraShowCloudStorage() = default;
};
