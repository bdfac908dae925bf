/*
 * One camera tile, used in both lists of the group editor. The candidate flag, fixed at
 * construction, decides whether it shows a selection sprite or a remove button. The tile paints
 * its own cover into the geometry of widget_bk, with an orange frame while selected or hovered. It
 * takes new covers from the loader's list-row result, keeping only those for its own id. Clicks
 * and remove requests are only reported upward.
 */
#include "devices/group/ListWidgetItemShowDeviceGroup.h"
#include "ui_ListWidgetItemShowDeviceGroup.h"

#include "app/GlobalApplication.h"
#include "app/common/CommonHelpers.h"
#include "devices/DevicesResources.h"
#include "devices/rows/DeviceTileCover.h"
#include "shell/interface/ILogicLoadCameraFrameImg.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const char* const kSelectSprite = "url(:/VQClient/Resources/MultiVideoShow/MultiVideoShow_CreateGroup_SelectItem.png)";

}  // namespace

CListWidgetItemShowDeviceGroup::CListWidgetItemShowDeviceGroup(bool candidate)
    : QWidget(nullptr), m_bCandidate(candidate), ui(new Ui::CListWidgetItemShowDeviceGroup()) {
    InitDevicesResources();
    ui->setupUi(this);
    // The PIN mark stays hidden until SetNeedPinCode(true), matching m_bNeedPin's false start,
    // which SetNeedPinCode's early return relies on.
    ui->widget->hide();
    if (m_bCandidate) {
        ui->pushButton->hide();
        // Applies the unselected sprite slice at once.
        SetSelected(false);
    } else {
        ui->pushButton->show();
        // Only group-list tiles have a remove button; it reports the tile's id.
        connect(ui->pushButton, &QPushButton::clicked, this, &CListWidgetItemShowDeviceGroup::slot_btnClickClose);
    }
}

CListWidgetItemShowDeviceGroup::~CListWidgetItemShowDeviceGroup() {
    devicetile::DisconnectCover(this);
}

void CListWidgetItemShowDeviceGroup::SetDeviceName(QString name) {
    m_strName = name;
    ui->label_deviceName->ensurePolished();  // the style sheet's font, not the default one
    // The shown name is elided to NameWidth pixels, while m_strName keeps the full text.
    ui->label_deviceName->setText(GetElidedText(ui->label_deviceName->fontMetrics(), name, NameWidth));
}

void CListWidgetItemShowDeviceGroup::SetSelected(bool selected) {
    m_bSelected = selected;
    if (m_bCandidate)
        ui->widget_2->setStyleSheet(QString("QWidget#widget_2 { border-image: %1 %2; }")
                                   .arg(kSelectSprite, selected ? "0 0 0 22" : "0 22 0 0"));
    update();
}

void CListWidgetItemShowDeviceGroup::SetNeedPinCode(bool needPin) {
    if (needPin == m_bNeedPin) return;
    m_bNeedPin = needPin;
    ui->widget->setVisible(needPin);
    update();
}

void CListWidgetItemShowDeviceGroup::RequestCoverImage() {
    ILogicLoadCameraFrameImg* loader = devicetile::CoverLoader();
    // Without a loader the tile keeps no cover.
    if (!loader) return;
    devicetile::RequestCameraCover(loader, this, m_strId, m_bNeedPin, &m_cover);
    update();
}

void CListWidgetItemShowDeviceGroup::slot_btnClickClose() { emit signal_itemClose(m_strId); }

void CListWidgetItemShowDeviceGroup::slot_updateDeviceListItemBKImg(QString astrDeviceID, QImage aoImg) {
    // Every tile receives every result, so the id check keeps other cameras' covers out.
    if (astrDeviceID != m_strId) return;
    m_cover = aoImg;
    update();
}

void CListWidgetItemShowDeviceGroup::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect cover = ui->widget_bk->geometry();
    if (m_bSelected || m_bHovered) {
        painter.setPen(QPen(QColor(255, 130, 1), 2, Qt::SolidLine));
        // The frame is drawn one pixel outside the cover area, so the cover painted next does not
        // hide it.
        painter.drawRect(cover.adjusted(-1, -1, 1, 1));
    }
    if (!m_cover.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(cover, m_cover);
    }
    // Ended before the base handler paints, so two painters never work on the widget at once.
    painter.end();
    QWidget::paintEvent(event);
}

void CListWidgetItemShowDeviceGroup::enterEvent(QEvent* event) {
    m_bHovered = true;
    update();
    QWidget::enterEvent(event);
}

void CListWidgetItemShowDeviceGroup::leaveEvent(QEvent* event) {
    m_bHovered = false;
    update();
    QWidget::leaveEvent(event);
}

void CListWidgetItemShowDeviceGroup::mouseReleaseEvent(QMouseEvent* event) {
    // Only a left-button release counts. The position, in tile coordinates, lets the editor place
    // its limit tooltip.
    if (event->button() == Qt::LeftButton) emit signal_itemClick(event->pos());
    QWidget::mouseReleaseEvent(event);
}
