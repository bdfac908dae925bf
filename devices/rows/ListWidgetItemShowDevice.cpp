/*
 * Builds one device-list row. The form's marks start hidden; the page then sets type, name,
 * groups, PIN and online state, and RequestCoverImage puts a picture into m_cover, which
 * paintEvent draws. A camera row's real frame comes later through slot_updateDeviceListItemBKImg,
 * which keeps only results for its own id. The more button and the context menu both open
 * ShowMoreMenu: for a group row it emits a signal to the page; for a camera row it opens the
 * chosen group.
 */
#include "devices/rows/ListWidgetItemShowDevice.h"
#include "ui_ListWidgetItemShowDevice.h"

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
// The function ShowMoreMenu runs its menus through. SetMenuRunner swaps it, and a null runner puts
// this cursor default back.
CListWidgetItemShowDevice::MenuRunner g_menuRunner = &ExecAtCursor;

}  // namespace

void CListWidgetItemShowDevice::SetMenuRunner(MenuRunner runner) { g_menuRunner = runner ? runner : &ExecAtCursor; }

CListWidgetItemShowDevice::CListWidgetItemShowDevice(QListWidget* list)
    : QWidget(nullptr), m_pList(list), ui(new Ui::CListWidgetItemShowDevice()) {
    InitDevicesResources();
    ui->setupUi(this);
    // The PIN mark, menu button, offline time and offline mark all start hidden, and the setters
    // below show them as needed.
    ui->widget->hide();
    ui->pushButton->hide();
    ui->label_unlineTime->hide();
    ui->widget_unline->hide();
    connect(ui->pushButton, &QPushButton::clicked, this, &CListWidgetItemShowDevice::slot_btnClickMore);
}

CListWidgetItemShowDevice::~CListWidgetItemShowDevice() {
    devicetile::DisconnectCover(this);
}

void CListWidgetItemShowDevice::SetItemType(int type) {
    m_iItemType = type;
    // One button serves as a group's menu button and as a camera's in-group mark, so a camera row
    // keeps it hidden until a group is added.
    if (IsGroup()) {
        ui->pushButton->setStyleSheet(kGroupMoreStyle);
        ui->pushButton->show();
    } else {
        ui->pushButton->hide();
    }
}

void CListWidgetItemShowDevice::SetDeviceName(QString name) {
    ui->label_deviceName->ensurePolished();  // the style sheet's font, not the default one
    ui->label_deviceName->setText(GetElidedText(ui->label_deviceName->fontMetrics(), name, NameWidth));
}

void CListWidgetItemShowDevice::ShowInGroupButton() {
    ui->pushButton->setStyleSheet(kInGroupStyle);
    ui->pushButton->show();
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
    // Only the first entry with that id goes. The mark stays while any group remains.
    for (auto it = m_groups.begin(); it != m_groups.end(); ++it) {
        if (it->first == groupId) {
            m_groups.erase(it);
            break;
        }
    }
    if (m_groups.empty()) ui->pushButton->hide();
}

void CListWidgetItemShowDevice::SetNeedPinCode(bool needPin, bool reload) {
    // An unchanged state returns early, so a repeated call neither toggles the mark nor asks for a
    // cover again.
    if (needPin == m_bNeedPin) return;
    m_bNeedPin = needPin;
    ui->widget->setVisible(needPin);
    if (reload) RequestCoverImage();
}

void CListWidgetItemShowDevice::RequestCoverImage() {
    ILogicLoadCameraFrameImg* loader = devicetile::CoverLoader();
    if (!loader) return;
    // Group rows get a fixed placeholder and nothing is requested. A camera row goes through
    // RequestCameraCover, which may also connect this row for its last frame.
    if (m_iItemType == TypeGroup2x2)
        m_cover = loader->MakeFrameImage(0);
    else if (m_iItemType == TypeGroup3x3)
        m_cover = loader->MakeFrameImage(1);
    else
        devicetile::RequestCameraCover(loader, this, m_strId, m_bNeedPin, &m_cover);
    update();
}

void CListWidgetItemShowDevice::SetOnlineState(bool online, int lastOnlineTime) {
    // A camera that was never seen online has no time (0): it shows the mark without one
    // rather than a date in 1970.
    const bool timeKnown = lastOnlineTime > 0;
    ui->widget_unline->setVisible(!online);
    ui->label_unlineTime->setVisible(!online && timeKnown);
    if (!online && timeKnown) {
        const QDateTime when = QDateTime::fromSecsSinceEpoch(lastOnlineTime).toLocalTime();
        ui->label_unlineTime->setText(tr("Offline time:") + when.toString("yyyy/MM/dd hh:mm:ss"));
    } else {
        ui->label_unlineTime->clear();
    }
}

void CListWidgetItemShowDevice::ShowMoreMenu() {
    const bool isGroup = IsGroup();
    // A camera in no group has nothing to offer, so no menu opens.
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
        // Each action carries its group's id as data, read back once the menu has closed.
        for (const auto& group : m_groups) menu->addAction(group.second)->setData(group.first);
    }
    QAction* chosen = g_menuRunner(menu);
    if (!self || !menu) return;
    // What is needed from the chosen action is copied out first, because deleting the menu deletes
    // its actions too.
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
    // Asks the page to select the group's row by its decimal id (group 7 as "7"). If that fails,
    // the live-view manager opens the group straight from the group store.
    if (!page->SelectDeviceByIdChecked(true, id, false, false))
        CCameraShowMgr::GetInstance()->OpenCameraShowGroup(id, CCameraGroupMgr::GetInstance()->GetGroup(groupId));
}

void CListWidgetItemShowDevice::slot_btnClickMore() { ShowMoreMenu(); }

void CListWidgetItemShowDevice::slot_updateDeviceListItemBKImg(QString astrDeviceID, QImage aoImg) {
    // The loader's results for other cameras reach this slot too, so only this row's id is taken.
    if (astrDeviceID != m_strId) return;
    m_cover = aoImg;
    update();
}

QRect CListWidgetItemShowDevice::CoverRect() const {
    // With the vertical scroll bar shown, the cover is six pixels narrower (177 instead of 183) so
    // it stays clear of the bar. Both sizes are 98 high from (2,2).
    return CListWidgetShowDeviceList::IsVerticalScrollBarShown(m_pList) ? QRect(2, 2, 177, 98) : QRect(2, 2, 183, 98);
}

void CListWidgetItemShowDevice::paintEvent(QPaintEvent* event) {
    // A null cover, when there is no loader or nothing has arrived yet, draws nothing.
    if (!m_cover.isNull()) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(CoverRect(), m_cover);
    }
    QWidget::paintEvent(event);
}

void CListWidgetItemShowDevice::contextMenuEvent(QContextMenuEvent* event) {
    // Accepted so the event stops at the row, and a right-click opens the same menu as the button.
    event->accept();
    ShowMoreMenu();
}
