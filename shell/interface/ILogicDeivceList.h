#pragma once
#include "shell/interface/IVQInterface.h"

// The device-list logic (interface 2).
class ILogicDeivceList : public IVQInterface {
public:
    enum { kInterfaceId = 2 };

    // Asks the cloud for the account's cameras; the answer arrives later.
    virtual void SendGetDeviceList() = 0;

protected:
    ~ILogicDeivceList() = default;
};
