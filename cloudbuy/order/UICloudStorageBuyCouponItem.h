#pragma once
// One card of the coupon strip on the order confirmation page: the coupon's value, the plans
// it is for and its validity, in one of three looks (normal, checked, disabled). A press
// anywhere on an enabled card emits signal_btnClick; the page decides about selection.
// GUI thread.
#include "shell/interface/CloudStorageBuyRecords.h"
#include "shell/chrome/FramelessChrome.h"


namespace Ui {
class CUICloudStorageBuyCouponItem;
}

class CUICloudStorageBuyCouponItem : public CStyledWidget {
    Q_OBJECT
public:
    explicit CUICloudStorageBuyCouponItem(QWidget* parent = nullptr);
    ~CUICloudStorageBuyCouponItem() override;

    void SetCoupon(const STRU_CLOUDSTORAGEBUY_COUPON& coupon);
    STRU_CLOUDSTORAGEBUY_COUPON GetCoupon() const { return m_coupon; }
    void SetChecked(bool checked);
    bool IsChecked() const { return m_bChecked; }

signals:
    void signal_btnClick();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void ApplyLook();
    void FitValue();

    Ui::CUICloudStorageBuyCouponItem* ui;
    STRU_CLOUDSTORAGEBUY_COUPON m_coupon;
    bool m_bChecked = false;
};
