/*
 * Fills the device-information panel for whatever the device list has current: one camera's name
 * and ID, a group's name, member count and one row per member camera, or an empty page.
 * RefreshCurrentSelection drops the old member rows, asks the device-list interface for the
 * current entry and picks a stacked page. When a camera record has no ID yet, KnownDidOrRequest
 * asks the device-list logic for it, and the answer comes back later through UpdateDeviceP2PDid.
 * Name and ID fields are elided to their width and elided again on every resize through event
 * filters. Member rows are deleted through m_mapGroupItems, keyed by camera ID, and are also laid
 * out in verticalLayout_4.
 */
#include "devices/info/UIDeviceInfo.h"

#include "ui_UIDeviceInfo.h"
#include "ui_UIDeviceInfoCameraGroupItem.h"

#include "app/GlobalApplication.h"
#include "app/common/CommonHelpers.h"
#include "services/session/VQUserInfoMgr.h"
#include "services/stores/CameraGroupMgr.h"
#include "shell/interface/ILogicDeivceList.h"
#include "shell/interface/IUIDeviceList.h"

#include <QEvent>
#include <QPainter>
#include <QStyleOption>

namespace {
// Margin passed to the elision helpers for the single-camera fields; the group name and member
// rows use 0.
const int kFieldMargin = 10;
}  // namespace

// ---- one member row ----

CUIDeviceInfoCameraGroupItem::CUIDeviceInfoCameraGroupItem(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::CUIDeviceInfoCameraGroupItem>()) {
    ui->setupUi(this);
    // Filters both fields so that a resize elides their text again to the new width.
    ui->label_CameraName->installEventFilter(this);
    ui->lineEdit_CameraNum->installEventFilter(this);
}

CUIDeviceInfoCameraGroupItem::~CUIDeviceInfoCameraGroupItem() = default;

void CUIDeviceInfoCameraGroupItem::SetCameraName(const QString& name) {
    SetLabelElidedText(ui->label_CameraName, name, 0);
}

void CUIDeviceInfoCameraGroupItem::SetCameraDid(const QString& did) {
    SetLineEditElidedText(ui->lineEdit_CameraNum, did, 0);
}

QLabel* CUIDeviceInfoCameraGroupItem::NameLabel() const { return ui->label_CameraName; }
QLineEdit* CUIDeviceInfoCameraGroupItem::DidEdit() const { return ui->lineEdit_CameraNum; }

bool CUIDeviceInfoCameraGroupItem::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize) {
        if (watched == ui->label_CameraName) RefreshLabelElidedText(ui->label_CameraName, 0);
        else if (watched == ui->lineEdit_CameraNum) RefreshLineEditElidedText(ui->lineEdit_CameraNum, 0);
    }
    return QWidget::eventFilter(watched, event);
}

void CUIDeviceInfoCameraGroupItem::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) ui->retranslateUi(this);
    QWidget::changeEvent(event);
}

void CUIDeviceInfoCameraGroupItem::paintEvent(QPaintEvent* event) {
    (void)event;
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    // Draws the style's widget primitive, which lets style-sheet backgrounds and borders apply to
    // this QWidget subclass.
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

// ---- the panel ----

CUIDeviceInfo::CUIDeviceInfo(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::CUIDeviceInfo>()) {
    ui->setupUi(this);
    // Keeps member rows stacked from the top instead of spread over the panel's height.
    ui->verticalLayout_4->setAlignment(Qt::AlignTop);
    ui->stackedWidget->setCurrentIndex(PageCameraGroup);
    ui->label_devicename->installEventFilter(this);
    ui->lineEdit_deviceid->installEventFilter(this);
    ui->label_groupname->installEventFilter(this);
}

CUIDeviceInfo::~CUIDeviceInfo() { ClearGroupItems(); }

int CUIDeviceInfo::CurrentPage() const { return ui->stackedWidget->currentIndex(); }

QList<CUIDeviceInfoCameraGroupItem*> CUIDeviceInfo::GroupItems() const {
    QList<CUIDeviceInfoCameraGroupItem*> rows;
    for (int i = 0; i < ui->verticalLayout_4->count(); ++i) {
        // qobject_cast skips layout items that are not member rows, such as spacers whose widget()
        // is null.
        if (auto* row = qobject_cast<CUIDeviceInfoCameraGroupItem*>(ui->verticalLayout_4->itemAt(i)->widget()))
            rows.append(row);
    }
    return rows;
}

bool CUIDeviceInfo::CurrentEntry(bool* isGroup, QString* id) {
    *isGroup = false;
    id->clear();
    auto* list = QueryInterface<IUIDeviceList>(GetInterfaceMgr());
    if (!list || !list->GetCurrentDevice(isGroup, id)) {
        id->clear();
        return false;
    }
    return !id->isEmpty();
}

QString CUIDeviceInfo::KnownDidOrRequest(const QString& cameraId, const QString& did) {
    if (!did.isEmpty()) return did;
    // The ID is requested only when the record has none; it arrives later through
    // UpdateDeviceP2PDid, and until then the field stays empty.
    if (auto* logic = QueryInterface<ILogicDeivceList>(GetInterfaceMgr())) logic->SendGetDeviceInfo(cameraId);
    return QString();
}

void CUIDeviceInfo::RefreshCurrentSelection() {
    // Old rows go first, so a camera page or the empty page never keeps the rows of an earlier
    // group.
    ClearGroupItems();
    bool isGroup = false;
    QString id;
    if (!CurrentEntry(&isGroup, &id)) {
        ui->stackedWidget->setCurrentIndex(PageEmpty);
    } else if (isGroup) {
        ui->stackedWidget->setCurrentIndex(PageCameraGroup);
        ShowGroupInfo(id);
    } else {
        ui->stackedWidget->setCurrentIndex(PageCameraOne);
        FillCameraPage(id);
    }
}

void CUIDeviceInfo::FillCameraPage(const QString& deviceId) {
    STRU_DEVICE_INFO device;
    // A camera missing from the session's records leaves the fields as they were.
    if (!CVQUserInfoMgr::GetInstance()->GetDeviceInfo(deviceId, &device)) return;
    SetLabelElidedText(ui->label_devicename, device.name, kFieldMargin);
    SetLineEditElidedText(ui->lineEdit_deviceid, KnownDidOrRequest(deviceId, device.infoDid), kFieldMargin);
}

void CUIDeviceInfo::ShowGroupInfo(const QString& groupIdText) {
    bool isNumber = false;
    const int groupId = groupIdText.toInt(&isNumber, 10);
    // Only a decimal ID is accepted: "12" gives group 12, while "g12" stops here with the page
    // empty.
    if (!isNumber) return;
    // The group the user selected, as the store holds it now: it need not be the group the
    // live view opened last, and it may have been edited since.
    const STRU_CAMERA_GROUP group = CCameraGroupMgr::GetInstance()->GetGroup(groupId);
    SetLabelElidedText(ui->label_groupname, group.name, 0);
    // The count covers every member of the group, including cameras skipped below for having no
    // device record.
    ui->label_GroupItemCount->setText(tr("Live Feeds:%1").arg(group.cameras.size()));
    for (const auto& cell : group.cameras) {  // ascending position
        const QString& cameraId = cell.second;
        STRU_DEVICE_INFO device;
        if (!CVQUserInfoMgr::GetInstance()->GetDeviceInfo(cameraId, &device)) continue;
        const QString did = KnownDidOrRequest(cameraId, device.infoDid);
        auto* row = new CUIDeviceInfoCameraGroupItem(this);
        m_mapGroupItems.insert(cameraId, row);
        ui->verticalLayout_4->addWidget(row);
        row->SetCameraId(cameraId);
        row->SetCameraName(device.name);
        row->SetCameraDid(did);
    }
}

void CUIDeviceInfo::ClearGroupItems() {
    qDeleteAll(m_mapGroupItems);
    m_mapGroupItems.clear();
}

void CUIDeviceInfo::UpdateGroupItemDid(const QString& cameraId, const QString& did) {
    // Compares each row's own camera ID and updates only the first match.
    for (CUIDeviceInfoCameraGroupItem* row : m_mapGroupItems) {
        if (row->GetCameraId() == cameraId) {
            row->SetCameraDid(did);
            return;
        }
    }
}

void CUIDeviceInfo::UpdateDeviceP2PDid(const QString& cameraId, const QString& did) {
    bool isGroup = false;
    QString id;
    // The current entry is read again, so an ID that arrives after the user moved to an entry not
    // showing that camera is dropped.
    if (!CurrentEntry(&isGroup, &id)) return;
    if (isGroup)
        UpdateGroupItemDid(cameraId, did);
    else if (id == cameraId)
        SetLineEditElidedText(ui->lineEdit_deviceid, did, 0);
}

bool CUIDeviceInfo::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize) {
        if (watched == ui->label_devicename) RefreshLabelElidedText(ui->label_devicename, kFieldMargin);
        else if (watched == ui->lineEdit_deviceid) RefreshLineEditElidedText(ui->lineEdit_deviceid, kFieldMargin);
        else if (watched == ui->label_groupname) RefreshLabelElidedText(ui->label_groupname, 0);
    }
    return QWidget::eventFilter(watched, event);
}

void CUIDeviceInfo::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        // the form's fixed texts; the values are written again at the next refresh
        ui->retranslateUi(this);
        ui->label_devicename->clear();
        ui->label_groupname->clear();
        ui->label_GroupItemCount->clear();
    }
    QWidget::changeEvent(event);
}
