#pragma once
// The purchase requests (interface 23). Every request answers later through the purchase
// window (interface 22) or the cloud list (interface 21); a failed request answers the same
// way with ok false (or code -1) and an empty result. GUI thread.
#include "shell/interface/IVQInterface.h"

#include <QString>

class ILogicCloudStorageBuyHttp : public IVQInterface {
public:
    enum { kInterfaceId = 23 };

    // The cameras that can have cloud storage -> IUICloudStorageList::OnCloudDeviceListResult.
    virtual void SendV5CloudDevices() = 0;
    // Service periods of all cameras: target 0 to the cloud list, 1 to the purchase window
    // (with serial), any other target nowhere.
    virtual void SendV5CloudStatsAll(int target, int serial) = 0;
    virtual void SendV5OrderpaymentProducts(int serial) = 0;
    // mode 0 buys productId for the camera; mode 1 redeems serviceCode for it.
    virtual void SendV5OrderpaymentOrderGenerate(const QString& deviceId, const QString& serviceCode, int productId,
                                                 int mode, int serial) = 0;
    virtual void SendV5CloudStorageChargeCoupon(int serial) = 0;
    virtual void SendV5CloudStorageChargeCheckCharge(const QString& deviceId, const QString& serviceCode,
                                                     int serial) = 0;
    virtual void SendV5OrderpaymentOrders(int serial) = 0;

protected:
    ~ILogicCloudStorageBuyHttp() = default;
};
