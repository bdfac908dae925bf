/*
 * Draws one camera tile and tracks its hover, selection and expiry badge. SetDeviceInfo stores the
 * camera, shows its elided name and PIN mark, and loads its picture through the frame-image
 * loader. For a camera without a PIN, the tile subscribes to the loader's results by slot
 * signature and asks for that camera's picture. slot_updateDeviceListItemBKImg accepts only
 * results for the tile's own uid, and the destructor drops the subscription. Every state change
 * calls update(), and paintEvent draws the border, picture and badge from the stored state.
 */
#include "cloud/list/UIMainFrameCloudStorageListItemShow.h"
#include "ui_UIMainFrameCloudStorageListItemShow.h"

#include "app/common/CommonHelpers.h"
#include "cloudbuy/CloudBuyResources.h"
#include "shell/interface/ILogicLoadCameraFrameImg.h"
#include "shell/interface/IVQInterface.h"

#include <QDateTime>
#include <QPainter>
#include <QStyleOption>

namespace {
// Kinds of the frame-image loader used here.
const int kFrameDeviceList = 2;
const int kFramePinPlaceholder = 4;
const int kNameWidth = 174;
}  // namespace

CUIMainFrameCloudStorageListItemShow::CUIMainFrameCloudStorageListItemShow(QWidget* parent)
    : QWidget(parent), ui(new Ui::CUIMainFrameCloudStorageListItemShow) {
    InitCloudBuyResources();  // the service badges are the purchase pages' pictures
    ui->setupUi(this);
    // The PIN mark stays hidden until SetDeviceInfo shows it for a camera with a PIN.
    ui->widget->hide();
}

CUIMainFrameCloudStorageListItemShow::~CUIMainFrameCloudStorageListItemShow() {
    // The disconnect also runs for a PIN camera that never connected, and is skipped when the
    // interface lookup yields nothing.
    if (auto* frames = QueryInterface<ILogicLoadCameraFrameImg>(GetInterfaceMgr()))
        frames->DisconnectFrameImageResult(kFrameDeviceList, this,
                                           QStringLiteral("1slot_updateDeviceListItemBKImg(QString,QImage)"));
    delete ui;
}

// Example: seen at noon on day 1, an end at noon on day 11 equals now plus ten days and gives
// ExpireNone. One second earlier gives ExpireSoon, and an end equal to now already gives Expired.
int CUIMainFrameCloudStorageListItemShow::ExpireStateOf(const QDateTime& end, const QDateTime& now) {
    if (end <= now) return Expired;
    if (end < now.addDays(10)) return ExpireSoon;
    return ExpireNone;
}

void CUIMainFrameCloudStorageListItemShow::SetDeviceInfo(const STRU_DEVICE_INFO& device) {
    m_device = device;
    // The label shows the name elided to kNameWidth pixels, while the tooltip keeps it whole.
    ui->label_deviceName->setText(GetElidedText(ui->label_deviceName->fontMetrics(), device.name, kNameWidth));
    ui->label_deviceName->setToolTip(device.name);
    ui->widget->setVisible(device.hasPincode);
    // Each call loads the picture again, so setting another camera replaces the old picture.
    LoadFrameImage();
}

void CUIMainFrameCloudStorageListItemShow::LoadFrameImage() {
    auto* frames = QueryInterface<ILogicLoadCameraFrameImg>(GetInterfaceMgr());
    if (!frames) return;
    // A PIN camera gets only the placeholder image, and no picture is requested for it.
    if (m_device.hasPincode) {
        m_frame = frames->MakeFrameImage(kFramePinPlaceholder);
    } else {
        m_frame = frames->MakeFrameImage(kFrameDeviceList);
        // This is a string-based connection; the leading "1" is the marker Qt's SLOT macro puts
        // before a slot signature.
        frames->ConnectFrameImageResult(kFrameDeviceList, this,
                                        QStringLiteral("1slot_updateDeviceListItemBKImg(QString,QImage)"));
        frames->RequestFrameImage(kFrameDeviceList, m_device.uid);
    }
    update();
}

void CUIMainFrameCloudStorageListItemShow::slot_updateDeviceListItemBKImg(QString astrDeviceID, QImage aoImg) {
    // A result for another camera is ignored.
    if (astrDeviceID != m_device.uid) return;
    m_frame = aoImg;
    update();
}

void CUIMainFrameCloudStorageListItemShow::SetSelected(bool selected) {
    // Only the selected bit changes; the hover bit stays as it is.
    m_state = selected ? (m_state | StateSelected) : (m_state & ~StateSelected);
    update();
}

void CUIMainFrameCloudStorageListItemShow::SetExpireState(int state) {
    m_expireState = state;
    update();
}

// A press of any mouse button counts as a click.
void CUIMainFrameCloudStorageListItemShow::mousePressEvent(QMouseEvent*) { emit signal_btnClick(); }

void CUIMainFrameCloudStorageListItemShow::enterEvent(QEvent*) {
    m_state |= StateHover;
    update();
}

void CUIMainFrameCloudStorageListItemShow::leaveEvent(QEvent*) {
    m_state &= ~StateHover;
    update();
}

void CUIMainFrameCloudStorageListItemShow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The rectangle is inset by one pixel so the two-pixel pen stays inside the widget.
    const QRect border(1, 1, width() - 2, height() - 2);
    // Selection takes precedence over hover for the colour; with neither, no border is drawn.
    if (m_state & (StateSelected | StateHover)) {
        const QColor colour = (m_state & StateSelected) ? QColor(255, 130, 1) : QColor(254, 211, 165);
        painter.setPen(QPen(colour, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        painter.drawRect(border);
    }
    // The picture is scaled into a fixed 174×98 area inside the border.
    if (!m_frame.isNull()) painter.drawImage(QRect(2, 2, 174, 98), m_frame);
    if (m_expireState == ExpireSoon || m_expireState == Expired) {
        const QImage badge(m_expireState == ExpireSoon
                               ? QStringLiteral(":/VQClient/Resources/CloudStorageBuy/cloudstoragelist_item_willexpire.png")
                               : QStringLiteral(":/VQClient/Resources/CloudStorageBuy/cloudstoragelist_item_expire.png"));
        // The badge sits in the top-right corner, two pixels in, and is loaded from resources on
        // each paint.
        painter.drawImage(width() - badge.width() - 2, 2, badge);
    }
    // The style's widget primitive is drawn after the picture and badge, so a style sheet on the
    // tile is painted too.
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
