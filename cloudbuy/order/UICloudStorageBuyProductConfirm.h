#pragma once
// The order confirmation page of the purchase window: the order the cloud created for the
// chosen plan, the user's coupons as selectable cards, the amount to pay and the saving, and
// the button that opens the payment QR popup. The window fills it in three steps, always in
// this order: SetProduct, SetOrder, SetCoupons. GUI thread.
#include "shell/interface/CloudStorageBuyRecords.h"
#include "shell/chrome/FramelessChrome.h"


namespace Ui {
class CUICloudStorageBuyProductConfirm;
}
class CUICloudStorageBuyCouponItem;

class CUICloudStorageBuyProductConfirm : public CStyledWidget {
    Q_OBJECT
public:
    explicit CUICloudStorageBuyProductConfirm(QWidget* parent = nullptr);
    ~CUICloudStorageBuyProductConfirm() override;

    void SetProduct(const STRU_CLOUDSTORAGEBUY_PRODUCT& product);
    void SetOrder(const QString& deviceId, const STRU_CLOUDSTORAGEBUY_ORDER_RESULT& order);
    STRU_CLOUDSTORAGEBUY_ORDER_RESULT GetOrder() const { return m_order; }
    void SetCoupons(const CloudStorageBuyCouponList& coupons);

    // What the window handed over last.
    STRU_CLOUDSTORAGEBUY_PRODUCT GetProduct() const { return m_product; }
    QString GetDeviceId() const { return m_strDeviceId; }
    const CloudStorageBuyCouponList& GetCoupons() const { return m_coupons; }

    // The amount the payment popup receives, in hundredths.
    int AmountToPay() const { return m_nNeedPay; }
    CUICloudStorageBuyCouponItem* SelectedCoupon() const { return m_pSelectedCoupon; }

public slots:
    void slot_btnClickCoupon();
    void slot_btnClickShowCoupon();
    void slot_btnClickGotoPay();
    void slot_btnClickBack();


private:
    void FillCoupons(const CloudStorageBuyCouponList& coupons);
    void UpdateTotal();
    void SetCouponArrow(bool open);

    Ui::CUICloudStorageBuyProductConfirm* ui;
    STRU_CLOUDSTORAGEBUY_ORDER_RESULT m_order;
    STRU_CLOUDSTORAGEBUY_PRODUCT m_product;
    QString m_strDeviceId;
    CloudStorageBuyCouponList m_coupons;
    int m_nNeedPay = 0;
    CUICloudStorageBuyCouponItem* m_pSelectedCoupon = nullptr;
};
