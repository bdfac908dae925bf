#include "devices/group/UICameraGroupCreate.h"

#include "devices/DevicesResources.h"
#include "devices/group/ListWidgetItemShowDeviceGroup.h"
#include "devices/rows/ListWidgetShowDeviceList.h"
#include "liveview/LiveViewResources.h"
#include "services/session/VQUserInfoMgr.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimerEvent>
#include <QToolTip>
#include <QVBoxLayout>

#include <set>

namespace {

const QSize kItemSize(178, 120);

QListWidget* MakeList(QWidget* parent, const char* name) {
    auto* list = new QListWidget(parent);
    list->setObjectName(name);
    list->setFrameShape(QFrame::NoFrame);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setSpacing(0);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setFocusPolicy(Qt::NoFocus);
    CNoFocusRectangleStyle::InstallOn(list);
    return list;
}

}  // namespace

QString CUICameraGroupCreate::OkButtonStyle() {
    return "#pushButton_OK { background-color: #30C67E; border: none; border-radius: 19px; color: white;"
           " font-family: \"微软雅黑\"; font-size: 15px; }"
           "#pushButton_OK:hover { background-color: #38DA8C; }"
           "#pushButton_OK:pressed { background-color: #29AA6C; }"
           "#pushButton_OK:disabled { background-color: rgba(0,202,119,50%); }";
}

CUICameraGroupCreate::CUICameraGroupCreate(int maxCount, QWidget* parent, int mode, QString name,
                                           std::map<int, QString> cameras)
    : CUIDlgPopupParentOwner(parent), m_iMaxCount(maxCount), m_iMode(mode), m_strName(name),
      m_cameras(std::move(cameras)) {
    InitDevicesResources();
    InitLiveViewResources();  // the warning flag of the error banner
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    BuildForm();
    setAttribute(Qt::WA_TranslucentBackground);
    connect(m_pClose, &QPushButton::clicked, this, &CUICameraGroupCreate::slot_btnClickClose);
    connect(m_pOK, &QPushButton::clicked, this, &CUICameraGroupCreate::slot_btnClickOK);
    connect(m_pFilter, &QLineEdit::textChanged, this, &CUICameraGroupCreate::slot_lineedit_filterDeviceNameChanged);
    BuildErrorBanner();
    InitCameraList();
    m_pName->setFocus();
}

CUICameraGroupCreate::~CUICameraGroupCreate() {
    if (m_iErrorTimer) killTimer(m_iErrorTimer);
}

void CUICameraGroupCreate::BuildForm() {
    setObjectName("CUICameraGroupCreate");
    setFixedSize(550, 500);
    setStyleSheet(QString("QWidget#widget_main { background-color: white; border: 1px solid rgb(181,181,181);"
                          " border-radius: 3px; }"
                          "QLabel { font-family: \"微软雅黑\"; font-size: 15px; color: black; }"
                          "QLabel#label_centerline { background-color: rgb(229,229,229); }"
                          "QLineEdit { border: 1px solid rgb(224,224,224); border-radius: 4px; color: rgb(127,127,127);"
                          " font-family: \"微软雅黑\"; font-size: 15px; padding-left: 2px; }"
                          "QLineEdit#lineEdit_gourpname { padding-left: 15px; }"
                          "QListWidget { border: none; background-color: white; }"
                          "QListWidget::item, QListWidget::item:hover, QListWidget::item:selected"
                          " { background: transparent; border: none; }"
                          "QListWidget#listWidget_Group { padding-left: 18px; }"
                          "#pushButton_close { border-image: url(:/VQClient/Resources/popwnd_btn_close.png) 0 18 0 0; }"
                          "#pushButton_close:hover { border-image: url(:/VQClient/Resources/popwnd_btn_close.png) 0 0 0 18; }") +
                  OkButtonStyle());

    m_pMain = new QWidget(this);
    m_pMain->setObjectName("widget_main");
    m_pMain->setGeometry(0, 0, 550, 500);
    auto* columns = new QHBoxLayout(m_pMain);
    columns->setSpacing(0);
    columns->setContentsMargins(18, 10, 10, 20);

    auto* left = new QVBoxLayout;
    left->setSpacing(8);
    left->setContentsMargins(0, 0, 0, 0);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 20, 0);
    auto* pick = new QLabel(tr("Pick your cameras to view:"), m_pMain);
    pick->setObjectName("label_pick");
    pick->setFixedHeight(40);
    m_pCount = new QLabel(m_pMain);
    m_pCount->setObjectName("label_curcount");
    m_pCount->setFixedHeight(40);
    header->addWidget(pick);
    header->addStretch(1);
    header->addWidget(m_pCount);
    left->addLayout(header);
    auto* filterRow = new QHBoxLayout;
    filterRow->setContentsMargins(0, 0, 20, 0);
    m_pFilter = new QLineEdit(m_pMain);
    m_pFilter->setObjectName("lineEdit_filterdevicename");
    m_pFilter->setFixedHeight(30);
    filterRow->addWidget(m_pFilter);
    left->addLayout(filterRow);
    m_pCameraList = MakeList(m_pMain, "listWidget");
    left->addWidget(m_pCameraList, 1);
    columns->addLayout(left, 1);

    auto* line = new QLabel(m_pMain);
    line->setObjectName("label_centerline");
    line->setFixedWidth(1);
    columns->addWidget(line);

    auto* right = new QVBoxLayout;
    right->setSpacing(8);
    right->setContentsMargins(0, 0, 0, 0);
    auto* nameRow = new QHBoxLayout;
    nameRow->setContentsMargins(18, 0, 0, 0);
    m_pName = new QLineEdit(m_pMain);
    m_pName->setObjectName("lineEdit_gourpname");
    m_pName->setFixedSize(215, 40);
    m_pName->setMaxLength(MaxNameLength);
    m_pName->setPlaceholderText(tr("Enter the group name"));
    m_pClose = new QPushButton(m_pMain);
    m_pClose->setObjectName("pushButton_close");
    m_pClose->setFixedSize(18, 18);
    m_pClose->setCursor(Qt::PointingHandCursor);
    m_pClose->setFocusPolicy(Qt::ClickFocus);
    nameRow->addWidget(m_pName, 0, Qt::AlignBottom);
    nameRow->addStretch(1);
    nameRow->addWidget(m_pClose, 0, Qt::AlignTop);
    right->addLayout(nameRow);
    m_pGroupList = MakeList(m_pMain, "listWidget_Group");
    right->addWidget(m_pGroupList, 1);
    m_pOK = new QPushButton(tr("OK"), m_pMain);
    m_pOK->setObjectName("pushButton_OK");
    m_pOK->setFixedSize(200, 38);
    m_pOK->setCursor(Qt::PointingHandCursor);
    m_pOK->setFocusPolicy(Qt::ClickFocus);
    right->addWidget(m_pOK, 0, Qt::AlignHCenter);
    columns->addLayout(right, 1);
}

void CUICameraGroupCreate::BuildErrorBanner() {
    m_pError = new QWidget(this);
    m_pError->setObjectName("widgeterrorshow");
    m_pError->setAttribute(Qt::WA_StyledBackground);
    m_pError->setGeometry((width() - 344) / 2, (height() - 34) / 2, 344, 34);
    m_pError->setStyleSheet("QWidget#widgeterrorshow { background-color: rgb(242,239,223);"
                            " border: 1px solid rgb(224,214,191); border-radius: 2px; }"
                            "QLabel { color: rgb(233,112,27); font-family: \"微软雅黑\"; font-size: 14px; }");
    m_pErrorLayout = new QHBoxLayout(m_pError);
    m_pErrorLayout->setSpacing(5);
    m_pErrorLayout->setContentsMargins(10, 0, 10, 0);
    m_pErrorLayout->addStretch(1);
    m_pErrorFlag = new QWidget(m_pError);
    m_pErrorFlag->setObjectName("widget_feedbackerrorflag");
    m_pErrorFlag->setFixedSize(18, 16);
    m_pErrorFlag->setAttribute(Qt::WA_StyledBackground);
    m_pErrorFlag->setStyleSheet("border-image: url(:/VQClient/Resources/mainlogin_errorshow_flag.png);");
    m_pErrorLayout->addWidget(m_pErrorFlag);
    m_pErrorText = new QLabel(m_pError);
    m_pErrorText->setObjectName("label_errorshow");
    m_pErrorText->setAlignment(Qt::AlignCenter);
    m_pErrorLayout->addWidget(m_pErrorText);
    m_pErrorLayout->addStretch(1);
    m_pError->hide();
}

CListWidgetItemShowDeviceGroup* CUICameraGroupCreate::Tile(QListWidget* list, int row) const {
    QListWidgetItem* item = list ? list->item(row) : nullptr;
    return item ? qobject_cast<CListWidgetItemShowDeviceGroup*>(list->itemWidget(item)) : nullptr;
}

CListWidgetItemShowDeviceGroup* CUICameraGroupCreate::AppendCandidate(const QString& uid, const QString& name,
                                                                      bool needPin) {
    auto* item = new QListWidgetItem(m_pCameraList);
    item->setSizeHint(kItemSize);
    item->setData(Qt::UserRole, uid);
    auto* tile = new CListWidgetItemShowDeviceGroup(true);
    tile->SetDeviceName(name);
    tile->SetDeviceId(uid);
    tile->SetNeedPinCode(needPin);
    tile->RequestCoverImage();
    m_pCameraList->setItemWidget(item, tile);
    connect(tile, &CListWidgetItemShowDeviceGroup::signal_itemClick, this, &CUICameraGroupCreate::slot_itemClick);
    return tile;
}

void CUICameraGroupCreate::InitCameraList() {
    std::set<QString> chosen;
    for (const auto& entry : m_cameras) chosen.insert(entry.second);
    for (const auto& entry : *CVQUserInfoMgr::GetInstance()->GetDeviceMap()) {
        const STRU_DEVICE_INFO& device = entry.second;
        CListWidgetItemShowDeviceGroup* tile = AppendCandidate(device.uid, device.name, device.hasPincode);
        if (m_iMode == ModeEdit && chosen.count(device.uid)) {
            tile->SetSelected(true);
            AddSelectedCamera(tile);
        }
    }
    if (m_iMode == ModeEdit) m_pName->setText(m_strName);
    UpdateSelectedCount();
}

void CUICameraGroupCreate::FilterCameraList() {
    m_pCameraList->clear();
    DeviceInfoMap devices;
    CVQUserInfoMgr::GetInstance()->GetDevicesByName(m_strFilter, &devices);
    for (const auto& entry : devices) {
        const STRU_DEVICE_INFO& device = entry.second;
        CListWidgetItemShowDeviceGroup* tile = AppendCandidate(device.uid, device.name, device.hasPincode);
        if (IsInGroupList(device.uid)) tile->SetSelected(true);
    }
}

bool CUICameraGroupCreate::IsInGroupList(const QString& uid) const {
    for (int i = 0; i < m_pGroupList->count(); ++i)
        if (m_pGroupList->item(i)->data(Qt::UserRole).toString() == uid) return true;
    return false;
}

void CUICameraGroupCreate::AddSelectedCamera(CListWidgetItemShowDeviceGroup* tile) {
    auto* item = new QListWidgetItem(m_pGroupList);
    item->setSizeHint(kItemSize);
    item->setData(Qt::UserRole, tile->GetDeviceId());
    auto* chosen = new CListWidgetItemShowDeviceGroup(false);
    chosen->SetDeviceName(tile->GetDeviceName());
    chosen->SetDeviceId(tile->GetDeviceId());
    chosen->SetNeedPinCode(tile->IsNeedPinCode());
    chosen->RequestCoverImage();
    m_pGroupList->setItemWidget(item, chosen);
    connect(chosen, &CListWidgetItemShowDeviceGroup::signal_itemClose, this, &CUICameraGroupCreate::slot_itemDelete);
    UpdateSelectedCount();
}

void CUICameraGroupCreate::RemoveSelectedCamera(const QString& uid) {
    for (int i = 0; i < m_pGroupList->count(); ++i) {
        if (m_pGroupList->item(i)->data(Qt::UserRole).toString() != uid) continue;
        QListWidgetItem* item = m_pGroupList->takeItem(i);
        m_pGroupList->removeItemWidget(item);
        delete item;
        break;
    }
    UpdateSelectedCount();
}

void CUICameraGroupCreate::UnselectCameraItem(const QString& uid) {
    for (int i = 0; i < m_pCameraList->count(); ++i) {
        CListWidgetItemShowDeviceGroup* tile = Tile(m_pCameraList, i);
        if (tile && tile->GetDeviceId() == uid) {
            tile->SetSelected(false);
            return;
        }
    }
}

void CUICameraGroupCreate::UpdateSelectedCount() {
    const int count = m_pGroupList->count();
    m_pCount->setText(QString("%1/%2").arg(count).arg(m_iMaxCount));
    m_pOK->setEnabled(count >= 2);
}

void CUICameraGroupCreate::slot_itemClick(QPoint pos) {
    auto* tile = qobject_cast<CListWidgetItemShowDeviceGroup*>(sender());
    if (!tile) return;
    if (tile->IsSelected()) {
        tile->SetSelected(false);
        RemoveSelectedCamera(tile->GetDeviceId());
    } else if (m_pGroupList->count() < m_iMaxCount) {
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
    m_iAccepted = 0;
    CloseDlg();
}

void CUICameraGroupCreate::slot_btnClickOK() {
    if (m_pName->text().trimmed().isEmpty()) {
        ShowErrorMsg(true, tr("Please enter group name"));
        m_pName->setFocus();
        return;
    }
    m_iAccepted = 1;
    CloseDlg();
}

void CUICameraGroupCreate::slot_lineedit_filterDeviceNameChanged(const QString& astrText) {
    m_strFilter = astrText;
    FilterCameraList();
}

QString CUICameraGroupCreate::GetGroupName() const { return m_pName->text(); }

void CUICameraGroupCreate::GetSelectedCameras(std::map<int, QString>& out) const {
    for (int i = 0; i < m_pGroupList->count(); ++i) out.emplace(i, m_pGroupList->item(i)->data(Qt::UserRole).toString());
}

void CUICameraGroupCreate::OnEscapeKey() {}

bool CUICameraGroupCreate::IsPointOnControl(const QPoint& point) {
    return IsPointOnAnyOf(point, {m_pName, m_pClose, m_pOK, m_pCameraList, m_pGroupList, m_pFilter});
}

void CUICameraGroupCreate::ShowErrorMsg(bool showFlag, QString text) {
    if (m_iErrorTimer) killTimer(m_iErrorTimer);
    m_iErrorTimer = startTimer(ErrorShowMs);
    m_pErrorFlag->setVisible(showFlag);
    m_pErrorText->setText(text);
    m_pError->show();
    m_pError->raise();
}

void CUICameraGroupCreate::HideErrorMsg() {
    m_pError->hide();
    if (m_iErrorTimer) killTimer(m_iErrorTimer);
    m_iErrorTimer = 0;
}

void CUICameraGroupCreate::timerEvent(QTimerEvent* event) {
    if (m_iErrorTimer && event->timerId() == m_iErrorTimer) {
        HideErrorMsg();
        return;
    }
    CUIDlgPopupParentOwner::timerEvent(event);
}
