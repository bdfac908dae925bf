#pragma once
// The purchase window (interface 22): the page of the right-hand pane on which the user buys
// cloud storage or redeems a service code. It exists only while the pane shows its purchase
// page; whoever opens the window switches the pane to page 4 and may then name the camera with
// SetDevice. The purchase requests deliver their results here, each with the serial its
// request was sent with; the window acts only on the newest request of each kind. GUI thread.
#include "shell/interface/CloudStorageBuyRecords.h"
#include "shell/interface/IVQInterface.h"

#include <QString>

class IUICloudStorageBuy : public IVQInterface {
public:
    enum { kInterfaceId = 22 };

    // The pages of the window (ShowPage).
    enum {
        PageProducts = 0,      // product page
        PageOrderConfirm = 1,  // order confirmation
        PageBuySuccess = 2,    // purchase success
        PageChargeConvert = 3, // service-code redemption
        PageLoading = 4,       // loading dots
        PageLoadFail = 5,      // "Load Fail"
    };

    // The camera to preselect on the product and service-code pages; sends nothing.
    virtual void SetDevice(const QString& deviceId) = 0;
    // Switches to one of the pages above; any other number is ignored.
    virtual void ShowPage(int page) = 0;
    // The product page's choice: creates an order for the plan of that many storage days and
    // months for the camera, then shows the order confirmation page once the order and the
    // user's coupons are in. An unknown plan does nothing.
    virtual void GenerateOrder(const QString& deviceId, int days, int months) = 0;
    // The service-code page's redeem button: asks the cloud what the code would give.
    virtual void CheckServiceCode(const QString& deviceId, const QString& serviceCode) = 0;
    // The order confirmation page after the user says the order is paid: looks the order up
    // among the user's orders.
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
