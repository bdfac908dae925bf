#include "devices/page/UISetDeviceList.h"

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
    return QString("border-image: url(:/loadingstate_dot_imgs/Resources/loadingstate_dot_imgs/%1.png);").arg(picture);
}

}  // namespace

CUISetDeviceList::CUISetDeviceList(QWidget* parent) : QWidget(parent) {
    InitDevicesResources();
    BuildForm();
    CNoFocusRectangleStyle::InstallOn(m_pList);
    m_pList->setItemDelegate(new CListWidgetDeviceListStyledItemDelegate(m_pList, m_pList));
    m_pList->installEventFilter(this);

    connect(m_pList, &QListWidget::itemClicked, this, &CUISetDeviceList::slot_itemClicked);
    connect(m_pBtnRefresh, &QPushButton::clicked, this, &CUISetDeviceList::slot_btnClickRefresh);
    connect(m_pBtnBindDevice, &QPushButton::clicked, this, &CUISetDeviceList::slot_btnClickBindDevice);
    connect(m_pBtnCreateGroup, &QPushButton::clicked, this, &CUISetDeviceList::slot_btnClickCreateCameraGroup);
    connect(m_pBtnBuyCloudStorage, &QPushButton::clicked, this,
            &CUISetDeviceList::slot_pushButton_buyCloudStorage_clicked);
    connect(m_pFilterEdit, &QLineEdit::textChanged, this, &CUISetDeviceList::slot_lineedit_filterDeviceNameChanged);
    connect(m_pBtnFilter, &QPushButton::clicked, this, &CUISetDeviceList::slot_btnclick_Filter);
    connect(m_pBtnFilterCancel, &QPushButton::clicked, this, &CUISetDeviceList::slot_btnclick_cancelFilter);
    ConnectAdapter();

    SetListState(ListStateEmpty);
    m_pTitleStack->setCurrentIndex(0);
    m_pBtnCreateGroup->setEnabled(false);
    m_pBtnBindDevice->hide();
    m_pBtnBuyCloudStorage->hide();
}

CUISetDeviceList::~CUISetDeviceList() {
    StopLoadingAnimation();
    delete m_pOpenGroupEditor;
}

void CUISetDeviceList::ConnectAdapter() {
    // The camera-session adapter comes into being with the first device list; from then on
    // its online checks reach the rows (once per adapter, whichever adapter is the current one).
    CPBaseCameraStateMgr* adapter = CPBaseCameraStateMgr::Current();
    if (!adapter) return;
    connect(adapter, &CPBaseCameraStateMgr::signal_CheckOnlineRes, this, &CUISetDeviceList::slot_UpdateDeviceStatus,
            Qt::UniqueConnection);
}

void CUISetDeviceList::BuildForm() {
    setObjectName("CUISetDeviceList");
    setWindowTitle("CUISetDeviceList");
    resize(195, 584);
    auto* page = new QVBoxLayout(this);
    page->setObjectName("verticalLayout");
    page->setSpacing(0);
    page->setContentsMargins(0, 0, 0, 0);

    // title bar
    m_pBar = new QWidget(this);
    m_pBar->setObjectName("widget_devicelist_bar");
    m_pBar->setAttribute(Qt::WA_StyledBackground);
    m_pBar->setFixedHeight(64);
    m_pBar->setStyleSheet("QWidget#widget_devicelist_bar { border-top: none; border-bottom: 1px solid rgb(222, 222, 222);"
                          " background-color: rgb(255, 255, 255); }");
    auto* barLayout = new QHBoxLayout(m_pBar);
    barLayout->setObjectName("horizontalLayout_2");
    barLayout->setSpacing(0);
    barLayout->setContentsMargins(0, 0, 0, 0);
    m_pTitleStack = new QStackedWidget(m_pBar);
    m_pTitleStack->setObjectName("stackedWidget_title");
    barLayout->addWidget(m_pTitleStack);

    QHBoxLayout* titleLayout = AddTitlePage("page_3", "horizontalLayout_3");
    QWidget* titlePage = titleLayout->parentWidget();
    m_pTitle = new QLabel(titlePage);
    m_pTitle->setObjectName("label_name");
    m_pTitle->setStyleSheet("font-family: \"微软雅黑\"; font-size: 15px; font-weight: 1000; color: rgb(80,80,80);");
    titleLayout->addWidget(m_pTitle, 1);
    auto makeButton = [](QWidget* parent, const char* name, int w, int h, const QString& style) {
        auto* b = new QPushButton(parent);
        b->setObjectName(name);
        b->setFixedSize(w, h);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(style);
        return b;
    };
    m_pBtnFilter = makeButton(titlePage, "pushButton_filter", 20, 20,
                              "border-image: url(:/VQClient/Resources/devicelist_btn_search.png);");
    m_pBtnBindDevice = makeButton(titlePage, "pushButton_bindDevice", 20, 20,
                                  "border-image: url(:/binddevice/Resources/BindDevice/binddevice_addbtn_bk.png);");
    const QString refresh = "url(:/VQClient/Resources/devicelist_btn_refresh.png)";
    m_pBtnRefresh = makeButton(titlePage, "pushButton_refresh", 16, 18,
                               QString("QPushButton { border-image: %1 0 32 0 0; }"
                                       "QPushButton:hover, QPushButton:pressed { border-image: %1 0 16 0 16; }"
                                       "QPushButton:disabled { border-image: %1 0 0 0 32; }")
                                   .arg(refresh));
    titleLayout->addWidget(m_pBtnFilter);
    titleLayout->addWidget(m_pBtnBindDevice);
    titleLayout->addWidget(m_pBtnRefresh);

    QHBoxLayout* searchLayout = AddTitlePage("page_4", "horizontalLayout_4");
    QWidget* searchPage = searchLayout->parentWidget();
    m_pFilterEdit = new QLineEdit(searchPage);
    m_pFilterEdit->setObjectName("lineEdit_filterDeviceName");
    m_pFilterEdit->setStyleSheet("border: 1px solid rgb(224,224,224); color: rgb(127,127,127); padding-left: 2px;"
                                 " border-radius: 4px; font-family: \"微软雅黑\"; font-size: 15px;");
    m_pBtnFilterCancel = makeButton(searchPage, "pushButton_filterCancel", 20, 20,
                                    "border-image: url(:/VQClient/Resources/devicelist_btn_search_close.png);");
    searchLayout->addWidget(m_pFilterEdit, 1);
    searchLayout->addWidget(m_pBtnFilterCancel);
    page->addWidget(m_pBar);

    // content
    m_pContent = new QStackedWidget(this);
    m_pContent->setObjectName("stackedWidget");
    m_pContent->setStyleSheet("QStackedWidget#stackedWidget { background-color: rgb(255, 255, 255); }");
    page->addWidget(m_pContent, 1);

    m_pPageList = new QWidget;
    m_pPageList->setObjectName("page");
    auto* listLayout = new QVBoxLayout(m_pPageList);
    listLayout->setObjectName("verticalLayout_2");
    listLayout->setSpacing(5);
    listLayout->setContentsMargins(0, 5, 0, 0);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setObjectName("horizontalLayout");
    m_pBtnCreateGroup = makeButton(m_pPageList, "pushButton_CreateCameraGroup", 174, 24,
                                   "QPushButton { image: url(:/VQClient/Resources/MultiVideoShow/"
                                   "MultiVideoShow_btnImage_CreateGroup.png); image-position: left center;"
                                   " padding-left: 8px; border: 1px solid rgb(227, 227, 227); border-radius: 2px;"
                                   " background-color: rgb(227, 227, 227); font-family: \"微软雅黑\"; font-size: 13px;"
                                   " color: rgb(153,153,153); }");
    buttonRow->addStretch(1);
    buttonRow->addWidget(m_pBtnCreateGroup);
    buttonRow->addStretch(1);
    listLayout->addLayout(buttonRow);
    m_pList = new CListWidgetShowDeviceList(m_pPageList);
    m_pList->setObjectName("listWidget");
    m_pList->setFocusPolicy(Qt::ClickFocus);
    m_pList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pList->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_pList->setSpacing(3);
    m_pList->setUniformItemSizes(false);
    m_pList->setStyleSheet("QListWidget { border: none; padding-right: 1px; background-color: white; }"
                           "QListWidget::item { border: 2px solid white; background-color: white; }"
                           "QListWidget::item:hover { border: 2px solid rgb(254,211,165); background-color: white; }"
                           "QListWidget::item:selected { border: 2px solid rgb(255,130,1); background-color: white; }");
    listLayout->addWidget(m_pList, 1);
    m_pContent->addWidget(m_pPageList);

    m_pPageLoading = new QWidget;
    m_pPageLoading->setObjectName("page_2");
    m_pPageLoading->setStyleSheet("QWidget#page_2 { background-color: white; }");
    const char* dotNames[3] = {"widget_load1", "widget_load2", "widget_load3"};
    for (int i = 0; i < 3; ++i) {
        m_pDots[i] = new QWidget(m_pPageLoading);
        m_pDots[i]->setObjectName(dotNames[i]);
        m_pDots[i]->setAttribute(Qt::WA_StyledBackground);
        m_pDots[i]->setGeometry(70 + 20 * i, 50, 8, 8);
        m_pDots[i]->setStyleSheet(DotStyle(i + 1));
    }
    m_pFailLabel = new QLabel(m_pPageLoading);
    m_pFailLabel->setObjectName("label_devicelistfail");
    m_pFailLabel->setGeometry(0, 140, 195, 70);
    m_pFailLabel->setStyleSheet("font-family: \"微软雅黑\"; font-size: 16px; font-weight: 1000; color: rgb(80,80,80);");
    m_pFailLabel->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    m_pContent->addWidget(m_pPageLoading);

    m_pPageEmpty = new QWidget;
    m_pPageEmpty->setObjectName("page_empty");
    m_pPageEmpty->setAttribute(Qt::WA_StyledBackground);
    m_pPageEmpty->setStyleSheet("QWidget#page_empty { image: url(:/VQClient/Resources/common_empty_flag.png);"
                                " image-position: top center; margin-top: 20px; }");
    auto* emptyLayout = new QVBoxLayout(m_pPageEmpty);
    emptyLayout->setObjectName("verticalLayout_3");
    emptyLayout->setSpacing(0);
    emptyLayout->setContentsMargins(0, 120, 0, 0);
    m_pNoDevice = new QLabel(m_pPageEmpty);
    m_pNoDevice->setObjectName("label_nodevice");
    m_pNoDevice->setStyleSheet("font-family: \"微软雅黑\"; font-size: 12px; color: rgb(118,118,118);");
    m_pNoDevice->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    emptyLayout->addWidget(m_pNoDevice);
    m_pContent->addWidget(m_pPageEmpty);

    m_pBtnBuyCloudStorage = new QPushButton(this);
    m_pBtnBuyCloudStorage->setObjectName("pushButton_buyCloudStorage");
    m_pBtnBuyCloudStorage->setFixedHeight(20);
    m_pBtnBuyCloudStorage->setCursor(Qt::PointingHandCursor);
    m_pBtnBuyCloudStorage->setStyleSheet("background-color: rgb(248, 247, 247); border: none; font-size: 14px;"
                                         " color: rgb(251,146,55);");
    page->addWidget(m_pBtnBuyCloudStorage);

    m_pTitleStack->setCurrentIndex(0);
    m_pContent->setCurrentIndex(0);
    RetranslateUi();
}

QHBoxLayout* CUISetDeviceList::AddTitlePage(const char* pageName, const char* layoutName) {
    auto* titlePage = new QWidget;
    titlePage->setObjectName(pageName);
    auto* layout = new QHBoxLayout(titlePage);
    layout->setObjectName(layoutName);
    layout->setSpacing(5);
    layout->setContentsMargins(10, 0, 10, 0);
    m_pTitleStack->addWidget(titlePage);
    return layout;
}

void CUISetDeviceList::RetranslateUi() {
    m_pTitle->setText(tr("All Cameras"));
    m_pBtnFilter->setToolTip(tr("Search"));
    m_pBtnBindDevice->setToolTip(tr("Tap here to add a camera"));
    m_pBtnRefresh->setToolTip(tr("Refresh"));
    m_pBtnFilterCancel->setToolTip(tr("Close"));
    m_pBtnCreateGroup->setText(tr("Live Feed Group"));
    m_pFailLabel->setText(tr("Failed to\nget Cameras List "));
    m_pNoDevice->setText(
        tr("You do not have any camera \npaired to this account\npair a DE Divo/Redi camera \non your mobile app first"));
    m_pBtnBuyCloudStorage->setText(tr("RI Divad subscription >"));
}

void CUISetDeviceList::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) RetranslateUi();
    QWidget::changeEvent(event);
}

// ---- rows ----

CListWidgetItemShowDevice* CUISetDeviceList::RowOf(QListWidgetItem* item) const {
    return item ? qobject_cast<CListWidgetItemShowDevice*>(m_pList->itemWidget(item)) : nullptr;
}

int CUISetDeviceList::RowCount() const { return m_pList->count(); }

CListWidgetItemShowDevice* CUISetDeviceList::AppendRow(int index) {
    auto* item = new QListWidgetItem;
    item->setSizeHint(QSize(RowHintWidth, RowHintHeight));
    if (index < 0)
        m_pList->addItem(item);
    else
        m_pList->insertItem(index, item);
    auto* row = new CListWidgetItemShowDevice(m_pList);
    m_pList->setItemWidget(item, row);
    return row;
}

void CUISetDeviceList::SetupGroupRow(CListWidgetItemShowDevice* row, int gridType, const QString& name, int id) {
    row->SetItemType(gridType == 0 ? CListWidgetItemShowDevice::TypeGroup2x2 : CListWidgetItemShowDevice::TypeGroup3x3);
    row->SetDeviceName(name);
    row->SetDeviceId(QString::number(id));
    row->RequestCoverImage();
    m_rows.insert(row->GetDeviceId(), row);
    connect(row, &CListWidgetItemShowDevice::signal_RemoveMe, this, &CUISetDeviceList::slot_removeCameraGroup);
    connect(row, &CListWidgetItemShowDevice::signal_EditMeGroup, this, &CUISetDeviceList::slot_editCameraGroup);
}

QListWidgetItem* CUISetDeviceList::FindItem(bool isGroup, const QString& id) const {
    int groupId = 0;
    if (isGroup && !ReadGroupId(id, &groupId)) return nullptr;
    for (int i = 0; i < m_pList->count(); ++i) {
        QListWidgetItem* item = m_pList->item(i);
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
    m_pCurrentItem = nullptr;
    m_pList->clear();
    m_rows.clear();
}

void CUISetDeviceList::FillDeviceList() {
    ConnectAdapter();
    ClearDeviceList();

    // The row to mark: what the live view shows, else the alert list's filter on the alert page.
    CCameraShowMgr* show = CCameraShowMgr::GetInstance();
    const int mode = show->GetShowMode();
    int selectedGroup = -1;
    QString selectedCamera;
    if (mode == CCameraShowMgr::ShowOne) {
        selectedCamera = show->GetCurShowID();
    } else if (mode == CCameraShowMgr::ShowGroup2x2 || mode == CCameraShowMgr::ShowGroup3x3) {
        selectedGroup = show->GetCurShowID().toInt();
    } else if (auto* pane = Find<IUIVQVideoShowMain>()) {
        if (pane->GetPage() == 2) {
            STRU_ALERT_FILTER_DEVICE filter;
            if (auto* alerts = Find<IUIAlertMsgList>()) alerts->GetFilterDeviceId(&filter);
            if (filter.isGroup && !filter.id.isEmpty())
                selectedGroup = filter.id.toInt();
            else if (!filter.isGroup)
                selectedCamera = filter.id;
        }
    }

    auto select = [this](QListWidgetItem* item) {
        m_pList->setCurrentItem(item);
        m_pCurrentItem = item;
    };

    CCameraGroupMgr* groups = CCameraGroupMgr::GetInstance();
    QList<STRU_CAMERA_GROUP> groupList;
    groups->GetGroupsByName(m_strFilter, &groupList);
    for (const STRU_CAMERA_GROUP& group : groupList) {
        CListWidgetItemShowDevice* row = AppendRow(-1);
        SetupGroupRow(row, group.gridType, group.name, group.id);
        if (group.id == selectedGroup) select(m_pList->item(m_pList->count() - 1));
    }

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
        if (found != membership.end() && !found->second.isEmpty()) {
            CListWidgetItemShowDevice::GroupList list;
            for (const auto& pair : found->second) list.emplace_back(pair.first, pair.second);
            row->SetCameraGroups(list);
        }
        m_rows.insert(device.uid, row);
        if (!selectedCamera.isEmpty() && device.uid == selectedCamera) select(m_pList->item(m_pList->count() - 1));
    }

    if (m_pList->count() == 0) {
        SetListState(ListStateEmpty);
        m_pBtnCreateGroup->setEnabled(false);
    } else {
        SetListState(ListStateList);
        m_pBtnCreateGroup->setEnabled(true);
    }
    show->RemoveDeletedDevices();
}

void CUISetDeviceList::RefreshDeviceList() {
    ClearDeviceList();
    m_pBtnCreateGroup->setEnabled(false);
    if (auto* logic = Find<ILogicDeivceList>()) logic->SendGetDeviceList();
}

void CUISetDeviceList::SetListState(int state) {
    switch (state) {
    case ListStateList:
        m_pContent->setCurrentWidget(m_pPageList);
        StopLoadingAnimation();
        break;
    case ListStateLoading:
        m_pContent->setCurrentWidget(m_pPageLoading);
        for (QWidget* dot : m_pDots) dot->show();
        SetDots(1, 2, 3);
        m_pFailLabel->hide();
        StartLoadingAnimation();
        break;
    case ListStateEmpty:
        m_pContent->setCurrentWidget(m_pPageEmpty);
        StopLoadingAnimation();
        break;
    case ListStateFailed:
        m_pContent->setCurrentWidget(m_pPageLoading);
        for (QWidget* dot : m_pDots) dot->hide();
        m_pFailLabel->show();
        StopLoadingAnimation();
        break;
    default: break;
    }
}

void CUISetDeviceList::SelectDeviceById(bool isGroup, QString id) {
    if (isGroup && !ReadGroupId(id, nullptr)) return;
    if (CListWidgetItemShowDevice* current = RowOf(m_pCurrentItem)) {
        if (current->IsGroup() == isGroup) {
            if (FindItem(isGroup, id) == m_pCurrentItem) return;
            LeaveItem(m_pCurrentItem);
            m_pList->setCurrentItem(nullptr);
            m_pCurrentItem = nullptr;
        }
    }
    if (QListWidgetItem* item = FindItem(isGroup, id)) {
        m_pCurrentItem = item;
        m_pList->setCurrentItem(item);
    }
}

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
    m_pList->setCurrentItem(item);
    OpenItem(item, clearPin, isGroup ? false : restore);
    return true;
}

void CUISetDeviceList::ClearSelection() {
    m_pList->setCurrentItem(nullptr);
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

void CUISetDeviceList::SetCurrentItemState(bool clearPin, bool restore) {
    if (m_pCurrentItem) OpenItem(m_pCurrentItem, clearPin, restore);
}

void CUISetDeviceList::OnEscapeKey() {
    if (m_pOpenGroupEditor)
        m_pOpenGroupEditor->OnEscapeKey();
    else if (m_pFilterEdit->isVisible())
        slot_btnclick_cancelFilter();
}

// ---- opening and leaving rows ----

void CUISetDeviceList::OpenItem(QListWidgetItem* item, bool clearPin, bool restore) {
    CListWidgetItemShowDevice* row = RowOf(item);
    if (!row) return;
    CCameraShowMgr* show = CCameraShowMgr::GetInstance();
    if (row->IsGroup()) {
        int id = 0;
        if (!ReadGroupId(row->GetDeviceId(), &id)) return;
        show->OpenCameraShowGroup(row->GetDeviceId(), CCameraGroupMgr::GetInstance()->GetGroup(id));
        return;
    }
    if (clearPin) g_strPinCode.clear();
    const QString id = row->GetDeviceId();
    row->SetNeedPinCode(CVQUserInfoMgr::GetInstance()->IsDeviceHasPincode(id), true);
    show->OpenCameraShowOne(id, restore);
}

void CUISetDeviceList::LeaveItem(QListWidgetItem* item) {
    CListWidgetItemShowDevice* row = RowOf(item);
    auto* logic = Find<ILogicDeivceList>();
    if (!row || !logic) return;
    if (!row->IsGroup()) {
        logic->SendIsHavePinCode(row->GetDeviceId());
        return;
    }
    int id = 0;
    if (!ReadGroupId(row->GetDeviceId(), &id)) return;
    const STRU_CAMERA_GROUP group = CCameraGroupMgr::GetInstance()->GetGroup(id);
    for (const auto& camera : group.cameras)
        if (CVQUserInfoMgr::GetInstance()->IsDeviceExist(camera.second)) logic->SendIsHavePinCode(camera.second);
}

void CUISetDeviceList::slot_itemClicked(QListWidgetItem* item) {
    if (!item) return;
    CCameraShowMgr* show = CCameraShowMgr::GetInstance();
    if (item == m_pCurrentItem) {
        CListWidgetItemShowDevice* row = RowOf(item);
        if (row && row->GetItemType() == show->GetShowMode() && row->GetDeviceId() == show->GetCurShowID())
            show->SetPinCodeInputFocus();
        else
            OpenItem(item, true, false);
        return;
    }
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
    if ((mode == CCameraShowMgr::ShowGroup2x2 || mode == CCameraShowMgr::ShowGroup3x3) &&
        ReadGroupId(show->GetCurShowID(), &shown) && shown == groupId) {
        show->CloseAllCameraShow(false);
        return true;
    }
    return false;
}

void CUISetDeviceList::slot_btnClickCreateCameraGroup() {
    CCameraGroupMgr* groups = CCameraGroupMgr::GetInstance();
    if (groups->GetGroupCount() >= MaxGroupCount) {
        CVQCommonShowDlg::ShowMsg(
            tr("You can create up to %1 camera groups ,\n you have created the maximum number of groups allowed")
                .arg(MaxGroupCount),
            1);
        return;
    }
    const int choice = CUICameraGroupCreateSelectType::SelectGroupType(this);
    int maxCount = 0, gridType = 0;
    if (choice == CUICameraGroupCreateSelectType::Choice2x2) {
        maxCount = 4;
        gridType = 0;
    } else if (choice == CUICameraGroupCreateSelectType::Choice3x3) {
        maxCount = 9;
        gridType = 1;
    } else {
        return;
    }
    delete m_pOpenGroupEditor;
    m_pOpenGroupEditor = new CUICameraGroupCreate(maxCount, this, CUICameraGroupCreate::ModeCreate, QString(), {});
    m_pOpenGroupEditor->ExecCentered();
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
    if (name == group.name && before == after) return;
    groups->ModifyGroup(id, name, group.gridType, cameras);
    if (CloseShownGroup(id)) CCameraShowMgr::GetInstance()->OpenCameraShowGroup(QString::number(id), groups->GetGroup(id));
    FillDeviceList();
}

void CUISetDeviceList::slot_removeCameraGroup() {
    auto* row = qobject_cast<CListWidgetItemShowDevice*>(sender());
    if (!row) return;
    m_rows.remove(row->GetDeviceId());
    int id = 0;
    if (!ReadGroupId(row->GetDeviceId(), &id)) return;
    CCameraGroupMgr* groups = CCameraGroupMgr::GetInstance();
    const STRU_CAMERA_GROUP group = groups->GetGroup(id);
    RemoveGroupFromCameraItems(id, group.cameras);
    groups->DeleteGroup(id);
    if (CloseShownGroup(id)) ClearSelection();
    for (int i = 0; i < m_pList->count(); ++i) {
        QListWidgetItem* item = m_pList->item(i);
        if (m_pList->itemWidget(item) != row) continue;
        if (item == m_pCurrentItem) m_pCurrentItem = nullptr;
        m_pList->removeItemWidget(item);  // deleted later: its signal brought us here
        delete m_pList->takeItem(i);
        break;
    }
}

// ---- title bar ----

void CUISetDeviceList::slot_btnClickRefresh() {
    CCameraShowMgr::GetInstance()->UpdateLastFrameImages();
    RefreshDeviceList();
}

void CUISetDeviceList::slot_btnClickBindDevice() {
    if (!CCameraShowMgr::GetInstance()->CanCloseCameraShow()) return;
    ClearSelection();
    if (auto* pane = Find<IUIVQVideoShowMain>()) pane->SetPage(5);
}

void CUISetDeviceList::slot_pushButton_buyCloudStorage_clicked() { OpenCloudStorageBuyPage(); }

void CUISetDeviceList::slot_lineedit_filterDeviceNameChanged(const QString& astrText) {
    m_strFilter = astrText;
    FillDeviceList();
}

void CUISetDeviceList::slot_btnclick_Filter() {
    m_pFilterEdit->setFocus();
    m_pTitleStack->setCurrentIndex(1);
}

void CUISetDeviceList::slot_btnclick_cancelFilter() {
    m_pFilterEdit->setText("");
    m_pTitleStack->setCurrentIndex(0);
}

void CUISetDeviceList::slot_UpdateDeviceStatus(bool bOnline, QString strCameraID, int nLastOnlineTime) {
    if (CListWidgetItemShowDevice* row = m_rows.value(strCameraID, nullptr)) row->SetOnlineState(bOnline, nLastOnlineTime);
}

// ---- loading dots and usage time ----

void CUISetDeviceList::StartLoadingAnimation() {
    if (m_iLoadingTimer) killTimer(m_iLoadingTimer);
    m_iLoadingTimer = startTimer(LoadingTickMs);
    m_iDotFrame = 0;
}

void CUISetDeviceList::StopLoadingAnimation() {
    if (m_iLoadingTimer) killTimer(m_iLoadingTimer);
    m_iLoadingTimer = 0;
}

void CUISetDeviceList::SetDots(int first, int second, int third) {
    m_pDots[0]->setStyleSheet(DotStyle(first));
    m_pDots[1]->setStyleSheet(DotStyle(second));
    m_pDots[2]->setStyleSheet(DotStyle(third));
}

void CUISetDeviceList::AdvanceLoadingDots() {
    m_iDotFrame = (m_iDotFrame + 1) % 3;
    int pictures[3];
    for (int d = 0; d < 3; ++d) pictures[d] = ((m_iDotFrame - d + 3) % 3) + 1;
    SetDots(pictures[0], pictures[1], pictures[2]);
}

void CUISetDeviceList::timerEvent(QTimerEvent* event) {
    if (m_iLoadingTimer && event->timerId() == m_iLoadingTimer) AdvanceLoadingDots();
}

bool CUISetDeviceList::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_pList) {
        CVQClientDAMgr* usage = CVQClientDAMgr::GetInstance();
        switch (event->type()) {
        case QEvent::Show:
            if (m_pList->width() == OpenListWidth) usage->BeginDeviceListOnlineTime();
            break;
        case QEvent::Hide: usage->EndDeviceListOnlineTime(); break;
        case QEvent::Resize: {
            const int width = static_cast<QResizeEvent*>(event)->size().width();
            if (width == 0)
                usage->EndDeviceListOnlineTime();
            else if (width == OpenListWidth && m_pList->isVisible())
                usage->BeginDeviceListOnlineTime();
            break;
        }
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
