/*
 * Shows the account's camera groups and then its cameras as rows of one list, narrowed by a name
 * filter. The current row is tracked in m_pCurrentItem and opened through CCameraShowMgr; leaving
 * a camera row sends a new has-PIN query for it. m_rows maps ids to row widgets so that online
 * checks and group changes reach the rows. m_onlineStates keeps each camera's last state across
 * rebuilds. The list also runs a three-dot loading animation on a timer, creates, edits and
 * removes groups through CCameraGroupMgr, and times how long the list is open through an event
 * filter.
 */
#include "devices/page/UISetDeviceList.h"
#include "ui_UISetDeviceList.h"

#include "app/common/CommonHelpers.h"
#include "camera/adapter/PBaseCameraStateMgr.h"
#include "camera/showmgr/CameraShowMgr.h"
#include "camera/showmgr/CameraShowRecords.h"
#include "devices/DevicesResources.h"
#include "devices/group/UICameraGroupCreate.h"
#include "devices/group/UICameraGroupCreateSelectType.h"
#include "devices/rows/ListWidgetItemShowDevice.h"
#include "devices/rows/ListWidgetShowDeviceList.h"
#include "services/analytics/VQClientDAMgr.h"
#include "services/session/VQUserInfoMgr.h"
#include "services/stores/CameraGroupMgr.h"
#include "shell/interface/ILogicDeivceList.h"
#include "shell/interface/IUIAlertMsgList.h"
#include "shell/interface/IUIVQVideoShowMain.h"
#include "shell/interface/IVQInterface.h"
#include "shell/popup/VQCommonShowDlg.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimerEvent>
#include <QVBoxLayout>

#include <set>

namespace {

template <class I>
I* Find() {
    return QueryInterface<I>(GetInterfaceMgr());
}

// A decimal group id; false when the text is not one.
bool ReadGroupId(const QString& text, int* id) {
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (ok && id) *id = value;
    return ok;
}

QString DotStyle(int picture) {
    // picture is the number of a dot image in the resources; the animation uses 1 to 3.
    return QString("border-image: url(:/loadingstate_dot_imgs/Resources/loadingstate_dot_imgs/%1.png);").arg(picture);
}

}  // namespace

CUISetDeviceList::CUISetDeviceList(QWidget* parent) : QWidget(parent), ui(new Ui::CUISetDeviceList()) {
    // The device resources are set up before setupUi builds the form.
    InitDevicesResources();
    ui->setupUi(this);
    CNoFocusRectangleStyle::InstallOn(ui->listWidget);
    ui->listWidget->setItemDelegate(new CListWidgetDeviceListStyledItemDelegate(ui->listWidget, ui->listWidget));
    // The filter watches the list's show, hide and resize events for usage timing; see
    // eventFilter.
    ui->listWidget->installEventFilter(this);

    connect(ui->listWidget, &QListWidget::itemClicked, this, &CUISetDeviceList::slot_itemClicked);
    connect(ui->pushButton_refresh, &QPushButton::clicked, this, &CUISetDeviceList::slot_btnClickRefresh);
    connect(ui->pushButton_bindDevice, &QPushButton::clicked, this, &CUISetDeviceList::slot_btnClickBindDevice);
    connect(ui->pushButton_CreateCameraGroup, &QPushButton::clicked, this,
            &CUISetDeviceList::slot_btnClickCreateCameraGroup);
    connect(ui->pushButton_buyCloudStorage, &QPushButton::clicked, this,
            &CUISetDeviceList::slot_pushButton_buyCloudStorage_clicked);
    connect(ui->lineEdit_filterDeviceName, &QLineEdit::textChanged, this,
            &CUISetDeviceList::slot_lineedit_filterDeviceNameChanged);
    connect(ui->pushButton_filter, &QPushButton::clicked, this, &CUISetDeviceList::slot_btnclick_Filter);
    connect(ui->pushButton_filterCancel, &QPushButton::clicked, this, &CUISetDeviceList::slot_btnclick_cancelFilter);
    // The adapter may not exist yet, so FillDeviceList calls this again on every fill.
    ConnectAdapter();

    // The page starts empty, and group creation stays off until a fill produces rows.
    SetListState(ListStateEmpty);
    ui->stackedWidget_title->setCurrentIndex(0);
    ui->pushButton_CreateCameraGroup->setEnabled(false);
    ui->pushButton_buyCloudStorage->hide();
}

CListWidgetShowDeviceList* CUISetDeviceList::ListWidget() const { return ui->listWidget; }

CUISetDeviceList::~CUISetDeviceList() {
    StopLoadingAnimation();
    delete m_pOpenGroupEditor;
}

void CUISetDeviceList::ConnectAdapter() {
    // The camera-session adapter comes into being with the first device list; from then on
    // its online checks reach the rows (once per adapter, whichever adapter is the current one).
    CPBaseCameraStateMgr* adapter = CPBaseCameraStateMgr::Current();
    if (!adapter) return;
    // UniqueConnection keeps the repeated calls from FillDeviceList from connecting the same
    // adapter more than once.
    connect(adapter, &CPBaseCameraStateMgr::signal_CheckOnlineRes, this, &CUISetDeviceList::slot_UpdateDeviceStatus,
            Qt::UniqueConnection);
}

void CUISetDeviceList::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) ui->retranslateUi(this);
    QWidget::changeEvent(event);
}

// ---- rows ----

CListWidgetItemShowDevice* CUISetDeviceList::RowOf(QListWidgetItem* item) const {
    // A null item, or an item whose widget is not a device row, gives null.
    return item ? qobject_cast<CListWidgetItemShowDevice*>(ui->listWidget->itemWidget(item)) : nullptr;
}

int CUISetDeviceList::RowCount() const { return ui->listWidget->count(); }

CListWidgetItemShowDevice* CUISetDeviceList::AppendRow(int index) {
    auto* item = new QListWidgetItem;
    item->setSizeHint(QSize(RowHintWidth, RowHintHeight));
    // A negative index appends, and 0 puts the row on top (used for a new group). The item must be
    // in the list before setItemWidget attaches the row widget.
    if (index < 0)
        ui->listWidget->addItem(item);
    else
        ui->listWidget->insertItem(index, item);
    auto* row = new CListWidgetItemShowDevice(ui->listWidget);
    ui->listWidget->setItemWidget(item, row);
    return row;
}

void CUISetDeviceList::SetupGroupRow(CListWidgetItemShowDevice* row, int gridType, const QString& name, int id) {
    // gridType 0 makes a 2x2 group row; any other value makes a 3x3 row.
    row->SetItemType(gridType == 0 ? CListWidgetItemShowDevice::TypeGroup2x2 : CListWidgetItemShowDevice::TypeGroup3x3);
    row->SetDeviceName(name);
    row->SetDeviceId(QString::number(id));
    row->RequestCoverImage();
    // Groups are registered under their decimal id text in the same map as cameras' uids.
    m_rows.insert(row->GetDeviceId(), row);
    connect(row, &CListWidgetItemShowDevice::signal_RemoveMe, this, &CUISetDeviceList::slot_removeCameraGroup);
    connect(row, &CListWidgetItemShowDevice::signal_EditMeGroup, this, &CUISetDeviceList::slot_editCameraGroup);
}

// The kind must match, group ids are compared as numbers and camera ids as exact text. A
// non-numeric group id returns null without scanning.
QListWidgetItem* CUISetDeviceList::FindItem(bool isGroup, const QString& id) const {
    int groupId = 0;
    if (isGroup && !ReadGroupId(id, &groupId)) return nullptr;
    for (int i = 0; i < ui->listWidget->count(); ++i) {
        QListWidgetItem* item = ui->listWidget->item(i);
        CListWidgetItemShowDevice* row = RowOf(item);
        if (!row || row->IsGroup() != isGroup) continue;
        if (isGroup) {
            int rowId = 0;
            if (ReadGroupId(row->GetDeviceId(), &rowId) && rowId == groupId) return item;
        } else if (row->GetDeviceId() == id) {
            return item;
        }
    }
    return nullptr;
}

// ---- IUIDeviceList ----

void CUISetDeviceList::ClearDeviceList() {
    ClearRows();
    // the list goes with its account (sign-out, exit): so do the cameras' last known states
    m_onlineStates.clear();
}

void CUISetDeviceList::ClearRows() {
    // clear() deletes every item and its row widget, so the current pointer and the id map are
    // reset with it to avoid stale pointers.
    m_pCurrentItem = nullptr;
    ui->listWidget->clear();
    m_rows.clear();
}

void CUISetDeviceList::FillDeviceList() {
    // Connects the adapter if it has come into being since the last fill.
    ConnectAdapter();
    ClearRows();

    // The row to mark: what the live view shows, else the alert list's filter on the alert page.
    CCameraShowMgr* show = CCameraShowMgr::GetInstance();
    const int mode = show->GetShowMode();
    int selectedGroup = -1;
    QString selectedCamera;
    if (mode == CCameraShowMgr::ShowOne) {
        selectedCamera = show->GetCurShowID();
    } else if (mode == CCameraShowMgr::ShowGroup2x2 || mode == CCameraShowMgr::ShowGroup3x3) {
        // In a group mode the shown id is read as a number; text that is not a number gives 0.
        selectedGroup = show->GetCurShowID().toInt();
    } else if (auto* pane = Find<IUIVQVideoShowMain>()) {
        if (pane->GetPage() == 2) {
            STRU_ALERT_FILTER_DEVICE filter;
            if (auto* alerts = Find<IUIAlertMsgList>()) alerts->GetFilterDeviceId(&filter);
            // A group filter with an id marks that group; a camera filter marks its camera. An
            // empty camera id marks nothing.
            if (filter.isGroup && !filter.id.isEmpty())
                selectedGroup = filter.id.toInt();
            else if (!filter.isGroup)
                selectedCamera = filter.id;
        }
    }

    // Marks a row as current without opening it, since the show already displays it.
    auto select = [this](QListWidgetItem* item) {
        ui->listWidget->setCurrentItem(item);
        m_pCurrentItem = item;
    };

    CCameraGroupMgr* groups = CCameraGroupMgr::GetInstance();
    QList<STRU_CAMERA_GROUP> groupList;
    // Groups come first so they sit above the cameras; both are narrowed by the same filter text.
    groups->GetGroupsByName(m_strFilter, &groupList);
    for (const STRU_CAMERA_GROUP& group : groupList) {
        CListWidgetItemShowDevice* row = AppendRow(-1);
        SetupGroupRow(row, group.gridType, group.name, group.id);
        if (group.id == selectedGroup) select(ui->listWidget->item(ui->listWidget->count() - 1));
    }

    // Maps each camera uid to the (group id, group name) pairs it belongs to.
    std::map<QString, QList<QPair<int, QString>>> membership;
    groups->GetGroupsOfCameras(&membership);

    DeviceInfoMap devices;
    CVQUserInfoMgr::GetInstance()->GetDevicesByName(m_strFilter, &devices);
    for (const auto& entry : devices) {
        const STRU_DEVICE_INFO& device = entry.second;
        CListWidgetItemShowDevice* row = AppendRow(-1);
        row->SetDeviceName(device.name);
        row->SetDeviceId(device.uid);
        row->SetNeedPinCode(device.hasPincode, false);
        row->RequestCoverImage();
        const auto found = membership.find(device.uid);
        // Only cameras in at least one group get group tags.
        if (found != membership.end() && !found->second.isEmpty()) {
            CListWidgetItemShowDevice::GroupList list;
            for (const auto& pair : found->second) list.emplace_back(pair.first, pair.second);
            row->SetCameraGroups(list);
        }
        m_rows.insert(device.uid, row);
        const auto known = m_onlineStates.constFind(device.uid);
        // The last known online state is put back at once, without waiting for the next check.
        if (known != m_onlineStates.constEnd()) row->SetOnlineState(known->online, known->lastOnlineTime);
        if (!selectedCamera.isEmpty() && device.uid == selectedCamera)
            select(ui->listWidget->item(ui->listWidget->count() - 1));
    }

    // A filter that hides everything also shows the empty page and turns group creation off.
    if (ui->listWidget->count() == 0) {
        SetListState(ListStateEmpty);
        ui->pushButton_CreateCameraGroup->setEnabled(false);
    } else {
        SetListState(ListStateList);
        ui->pushButton_CreateCameraGroup->setEnabled(true);
    }
    show->RemoveDeletedDevices();
}

void CUISetDeviceList::RefreshDeviceList() {
    // The rows go away at once and come back when the completed list is filled again.
    ClearRows();
    ui->pushButton_CreateCameraGroup->setEnabled(false);
    if (auto* logic = Find<ILogicDeivceList>()) logic->SendGetDeviceList();
}

void CUISetDeviceList::SetListState(int state) {
    // Loading and failure share page_2: loading shows the dots and hides the failure label,
    // failure does the reverse. Unknown states change nothing.
    switch (state) {
    case ListStateList:
        ui->stackedWidget->setCurrentWidget(ui->page);
        StopLoadingAnimation();
        break;
    case ListStateLoading:
        ui->stackedWidget->setCurrentWidget(ui->page_2);
        for (QWidget* dot : {ui->widget_load1, ui->widget_load2, ui->widget_load3}) dot->show();
        SetDots(1, 2, 3);
        ui->label_devicelistfail->hide();
        StartLoadingAnimation();
        break;
    case ListStateEmpty:
        ui->stackedWidget->setCurrentWidget(ui->page_empty);
        StopLoadingAnimation();
        break;
    case ListStateFailed:
        ui->stackedWidget->setCurrentWidget(ui->page_2);
        for (QWidget* dot : {ui->widget_load1, ui->widget_load2, ui->widget_load3}) dot->hide();
        ui->label_devicelistfail->show();
        StopLoadingAnimation();
        break;
    default: break;
    }
}

void CUISetDeviceList::SelectDeviceById(bool isGroup, QString id) {
    // Marks a row without opening it. When the current row is of the same kind and differs from
    // the target, it is left (has-PIN queries) and unmarked first. A current row of the other kind
    // is neither left nor unmarked.
    if (isGroup && !ReadGroupId(id, nullptr)) return;
    if (CListWidgetItemShowDevice* current = RowOf(m_pCurrentItem)) {
        if (current->IsGroup() == isGroup) {
            if (FindItem(isGroup, id) == m_pCurrentItem) return;
            LeaveItem(m_pCurrentItem);
            ui->listWidget->setCurrentItem(nullptr);
            m_pCurrentItem = nullptr;
        }
    }
    // An id that matches no row leaves nothing marked when the old row was left above.
    if (QListWidgetItem* item = FindItem(isGroup, id)) {
        m_pCurrentItem = item;
        ui->listWidget->setCurrentItem(item);
    }
}

// Like SelectDeviceById, but the found row is also opened. Groups are never restored, and the
// return says whether the id was found or was already current.
bool CUISetDeviceList::SelectDeviceByIdChecked(bool isGroup, QString id, bool clearPin, bool restore) {
    if (isGroup && !ReadGroupId(id, nullptr)) return false;
    if (CListWidgetItemShowDevice* current = RowOf(m_pCurrentItem)) {
        if (current->IsGroup() == isGroup) {
            if (FindItem(isGroup, id) == m_pCurrentItem) return true;
            LeaveItem(m_pCurrentItem);
        }
    }
    QListWidgetItem* item = FindItem(isGroup, id);
    if (!item) return false;
    m_pCurrentItem = item;
    ui->listWidget->setCurrentItem(item);
    OpenItem(item, clearPin, isGroup ? false : restore);
    return true;
}

void CUISetDeviceList::ClearSelection() {
    ui->listWidget->setCurrentItem(nullptr);
    if (m_pCurrentItem) {
        LeaveItem(m_pCurrentItem);
        m_pCurrentItem = nullptr;
    }
}

bool CUISetDeviceList::GetCurrentDevice(bool* isGroup, QString* id) {
    CListWidgetItemShowDevice* row = RowOf(m_pCurrentItem);
    if (!row) return false;
    if (isGroup) *isGroup = row->IsGroup();
    if (id) *id = row->GetDeviceId();
    return true;
}

// Reopens the current row with the given PIN and restore choices; with no current row it does
// nothing.
void CUISetDeviceList::SetCurrentItemState(bool clearPin, bool restore) {
    if (m_pCurrentItem) OpenItem(m_pCurrentItem, clearPin, restore);
}

void CUISetDeviceList::OnEscapeKey() {
    // An open group editor takes Escape first; otherwise a visible filter box is cancelled.
    if (m_pOpenGroupEditor)
        m_pOpenGroupEditor->OnEscapeKey();
    else if (ui->lineEdit_filterDeviceName->isVisible())
        slot_btnclick_cancelFilter();
}

// ---- opening and leaving rows ----

void CUISetDeviceList::OpenItem(QListWidgetItem* item, bool clearPin, bool restore) {
    CListWidgetItemShowDevice* row = RowOf(item);
    if (!row) return;
    CCameraShowMgr* show = CCameraShowMgr::GetInstance();
    if (row->IsGroup()) {
        int id = 0;
        // A group row opens its stored group record in the show; a non-numeric id opens nothing.
        if (!ReadGroupId(row->GetDeviceId(), &id)) return;
        show->OpenCameraShowGroup(row->GetDeviceId(), CCameraGroupMgr::GetInstance()->GetGroup(id));
        return;
    }
    if (clearPin) {
        // clearPin drops the PIN entered before, kept in the globals, before the camera opens.
        g_strPinCode.clear();
        g_strPinCodeDeviceId.clear();
    }
    const QString id = row->GetDeviceId();
    // The row's need-PIN mark is refreshed from the session's has-PIN state before the camera
    // opens.
    row->SetNeedPinCode(CVQUserInfoMgr::GetInstance()->IsDeviceHasPincode(id), true);
    show->OpenCameraShowOne(id, restore);
}

void CUISetDeviceList::LeaveItem(QListWidgetItem* item) {
    CListWidgetItemShowDevice* row = RowOf(item);
    auto* logic = Find<ILogicDeivceList>();
    if (!row || !logic) return;
    // Leaving a camera asks again whether it has a PIN, so the session's answer is fresh for its
    // next opening.
    if (!row->IsGroup()) {
        logic->SendIsHavePinCode(row->GetDeviceId());
        return;
    }
    int id = 0;
    if (!ReadGroupId(row->GetDeviceId(), &id)) return;
    const STRU_CAMERA_GROUP group = CCameraGroupMgr::GetInstance()->GetGroup(id);
    // For a group, every member camera that still exists in the session is queried.
    for (const auto& camera : group.cameras)
        if (CVQUserInfoMgr::GetInstance()->IsDeviceExist(camera.second)) logic->SendIsHavePinCode(camera.second);
}

void CUISetDeviceList::slot_itemClicked(QListWidgetItem* item) {
    if (!item) return;
    CCameraShowMgr* show = CCameraShowMgr::GetInstance();
    if (item == m_pCurrentItem) {
        CListWidgetItemShowDevice* row = RowOf(item);
        // Clicking the current row focuses PIN input when the show manager's mode and id equal the
        // row's type and id; otherwise the row is opened again.
        if (row && row->GetItemType() == show->GetShowMode() && row->GetDeviceId() == show->GetCurShowID())
            show->SetPinCodeInputFocus();
        else
            OpenItem(item, true, false);
        return;
    }
    // The show may refuse to close its current view, and then the click changes nothing.
    if (!show->CanCloseCameraShow()) return;
    if (m_pCurrentItem) {
        LeaveItem(m_pCurrentItem);
        m_pCurrentItem = nullptr;
    }
    m_pCurrentItem = item;
    OpenItem(item, true, false);
}

// ---- groups ----

QList<CListWidgetItemShowDevice*> CUISetDeviceList::CameraRows(const std::map<int, QString>& cameras) const {
    // Camera ids are mapped to their rows. Cameras without a row (filtered out or gone) and group
    // rows are skipped.
    QList<CListWidgetItemShowDevice*> rows;
    for (const auto& camera : cameras) {
        CListWidgetItemShowDevice* row = m_rows.value(camera.second, nullptr);
        if (row && !row->IsGroup()) rows.append(row);
    }
    return rows;
}

void CUISetDeviceList::AddGroupToCameraItems(int groupId, QString name, const std::map<int, QString>& cameras) {
    for (CListWidgetItemShowDevice* row : CameraRows(cameras)) row->AddCameraGroup({groupId, name});
}

void CUISetDeviceList::RemoveGroupFromCameraItems(int groupId, const std::map<int, QString>& cameras) {
    for (CListWidgetItemShowDevice* row : CameraRows(cameras)) row->RemoveCameraGroup(groupId);
}

bool CUISetDeviceList::CloseShownGroup(int groupId) {
    CCameraShowMgr* show = CCameraShowMgr::GetInstance();
    const int mode = show->GetShowMode();
    int shown = 0;
    // Only a group display whose id equals groupId is closed; the return tells the caller whether
    // it was.
    if ((mode == CCameraShowMgr::ShowGroup2x2 || mode == CCameraShowMgr::ShowGroup3x3) &&
        ReadGroupId(show->GetCurShowID(), &shown) && shown == groupId) {
        show->CloseAllCameraShow(false);
        return true;
    }
    return false;
}

void CUISetDeviceList::slot_btnClickCreateCameraGroup() {
    CCameraGroupMgr* groups = CCameraGroupMgr::GetInstance();
    // The group count is checked before any dialog is shown.
    if (groups->GetGroupCount() >= MaxGroupCount) {
        CVQCommonShowDlg::ShowMsg(
            tr("You can create up to %1 camera groups ,\n you have created the maximum number of groups allowed")
                .arg(MaxGroupCount),
            1);
        return;
    }
    const int choice = CUICameraGroupCreateSelectType::SelectGroupType(this);
    int maxCount = 0, gridType = 0;
    // 2x2 allows four cameras and grid type 0; 3x3 allows nine and grid type 1. Any other choice
    // cancels.
    if (choice == CUICameraGroupCreateSelectType::Choice2x2) {
        maxCount = 4;
        gridType = 0;
    } else if (choice == CUICameraGroupCreateSelectType::Choice3x3) {
        maxCount = 9;
        gridType = 1;
    } else {
        return;
    }
    // The editor is kept in m_pOpenGroupEditor while it runs, so OnEscapeKey can reach it.
    delete m_pOpenGroupEditor;
    m_pOpenGroupEditor = new CUICameraGroupCreate(maxCount, this, CUICameraGroupCreate::ModeCreate, QString(), {});
    m_pOpenGroupEditor->ExecCentered();
    // Result 1 adds the group, tags its camera rows and inserts its row on top without selecting
    // it.
    if (m_pOpenGroupEditor->GetResult() == 1) {
        const QString name = m_pOpenGroupEditor->GetGroupName();
        std::map<int, QString> cameras;
        m_pOpenGroupEditor->GetSelectedCameras(cameras);
        const int id = groups->AddGroup(name, gridType, cameras);
        AddGroupToCameraItems(id, name, cameras);
        CListWidgetItemShowDevice* row = AppendRow(0);
        SetupGroupRow(row, gridType, name, id);
    }
    delete m_pOpenGroupEditor;
    m_pOpenGroupEditor = nullptr;
}

void CUISetDeviceList::slot_editCameraGroup() {
    auto* row = qobject_cast<CListWidgetItemShowDevice*>(sender());
    int id = 0;
    if (!row || !ReadGroupId(row->GetDeviceId(), &id)) return;
    CCameraGroupMgr* groups = CCameraGroupMgr::GetInstance();
    const STRU_CAMERA_GROUP group = groups->GetGroup(id);
    // Grid type 1 allows nine cameras, any other four; the grid type itself is not changed by
    // editing.
    const int maxCount = group.gridType == 1 ? 9 : 4;
    CUICameraGroupCreate editor(maxCount, this, CUICameraGroupCreate::ModeEdit, group.name, group.cameras);
    editor.ExecCentered();
    if (editor.GetResult() != 1) return;
    std::map<int, QString> cameras;
    editor.GetSelectedCameras(cameras);
    const QString name = editor.GetGroupName();
    std::set<QString> before, after;
    for (const auto& c : group.cameras) before.insert(c.second);
    for (const auto& c : cameras) after.insert(c.second);
    // Camera sets are compared without their slot keys: {1:"A",2:"B"} edited to {1:"B",2:"A"}
    // gives equal sets, so with the same name nothing is saved.
    if (name == group.name && before == after) return;
    groups->ModifyGroup(id, name, group.gridType, cameras);
    // If this group is on display it is closed and opened again with the saved record.
    if (CloseShownGroup(id))
        CCameraShowMgr::GetInstance()->OpenCameraShowGroup(QString::number(id), groups->GetGroup(id));
    FillDeviceList();
}

void CUISetDeviceList::slot_removeCameraGroup() {
    auto* row = qobject_cast<CListWidgetItemShowDevice*>(sender());
    if (!row) return;
    // The map entry goes first; the group's cameras are read below before the group is deleted,
    // because their tags must come off their rows.
    m_rows.remove(row->GetDeviceId());
    int id = 0;
    if (!ReadGroupId(row->GetDeviceId(), &id)) return;
    CCameraGroupMgr* groups = CCameraGroupMgr::GetInstance();
    const STRU_CAMERA_GROUP group = groups->GetGroup(id);
    RemoveGroupFromCameraItems(id, group.cameras);
    groups->DeleteGroup(id);
    // When the removed group was on display, its view is closed and the selection left.
    if (CloseShownGroup(id)) ClearSelection();
    for (int i = 0; i < ui->listWidget->count(); ++i) {
        QListWidgetItem* item = ui->listWidget->item(i);
        if (ui->listWidget->itemWidget(item) != row) continue;
        if (item == m_pCurrentItem) m_pCurrentItem = nullptr;
        ui->listWidget->removeItemWidget(item);  // deleted later: its signal brought us here
        delete ui->listWidget->takeItem(i);
        break;
    }
}

// ---- title bar ----

void CUISetDeviceList::slot_btnClickRefresh() {
    // The cameras' last frame images are updated before the list is requested again.
    CCameraShowMgr::GetInstance()->UpdateLastFrameImages();
    RefreshDeviceList();
}

void CUISetDeviceList::slot_btnClickBindDevice() {
    // The bind page opens only if the current view may be closed.
    if (!CCameraShowMgr::GetInstance()->CanCloseCameraShow()) return;
    ClearSelection();
    if (auto* pane = Find<IUIVQVideoShowMain>()) pane->SetPage(5);
}

void CUISetDeviceList::slot_pushButton_buyCloudStorage_clicked() { OpenCloudStorageBuyPage(); }

void CUISetDeviceList::slot_lineedit_filterDeviceNameChanged(const QString& astrText) {
    // Every change of the text rebuilds the whole list.
    m_strFilter = astrText;
    FillDeviceList();
}

void CUISetDeviceList::slot_btnclick_Filter() {
    ui->lineEdit_filterDeviceName->setFocus();
    ui->stackedWidget_title->setCurrentIndex(1);
}

void CUISetDeviceList::slot_btnclick_cancelFilter() {
    // Emptying the text, if it was not empty, fires textChanged, which clears the filter and
    // rebuilds the list.
    ui->lineEdit_filterDeviceName->setText("");
    ui->stackedWidget_title->setCurrentIndex(0);
}

void CUISetDeviceList::slot_UpdateDeviceStatus(bool bOnline, QString strCameraID, int nLastOnlineTime) {
    // Remembered also for cameras without a row (hidden by the name filter): every rebuilt row
    // shows its camera's last known state until the next check.
    m_onlineStates.insert(strCameraID, {bOnline, nLastOnlineTime});
    // Rows are looked up by uid; group rows share the map but are keyed by group id text.
    if (CListWidgetItemShowDevice* row = m_rows.value(strCameraID, nullptr))
        row->SetOnlineState(bOnline, nLastOnlineTime);
}

// ---- loading dots and usage time ----

void CUISetDeviceList::StartLoadingAnimation() {
    // Any running timer is stopped first, so only one tick source exists.
    if (m_iLoadingTimer) killTimer(m_iLoadingTimer);
    m_iLoadingTimer = startTimer(LoadingTickMs);
    m_iDotFrame = 0;
}

void CUISetDeviceList::StopLoadingAnimation() {
    if (m_iLoadingTimer) killTimer(m_iLoadingTimer);
    m_iLoadingTimer = 0;
}

void CUISetDeviceList::SetDots(int first, int second, int third) {
    ui->widget_load1->setStyleSheet(DotStyle(first));
    ui->widget_load2->setStyleSheet(DotStyle(second));
    ui->widget_load3->setStyleSheet(DotStyle(third));
}

void CUISetDeviceList::AdvanceLoadingDots() {
    // Dot d shows picture ((frame − d) mod 3) + 1, and the +3 keeps the remainder non-negative.
    // Frame 1 gives 2, 1, 3; frame 2 gives 3, 2, 1; frame 0 gives 1, 3, 2.
    m_iDotFrame = (m_iDotFrame + 1) % 3;
    int pictures[3];
    for (int d = 0; d < 3; ++d) pictures[d] = ((m_iDotFrame - d + 3) % 3) + 1;
    SetDots(pictures[0], pictures[1], pictures[2]);
}

void CUISetDeviceList::timerEvent(QTimerEvent* event) {
    // Only the loading timer's ticks move the dots; other timer ids are ignored.
    if (m_iLoadingTimer && event->timerId() == m_iLoadingTimer) AdvanceLoadingDots();
}

bool CUISetDeviceList::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->listWidget) {
        CVQClientDAMgr* usage = CVQClientDAMgr::GetInstance();
        switch (event->type()) {
        case QEvent::Show:
            // Usage time starts only when the list appears at its full open width. Hiding, or a
            // resize to width 0, ends it, and a resize back to the open width while visible starts
            // it again.
            if (ui->listWidget->width() == OpenListWidth) usage->BeginDeviceListOnlineTime();
            break;
        case QEvent::Hide: usage->EndDeviceListOnlineTime(); break;
        case QEvent::Resize: {
            const int width = static_cast<QResizeEvent*>(event)->size().width();
            if (width == 0)
                usage->EndDeviceListOnlineTime();
            else if (width == OpenListWidth && ui->listWidget->isVisible())
                usage->BeginDeviceListOnlineTime();
            break;
        }
        default: break;
        }
    }
    // Events are never consumed here; each one continues to the list.
    return QWidget::eventFilter(watched, event);
}
