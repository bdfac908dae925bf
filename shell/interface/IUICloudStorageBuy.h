#pragma once
// The purchase window (interface 22): receives the results of the purchase requests. Each
// result carries back the serial its request was sent with. GUI thread.
#include "shell/interface/CloudStorageBuyRecords.h"
#include "shell/interface/IVQInterface.h"

#include <QString>

class IUICloudStorageBuy : public IVQInterface {
public:
    enum { kInterfaceId = 22 };

    // The camera the window is opened for.
    virtual void SetDevice(const QString& deviceId) = 0;
    // 0 products, 1 order confirmation, 2 purchase success, 3 service code, 4 loading,
    // 5 load failure; any other number is ignored.
    virtual void ShowPage(int page) = 0;
    // Creates an order for the plan of `days` days of recording and `months` months.
    virtual void GenerateOrder(const QString& deviceId, int days, int months) = 0;
    // Asks the cloud what the service code would give the camera.
    virtual void CheckServiceCode(const QString& deviceId, const QString& serviceCode) = 0;
    // Asks for the user's orders (after the user says the order is paid).
    virtual void QueryOrders() = 0;
    virtual void OnProductsResult(bool ok, const CloudStorageBuyProductMap& products, int serial) = 0;
    virtual void OnCloudStatsResult(bool ok, const CloudStorageServiceTimeMap& times, int serial) = 0;
    // code: the reply's code as a number, -1 for a failed request or a reply without a code.
    virtual void OnOrderGenerateResult(int code, STRU_CLOUDSTORAGEBUY_ORDER_RESULT order, int mode,
                                       const QString& deviceId, int serial) = 0;
    virtual void OnCouponResult(bool ok, const CloudStorageBuyCouponList& coupons, int serial) = 0;
    virtual void OnCheckChargeResult(int code, const STRU_CLOUDSTORAGEBUY_CHARGE_CHECK& check, int serial) = 0;
    virtual void OnOrdersResult(bool ok, const CloudStorageBuyOrderMap& orders, int serial) = 0;

protected:
    ~IUICloudStorageBuy() = default;
};
