#include "cloudbuy/order/UICloudStorageBuyProductConfirm.h"

#include <QLabel>
#include <QVBoxLayout>

CUICloudStorageBuyProductConfirm::CUICloudStorageBuyProductConfirm(QWidget* parent)
    : QWidget(parent), m_pLabel(new QLabel(this)) {
    m_pLabel->setObjectName("label_price");
    m_pLabel->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pLabel);
}

void CUICloudStorageBuyProductConfirm::SetProduct(const STRU_CLOUDSTORAGEBUY_PRODUCT& product) { m_product = product; }

void CUICloudStorageBuyProductConfirm::SetOrder(const QString& deviceId, const STRU_CLOUDSTORAGEBUY_ORDER_RESULT& order) {
    m_deviceId = deviceId;
    m_order = order;
    m_pLabel->setText(QString("%1\n%2\n%3").arg(deviceId, order.order_code).arg(order.final_price / 100.0, 0, 'f', 2));
}

void CUICloudStorageBuyProductConfirm::SetCoupons(const CloudStorageBuyCouponList& coupons) { m_coupons = coupons; }
