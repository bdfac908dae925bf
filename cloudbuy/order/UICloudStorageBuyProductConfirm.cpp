/*
 * The order confirmation page keeps copies of the product, order and coupon list the purchase
 * window hands over. SetOrder writes the order labels from the order and m_product, so SetProduct
 * must come first. SetCoupons rebuilds the cards through FillCoupons, which clears the selection,
 * and then recomputes the total. Coupons that apply to the product come first as enabled cards and
 * the rest follow disabled. A card click moves or clears the single selection in
 * m_pSelectedCoupon, and UpdateTotal derives m_nNeedPay from it. Pay opens the QR popup modally
 * with that amount and asks the window to query orders when the popup ends with result 0.
 */
#include "cloudbuy/order/UICloudStorageBuyProductConfirm.h"

#include "cloudbuy/CloudBuyResources.h"
#include "cloudbuy/order/CloudBuyPageTexts.h"
#include "cloudbuy/order/UICloudStorageBuyCouponItem.h"
#include "cloudbuy/order/UICloudStorageBuyScanQRCode.h"
#include "services/session/DeviceInfo.h"
#include "services/session/VQUserInfoMgr.h"
#include "shell/common/WidgetHelpers.h"
#include "shell/interface/IUICloudStorageBuy.h"
#include "ui_UICloudStorageBuyProductConfirm.h"


namespace {

// Can return null; every caller checks before use.
IUICloudStorageBuy* BuyWindow() { return QueryInterface<IUICloudStorageBuy>(GetInterfaceMgr()); }

// A coupon for every plan, or for exactly the chosen plan's months and days.
bool CouponApplies(const STRU_CLOUDSTORAGEBUY_COUPON& coupon, const STRU_CLOUDSTORAGEBUY_PRODUCT& product) {
    if (coupon.sku_id == 0) return true;
    // The product's service_time and product_subtype are strings parsed as base 10; text that does
    // not parse counts as 0.
    return coupon.service_time == product.service_time.toInt(nullptr, 10) &&
           coupon.subtype == product.product_subtype.toInt(nullptr, 10);
}

}  // namespace

CUICloudStorageBuyProductConfirm::CUICloudStorageBuyProductConfirm(QWidget* parent)
    : CStyledWidget(parent), ui(new Ui::CUICloudStorageBuyProductConfirm) {
    InitCloudBuyResources();
    ui->setupUi(this);
    connect(ui->pushButton_showcoupon, &QPushButton::clicked, this,
            &CUICloudStorageBuyProductConfirm::slot_btnClickShowCoupon);
    connect(ui->pushButton_pay, &QPushButton::clicked, this, &CUICloudStorageBuyProductConfirm::slot_btnClickGotoPay);
    connect(ui->pushButton_back, &QPushButton::clicked, this, &CUICloudStorageBuyProductConfirm::slot_btnClickBack);
    // The coupon list starts collapsed; only the show-coupon button opens it.
    ui->widget_allcoupon->hide();
}

CUICloudStorageBuyProductConfirm::~CUICloudStorageBuyProductConfirm() { delete ui; }

void CUICloudStorageBuyProductConfirm::SetProduct(const STRU_CLOUDSTORAGEBUY_PRODUCT& product) { m_product = product; }

void CUICloudStorageBuyProductConfirm::SetOrder(const QString& deviceId, const STRU_CLOUDSTORAGEBUY_ORDER_RESULT& order) {
    m_strDeviceId = deviceId;
    m_order = order;
    STRU_DEVICE_INFO device;
    CVQUserInfoMgr::GetInstance()->GetDeviceInfo(deviceId, &device);
    ui->label_devicename->setText(tr("lang_keyword_cloudstorageproductconfirmdevicename").arg(device.name));
    ui->label_servicename->setText(tr("lang_keyword_cloudstoragebuyproductconfirmservicename")
                                       .arg(GetCloudStorageServiceTimeText(m_product.service_time.toInt(nullptr, 10)))
                                       .arg(order.product_subtype));
    ui->label_servicetype->setText(
        DateRangeText(tr("lang_keyword_cloudstoragebuyproductconfirmservicetime"), order.stat_time, order.end_time));
    // Shows the order's final_price, while the payable total below is computed from
    // m_product.product_price.
    ui->label_price->setText(tr("lang_keyword_cloudstoragebuyproductconfirmserviceprive").arg(YuanText(order.final_price)));
}

void CUICloudStorageBuyProductConfirm::SetCoupons(const CloudStorageBuyCouponList& coupons) {
    m_coupons = coupons;
    FillCoupons(coupons);
    if (!coupons.empty()) {
        ui->pushButton_showcoupon->setEnabled(true);
        // FillCoupons has just cleared the selection, so this shows the full product price with no
        // saving.
        UpdateTotal();
        ui->widget_allcoupon->hide();
        SetCouponArrow(false);
    } else {
        ui->pushButton_showcoupon->setText(tr("lang_keyword_cloudstoragebuyproductconfirmnocoupon"));
        ui->pushButton_showcoupon->setEnabled(false);
        // With no coupons there are no cards, so the total is the plain product price.
        UpdateTotal();
    }
}

void CUICloudStorageBuyProductConfirm::FillCoupons(const CloudStorageBuyCouponList& coupons) {
    // Cleared before the cards are deleted, so it never points at a destroyed card.
    m_pSelectedCoupon = nullptr;
    QWidget* content = ui->widget_allcoupon->GetContentWidget();
    // findChildren searches recursively by default, so this removes every coupon card under the
    // content widget.
    for (CUICloudStorageBuyCouponItem* card : content->findChildren<CUICloudStorageBuyCouponItem*>()) delete card;

    QList<QWidget*> cards;
    // Counts only the enabled cards; this number feeds the button's plural text.
    int applicable = 0;
    auto addCard = [&](const STRU_CLOUDSTORAGEBUY_COUPON& coupon, bool enabled) {
        auto* card = new CUICloudStorageBuyCouponItem(content);
        connect(card, &CUICloudStorageBuyCouponItem::signal_btnClick, this,
                &CUICloudStorageBuyProductConfirm::slot_btnClickCoupon);
        card->SetCoupon(coupon);
        card->setEnabled(enabled);
        card->SetChecked(false);
        cards << card;
    };
    // Two passes over the same list put applicable coupons first and the others after, each group
    // keeping its list order.
    for (const STRU_CLOUDSTORAGEBUY_COUPON& coupon : coupons) {
        if (!CouponApplies(coupon, m_product)) continue;
        ++applicable;
        addCard(coupon, true);
    }
    for (const STRU_CLOUDSTORAGEBUY_COUPON& coupon : coupons)
        if (!CouponApplies(coupon, m_product)) addCard(coupon, false);
    ui->widget_allcoupon->SetItems(270, 2, 13, cards);
    // the count in the catalogue's plural forms (%n)
    ui->pushButton_showcoupon->setText(tr("lang_keyword_cloudstoragebuyproductconfirmhasconpon", nullptr, applicable));
}

void CUICloudStorageBuyProductConfirm::slot_btnClickCoupon() {
    auto* card = qobject_cast<CUICloudStorageBuyCouponItem*>(sender());
    if (!card) return;
    // Clicking the checked card again unchecks it, and clicking another card moves the check, so
    // at most one card is checked at a time.
    if (card == m_pSelectedCoupon) {
        card->SetChecked(false);
        m_pSelectedCoupon = nullptr;
    } else {
        if (m_pSelectedCoupon) m_pSelectedCoupon->SetChecked(false);
        m_pSelectedCoupon = card;
        card->SetChecked(true);
    }
    UpdateTotal();
}

// Worked examples with a 2990 price: a non-7 coupon worth 500 gives 2490 to pay and 500 saved. One
// worth 3500 gives -510, which is raised to 1, so 2989 is saved. A type-7 coupon of 990 gives 990
// to pay and 2000 saved.
void CUICloudStorageBuyProductConfirm::UpdateTotal() {
    const int price = m_product.product_price;
    if (!m_pSelectedCoupon) {
        m_nNeedPay = price;
        ui->label_pricetotal->setText(tr("lang_keyword_cloudstoragebuyproductconfirmneedprice").arg(YuanText(price)));
        ui->label_discount->setText(tr("lang_keyword_cloudstoragebuyproductconfirmdiscount"));
        return;
    }
    const STRU_CLOUDSTORAGEBUY_COUPON coupon = m_pSelectedCoupon->GetCoupon();
    const int discount = coupon.coupon_discount;
    // A type-7 coupon sets the price; any other takes its value off. Never below a hundredth.
    const int pay = coupon.coupon_type == 7 ? discount : price - discount;
    m_nNeedPay = pay >= 1 ? pay : 1;
    // When the 1-hundredth floor applies, or the coupon sets the price, the saving is the actual
    // difference rather than the coupon's face value.
    const int saving = coupon.coupon_type == 7 || pay < 1 ? price - m_nNeedPay : discount;
    ui->label_pricetotal->setText(tr("lang_keyword_cloudstoragebuyproductconfirmneedprice").arg(YuanText(m_nNeedPay)));
    ui->label_discount->setText(tr("lang_keyword_cloudstoragebuyproductconfirmdiscountsame").arg(YuanText(saving)));
}

void CUICloudStorageBuyProductConfirm::SetCouponArrow(bool open) {
    // The "arrow" property records the state for the stylesheet; the explicit stylesheet then
    // swaps the arrow picture at the button's right edge.
    ui->pushButton_showcoupon->setProperty("arrow", open ? "open" : "closed");
    ui->pushButton_showcoupon->setStyleSheet(
        QString("QPushButton{border:none;background:transparent;color:rgb(153,153,153);font-size:14px;"
                "padding-right:20px;text-align:right;"
                "background-image:url(:/VQClient/Resources/CloudStorageBuy/%1);"
                "background-repeat:no-repeat;background-position:right center;}")
            .arg(open ? "cloudstoragebuy_coupon_hidecoupon.png" : "cloudstoragebuy_coupon_showcoupon.png"));
}

void CUICloudStorageBuyProductConfirm::slot_btnClickShowCoupon() {
    // Toggles by the list's current visibility, then keeps the arrow in step with it.
    const bool open = !ui->widget_allcoupon->isVisible();
    ui->widget_allcoupon->setVisible(open);
    SetCouponArrow(open);
}

void CUICloudStorageBuyProductConfirm::slot_btnClickGotoPay() {
    const STRU_CLOUDSTORAGEBUY_COUPON coupon =
        m_pSelectedCoupon ? m_pSelectedCoupon->GetCoupon() : STRU_CLOUDSTORAGEBUY_COUPON();
    // The popup lives on the stack and exec() blocks until it closes. The amount is m_nNeedPay,
    // which is the product price when no coupon is selected.
    CUICloudStorageBuyScanQRCode popup(static_cast<unsigned>(m_nNeedPay), m_product, m_order, coupon, this);
    const QRect where = GetCenterShowRect(&popup, this);
    // Moves the popup only when a non-empty centred rectangle comes back; otherwise it keeps its
    // default geometry.
    if (!where.isEmpty()) popup.setGeometry(where);
    popup.exec();
    // Only result 0, from the "paid" button, triggers an order query; closing with the close
    // button returns 1 and does nothing more.
    if (popup.GetResult() != 0) return;
    if (IUICloudStorageBuy* window = BuyWindow()) window->QueryOrders();
}

void CUICloudStorageBuyProductConfirm::slot_btnClickBack() {
    // Asks the purchase window to show its page 0.
    if (IUICloudStorageBuy* window = BuyWindow()) window->ShowPage(0);
}
