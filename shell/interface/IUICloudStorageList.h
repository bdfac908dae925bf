#pragma once
#include "shell/interface/CloudStorageBuyRecords.h"
#include "shell/interface/IVQInterface.h"

#include <QList>

#include <QString>

struct STRU_DEVICE_INFO;

// The cloud-storage list of the side panel (interface 21).
class IUICloudStorageList : public IVQInterface {
public:
    enum { kInterfaceId = 21 };

    virtual void RequestCloudDeviceList() = 0;
    // Marks that camera's tile as selected. Nothing by default.
    virtual void SelectCloudStorageItem(const QString& deviceId) { (void)deviceId; }
    // Removes the highlight of the selected camera tile; sends nothing. Nothing by default.
    virtual void ClearSelectedItem() {}
    // The cameras that can have cloud storage, and their service periods (purchase requests).
    // Nothing by default.
    virtual void OnCloudDeviceListResult(bool ok, const QList<STRU_DEVICE_INFO>& devices) {
        (void)ok;
        (void)devices;
    }
    virtual void OnCloudStatsResult(bool ok, const CloudStorageServiceTimeMap& times) {
        (void)ok;
        (void)times;
    }

protected:
    ~IUICloudStorageList() = default;
};
