/*
 * Builds a signed payment URL from the amount, product, order and optional coupon, and renders it
 * as a QR image. An event filter paints that image onto widget_qrcode. Each build also starts a
 * single validity timer; when it fires, the image is veiled and the refresh button appears.
 * Refresh calls BuildPayQRCode again for a new timestamp, signature, image and timer. The close
 * and "paid" buttons set m_nResult to 1 or 0 before closing, and the caller reads it after exec().
 */
#include "cloudbuy/order/UICloudStorageBuyScanQRCode.h"

#include "app/common/CommonHelpers.h"
#include "app/crypto/CryptoHelpers.h"
#include "app/region/LocationLanguage.h"
#include "cloudbuy/CloudBuyResources.h"
#include "services/analytics/VQClientDAMgr.h"
#include "services/http/CloudRequest.h"
#include "services/session/VQUserInfoMgr.h"
#include "ui_UICloudStorageBuyScanQRCode.h"

#include <QDateTime>
#include <QPainter>
#include <QTimerEvent>
#include <QUrlQuery>

CUICloudStorageBuyScanQRCode::CUICloudStorageBuyScanQRCode(unsigned amount, const STRU_CLOUDSTORAGEBUY_PRODUCT& product,
                                                           const STRU_CLOUDSTORAGEBUY_ORDER_RESULT& order,
                                                           const STRU_CLOUDSTORAGEBUY_COUPON& coupon, QWidget* parent)
    : CUIDlgPopupParentOwner(parent, Qt::Dialog | Qt::FramelessWindowHint),
      ui(new Ui::CUICloudStorageBuyScanQRCode),
      m_nAmount(amount),
      m_product(product),
      m_order(order),
      m_coupon(coupon) {
    InitCloudBuyResources();
    ui->setupUi(this);
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_TranslucentBackground);
    connect(ui->pushButton_close, &QPushButton::clicked, this, &CUICloudStorageBuyScanQRCode::slot_btnClickClose);
    connect(ui->pushButton_haspayed, &QPushButton::clicked, this, &CUICloudStorageBuyScanQRCode::slot_btnClickHasPayed);
    connect(ui->pushButton_refresh, &QPushButton::clicked, this, &CUICloudStorageBuyScanQRCode::slot_btnClickRefresh);
    // The URL and image are built before the filter is installed, so the first paint already has
    // an image.
    BuildPayQRCode();
    ui->widget_qrcode->installEventFilter(this);
    CVQClientDAMgr::GetInstance()->SendEvent("CloudStorageBuyQRCodeShow", QString());
}

CUICloudStorageBuyScanQRCode::~CUICloudStorageBuyScanQRCode() {
    // Stops a validity timer still running when the popup is destroyed.
    if (m_nTimerId) killTimer(m_nTimerId);
    delete ui;
}

void CUICloudStorageBuyScanQRCode::BuildPayQRCode() {
    QUrl url(QString("%1/%2").arg(ApiBaseUrl()).arg("op/payoneforn"), QUrl::TolerantMode);
    const STRU_VQ_USER_INFO user = CVQUserInfoMgr::GetInstance()->GetVQUserInfo();
    const QString subject = tr("lang_keyword_cloudstoragebuyscanqrcodeservicedes")
                                .arg(GetCloudStorageServiceTimeText(m_product.service_time.toInt(nullptr, 10)))
                                .arg(m_order.product_subtype);
    // The subject is percent-encoded once here, and this same encoded text goes into both the
    // signed string and the query.
    const QString encodedSubject = PercentEncodeValue(subject);
    // A millisecond timestamp taken at each build, so every refresh signs a different string.
    const QString timestamp = QString::number(QDateTime::currentMSecsSinceEpoch());
    const QString userid = QString::number(user.userid);
    const QString amount = QString::number(m_nAmount);

    // Both the signed string and the query list the items in the same order. couponcode is
    // appended to each only when the coupon has a code, so the two stay aligned.
    QString signedText = QString("seq=%1&userid=%2&amount=%3&subject=%4&ordercode=%5&timestamp=%6")
                             .arg("1", userid, amount, encodedSubject, m_order.order_code, timestamp);
    if (!m_coupon.coupon_code.isEmpty()) signedText += QString("&couponcode=%1").arg(m_coupon.coupon_code);
    // Computed over exactly the string above; any change to its items or order must be made in the
    // query too.
    const QString hmac = MakeVQSignature(signedText, user);

    QUrlQuery query;
    AddQueryItem(query, "seq", "1");
    AddQueryItem(query, "userid", userid);
    AddQueryItem(query, "amount", amount);
    AddQueryItem(query, "subject", encodedSubject);
    AddQueryItem(query, "ordercode", m_order.order_code);
    AddQueryItem(query, "timestamp", timestamp);
    if (!m_coupon.coupon_code.isEmpty()) AddQueryItem(query, "couponcode", m_coupon.coupon_code);
    // The signature is percent-encoded before it is added, as the subject was.
    AddQueryItem(query, "hmac", PercentEncodeValue(hmac));
    url.setQuery(query);
    m_strPayUrl = url.toString(QUrl::FullyEncoded);

    m_qrImage = CreateQRCodeImage(m_strPayUrl);
    // Stops any earlier timer, so a refresh leaves only one timer running.
    if (m_nTimerId) killTimer(m_nTimerId);
    // kValidityMs is 180000, so the code is shown as valid for three minutes.
    m_nTimerId = startTimer(kValidityMs, Qt::CoarseTimer);
    // Clears the veil, hides the refresh button and repaints with the new image.
    m_nExpired = 0;
    ui->pushButton_refresh->hide();
    ui->widget_qrcode->update();
}

void CUICloudStorageBuyScanQRCode::timerEvent(QTimerEvent* event) {
    // Ignores events from other timers and from a timer this popup has already stopped.
    if (event->timerId() != m_nTimerId || m_nTimerId == 0) return;
    m_nExpired = 1;
    ui->widget_qrcode->update();
    ui->pushButton_refresh->show();
    // Stopping the timer here makes it fire only once per build.
    killTimer(m_nTimerId);
    m_nTimerId = 0;
}

bool CUICloudStorageBuyScanQRCode::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->widget_qrcode && event->type() == QEvent::Paint) {
        QPainter painter(ui->widget_qrcode);
        const QRect target = ui->widget_qrcode->rect();
        // The image is stretched over the whole widget rectangle, whatever its own size.
        if (!m_qrImage.isNull()) painter.drawImage(target, m_qrImage, m_qrImage.rect());
        if (m_nExpired) {
            // The veil is nearly opaque white (alpha 240). It is sized like the image, or like the
            // widget when there is no image, and stretched over the same target.
            QImage veil(m_qrImage.isNull() ? target.size() : m_qrImage.size(), QImage::Format_ARGB32);
            veil.fill(QColor(255, 255, 255, 240));
            painter.drawImage(target, veil, veil.rect());
        }
    }
    // Painting here does not consume the event; the base filter's answer is returned unchanged.
    return CUIDlgPopupParentOwner::eventFilter(watched, event);
}

bool CUICloudStorageBuyScanQRCode::IsPointOnControl(const QPoint& point) {
    // A point counts as on a control only when it lies on one of the three buttons.
    return IsPointOnAnyOf(point, {ui->pushButton_close, ui->pushButton_haspayed, ui->pushButton_refresh});
}

void CUICloudStorageBuyScanQRCode::slot_btnClickClose() {
    // Result 1 tells the caller the popup was closed without confirming payment.
    m_nResult = 1;
    CloseDlg();
}

void CUICloudStorageBuyScanQRCode::slot_btnClickHasPayed() {
    // Result 0 makes the confirmation page ask the window to query orders.
    m_nResult = 0;
    CloseDlg();
}

void CUICloudStorageBuyScanQRCode::slot_btnClickRefresh() { BuildPayQRCode(); }
