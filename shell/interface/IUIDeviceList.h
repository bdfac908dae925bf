#pragma once
#include "shell/interface/IVQInterface.h"

// The device list (interface 12).
class IUIDeviceList : public IVQInterface {
public:
    enum { kInterfaceId = 12 };

    // Closes the list's open popup or cancels its name filter.
    virtual void OnEscapeKey() = 0;
    // Empties the list (sign-out, close).
    virtual void ClearDeviceList() = 0;
    // No camera or group is selected any more. Nothing by default.
    virtual void ClearSelection() {}

protected:
    ~IUIDeviceList() = default;
};
