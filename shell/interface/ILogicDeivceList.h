#pragma once
#include "shell/interface/IVQInterface.h"

#include <QString>

// The device-list logic (interface 2).
class ILogicDeivceList : public IVQInterface {
public:
    enum { kInterfaceId = 2 };

    // Asks the cloud for the account's cameras; the answer arrives later.
    virtual void SendGetDeviceList() = 0;
    // Checks a camera's PIN code with the cloud; the result goes to the open view's logic.
    virtual void SendCheckPinCode(QString cameraId, QString pincode) = 0;
    // Asks the cloud for the camera's P2P device id.
    virtual void SendGetDeviceInfo(QString uids) = 0;
    // Asks the cloud whether the camera has a PIN code and updates its record.
    virtual void SendIsHavePinCode(QString cameraId) = 0;

protected:
    ~ILogicDeivceList() = default;
};
