#pragma once
// A device list (interface 12) that does nothing and has no current row: a base for test
// doubles that care about a few calls.
#include "shell/interface/IUIDeviceList.h"

class NullDeviceList : public IUIDeviceList {
public:
    void ClearDeviceList() override {}
    void FillDeviceList() override {}
    void RefreshDeviceList() override {}
    void SetListState(int) override {}
    void SelectDeviceById(bool, QString) override {}
    bool SelectDeviceByIdChecked(bool, QString, bool, bool) override { return false; }
    void ClearSelection() override {}
    bool GetCurrentDevice(bool*, QString*) override { return false; }
    void SetCurrentItemState(bool, bool) override {}
    void OnEscapeKey() override {}
};
