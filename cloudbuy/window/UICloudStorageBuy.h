#pragma once
// The purchase window (interface 22): the pages of buying cloud storage for a camera and of
// redeeming a service code, in one page stack. It sends the purchase requests (interface 23),
// receives their results, drops every result that a newer request of the same kind has
// overtaken, and moves between its pages:
//   products and service periods -> product page -> order (mode 0) -> the user's coupons ->
//   order confirmation -> (payment) -> the user's orders -> purchase success;
//   service-code page -> code check -> confirmation -> order in mode 1 -> redemption popup ->
//   cloud playback of the camera.
// A window lives as long as the right-hand pane shows its purchase page (CUICloudStorageBuyMain
// creates and releases it). Request serials come from one counter of the process, so a late
// reply to a released window can never pass for a reply to the next one. GUI thread only.
#include "shell/chrome/FramelessChrome.h"
#include "shell/interface/IUICloudStorageBuy.h"

#include <QMap>
#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class CUICloudStorageBuy;
}
class CUICloudStorageBuyProducts;
class CUICloudStorageBuyProductConfirm;
class CUICloudStorageBuyChargeUse;
class CUICloudStorageBuySuccess;

class CUICloudStorageBuy : public CStyledWidget, public IUICloudStorageBuy {
    Q_OBJECT
public:
    // Sends the products request (when interface 23 exists) and shows the loading page.
    explicit CUICloudStorageBuy(QWidget* parent = nullptr);
    ~CUICloudStorageBuy() override;

    // IUICloudStorageBuy
    void SetDevice(const QString& deviceId) override;
    void ShowPage(int page) override;
    void GenerateOrder(const QString& deviceId, int days, int months) override;
    void CheckServiceCode(const QString& deviceId, const QString& serviceCode) override;
    void QueryOrders() override;
    void OnProductsResult(bool ok, const CloudStorageBuyProductMap& products, int serial) override;
    void OnCloudStatsResult(bool ok, const CloudStorageServiceTimeMap& times, int serial) override;
    void OnOrderGenerateResult(int code, STRU_CLOUDSTORAGEBUY_ORDER_RESULT order, int mode, const QString& deviceId,
                               int serial) override;
    void OnCouponResult(bool ok, const CloudStorageBuyCouponList& coupons, int serial) override;
    void OnCheckChargeResult(int code, const STRU_CLOUDSTORAGEBUY_CHARGE_CHECK& check, int serial) override;
    void OnOrdersResult(bool ok, const CloudStorageBuyOrderMap& orders, int serial) override;

    // The shown page (ShowPage numbers), read back from the page stacks.
    int CurrentPage() const;
    // The serial of the newest request of a tag; -1 when none was sent.
    int RequestSerial(const QString& tag) const { return m_requestSerials.value(tag, -1); }

    CUICloudStorageBuyProducts* ProductsPage() const;
    CUICloudStorageBuyProductConfirm* OrderConfirmPage() const;
    CUICloudStorageBuyChargeUse* ChargeConvertPage() const;
    CUICloudStorageBuySuccess* BuySuccessPage() const;

    // Request tags.
    static const char kTagProducts[];
    static const char kTagCloudStats[];
    static const char kTagOrderGenerate[];
    static const char kTagCoupon[];
    static const char kTagCheckCharge[];
    static const char kTagOrders[];

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The next serial of the process, recorded as the newest of the tag.
    int NewSerial(const QString& tag);
    // Whether serial is the newest of the tag.
    bool IsNewest(const QString& tag, int serial) const;
    // The window's message box: OK only, centred on the window, modal.
    void ShowMessage(const QString& text, const QString& okText = QString());
    int RunCommonDlg(const QString& text, int buttons, const QString& okText);
    void SetLoadingDots(int phase);

    CloudStorageBuyProductMap m_products;
    CloudStorageServiceTimeMap m_serviceTimes;
    int m_nLoadingTimerId = 0;
    int m_nLoadingPhase = 0;
    QMap<QString, int> m_requestSerials;

    std::unique_ptr<Ui::CUICloudStorageBuy> ui;
};
