/*
 * A popup with two lists. The candidate list holds a tile for each camera of the account, or of
 * the current name filter; the group list holds a copy of each chosen one. Each item's
 * Qt::UserRole data carries the camera uid. The group list is the source of truth for what is
 * chosen: filtering rebuilds the candidates and re-marks them from it, and OK reads it. Clicking a
 * candidate toggles it in or out of the group within m_iMaxCount, and a group tile's remove button
 * takes it out and clears the candidate's mark.
 */
#include "devices/group/UICameraGroupCreate.h"
#include "ui_UICameraGroupCreate.h"

#include "devices/DevicesResources.h"
#include "devices/group/ListWidgetItemShowDeviceGroup.h"
#include "devices/rows/ListWidgetShowDeviceList.h"
#include "liveview/LiveViewResources.h"
#include "services/session/VQUserInfoMgr.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimerEvent>
#include <QToolTip>

#include <set>

namespace {

// The size hint of every item in both lists; it is larger than a tile's 174 x 102 cover at (2, 9),
// leaving a margin.
const QSize kItemSize(178, 120);

}  // namespace

CUICameraGroupCreate::CUICameraGroupCreate(int maxCount, QWidget* parent, int mode, QString name,
                                           std::map<int, QString> cameras)
    : CUIDlgPopupParentOwner(parent), m_iMaxCount(maxCount), m_iMode(mode), m_strName(name),
      m_cameras(std::move(cameras)), ui(new Ui::CUICameraGroupCreate()) {
    InitDevicesResources();
    InitLiveViewResources();  // the warning flag of the error banner
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    ui->setupUi(this);
    setAttribute(Qt::WA_TranslucentBackground);
    ui->lineEdit_gourpname->setMaxLength(MaxNameLength);
    CNoFocusRectangleStyle::InstallOn(ui->listWidget);
    CNoFocusRectangleStyle::InstallOn(ui->listWidget_Group);
    connect(ui->pushButton_close, &QPushButton::clicked, this, &CUICameraGroupCreate::slot_btnClickClose);
    connect(ui->pushButton_OK, &QPushButton::clicked, this, &CUICameraGroupCreate::slot_btnClickOK);
    connect(ui->lineEdit_filterdevicename, &QLineEdit::textChanged, this,
            &CUICameraGroupCreate::slot_lineedit_filterDeviceNameChanged);
    ui->widgeterrorshow->hide();
    // Built only after setupUi has created the list widgets.
    InitCameraList();
    ui->lineEdit_gourpname->setFocus();
}

CUICameraGroupCreate::~CUICameraGroupCreate() {
    if (m_iErrorTimer) killTimer(m_iErrorTimer);
}

QListWidget* CUICameraGroupCreate::CameraList() const { return ui->listWidget; }
QListWidget* CUICameraGroupCreate::GroupList() const { return ui->listWidget_Group; }
QLineEdit* CUICameraGroupCreate::NameEdit() const { return ui->lineEdit_gourpname; }
QLineEdit* CUICameraGroupCreate::FilterEdit() const { return ui->lineEdit_filterdevicename; }
QLabel* CUICameraGroupCreate::CountLabel() const { return ui->label_curcount; }
QPushButton* CUICameraGroupCreate::OkButton() const { return ui->pushButton_OK; }
QWidget* CUICameraGroupCreate::ErrorBanner() const { return ui->widgeterrorshow; }
QLabel* CUICameraGroupCreate::ErrorLabel() const { return ui->label_errorshow; }

CListWidgetItemShowDeviceGroup* CUICameraGroupCreate::Tile(QListWidget* list, int row) const {
    QListWidgetItem* item = list ? list->item(row) : nullptr;
    // Null for a null list, a row out of range, or an item without a tile widget.
    return item ? qobject_cast<CListWidgetItemShowDeviceGroup*>(list->itemWidget(item)) : nullptr;
}

CListWidgetItemShowDeviceGroup* CUICameraGroupCreate::AppendCandidate(const QString& uid, const QString& name,
                                                                      bool needPin) {
    auto* item = new QListWidgetItem(ui->listWidget);
    item->setSizeHint(kItemSize);
    // The uid is stored on the item too, so lookups in the lists need not reach the tile widget.
    item->setData(Qt::UserRole, uid);
    auto* tile = new CListWidgetItemShowDeviceGroup(true);
    tile->SetDeviceName(name);
    tile->SetDeviceId(uid);
    tile->SetNeedPinCode(needPin);
    // Each tile asks for its own cover, which arrives later through the loader.
    tile->RequestCoverImage();
    ui->listWidget->setItemWidget(item, tile);
    connect(tile, &CListWidgetItemShowDeviceGroup::signal_itemClick, this, &CUICameraGroupCreate::slot_itemClick);
    return tile;
}

void CUICameraGroupCreate::InitCameraList() {
    std::set<QString> chosen;
    // Only the uids of m_cameras matter here; its keys are ignored.
    for (const auto& entry : m_cameras) chosen.insert(entry.second);
    for (const auto& entry : *CVQUserInfoMgr::GetInstance()->GetDeviceMap()) {
        const STRU_DEVICE_INFO& device = entry.second;
        CListWidgetItemShowDeviceGroup* tile = AppendCandidate(device.uid, device.name, device.hasPincode);
        // In edit mode the group's cameras are marked and copied into the group list in the order
        // of the account's device map, not the order of m_cameras.
        if (m_iMode == ModeEdit && chosen.count(device.uid)) {
            tile->SetSelected(true);
            AddSelectedCamera(tile);
        }
    }
    if (m_iMode == ModeEdit) ui->lineEdit_gourpname->setText(m_strName);
    UpdateSelectedCount();
}

void CUICameraGroupCreate::FilterCameraList() {
    // Candidate tiles are rebuilt from scratch on every filter change; the group list is left
    // alone.
    ui->listWidget->clear();
    DeviceInfoMap devices;
    CVQUserInfoMgr::GetInstance()->GetDevicesByName(m_strFilter, &devices);
    for (const auto& entry : devices) {
        const STRU_DEVICE_INFO& device = entry.second;
        CListWidgetItemShowDeviceGroup* tile = AppendCandidate(device.uid, device.name, device.hasPincode);
        // Chosen cameras stay marked after filtering because their state is read back from the
        // group list.
        if (IsInGroupList(device.uid)) tile->SetSelected(true);
    }
}

bool CUICameraGroupCreate::IsInGroupList(const QString& uid) const {
    for (int i = 0; i < ui->listWidget_Group->count(); ++i)
        if (ui->listWidget_Group->item(i)->data(Qt::UserRole).toString() == uid) return true;
    return false;
}

void CUICameraGroupCreate::AddSelectedCamera(CListWidgetItemShowDeviceGroup* tile) {
    auto* item = new QListWidgetItem(ui->listWidget_Group);
    item->setSizeHint(kItemSize);
    item->setData(Qt::UserRole, tile->GetDeviceId());
    // A separate group-list tile copying the candidate's name, id and PIN mark; it requests its
    // own cover.
    auto* chosen = new CListWidgetItemShowDeviceGroup(false);
    chosen->SetDeviceName(tile->GetDeviceName());
    chosen->SetDeviceId(tile->GetDeviceId());
    chosen->SetNeedPinCode(tile->IsNeedPinCode());
    chosen->RequestCoverImage();
    ui->listWidget_Group->setItemWidget(item, chosen);
    // Removal comes back by uid, so it works whether or not the candidate is shown under the
    // current filter.
    connect(chosen, &CListWidgetItemShowDeviceGroup::signal_itemClose, this, &CUICameraGroupCreate::slot_itemDelete);
    UpdateSelectedCount();
}

void CUICameraGroupCreate::RemoveSelectedCamera(const QString& uid) {
    for (int i = 0; i < ui->listWidget_Group->count(); ++i) {
        // Only the first item with that uid is removed, and the count is refreshed even when none
        // matches.
        if (ui->listWidget_Group->item(i)->data(Qt::UserRole).toString() != uid) continue;
        QListWidgetItem* item = ui->listWidget_Group->takeItem(i);
        ui->listWidget_Group->removeItemWidget(item);
        delete item;
        break;
    }
    UpdateSelectedCount();
}

void CUICameraGroupCreate::UnselectCameraItem(const QString& uid) {
    for (int i = 0; i < ui->listWidget->count(); ++i) {
        CListWidgetItemShowDeviceGroup* tile = Tile(ui->listWidget, i);
        if (tile && tile->GetDeviceId() == uid) {
            // When the filter hides the camera, no tile matches and nothing changes;
            // FilterCameraList will read its state from the group list anyway.
            tile->SetSelected(false);
            return;
        }
    }
}

void CUICameraGroupCreate::UpdateSelectedCount() {
    const int count = ui->listWidget_Group->count();
    // Shown as chosen/maximum, e.g. "3/4". OK is enabled only with at least two cameras, so "1/4"
    // leaves it disabled.
    ui->label_curcount->setText(QString("%1/%2").arg(count).arg(m_iMaxCount));
    ui->pushButton_OK->setEnabled(count >= 2);
}

void CUICameraGroupCreate::slot_itemClick(QPoint pos) {
    // The clicked tile comes from sender(), so this slot acts only when called through a tile's
    // signal.
    auto* tile = qobject_cast<CListWidgetItemShowDeviceGroup*>(sender());
    if (!tile) return;
    if (tile->IsSelected()) {
        tile->SetSelected(false);
        RemoveSelectedCamera(tile->GetDeviceId());
    } else if (ui->listWidget_Group->count() < m_iMaxCount) {
        tile->SetSelected(true);
        AddSelectedCamera(tile);
    } else {
        m_strLastTip = tr("View up to %1 cameras simultaneously").arg(m_iMaxCount);
        QToolTip::showText(tile->mapToGlobal(pos), m_strLastTip, tile, tile->rect());
    }
}

void CUICameraGroupCreate::slot_itemDelete(QString id) {
    RemoveSelectedCamera(id);
    UnselectCameraItem(id);
}

void CUICameraGroupCreate::slot_btnClickClose() {
    // Result 0 tells the page to ignore the editor's contents.
    m_iAccepted = 0;
    CloseDlg();
}

void CUICameraGroupCreate::slot_btnClickOK() {
    // A name of only spaces is refused, yet once accepted GetGroupName returns the untrimmed text.
    if (ui->lineEdit_gourpname->text().trimmed().isEmpty()) {
        ShowErrorMsg(true, tr("Please enter group name"));
        ui->lineEdit_gourpname->setFocus();
        return;
    }
    m_iAccepted = 1;
    CloseDlg();
}

void CUICameraGroupCreate::slot_lineedit_filterDeviceNameChanged(const QString& astrText) {
    m_strFilter = astrText;
    FilterCameraList();
}

QString CUICameraGroupCreate::GetGroupName() const { return ui->lineEdit_gourpname->text(); }

void CUICameraGroupCreate::GetSelectedCameras(std::map<int, QString>& out) const {
    for (int i = 0; i < ui->listWidget_Group->count(); ++i)
        out.emplace(i, ui->listWidget_Group->item(i)->data(Qt::UserRole).toString());
}

void CUICameraGroupCreate::OnEscapeKey() {}

bool CUICameraGroupCreate::IsPointOnControl(const QPoint& point) {
    return IsPointOnAnyOf(point, {ui->lineEdit_gourpname, ui->pushButton_close, ui->pushButton_OK, ui->listWidget,
                                  ui->listWidget_Group, ui->lineEdit_filterdevicename});
}

void CUICameraGroupCreate::ShowErrorMsg(bool showFlag, QString text) {
    // A new message restarts the timer, so each one stays up for the full ErrorShowMs.
    if (m_iErrorTimer) killTimer(m_iErrorTimer);
    m_iErrorTimer = startTimer(ErrorShowMs);
    // showFlag decides only whether the warning flag appears beside the text.
    ui->widget_feedbackerrorflag->setVisible(showFlag);
    ui->label_errorshow->setText(text);
    ui->widgeterrorshow->show();
    ui->widgeterrorshow->raise();
}

void CUICameraGroupCreate::HideErrorMsg() {
    ui->widgeterrorshow->hide();
    if (m_iErrorTimer) killTimer(m_iErrorTimer);
    // Zeroing the id keeps timerEvent and the destructor from matching or killing a finished
    // timer.
    m_iErrorTimer = 0;
}

void CUICameraGroupCreate::timerEvent(QTimerEvent* event) {
    // Timers other than the error timer go to the base popup.
    if (m_iErrorTimer && event->timerId() == m_iErrorTimer) {
        HideErrorMsg();
        return;
    }
    CUIDlgPopupParentOwner::timerEvent(event);
}
