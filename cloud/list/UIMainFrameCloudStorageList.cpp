/*
 * Side list of cloud-storage cameras, filled in three asynchronous steps. RequestCloudDeviceList
 * sends the device request and shows the loading page; OnCloudDeviceListResult keeps the devices
 * and asks for their service times; OnCloudStatsResult builds one tile per device that has a
 * service entry and picks the tiles page or the empty page. Tiles and the extra buttons are found
 * again by object name among the scroll area's direct children, which is how ClearCloudTiles
 * removes them before each rebuild. While the loading page is shown, a 300 ms timer cycles three
 * dots, and clicking a tile closes the live views and switches cloud playback to that camera.
 */
#include "cloud/list/UIMainFrameCloudStorageList.h"
#include "ui_UIMainFrameCloudStorageList.h"

#include "app/common/CommonHelpers.h"
#include "camera/showmgr/ICameraShowMgr.h"
#include "cloud/list/CloudListResources.h"
#include "cloud/list/UIMainFrameCloudStorageListItemShow.h"
#include "devices/DevicesResources.h"
#include "services/analytics/VQClientDAMgr.h"
#include "services/session/AcceptedPinCodes.h"
#include "services/session/VQUserInfoMgr.h"
#include "shell/interface/ILogicCameraShowCloudStorage.h"
#include "shell/interface/ILogicCloudStorageBuyHttp.h"
#include "shell/interface/IUIDeviceList.h"
#include "shell/interface/IUIVQCloudStorageWatch.h"
#include "shell/interface/IUIVQVideoShowMain.h"
#include "shell/interface/IVQInterface.h"

#include <QDateTime>
#include <QEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpacerItem>
#include <QStyleOption>
#include <QTimerEvent>

namespace {

// These names tag the widgets that BuildCloudTiles adds, so Tiles and ClearCloudTiles find just
// those widgets.
const char kTileName[] = "CUIMainFrameCloudStorageListItemShow";
const char kButtonName[] = "CUIMainFrameCloudStorageListItemShowBtn";

QString DotStyle(int image) {
    return QStringLiteral("border-image: url(:/loadingstate_dot_imgs/Resources/loadingstate_dot_imgs/%1.png);")
        .arg(image);
}

// Interface from the global interface manager; every caller here checks it for null.
template <class I>
I* Lookup() {
    return QueryInterface<I>(GetInterfaceMgr());
}

}  // namespace

CUIMainFrameCloudStorageList::CUIMainFrameCloudStorageList(QWidget* parent)
    : QWidget(parent), ui(new Ui::CUIMainFrameCloudStorageList) {
    InitCloudListResources();
    InitDevicesResources();
    ui->setupUi(this);
    // Showing and hiding the loading page starts and stops the dot timer in eventFilter.
    ui->page_loading->installEventFilter(this);
    connect(ui->pushButton_refresh, &QPushButton::clicked, this, &CUIMainFrameCloudStorageList::slot_btnClickRefresh);
}

CUIMainFrameCloudStorageList::~CUIMainFrameCloudStorageList() { delete ui; }

// ---- interface 21 ----

void CUIMainFrameCloudStorageList::RequestCloudDeviceList() {
    // The answer comes back through OnCloudDeviceListResult; the loading page stays until
    // OnCloudStatsResult or a failure.
    if (auto* buy = Lookup<ILogicCloudStorageBuyHttp>()) buy->SendV5CloudDevices();
    SetPageState(StateLoading);
}

void CUIMainFrameCloudStorageList::OnCloudDeviceListResult(bool ok, const QList<STRU_DEVICE_INFO>& devices) {
    if (!ok) {
        SetPageState(StateLoadFailed);
        return;
    }
    // Kept for BuildCloudTiles, which makes the tiles in this order.
    m_devices = devices;
    if (auto* buy = Lookup<ILogicCloudStorageBuyHttp>()) buy->SendV5CloudStatsAll(0, 0);
}

void CUIMainFrameCloudStorageList::OnCloudStatsResult(bool ok, const CloudStorageServiceTimeMap& times) {
    if (!ok) {
        SetPageState(StateLoadFailed);
        return;
    }
    BuildCloudTiles(times);
    // The tiles page is chosen when either list has a device, so a user with cameras but no cloud
    // service still sees the buy and readme buttons rather than the empty page.
    const bool any = !m_devices.isEmpty() || !CVQUserInfoMgr::GetInstance()->GetDeviceMap()->empty();
    SetPageState(any ? StateTiles : StateEmpty);
}

// Matches on uid; with no match the selection stays as it was.
void CUIMainFrameCloudStorageList::SelectCloudStorageItem(const QString& deviceId) {
    for (CUIMainFrameCloudStorageListItemShow* tile : Tiles()) {
        if (tile->GetDeviceInfo().uid != deviceId) continue;
        SetSelectedTile(tile);
        return;
    }
}

void CUIMainFrameCloudStorageList::ClearSelectedItem() { SetSelectedTile(nullptr); }

// The argument is ignored, and a hidden list is not reloaded.
void CUIMainFrameCloudStorageList::RefreshIfVisible(const QString&) {
    if (isVisible()) RequestCloudDeviceList();
}

QList<CUIMainFrameCloudStorageListItemShow*> CUIMainFrameCloudStorageList::Tiles() const {
    return ui->scrollAreaWidgetContents->findChildren<CUIMainFrameCloudStorageListItemShow*>(
        QLatin1String(kTileName), Qt::FindDirectChildrenOnly);
}

// ---- pages ----

void CUIMainFrameCloudStorageList::SetPageState(int state) {
    // An unknown state leaves the current page shown.
    switch (state) {
    case StateLoading: ui->stackedWidget->setCurrentWidget(ui->page_loading); break;
    case StateLoadFailed: ui->stackedWidget->setCurrentWidget(ui->page_loadfail); break;
    case StateTiles: ui->stackedWidget->setCurrentWidget(ui->page_cloudstorage); break;
    case StateEmpty: ui->stackedWidget->setCurrentWidget(ui->page_empty); break;
    default: break;
    }
}

// Phase 0 gives dot 1 image 1, dot 3 image 2 and dot 2 image 3; phase 1 gives dot 2 image 1, dot 1
// image 2 and dot 3 image 3; so image 1 moves one dot on at each tick.
void CUIMainFrameCloudStorageList::ShowDots() {
    QWidget* dots[] = {ui->widget_load1, ui->widget_load2, ui->widget_load3};
    // Image 1 on the dot of the phase, image 3 on the next, image 2 on the one after.
    dots[m_dotPhase]->setStyleSheet(DotStyle(1));
    dots[(m_dotPhase + 2) % 3]->setStyleSheet(DotStyle(2));
    dots[(m_dotPhase + 1) % 3]->setStyleSheet(DotStyle(3));
}

bool CUIMainFrameCloudStorageList::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->page_loading) {
        if (event->type() == QEvent::Show) {
            // Same pattern as phase 0, set directly so that it shows before the first tick.
            ui->widget_load1->setStyleSheet(DotStyle(1));
            ui->widget_load2->setStyleSheet(DotStyle(2));
            ui->widget_load3->setStyleSheet(DotStyle(3));
            // Any running timer is killed first, so repeated Show events do not stack timers.
            if (m_loadingTimer) killTimer(m_loadingTimer);
            m_loadingTimer = startTimer(300);
            m_dotPhase = 0;
            // The refresh button stays disabled while loading and is enabled again when the page
            // hides.
            ui->pushButton_refresh->setEnabled(false);
        } else if (event->type() == QEvent::Hide) {
            if (m_loadingTimer) killTimer(m_loadingTimer);
            m_loadingTimer = 0;
            ui->pushButton_refresh->setEnabled(true);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CUIMainFrameCloudStorageList::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_loadingTimer) {
        QWidget::timerEvent(event);
        return;
    }
    // The phase cycles through 0, 1 and 2, then back to 0.
    m_dotPhase = (m_dotPhase + 1) % 3;
    ShowDots();
}

// Draws the style's widget primitive so style-sheet backgrounds paint on this QWidget subclass.
void CUIMainFrameCloudStorageList::paintEvent(QPaintEvent*) {
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

void CUIMainFrameCloudStorageList::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) ui->retranslateUi(this);
    QWidget::changeEvent(event);
}

// ---- tiles ----

void CUIMainFrameCloudStorageList::ClearCloudTiles() {
    // Cleared first because the selected tile is deleted just below.
    m_selected = nullptr;
    for (CUIMainFrameCloudStorageListItemShow* tile : Tiles()) delete tile;
    for (QPushButton* button : ui->scrollAreaWidgetContents->findChildren<QPushButton*>(
             QLatin1String(kButtonName), Qt::FindDirectChildrenOnly))
        delete button;
    // The spacer is a layout item, not a child widget, so it has to leave the layout and be freed
    // by hand.
    if (m_bottomSpacer) {
        ui->verticalLayout_5->removeItem(m_bottomSpacer);
        delete m_bottomSpacer;
        m_bottomSpacer = nullptr;
    }
}

void CUIMainFrameCloudStorageList::BuildCloudTiles(const CloudStorageServiceTimeMap& times) {
    // Each device's service end time, sent to analytics with the device list before the tiles are
    // touched, even when the playback interface is missing.
    QMap<QString, QDateTime> ends;
    for (const auto& entry : times) ends.insert(entry.first, entry.second.end);
    CVQClientDAMgr::GetInstance()->SendCloudStorageDeviceList(m_devices, ends);
    auto* playback = Lookup<ILogicCameraShowCloudStorage>();
    // Without the playback interface the old tiles stay as they were.
    if (!playback) return;
    ClearCloudTiles();

    const QString played = playback->GetCurrentDeviceId();
    const QDateTime now = QDateTime::currentDateTime();
    // Tiles follow the order of m_devices, and a device with no service entry gets no tile.
    for (const STRU_DEVICE_INFO& device : m_devices) {
        auto service = times.find(device.uid);
        if (service == times.end()) continue;
        auto* tile = new CUIMainFrameCloudStorageListItemShow(ui->scrollAreaWidgetContents);
        tile->setObjectName(QLatin1String(kTileName));
        tile->SetDeviceInfo(device);
        connect(tile, &CUIMainFrameCloudStorageListItemShow::signal_btnClick, this,
                &CUIMainFrameCloudStorageList::slot_btnClickItem);
        ui->verticalLayout_5->addWidget(tile, 0, Qt::AlignHCenter | Qt::AlignTop);
        // The camera now in cloud playback gets its tile selected again after the rebuild.
        if (!played.isEmpty() && played == device.uid) SetSelectedTile(tile);
        // The expiry state comes from the service end compared with the current time.
        tile->SetExpireState(CUIMainFrameCloudStorageListItemShow::ExpireStateOf(service->second.end, now));
    }

    // After the tiles come the buy button, an expanding spacer and then the readme link, which the
    // spacer pushes to the bottom.
    auto* buy = new QPushButton(tr("lang_keyword_cloudstoragebuycloudstoragelisttip"), ui->scrollAreaWidgetContents);
    buy->setObjectName(QLatin1String(kButtonName));
    buy->setFixedSize(178, 40);
    buy->setCursor(Qt::PointingHandCursor);
    connect(buy, &QPushButton::clicked, this, &CUIMainFrameCloudStorageList::slot_btnClickBuyMore);
    ui->verticalLayout_5->addWidget(buy, 0, Qt::AlignHCenter | Qt::AlignTop);

    m_bottomSpacer = new QSpacerItem(20, 60, QSizePolicy::Minimum, QSizePolicy::MinimumExpanding);
    ui->verticalLayout_5->addItem(m_bottomSpacer);

    auto* readme = new QPushButton(tr("lang_keyword_cloudstoragebuycloudstoragelistreadme"), ui->scrollAreaWidgetContents);
    readme->setObjectName(QLatin1String(kButtonName));
    readme->setStyleSheet(QStringLiteral(
        "QPushButton { border: none; font-size: 12px; color: rgb(171,171,171); background: rgb(248,247,247); }"));
    readme->setMinimumSize(0, 20);
    readme->setMaximumSize(195, 20);
    readme->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    readme->setCursor(Qt::PointingHandCursor);
    connect(readme, &QPushButton::clicked, this, &CUIMainFrameCloudStorageList::slot_btnClickDetail);
    ui->verticalLayout_5->addWidget(readme);
}

// At most one tile is selected at a time, and null just clears the selection.
void CUIMainFrameCloudStorageList::SetSelectedTile(CUIMainFrameCloudStorageListItemShow* tile) {
    if (m_selected) m_selected->SetSelected(false);
    m_selected = tile;
    if (m_selected) m_selected->SetSelected(true);
}

// ---- slots ----

void CUIMainFrameCloudStorageList::slot_btnClickRefresh() { RequestCloudDeviceList(); }

void CUIMainFrameCloudStorageList::slot_btnClickItem() {
    auto* tile = qobject_cast<CUIMainFrameCloudStorageListItemShow*>(sender());
    ICameraShowMgr* views = GetCameraShowMgr();
    // Nothing happens while the live views refuse to close.
    if (!tile || (views && !views->CanCloseCameraShow())) return;
    const STRU_DEVICE_INFO device = tile->GetDeviceInfo();
    auto* playback = Lookup<ILogicCameraShowCloudStorage>();
    // Clicking the selected tile again reopens it only when playback shows another camera.
    const bool other = tile != m_selected;
    if (!other) {
        if (!playback) return;
        if (playback->GetCurrentDeviceId() == device.uid) {
            // Playback shows this camera: only the PIN entry takes the keyboard focus.
            if (auto* page = Lookup<IUIVQCloudStorageWatch>()) page->FocusPinInput();
            return;
        }
    } else {
        SetSelectedTile(tile);
    }
    // The camera is opened anew: its PIN is asked again.
    CAcceptedPinCodes::Remove(device.uid);
    // Live views are closed before cloud playback starts for the camera.
    if (views) views->CloseAllCameraShow(true);
    if (playback) playback->StartForDevice(device, false);
    if (auto* pane = Lookup<IUIVQVideoShowMain>()) pane->SetPage(IUIVQVideoShowMain::PageCloudPlayback);
    // The device list follows the selection only when the tile changed.
    if (other)
        if (auto* devices = Lookup<IUIDeviceList>()) devices->SelectDeviceById(false, device.uid);
}

void CUIMainFrameCloudStorageList::slot_btnClickBuyMore() {
    // The event is recorded before the close check, so it is sent even when the views refuse to
    // close.
    CVQClientDAMgr::GetInstance()->SendEventWithParam("ShowCloudStorageBuyPage", "fromwhere", "CloudListBuyBtnClick",
                                                      QString());
    ICameraShowMgr* views = GetCameraShowMgr();
    if (views && !views->CanCloseCameraShow()) return;
    if (views) views->CloseAllCameraShow(true);
    // No tile stays selected while the buy page is shown.
    SetSelectedTile(nullptr);
    if (auto* pane = Lookup<IUIVQVideoShowMain>()) pane->SetPage(IUIVQVideoShowMain::PageCloudBuy);
}

void CUIMainFrameCloudStorageList::slot_btnClickDetail() {
    CVQClientDAMgr::GetInstance()->SendEventWithParam("CloudStorageBuyShowDetail", "fromwhere", "CloudStorageList",
                                                      QString());
    // Records the event, then hands over to OpenCloudStorageBuyPage.
    OpenCloudStorageBuyPage();
}
