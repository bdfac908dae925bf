#pragma once
#include "shell/interface/IVQInterface.h"

#include <QString>

// The device list (interface 12).
class IUIDeviceList : public IVQInterface {
public:
    enum { kInterfaceId = 12 };

    // List states of SetListState.
    enum { ListStateList = 0, ListStateLoading = 1, ListStateEmpty = 2, ListStateFailed = 3 };

    // Empties the list (sign-out, close).
    virtual void ClearDeviceList() = 0;
    // Rebuilds the list from the session's devices and the camera groups.
    virtual void FillDeviceList() = 0;
    // Empties the list and asks the device-list logic (interface 2) for a new device list.
    virtual void RefreshDeviceList() = 0;
    // 0 list, 1 loading, 2 empty, 3 failed.
    virtual void SetListState(int state) = 0;
    // Marks a camera or group row as current without opening it.
    virtual void SelectDeviceById(bool isGroup, QString id) = 0;
    // Marks the row current and opens its view; false when no row has the id.
    virtual bool SelectDeviceByIdChecked(bool isGroup, QString id, bool clearPin, bool restore) = 0;
    // No row is current.
    virtual void ClearSelection() = 0;
    // The current row's kind and id; false when there is none.
    virtual bool GetCurrentDevice(bool* isGroup, QString* id) = 0;
    // Opens the current row's view again.
    virtual void SetCurrentItemState(bool clearPin, bool restore) = 0;
    // Closes the list's open popup or cancels its name filter.
    virtual void OnEscapeKey() = 0;

protected:
    ~IUIDeviceList() = default;
};
