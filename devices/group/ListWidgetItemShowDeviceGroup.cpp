#include "devices/group/ListWidgetItemShowDeviceGroup.h"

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

CListWidgetItemShowDeviceGroup::CListWidgetItemShowDeviceGroup(bool candidate) : QWidget(nullptr), m_bCandidate(candidate) {
    InitDevicesResources();
    BuildForm();
    m_pPinMark->hide();
    if (m_bCandidate) {
        m_pRemove->hide();
        SetSelected(false);
    } else {
        m_pRemove->show();
        connect(m_pRemove, &QPushButton::clicked, this, &CListWidgetItemShowDeviceGroup::slot_btnClickClose);
    }
}

CListWidgetItemShowDeviceGroup::~CListWidgetItemShowDeviceGroup() {
    devicetile::DisconnectCover(this);
}

void CListWidgetItemShowDeviceGroup::BuildForm() {
    // Placed for the editor's 178 x 120 list items: the cover in the middle with room for
    // the 2-pixel frame around it, the mark or remove button over its top-right corner.
    setObjectName("CListWidgetItemShowDeviceGroup");
    setWindowTitle("CListWidgetItemShowDeviceGroup");
    resize(178, 120);

    m_pBk = new QWidget(this);
    m_pBk->setObjectName("widget_bk");
    m_pBk->setGeometry(CoverLeft, CoverTop, CoverWidth, CoverHeight);
    auto* column = new QVBoxLayout(m_pBk);
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    column->addStretch(1);
    m_pPinMark = new QWidget(m_pBk);
    m_pPinMark->setObjectName("widget");
    m_pPinMark->setFixedHeight(20);
    m_pPinMark->setAttribute(Qt::WA_StyledBackground);
    m_pPinMark->setStyleSheet("image: url(:/VQClient/Resources/devicelist_item_needpincode.png);");
    column->addWidget(m_pPinMark);
    m_pName = new QLabel(m_pBk);
    m_pName->setObjectName("label_deviceName");
    m_pName->setFixedHeight(30);
    m_pName->setAlignment(Qt::AlignCenter);
    m_pName->setStyleSheet("color: rgb(255,255,255); font-family: \"微软雅黑\"; font-size: 16px;");
    column->addWidget(m_pName);
    column->addStretch(1);

    m_pMark = new QWidget(this);
    m_pMark->setObjectName("widget_2");
    m_pMark->setGeometry(CoverLeft + CoverWidth - 22 - 4, CoverTop + 4, 22, 22);
    m_pMark->setAttribute(Qt::WA_StyledBackground);
    m_pRemove = new QPushButton(m_pMark);
    m_pRemove->setObjectName("pushButton");
    m_pRemove->setGeometry(0, 0, 22, 22);
    m_pRemove->setCursor(Qt::PointingHandCursor);
    m_pRemove->setFocusPolicy(Qt::NoFocus);
    const QString sprite = "url(:/VQClient/Resources/MultiVideoShow/MultiVideoShow_CreateGroup_DeleteItem.png)";
    m_pRemove->setStyleSheet(QString("QPushButton { border-image: %1 0 44 0 0; }"
                                     "QPushButton:hover { border-image: %1 0 22 0 22; }"
                                     "QPushButton:pressed { border-image: %1 0 0 0 44; }")
                                 .arg(sprite));
}

void CListWidgetItemShowDeviceGroup::SetDeviceName(QString name) {
    m_strName = name;
    m_pName->ensurePolished();  // the style sheet's font, not the default one
    m_pName->setText(GetElidedText(m_pName->fontMetrics(), name, NameWidth));
}

void CListWidgetItemShowDeviceGroup::SetSelected(bool selected) {
    m_bSelected = selected;
    if (m_bCandidate)
        m_pMark->setStyleSheet(QString("QWidget#widget_2 { border-image: %1 %2; }")
                                   .arg(kSelectSprite, selected ? "0 0 0 22" : "0 22 0 0"));
    update();
}

void CListWidgetItemShowDeviceGroup::SetNeedPinCode(bool needPin) {
    if (needPin == m_bNeedPin) return;
    m_bNeedPin = needPin;
    m_pPinMark->setVisible(needPin);
    update();
}

void CListWidgetItemShowDeviceGroup::RequestCoverImage() {
    ILogicLoadCameraFrameImg* loader = devicetile::CoverLoader();
    if (!loader) return;
    devicetile::RequestCameraCover(loader, this, m_strId, m_bNeedPin, &m_cover);
    update();
}

void CListWidgetItemShowDeviceGroup::slot_btnClickClose() { emit signal_itemClose(m_strId); }

void CListWidgetItemShowDeviceGroup::slot_updateDeviceListItemBKImg(QString astrDeviceID, QImage aoImg) {
    if (astrDeviceID != m_strId) return;
    m_cover = aoImg;
    update();
}

void CListWidgetItemShowDeviceGroup::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect cover = m_pBk->geometry();
    if (m_bSelected || m_bHovered) {
        painter.setPen(QPen(QColor(255, 130, 1), 2, Qt::SolidLine));
        painter.drawRect(cover.adjusted(-1, -1, 1, 1));
    }
    if (!m_cover.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(cover, m_cover);
    }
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
    if (event->button() == Qt::LeftButton) emit signal_itemClick(event->pos());
    QWidget::mouseReleaseEvent(event);
}
