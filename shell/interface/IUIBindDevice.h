#pragma once
#include "shell/interface/IVQInterface.h"

// The add-camera page (interface 6).
class IUIBindDevice : public IVQInterface {
public:
    enum { kInterfaceId = 6 };

    // The device list was refreshed: the page looks its newly bound camera up in the session.
    virtual void OnDeviceListRefreshed() = 0;

protected:
    ~IUIBindDevice() = default;
};
