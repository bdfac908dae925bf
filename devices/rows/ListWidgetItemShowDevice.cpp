#include "devices/rows/ListWidgetItemShowDevice.h"

#include "app/common/CommonHelpers.h"
#include "camera/showmgr/CameraShowMgr.h"
#include "devices/DevicesResources.h"
#include "devices/rows/DeviceTileCover.h"
#include "devices/rows/ListWidgetShowDeviceList.h"
#include "services/stores/CameraGroupMgr.h"
#include "shell/interface/ILogicLoadCameraFrameImg.h"
#include "shell/interface/IUIDeviceList.h"
#include "shell/interface/IVQInterface.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const char* const kGroupMoreStyle =
    "border-image: url(:/VQClient/Resources/MultiVideoShow/MultiVideoShow_DeviceList_GroupItemMore.png);";
const char* const kInGroupStyle =
    "border-image: url(:/VQClient/Resources/MultiVideoShow/MultiVideoShow_DeviceList_ItemCameraInGroup.png);";

QAction* ExecAtCursor(QMenu* menu) { return menu->exec(QCursor::pos()); }
CListWidgetItemShowDevice::MenuRunner g_menuRunner = &ExecAtCursor;

}  // namespace

void CListWidgetItemShowDevice::SetMenuRunner(MenuRunner runner) { g_menuRunner = runner ? runner : &ExecAtCursor; }

CListWidgetItemShowDevice::CListWidgetItemShowDevice(QListWidget* list) : QWidget(nullptr), m_pList(list) {
    InitDevicesResources();
    BuildForm();
    m_pPinMark->hide();
    m_pMore->hide();
    m_pUnlineTime->hide();
    m_pUnline->hide();
    connect(m_pMore, &QPushButton::clicked, this, &CListWidgetItemShowDevice::slot_btnClickMore);
}

CListWidgetItemShowDevice::~CListWidgetItemShowDevice() {
    devicetile::DisconnectCover(this);
}

void CListWidgetItemShowDevice::BuildForm() {
    setObjectName("CListWidgetItemShowDevice");
    setWindowTitle("CListWidgetItemShowDevice");
    resize(283, 132);
    auto* row = new QHBoxLayout(this);
    row->setObjectName("horizontalLayout");
    row->setSpacing(0);
    row->setContentsMargins(2, 2, 2, 2);
    m_pBk = new QWidget(this);
    m_pBk->setObjectName("widget_bk");
    row->addWidget(m_pBk);

    auto* column = new QVBoxLayout(m_pBk);
    column->setObjectName("verticalLayout");
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    column->addItem(new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));

    m_pUnline = new QWidget(m_pBk);
    m_pUnline->setObjectName("widget_unline");
    m_pUnline->setFixedHeight(30);
    m_pUnline->setMinimumWidth(30);
    m_pUnline->setStyleSheet("image: url(:/VQClient/Resources/unline.png);");
    m_pUnline->setAttribute(Qt::WA_StyledBackground);
    column->addWidget(m_pUnline);

    m_pPinMark = new QWidget(m_pBk);
    m_pPinMark->setObjectName("widget");
    m_pPinMark->setFixedHeight(20);
    m_pPinMark->setMinimumWidth(16);
    m_pPinMark->setStyleSheet("image: url(:/VQClient/Resources/devicelist_item_needpincode.png);");
    m_pPinMark->setAttribute(Qt::WA_StyledBackground);
    column->addWidget(m_pPinMark);

    m_pName = new QLabel(m_pBk);
    m_pName->setObjectName("label_deviceName");
    m_pName->setFixedHeight(28);
    m_pName->setStyleSheet("color:rgb(255,255,255);\nfont-family: \"微软雅黑\";\nfont-size: 16px;");
    m_pName->setAlignment(Qt::AlignCenter);
    column->addWidget(m_pName);

    m_pUnlineTime = new QLabel(m_pBk);
    m_pUnlineTime->setObjectName("label_unlineTime");
    m_pUnlineTime->setFixedHeight(24);
    m_pUnlineTime->setStyleSheet("color:rgb(255,255,255);\nfont-family: \"Segoe UI\";\nfont-size: 12px;");
    m_pUnlineTime->setAlignment(Qt::AlignCenter);
    column->addWidget(m_pUnlineTime);

    auto* bottom = new QVBoxLayout;
    bottom->setObjectName("verticalLayout_2");
    bottom->setSpacing(0);
    bottom->setContentsMargins(-1, 0, -1, 0);
    bottom->addItem(new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    m_pMore = new QPushButton(m_pBk);
    m_pMore->setObjectName("pushButton");
    m_pMore->setFixedSize(34, 20);
    m_pMore->setCursor(Qt::PointingHandCursor);
    m_pMore->setStyleSheet(kGroupMoreStyle);
    bottom->addWidget(m_pMore, 0, Qt::AlignRight | Qt::AlignBottom);
    column->addLayout(bottom);
}

void CListWidgetItemShowDevice::SetItemType(int type) {
    m_iItemType = type;
    if (IsGroup()) {
        m_pMore->setStyleSheet(kGroupMoreStyle);
        m_pMore->show();
    } else {
        m_pMore->hide();
    }
}

void CListWidgetItemShowDevice::SetDeviceName(QString name) {
    m_pName->ensurePolished();  // the style sheet's font, not the default one
    m_pName->setText(GetElidedText(m_pName->fontMetrics(), name, NameWidth));
}

void CListWidgetItemShowDevice::ShowInGroupButton() {
    m_pMore->setStyleSheet(kInGroupStyle);
    m_pMore->show();
}

void CListWidgetItemShowDevice::SetCameraGroups(const GroupList& groups) {
    m_groups = groups;
    if (!m_groups.empty()) ShowInGroupButton();
}

void CListWidgetItemShowDevice::AddCameraGroup(const std::pair<int, QString>& group) {
    m_groups.push_back(group);
    ShowInGroupButton();
}

void CListWidgetItemShowDevice::RemoveCameraGroup(int groupId) {
    for (auto it = m_groups.begin(); it != m_groups.end(); ++it) {
        if (it->first == groupId) {
            m_groups.erase(it);
            break;
        }
    }
    if (m_groups.empty()) m_pMore->hide();
}

void CListWidgetItemShowDevice::SetNeedPinCode(bool needPin, bool reload) {
    if (needPin == m_bNeedPin) return;
    m_bNeedPin = needPin;
    m_pPinMark->setVisible(needPin);
    if (reload) RequestCoverImage();
}

void CListWidgetItemShowDevice::RequestCoverImage() {
    ILogicLoadCameraFrameImg* loader = devicetile::CoverLoader();
    if (!loader) return;
    if (m_iItemType == TypeGroup2x2)
        m_cover = loader->MakeFrameImage(0);
    else if (m_iItemType == TypeGroup3x3)
        m_cover = loader->MakeFrameImage(1);
    else
        devicetile::RequestCameraCover(loader, this, m_strId, m_bNeedPin, &m_cover);
    update();
}

void CListWidgetItemShowDevice::SetOnlineState(bool online, int lastOnlineTime) {
    m_pUnline->setVisible(!online);
    m_pUnlineTime->setVisible(!online);
    if (!online) {
        const QDateTime when = QDateTime::fromSecsSinceEpoch(lastOnlineTime).toLocalTime();
        m_pUnlineTime->setText(tr("Offline time:") + when.toString("yyyy/MM/dd hh:mm:ss"));
    }
}

void CListWidgetItemShowDevice::ShowMoreMenu() {
    const bool isGroup = IsGroup();
    if (!isGroup && m_groups.empty()) return;
    // A device-list reply may rebuild the list while the menu is open and delete this row
    // (and the menu, its child): nothing of either is used after that.
    QPointer<CListWidgetItemShowDevice> self(this);
    QPointer<QMenu> menu(new QMenu(this));
    QAction* edit = nullptr;
    QAction* cancel = nullptr;
    if (isGroup) {
        edit = menu->addAction(tr("Edit group"));
        cancel = menu->addAction(tr("Cancel group"));
    } else {
        for (const auto& group : m_groups) menu->addAction(group.second)->setData(group.first);
    }
    QAction* chosen = g_menuRunner(menu);
    if (!self || !menu) return;
    QVariant data;
    if (chosen) data = chosen->data();
    const bool chose = chosen != nullptr;
    const bool choseCancel = chosen && chosen == cancel;
    const bool choseEdit = chosen && chosen == edit;
    delete menu;
    if (!chose) return;
    if (isGroup) {
        if (choseCancel)
            emit signal_RemoveMe();
        else if (choseEdit)
            emit signal_EditMeGroup();
        return;
    }
    if (data.type() != QVariant::Int) return;
    const int groupId = data.toInt();
    auto* page = QueryInterface<IUIDeviceList>(GetInterfaceMgr());
    if (!page) return;
    const QString id = QString::number(groupId);
    if (!page->SelectDeviceByIdChecked(true, id, false, false))
        CCameraShowMgr::GetInstance()->OpenCameraShowGroup(id, CCameraGroupMgr::GetInstance()->GetGroup(groupId));
}

void CListWidgetItemShowDevice::slot_btnClickMore() { ShowMoreMenu(); }

void CListWidgetItemShowDevice::slot_updateDeviceListItemBKImg(QString astrDeviceID, QImage aoImg) {
    if (astrDeviceID != m_strId) return;
    m_cover = aoImg;
    update();
}

QRect CListWidgetItemShowDevice::CoverRect() const {
    return CListWidgetShowDeviceList::IsVerticalScrollBarShown(m_pList) ? QRect(2, 2, 177, 98) : QRect(2, 2, 183, 98);
}

void CListWidgetItemShowDevice::paintEvent(QPaintEvent* event) {
    if (!m_cover.isNull()) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(CoverRect(), m_cover);
    }
    QWidget::paintEvent(event);
}

void CListWidgetItemShowDevice::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    ShowMoreMenu();
}
