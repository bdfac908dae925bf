#pragma once
// Page 1 of the purchase window: the order just created for the chosen product, the user's
// coupons and the amount to pay. The purchase window fills it in three steps, always in this
// order: SetProduct when the user asks for the order, SetOrder when the order exists,
// SetCoupons when the coupons are in; then it shows the page. GUI thread.
//
// Until the confirmation page proper is part of the program this holds the order the window
// hands over and shows the camera and the order's amount.
#include "shell/interface/CloudStorageBuyRecords.h"

#include <QString>
#include <QWidget>

class QLabel;

class CUICloudStorageBuyProductConfirm : public QWidget {
    Q_OBJECT
public:
    explicit CUICloudStorageBuyProductConfirm(QWidget* parent = nullptr);

    void SetProduct(const STRU_CLOUDSTORAGEBUY_PRODUCT& product);
    void SetOrder(const QString& deviceId, const STRU_CLOUDSTORAGEBUY_ORDER_RESULT& order);
    void SetCoupons(const CloudStorageBuyCouponList& coupons);
    STRU_CLOUDSTORAGEBUY_ORDER_RESULT GetOrder() const { return m_order; }

    STRU_CLOUDSTORAGEBUY_PRODUCT GetProduct() const { return m_product; }
    QString GetDeviceId() const { return m_deviceId; }
    const CloudStorageBuyCouponList& GetCoupons() const { return m_coupons; }

private:
    STRU_CLOUDSTORAGEBUY_PRODUCT m_product;
    STRU_CLOUDSTORAGEBUY_ORDER_RESULT m_order;
    QString m_deviceId;
    CloudStorageBuyCouponList m_coupons;
    QLabel* m_pLabel;
};
