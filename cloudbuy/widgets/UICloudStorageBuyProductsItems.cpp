#include "cloudbuy/widgets/UICloudStorageBuyProductsItems.h"
#include "ui_UICloudStorageBuyProductsDayItem.h"
#include "ui_UICloudStorageBuyProductsDeviceItem.h"
#include "ui_UICloudStorageBuyProductsPriceItem.h"

#include "app/common/CommonHelpers.h"
#include "shell/interface/CloudStorageBuyRecords.h"
#include "shell/interface/ILogicLoadCameraFrameImg.h"
#include "shell/interface/IVQInterface.h"

#include <QEvent>
#include <QPainter>

namespace {

const char kPics[] = ":/VQClient/Resources/CloudStorageBuy/";

QString Yuan(int hundredths) { return QString::number(hundredths / 100.0, 'f', 2); }

}  // namespace

// ---- what the tiles share ----

void CCloudStorageBuyTile::SetFlag(int flag, bool on) {
    const int before = m_nFlags;
    m_nFlags = on ? (m_nFlags | flag) : (m_nFlags & ~flag);
    if (before != m_nFlags) UpdateLook();
}

void CCloudStorageBuyTile::UpdateLook() {
    const char* border = IsChecked() ? "border_selected" : IsHover() ? "border_hover" : nullptr;
    if (border)
        setStyleSheet(QString("QWidget#%1 { border-image: url(%2cloudstoragebuy_productsubtype_%3.png); "
                              "border-width: 5px; }")
                          .arg(objectName(), kPics, border));
    else
        setStyleSheet(QString("QWidget#%1 { border: none; }").arg(objectName()));
}

void CCloudStorageBuyTile::mousePressEvent(QMouseEvent* event) {
    (void)event;
    emit signal_btnClick();
}

void CCloudStorageBuyTile::enterEvent(QEvent* event) {
    SetFlag(Hover, true);
    CStyledWidget::enterEvent(event);
}

void CCloudStorageBuyTile::leaveEvent(QEvent* event) {
    SetFlag(Hover, false);
    CStyledWidget::leaveEvent(event);
}

// ---- storage days ----

CUICloudStorageBuyProductsDayItem::CUICloudStorageBuyProductsDayItem(QWidget* parent)
    : CCloudStorageBuyTile(parent), ui(new Ui::CUICloudStorageBuyProductsDayItem()) {
    ui->setupUi(this);
    CCloudStorageBuyTile::UpdateLook();
}

CUICloudStorageBuyProductsDayItem::~CUICloudStorageBuyProductsDayItem() = default;

void CUICloudStorageBuyProductsDayItem::SetData(int index, int days) {
    m_nDays = days;
    const int colour = ((index % 5) + 5) % 5;
    ui->widget_top->setStyleSheet(
        QString("QWidget#widget_top { border-image: url(%1cloudstoragebuy_productsubtype_top_%2.png); }")
            .arg(kPics)
            .arg(colour));
    ui->widget_bottom->setStyleSheet(
        QString("QWidget#widget_bottom { border-image: url(%1cloudstoragebuy_productsubtype_bottom_%2.png); }")
            .arg(kPics)
            .arg(colour));
    ui->label_day->setText(QString::number(days));
    ui->label_tip->setText(tr("lang_keyword_cloudstoragebuyproductsdayitemservicedes").arg(days));
}

// ---- camera ----

CUICloudStorageBuyProductsDeviceItem::CUICloudStorageBuyProductsDeviceItem(QWidget* parent)
    : CCloudStorageBuyTile(parent), ui(new Ui::CUICloudStorageBuyProductsDeviceItem()) {
    ui->setupUi(this);
    ui->widget->setVisible(false);
}

CUICloudStorageBuyProductsDeviceItem::~CUICloudStorageBuyProductsDeviceItem() = default;

void CUICloudStorageBuyProductsDeviceItem::SetDeviceInfo(const STRU_DEVICE_INFO& device) {
    m_device = device;
    ui->label_deviceName->ensurePolished();  // the style sheet's font decides the width
    ui->label_deviceName->setText(GetElidedText(ui->label_deviceName->fontMetrics(), device.name, 174));
    ui->label_deviceName->setToolTip(device.name);
    ui->widget->setVisible(device.hasPincode);
    LoadThumbnail();
}

void CUICloudStorageBuyProductsDeviceItem::LoadThumbnail() {
    auto* loader = QueryInterface<ILogicLoadCameraFrameImg>(GetInterfaceMgr());
    if (!loader) return;
    if (m_device.hasPincode) {
        m_thumbnail = loader->MakeFrameImage(4);  // the PIN-locked placeholder
    } else {
        m_thumbnail = loader->MakeFrameImage(2);
        loader->ConnectFrameImageResult(2, this, SLOT(slot_updateDeviceListItemBKImg(QString, QImage)));
        loader->RequestFrameImage(2, m_device.uid);
    }
    update();
}

void CUICloudStorageBuyProductsDeviceItem::slot_updateDeviceListItemBKImg(QString astrDeviceID, QImage aoImg) {
    if (astrDeviceID != m_device.uid) return;
    m_thumbnail = aoImg;
    update();
}

void CUICloudStorageBuyProductsDeviceItem::SetServiceState(int state) {
    m_nServiceState = state;
    update();
}

void CUICloudStorageBuyProductsDeviceItem::paintEvent(QPaintEvent* event) {
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        if (IsChecked() || IsHover()) {
            painter.setPen(QPen(IsChecked() ? QColor(255, 130, 1) : QColor(254, 211, 165), 2));
            painter.drawRect(QRect(1, 1, width() - 2, height() - 2));
        }
        if (!m_thumbnail.isNull()) painter.drawImage(QRect(2, 2, 174, 98), m_thumbnail);
        if (m_nServiceState == ServiceExpiresSoon || m_nServiceState == ServiceExpired) {
            const QImage badge(QString(kPics) + (m_nServiceState == ServiceExpiresSoon
                                                     ? "cloudstoragelist_item_willexpire.png"
                                                     : "cloudstoragelist_item_expire.png"));
            painter.drawImage(QPoint(width() - badge.width() - 2, 2), badge);
        }
    }
    CStyledWidget::paintEvent(event);
}

// ---- duration and price ----

CUICloudStorageBuyProductsPriceItem::CUICloudStorageBuyProductsPriceItem(QWidget* parent)
    : CCloudStorageBuyTile(parent), ui(new Ui::CUICloudStorageBuyProductsPriceItem()) {
    ui->setupUi(this);
    CCloudStorageBuyTile::UpdateLook();
}

CUICloudStorageBuyProductsPriceItem::~CUICloudStorageBuyProductsPriceItem() = default;

void CUICloudStorageBuyProductsPriceItem::SetData(int months, int price, int discount) {
    m_nMonths = months;
    m_nDiscount = discount;
    ui->label_price->setText(Yuan(price));
    ui->label_servicetime->setText(GetCloudStorageServiceTimeText(months));
    if (discount > 0 && !m_pRibbon) {
        m_pRibbon = new QWidget(ui->widget);
        m_pRibbon->setObjectName("widget_ribbon");
        m_pRibbon->setGeometry(110, 0, 64, 64);
        m_pRibbon->installEventFilter(this);
        m_pRibbon->show();
    }
    if (m_pRibbon) {
        m_pRibbon->setVisible(discount > 0);
        m_pRibbon->update();
    }
}

QString CUICloudStorageBuyProductsPriceItem::RibbonText() const {
    return tr("lang_keyword_cloudstoragebuyproductspriceitemzhekou").arg(Yuan(m_nDiscount));
}

bool CUICloudStorageBuyProductsPriceItem::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_pRibbon && event->type() == QEvent::Paint) {
        QPainter painter(m_pRibbon);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Qt::white);
        QFont font = painter.font();
        font.setPointSize(8);
        painter.setFont(font);
        painter.translate(30, 0);
        painter.rotate(45);
        const QRect band(-20, 0, 90, 20);
        painter.fillRect(band, QColor(255, 130, 1));
        painter.drawText(band, Qt::AlignCenter, RibbonText());
        painter.restore();
    }
    return CStyledWidget::eventFilter(watched, event);
}