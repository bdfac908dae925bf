/*
 * Builds the three kinds of selectable tiles on the purchase pages and keeps their looks in step
 * with two flags. CCloudStorageBuyTile stores hover and checked as bits. The mouse entering or
 * leaving flips hover, the owner calls SetChecked, and each real change runs the virtual
 * UpdateLook. The day and price tiles restyle a border through their own style sheet, while the
 * camera tile repaints and draws its frame, thumbnail and expiry badge in paintEvent. The price
 * tile sizes its price to the room beside the currency sign and places and paints a discount
 * ribbon through an event filter.
 */
#include "cloudbuy/widgets/UICloudStorageBuyProductsItems.h"
#include "ui_UICloudStorageBuyProductsDayItem.h"
#include "ui_UICloudStorageBuyProductsDeviceItem.h"
#include "ui_UICloudStorageBuyProductsPriceItem.h"

#include "app/common/CommonHelpers.h"
#include "cloudbuy/order/CloudBuyPageTexts.h"
#include "shell/interface/CloudStorageBuyRecords.h"
#include "shell/interface/ILogicLoadCameraFrameImg.h"
#include "shell/interface/IVQInterface.h"

#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>

namespace {

// Resource folder prefix; each picture name below is appended to it.
const char kPics[] = ":/VQClient/Resources/CloudStorageBuy/";
// Outer width of every tile in pixels; the size computations take 2 px off each side for the
// frame.
constexpr int kTileWidth = 178;

// Hundredths become a two-decimal string: 1990 gives 19.90, and 5 gives 0.05.
QString Yuan(int hundredths) { return QString::number(hundredths / 100.0, 'f', 2); }

}  // namespace

// ---- what the tiles share ----

void CCloudStorageBuyTile::SetFlag(int flag, bool on) {
    const int before = m_nFlags;
    // Hover is bit 1 and Checked is bit 2, so a hovered, checked tile holds 3, and clearing one
    // flag leaves the other.
    m_nFlags = on ? (m_nFlags | flag) : (m_nFlags & ~flag);
    // Only a real change restyles, so a second enter event with hover already set does nothing.
    if (before != m_nFlags) UpdateLook();
}

// The tile is polished before its sheet changes, so that the change reaches its look: a sheet set
// on a tile not yet polished is not read again when the tile is shown, if the tile's earlier sheet
// was read already on behalf of a child (as the duration tile's labels are polished to measure
// their texts), and the tile would be shown with the earlier look.
void CCloudStorageBuyTile::UpdateLook() {
    ensurePolished();
    // With neither flag set, the tile gets a border: none sheet, which replaces the earlier border
    // image rather than leaving it.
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
    // Only reports the press; the checked flag stays as it was until the owner calls SetChecked.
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
    // Runs after setupUi has given the tile the object name that the sheet's selector addresses,
    // so the new tile starts with its borderless sheet.
    CCloudStorageBuyTile::UpdateLook();
}

CUICloudStorageBuyProductsDayItem::~CUICloudStorageBuyProductsDayItem() = default;

void CUICloudStorageBuyProductsDayItem::SetData(int index, int days) {
    m_nDays = days;
    // Keeps the colour number in 0..4 for any index, negative ones included: 7 gives 2, and -1
    // gives -1 % 5 = -1, then (-1 + 5) % 5 = 4.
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
    // The PIN mark stays hidden until SetDeviceInfo shows it for a camera with a PIN code.
    ui->widget->setVisible(false);
}

CUICloudStorageBuyProductsDeviceItem::~CUICloudStorageBuyProductsDeviceItem() = default;

void CUICloudStorageBuyProductsDeviceItem::SetDeviceInfo(const STRU_DEVICE_INFO& device) {
    m_device = device;
    ui->label_deviceName->ensurePolished();  // the style sheet's font decides the width
    // 174 px is the tile's inside width (178 less the 2 px frame on each side); the tooltip keeps
    // the full name.
    ui->label_deviceName->setText(GetElidedText(ui->label_deviceName->fontMetrics(), device.name, 174));
    ui->label_deviceName->setToolTip(device.name);
    ui->widget->setVisible(device.hasPincode);
    LoadThumbnail();
}

void CUICloudStorageBuyProductsDeviceItem::LoadThumbnail() {
    // Without the loader, the tile keeps whatever thumbnail it had and is not repainted.
    auto* loader = QueryInterface<ILogicLoadCameraFrameImg>(GetInterfaceMgr());
    if (!loader) return;
    if (m_device.hasPincode) {
        m_thumbnail = loader->MakeFrameImage(4);  // the PIN-locked placeholder
    } else {
        // This placeholder shows until the requested frame image arrives through
        // slot_updateDeviceListItemBKImg.
        m_thumbnail = loader->MakeFrameImage(2);
        loader->ConnectFrameImageResult(2, this, SLOT(slot_updateDeviceListItemBKImg(QString, QImage)));
        loader->RequestFrameImage(2, m_device.uid);
    }
    update();
}

void CUICloudStorageBuyProductsDeviceItem::slot_updateDeviceListItemBKImg(QString astrDeviceID, QImage aoImg) {
    // Replies for other cameras arrive here too, so only one matching this tile's uid replaces the
    // picture.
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
        // Scoped so this painter has ended before the base class's paintEvent runs.
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        if (IsChecked() || IsHover()) {
            painter.setPen(QPen(IsChecked() ? QColor(255, 130, 1) : QColor(254, 211, 165), 2));
            // A 2 px pen centred on a rectangle inset by 1 px keeps the whole stroke inside the
            // widget.
            painter.drawRect(QRect(1, 1, width() - 2, height() - 2));
        }
        // At (2, 2) and 174 x 98, the picture fills the area inside the frame of a 178 x 102 tile:
        // 2 + 174 + 2 = 178 and 2 + 98 + 2 = 102.
        if (!m_thumbnail.isNull()) painter.drawImage(QRect(2, 2, 174, 98), m_thumbnail);
        if (m_nServiceState == ServiceExpiresSoon || m_nServiceState == ServiceExpired) {
            const QImage badge(QString(kPics) + (m_nServiceState == ServiceExpiresSoon
                                                     ? "cloudstoragelist_item_willexpire.png"
                                                     : "cloudstoragelist_item_expire.png"));
            // The badge is loaded from resources on each paint and pinned to the top-right corner,
            // 2 px in; ServiceNone draws no badge.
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
    FitPrice();
    ui->label_servicetime->setText(GetCloudStorageServiceTimeText(months));
    // The ribbon is created only the first time a positive discount arrives and is kept
    // afterwards; later calls just show or hide it.
    if (discount > 0 && !m_pRibbon) {
        m_pRibbon = new QWidget(ui->widget_main_CloudStorageBuyPriceItem);
        m_pRibbon->setObjectName("widget_ribbon");
        // The tile paints the ribbon itself in eventFilter, so the ribbon needs no class of its
        // own.
        m_pRibbon->installEventFilter(this);
        m_pRibbon->show();
    }
    if (m_pRibbon) {
        m_pRibbon->setVisible(discount > 0);
        // Placed after the duration text is set, because the ribbon's room depends on that text's
        // width.
        PlaceRibbon();
        m_pRibbon->update();
    }
}

// The price is written 42 px high where it fits beside the currency sign, else as large as fits.
void CUICloudStorageBuyProductsPriceItem::FitPrice() {
    constexpr int kTileInside = kTileWidth - 4;  // the tile's 2 px margins
    constexpr int kRightRoom = 6;
    // Polished first, so the currency sign's style-sheet font is reflected in its size hint.
    ui->label_2->ensurePolished();
    const QMargins row = ui->horizontalLayout->contentsMargins();
    // With, say, 10 px row margins on each side, a 20 px sign and 4 px spacing: 174 - 10 - 10 - 20
    // - 4 - 6 = 124 px for the price.
    const int room = kTileInside - row.left() - row.right() - ui->label_2->sizeHint().width() -
                     ui->horizontalLayout->spacing() - kRightRoom;
    const int px = FittingPixelSize(ui->label_price->font(), ui->label_price->text(), room, 42, 12);
    // This replaces the label's whole sheet, so the colour is written again together with the
    // size.
    ui->label_price->setStyleSheet(QString("color: rgb(255, 255, 255); font-size: %1px;").arg(px));
}

// The ribbon sits at the right end of the lower band, as wide as its text needs; its text is
// written smaller where the duration leaves too little room for it.
void CUICloudStorageBuyProductsPriceItem::PlaceRibbon() {
    constexpr int kBandTop = 70;     // the price row's height
    constexpr int kBandHeight = 28;  // what the tile leaves under it
    constexpr int kHeight = 18;
    constexpr int kPadding = 6;
    constexpr int kGap = 6;
    const int inside = kTileWidth - 4;
    ui->label_servicetime->ensurePolished();
    const int durationEnd = ui->label_servicetime->indent() +
                            ui->label_servicetime->fontMetrics().horizontalAdvance(ui->label_servicetime->text());
    // Leaves a 6 px gap on each side of the ribbon: with the duration ending at 80 px, room = 174
    // - 6 - 80 - 6 = 82.
    const int room = inside - kGap - durationEnd - kGap;
    auto widthAt = [&](int pt) {
        QFont font = this->font();
        font.setPointSize(pt);
        // Measured in the same font that RibbonFont gives the painter, plus 6 px of padding per
        // side.
        return QFontMetrics(font).horizontalAdvance(RibbonText()) + 2 * kPadding;
    };
    // Tries 8, then 7, then 6 pt, and stops at 6 even if the text is still too wide. For example,
    // 90 px at 8 pt and 78 px at 7 pt in 82 px of room gives 7.
    m_nRibbonPointSize = 8;
    while (m_nRibbonPointSize > 6 && widthAt(m_nRibbonPointSize) > room) --m_nRibbonPointSize;
    const int width = widthAt(m_nRibbonPointSize);
    // Right-aligned 6 px from the inside edge and centred in the band: y = 70 + (28 - 18) / 2 =
    // 75. Callers reach this only once a ribbon exists.
    m_pRibbon->setGeometry(inside - kGap - width, kBandTop + (kBandHeight - kHeight) / 2, width, kHeight);
}

QString CUICloudStorageBuyProductsPriceItem::RibbonText() const {
    // Built anew at each call, so the painted text follows the current discount and language.
    return tr("lang_keyword_cloudstoragebuyproductspriceitemzhekou").arg(Yuan(m_nDiscount));
}

QFont CUICloudStorageBuyProductsPriceItem::RibbonFont() const {
    QFont font = this->font();
    font.setPointSize(m_nRibbonPointSize);
    return font;
}

// A new language gives the duration and the saving new texts: the ribbon is made to fit them.
void CUICloudStorageBuyProductsPriceItem::changeEvent(QEvent* event) {
    // m_nMonths stays 0 until SetData gives it a positive value, so a tile without data is
    // skipped; the price is not refit here.
    if (event->type() == QEvent::LanguageChange && m_nMonths > 0) {
        ui->label_servicetime->setText(GetCloudStorageServiceTimeText(m_nMonths));
        if (m_pRibbon) {
            PlaceRibbon();
            m_pRibbon->update();
        }
    }
    CCloudStorageBuyTile::changeEvent(event);
}

bool CUICloudStorageBuyProductsPriceItem::eventFilter(QObject* watched, QEvent* event) {
    // Paints the ribbon as an orange pill: the corner radius is half the height, 9 px for the 18
    // px ribbon, which rounds both ends fully.
    if (watched == m_pRibbon && event->type() == QEvent::Paint) {
        QPainter painter(m_pRibbon);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, true);
        const QRectF band = QRectF(m_pRibbon->rect());
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 130, 1));
        painter.drawRoundedRect(band, band.height() / 2, band.height() / 2);
        painter.setPen(Qt::white);
        painter.setFont(RibbonFont());
        painter.drawText(band, Qt::AlignCenter, RibbonText());
        painter.restore();
    }
    // The paint event is passed on to the base filter rather than consumed here.
    return CStyledWidget::eventFilter(watched, event);
}
