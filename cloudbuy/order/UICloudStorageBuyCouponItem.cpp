/*
 * Builds one coupon card. SetCoupon fills the value, plan and validity labels from a single coupon
 * record, then shrinks the value text to fit the card. SetChecked and the hover enter and leave
 * handlers all call ApplyLook, which picks the background picture from the enabled and checked
 * state. A press runs the base handler and then emits signal_btnClick; the listener decides about
 * selection.
 */
#include "cloudbuy/order/UICloudStorageBuyCouponItem.h"

#include "cloudbuy/CloudBuyResources.h"
#include "cloudbuy/order/CloudBuyPageTexts.h"
#include "ui_UICloudStorageBuyCouponItem.h"


CUICloudStorageBuyCouponItem::CUICloudStorageBuyCouponItem(QWidget* parent)
    : CStyledWidget(parent), ui(new Ui::CUICloudStorageBuyCouponItem) {
    InitCloudBuyResources();
    ui->setupUi(this);
    // Sets a background before any SetChecked call, so a new card never appears without one.
    ApplyLook();
}

CUICloudStorageBuyCouponItem::~CUICloudStorageBuyCouponItem() { delete ui; }

void CUICloudStorageBuyCouponItem::SetCoupon(const STRU_CLOUDSTORAGEBUY_COUPON& coupon) {
    m_coupon = coupon;
    // Only type 7 hides label_3; every other type shows it. FitValue measures label_3 only while
    // it shows, so its visibility must be set first.
    if (coupon.coupon_type == 7) {
        // A coupon that sets the price shows the price it sets, to the hundredth.
        ui->label->setText(tr("lang_keyword_cloudstoragecoupondiscountdes").arg(YuanText(coupon.coupon_discount)));
        ui->label_3->hide();
    } else {
        ui->label_3->show();
        ui->label->setText(QString("%1").arg(YuanText(coupon.coupon_discount)));
    }
    // Runs after the value text and label_3's visibility are final, because it measures both.
    FitValue();
    // A nonzero sku_id ties the coupon to one plan, named by its service time and subtype; zero
    // marks a coupon for every plan.
    if (coupon.sku_id != 0) {
        ui->label_servicetime->setText(tr("lang_keyword_cloudstoragecouponshiyongwhat")
                                           .arg(GetCloudStorageServiceTimeText(coupon.service_time))
                                           .arg(coupon.subtype));
        ui->label_coupontip->setText(tr("lang_keyword_cloudstoragecouponshiyongsame"));
    } else {
        ui->label_servicetime->setText(tr("lang_keyword_cloudstoragecoupontongyong"));
        ui->label_coupontip->setText(tr("lang_keyword_cloudstoragecouponquanbushiyong"));
    }
    ui->label_coupontime->setText(DateRangeText(tr("%1/%2/%3-%4/%5/%6"), coupon.created_date, coupon.expired_date));
}

// The value is written 20 px high where it fits the card's value part, else as large as fits.
void CUICloudStorageBuyCouponItem::FitValue() {
    const QMargins margins = ui->verticalLayout_left->contentsMargins();
    // Example: a 120 px minimum width, 8 px margins on each side, and a shown label_3 with a 14 px
    // hint and 4 px spacing leave 120 - 16 - 18 = 86 px.
    int room = ui->widget_left->minimumWidth() - margins.left() - margins.right();
    if (!ui->label_3->isHidden()) {
        // Polishing first makes sizeHint reflect the stylesheet's font rather than the default.
        ui->label_3->ensurePolished();
        room -= ui->label_3->sizeHint().width() + ui->horizontalLayout_value->spacing();
    }
    const int px = FittingPixelSize(ui->label->font(), ui->label->text(), room, 20, 10);
    ui->label->setStyleSheet(QString("color: white; font-size: %1px;").arg(px));
}

void CUICloudStorageBuyCouponItem::SetChecked(bool checked) {
    m_bChecked = checked;
    ApplyLook();
}

void CUICloudStorageBuyCouponItem::ApplyLook() {
    // Disabled takes precedence over checked, so a disabled card never shows the checked picture
    // even after SetChecked(true).
    const char* picture = !isEnabled() ? "cloudstoragebuy_coupon_bk_disable.png"
                          : m_bChecked ? "cloudstoragebuy_coupon_bk_checked.png"
                                       : "cloudstoragebuy_coupon_bk_normal.png";
    setStyleSheet(QString("#CUICloudStorageBuyCouponItem{border-image:url(:/VQClient/Resources/CloudStorageBuy/%1);}")
                      .arg(picture));
    // Also stores the chosen picture name in the "look" property, so the current look can be read
    // without parsing the stylesheet.
    setProperty("look", QString(picture));
}

void CUICloudStorageBuyCouponItem::mousePressEvent(QMouseEvent* event) {
    CStyledWidget::mousePressEvent(event);
    // Qt delivers no mouse presses to disabled widgets, so only enabled cards emit this signal.
    emit signal_btnClick();
}

void CUICloudStorageBuyCouponItem::enterEvent(QEvent* event) {
    // Re-applies the look on hover so the picture matches the current enabled and checked state.
    ApplyLook();
    CStyledWidget::enterEvent(event);
}

void CUICloudStorageBuyCouponItem::leaveEvent(QEvent* event) {
    ApplyLook();
    CStyledWidget::leaveEvent(event);
}
