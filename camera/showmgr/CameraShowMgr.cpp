/*
 * Keeps the live-view pane's open views in a map keyed by the UTF-8 bytes of the device id; each
 * entry holds the view, its logic, the logic's callback, a heap-allocated parameter record and a
 * copy of the device info. Opening builds entries through the view factory, inserts them under
 * m_lock and starts the logics afterwards. Closing stops the logics outside the lock, then
 * releases and clears every entry inside it, so the decode thread's locked lookup sees either the
 * full map or an empty one. The remaining methods route input and window events to the single page
 * or the selected cell according to m_iShowMode. They also keep one listening camera, remember
 * cell states while one cell is maximized, and run a watch measurement that m_iWatchState 6 marks
 * as running.
 */
#include "camera/showmgr/CameraShowMgr.h"

#include "app/GlobalApplication.h"
#include "camera/showlogic/CameraShowLogicOne.h"
#include "camera/showlogic/ShowLogicShared.h"
#include "camera/showmgr/CameraShowBackend.h"
#include "camera/showmgr/CameraShowUsage.h"
#include "camera/showmgr/CameraShowViewFactory.h"
#include "camera/showmgr/ILogicCameraShowGroupItem.h"
#include "camera/showmgr/ILogicCameraShowOne.h"
#include "camera/sound/AudioPlayDSoundThread.h"
#include "services/session/VQUserInfoMgr.h"
#include "shell/interface/ILogicCameraShowCloudStorage.h"
#include "shell/interface/IUIDeviceList.h"
#include "shell/interface/IUIMainFrame.h"
#include "shell/interface/IUIVQCameraVideoShowMain.h"
#include "shell/interface/IUIVQVideoShowAlertMsg.h"
#include "shell/interface/IUIVQVideoShowFailGroupItem.h"
#include "shell/interface/IUIVQVideoShowFailOne.h"
#include "shell/interface/IUIVQVideoShowGroupItem.h"
#include "shell/interface/IUIVQVideoShowMain.h"
#include "shell/interface/IUIVQVideoShowOne.h"

#include <QApplication>
#include <map>
#include <QWidget>

#include <vector>

bool g_bCloudStorageFromLive = false;
bool g_bLiveHadVideo = false;

namespace {

// The interface may be absent, so the result can be null; every caller in this file checks it
// before use.
template <class I>
I* Find() {
    return QueryInterface<I>(GetInterfaceMgr());
}

// Matching is exact on the UTF-8 bytes, so two ids that differ only in case are separate entries.
std::string Key(const QString& deviceId) { return deviceId.toUtf8().toStdString(); }

// These are the states that a pause interrupts and that a restore brings back; waiting states and
// paused cells are left alone.
bool IsActiveState(int state) {
    return state == CameraShowConnecting || state == CameraShowConnectProgress || state == CameraShowPlaying;
}

// Passed as a plain function pointer, so the provider always answers the one instance from
// GetInstance.
ICameraShowMgr* ProvideInstance() { return CCameraShowMgr::GetInstance(); }

}  // namespace

CCameraShowMgr* CCameraShowMgr::GetInstance() {
    // The manager is never deleted, so its destructor does not run at process exit;
    // CloseAllOnAppExit is the exit path instead.
    static CCameraShowMgr* instance = new CCameraShowMgr;
    return instance;
}

void CCameraShowMgr::InstallProvider() { SetCameraShowMgrProvider(&ProvideInstance); }

CCameraShowMgr::CCameraShowMgr() {
    // m_soundEvents is the context object, so the lambda runs on that object's thread even when
    // the playing thread emits the signal. The connection ends when the manager's member is
    // destroyed.
    QObject::connect(CAudioPlayDSoundThread::GetInstance(), &CAudioPlayDSoundThread::signal_OutputUnavailable,
                     &m_soundEvents, [this] { OnSoundOutputUnavailable(); });
}

CCameraShowMgr::~CCameraShowMgr() {
    // The destructor keeps the page when it closes, so the pane's page and full-screen state are
    // not touched.
    if (m_iShowMode != ShowNone) CloseAllCameraShow(true);
}

bool CCameraShowMgr::FindItem(const QString& deviceId, STRU_CAMERASHOW_ITEM* item) const {
    auto it = m_mapItems.find(Key(deviceId));
    if (it == m_mapItems.end()) return false;
    // A null item only tests presence. Otherwise the entry is copied, and the copy shares the
    // view, logic and record pointers with the map.
    if (item) *item = it->second;
    return true;
}

bool CCameraShowMgr::FindCameraShowItem(const QString& deviceId, STRU_CAMERASHOW_ITEM* item) {
    return FindItem(deviceId, item);
}

bool CCameraShowMgr::FindCameraShowItemByPBaseID(const std::string& pbaseId, STRU_CAMERASHOW_ITEM* item) {
    // The empty id is rejected first, so entries whose engine id is still empty never match an
    // empty query. The scan is linear over all entries and takes no lock; callers on the decode
    // thread hold Lock around it.
    if (pbaseId.empty()) return false;
    for (const auto& entry : m_mapItems) {
        const STRU_CAMERASHOW_PARAM* param = entry.second.pParam;
        if (param && param->m_strPBaseID == pbaseId) {
            if (item) *item = entry.second;
            return true;
        }
    }
    return false;
}

int CCameraShowMgr::LogicState(const STRU_CAMERASHOW_ITEM& item) {
    // When an entry has both logics, the single-page logic wins. An entry with neither counts as
    // connecting, which IsActiveState treats as active.
    if (item.pLogicOne) return item.pLogicOne->GetState();
    if (item.pLogicGroupItem) return item.pLogicGroupItem->GetState();
    return CameraShowConnecting;
}

void CCameraShowMgr::CopyLinkInfo(STRU_CAMERASHOW_PARAM* param) {
    QString linkType;
    int p2pType = -1;
    // The fields are written only on success. With the default backend the call answers false, so
    // the record keeps its default link type and P2P kind.
    if (GetCameraShowBackend()->GetCameraLinkInfo(param->deviceId, &linkType, &p2pType)) {
        param->m_strLinkType = linkType;
        param->m_eP2PType = p2pType;
    }
}

void CCameraShowMgr::ReleaseItem(const STRU_CAMERASHOW_ITEM& item) {
    if (item.pShowOne) item.pShowOne->Release();
    if (item.pShowGroupItem) item.pShowGroupItem->Release();
    if (item.pLogicOne) item.pLogicOne->Release();
    if (item.pLogicGroupItem) item.pLogicGroupItem->Release();
    // The record is owned by the entry and is deleted last, after the views and logics that were
    // handed it. Callers hold m_lock.
    delete item.pParam;
}

void CCameraShowMgr::OpenCameraShowOne(QString deviceId, bool fromCloud) {
    STRU_DEVICE_INFO device;
    // An unknown device or a missing UI interface or factory returns before anything is closed, so
    // the current view stays open.
    if (!CVQUserInfoMgr::GetInstance()->GetDeviceInfo(deviceId, &device)) return;
    auto* videoMain = Find<IUIVQCameraVideoShowMain>();
    auto* pane = Find<IUIVQVideoShowMain>();
    ICameraShowViewFactory* factory = GetCameraShowViewFactory();
    if (!videoMain || !pane || !factory) return;

    // The previous view is closed before the new page is created, so the map never mixes modes. If
    // CreateShowOne then fails, the pane is left empty in ShowNone.
    CloseAllCameraShow(true);

    QWidget* pageWidget = nullptr;
    IUIVQVideoShowOne* page = factory->CreateShowOne(videoMain->GetPageContainer(1), &pageWidget);
    if (!page) return;
    auto* logic = new CCameraShowLogicOne;
    logic->SetShowMgr(this);
    auto* param = new STRU_CAMERASHOW_PARAM;
    param->deviceId = deviceId;

    bool fresh = true;
    // Example: fromCloud true and the flag set, with the live page having had video, gives
    // hasReceivedVideo true, m_bBackFromCloud true and Start(..., false). If fromCloud is true but
    // the flag is clear, the open is a fresh start.
    if (fromCloud && g_bCloudStorageFromLive) {
        param->hasReceivedVideo = g_bLiveHadVideo;
        param->m_bBackFromCloud = true;
        fresh = false;
    }
    // The flag is cleared on every open, so a back-from-cloud state is used at most once.
    g_bCloudStorageFromLive = false;
    CopyLinkInfo(param);

    STRU_CAMERASHOW_ITEM item;
    item.pShowOne = page;
    item.pLogicOne = logic;
    item.pCallBack = logic->GetCameraCallBack();
    item.pParam = param;
    item.cellIndex = 0;
    item.isOne = true;
    item.deviceInfo = device;
    logic->SetShowItem(item);
    // The logic, the factory and the map each get their own copy of the entry. The map's copy is
    // the one the decode thread reads.
    factory->SetShowItem(item);
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_mapItems[Key(deviceId)] = item;
    }

    // The page widget is placed before the logic starts, so the logic's first updates reach a page
    // that is already shown.
    videoMain->SetOneVideoWidget(pageWidget);
    logic->Start(&item.deviceInfo, fresh);

    // The show id and mode are set only after Start returns. Callbacks raised inside Start
    // therefore still see ShowNone and the empty id left by CloseAllCameraShow.
    m_strShowID = deviceId;
    m_iShowMode = ShowOne;
    pane->SetPage(1);
}

void CCameraShowMgr::OpenCameraShowGroup(QString groupId, const STRU_CAMERA_GROUP& group) {
    auto* videoMain = Find<IUIVQCameraVideoShowMain>();
    auto* pane = Find<IUIVQVideoShowMain>();
    ICameraShowViewFactory* factory = GetCameraShowViewFactory();
    if (!videoMain || !pane || !factory) return;

    CloseAllCameraShow(true);
    // Unlike the single page, opening a grid also drops the chosen listen device.
    m_strSelectedItem.clear();
    m_strChosenListenDevice.clear();

    QWidget* parent = videoMain->GetPageContainer(1);
    std::map<int, QWidget*> cells;
    std::vector<STRU_CAMERASHOW_ITEM> placed;
    QString first;
    // A camera is skipped when it is unknown, already placed, or when its cell or logic cannot be
    // made. Skipped cameras leave their order key without a cell.
    for (const auto& entry : group.cameras) {  // ordered by the order key
        const QString& deviceId = entry.second;
        STRU_DEVICE_INFO device;
        if (!CVQUserInfoMgr::GetInstance()->GetDeviceInfo(deviceId, &device)) continue;
        if (FindItem(deviceId, nullptr)) continue;  // a camera is registered at most once
        IUIVQVideoShowGroupItem* cell = factory->CreateGroupItem(parent);
        if (!cell) continue;
        ILogicCameraShowGroupItem* logic = factory->CreateGroupItemLogic();
        if (!logic) {
            // A cell whose logic could not be made is released at once, because no entry will own
            // it.
            cell->Release();
            continue;
        }
        auto* param = new STRU_CAMERASHOW_PARAM;
        param->deviceId = deviceId;
        CopyLinkInfo(param);

        STRU_CAMERASHOW_ITEM item;
        item.pShowGroupItem = cell;
        item.pLogicGroupItem = logic;
        item.pCallBack = logic->GetCameraCallBack();
        item.pParam = param;
        item.cellIndex = entry.first;
        item.isOne = false;
        item.deviceInfo = device;
        factory->SetShowItem(item);
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_mapItems[Key(deviceId)] = item;
        }
        // Cells are keyed by the group's order key, which ShowGroup uses as the grid position; the
        // same key is kept as cellIndex for later removal.
        cells[entry.first] = cell->GetWidget();
        placed.push_back(item);
        if (first.isEmpty()) first = deviceId;
    }

    videoMain->ShowGroup(group, cells);
    // Logics start only after ShowGroup has laid out every cell. The entry is fetched from the map
    // again, and the copy in placed is used only for its device id.
    for (const STRU_CAMERASHOW_ITEM& item : placed) {
        auto it = m_mapItems.find(Key(item.pParam->deviceId));
        if (it != m_mapItems.end()) it->second.pLogicGroupItem->Start(&it->second.deviceInfo);
    }

    m_strShowID = groupId;
    m_showGroup = group;
    // gridType 0 gives 2x2, and every other value gives 3x3.
    m_iShowMode = group.gridType == 0 ? ShowGroup2x2 : ShowGroup3x3;
    // m_strSelectedItem was cleared above, so the early return in SetCurSelectGroupItem cannot
    // skip selecting the first placed camera.
    if (!first.isEmpty()) SetCurSelectGroupItem(first, true);
    pane->SetPage(1);
}

void CCameraShowMgr::EndWatchMeasurement(bool pending) {
    // The measurement is marked stopped first. The count reported is the number of entries at this
    // moment, which is why CloseAllCameraShow calls this before clearing the map.
    m_iWatchState = 0;
    GetCameraShowUsage()->SendWatchCameraCountDuration(m_strShowID, static_cast<int>(m_mapItems.size()), pending);
}

void CCameraShowMgr::CloseAllCameraShow(bool keepPage) {
    if (m_iShowMode == ShowNone) return;
    // A running measurement ends while all views are still registered. On app exit it has already
    // been ended with pending true, so it is not reported twice.
    if (m_iWatchState == 6) EndWatchMeasurement(false);

    // StopTalkDevice also stops listening on the selected cell without forgetting the choice. The
    // next call stops any listening and forgets it. In single mode the selected id is usually
    // empty, yet the microphone is still stopped.
    StopTalkDevice(m_strSelectedItem);
    StopListenDevice(m_strListenDevice, true);
    GetCameraShowBackend()->StopPlaySound();

    // Stop the logics outside the lock: a frame may still arrive and is dropped by the logic.
    std::vector<STRU_CAMERASHOW_ITEM> items;
    for (const auto& entry : m_mapItems) items.push_back(entry.second);
    for (const STRU_CAMERASHOW_ITEM& item : items) {
        if (item.pLogicOne) item.pLogicOne->Stop();
        if (item.pLogicGroupItem) item.pLogicGroupItem->Stop();
        // The last frame is saved after the logic stops, so no later frame replaces it.
        if (item.pShowOne) item.pShowOne->SaveLastFrame();
        if (item.pShowGroupItem) item.pShowGroupItem->SaveLastFrame();
    }
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Release and clear happen in one locked block, so a frame lookup never finds an entry
        // whose objects are deleted.
        for (const auto& entry : m_mapItems) ReleaseItem(entry.second);
        m_mapItems.clear();
    }
    // The remembered cell states and the selection belong to the closed views and would not match
    // the next ones.
    m_mapRememberedStates.clear();
    m_strSelectedItem.clear();

    m_strShowID.clear();
    m_iShowMode = ShowNone;
    auto* videoMain = Find<IUIVQCameraVideoShowMain>();
    // keepPage is true when an open follows immediately, so the pane stays on page 1 and full
    // screen is kept. Otherwise it goes back to page 0 and leaves full screen.
    if (!keepPage) {
        if (auto* pane = Find<IUIVQVideoShowMain>()) pane->SetPage(0);
        if (videoMain && videoMain->IsFullScreen()) videoMain->SetFullScreen(false);
    }
    if (videoMain) {
        videoMain->ClosePauseNotify();
        videoMain->ClearGroup();
    }
    if (auto* frame = Find<IUIMainFrame>()) frame->UpdateDeviceInfoPanel();
}

void CCameraShowMgr::CloseAllOnAppExit() {
    // Ending with pending true first leaves m_iWatchState at 0, so the close below does not end it
    // a second time.
    if (m_iShowMode != ShowNone && m_iWatchState == 6) EndWatchMeasurement(true);
    CloseAllCameraShow(false);
}

bool CCameraShowMgr::CanCloseCameraShow() {
    // Only the single page can refuse. It asks its view to confirm leaving during a recording, and
    // grids or a missing entry always allow closing.
    if (m_iShowMode != ShowOne) return true;
    STRU_CAMERASHOW_ITEM item;
    if (!FindItem(m_strShowID, &item) || !item.pShowOne) return true;
    return item.pShowOne->ConfirmLeaveWhileRecording();
}

void CCameraShowMgr::RemoveDeletedDevices() {
    CVQUserInfoMgr* users = CVQUserInfoMgr::GetInstance();
    // In single mode a removed camera closes the whole pane and clears the device list's
    // selection.
    if (m_iShowMode == ShowOne) {
        if (!users->IsDeviceExist(m_strShowID)) {
            CloseAllCameraShow(false);
            if (auto* list = Find<IUIDeviceList>()) list->ClearSelection();
        }
        return;
    }
    if (m_iShowMode != ShowGroup2x2 && m_iShowMode != ShowGroup3x3) return;
    std::vector<QString> gone;
    // The first pass only stops logics and collects ids, so the map is not changed while it is
    // being iterated.
    for (const auto& entry : m_mapItems) {
        const STRU_CAMERASHOW_ITEM& item = entry.second;
        const QString deviceId = item.pParam->deviceId;
        if (users->IsDeviceExist(deviceId)) continue;
        if (item.pLogicGroupItem) item.pLogicGroupItem->Stop();
        gone.push_back(deviceId);
    }
    auto* videoMain = Find<IUIVQCameraVideoShowMain>();
    for (const QString& deviceId : gone) {
        // Listening is stopped before the lock is taken, because StopListenDevice calls into the
        // backend and looks up the map.
        if (deviceId == m_strListenDevice) StopListenDevice(deviceId, true);
        std::lock_guard<std::mutex> guard(m_lock);
        auto it = m_mapItems.find(Key(deviceId));
        if (it == m_mapItems.end()) continue;
        // The entry is copied because erase invalidates the iterator, yet the copy is still needed
        // to remove the cell and release its objects.
        const STRU_CAMERASHOW_ITEM item = it->second;
        if (videoMain && item.pShowGroupItem) videoMain->RemoveGroupCell(m_iShowMode, item.cellIndex, item.pShowGroupItem->GetWidget());
        m_mapItems.erase(it);
        m_mapRememberedStates.erase(Key(deviceId));
        ReleaseItem(item);
        if (m_strSelectedItem == deviceId) m_strSelectedItem.clear();
    }
}

void CCameraShowMgr::SetCurSelectGroupItem(QString deviceId, bool flag) {
    // A repeated id does nothing, so the cell is not redrawn. The id is stored even when no entry
    // exists for it.
    if (deviceId == m_strSelectedItem) return;
    m_strSelectedItem = deviceId;
    STRU_CAMERASHOW_ITEM item;
    if (FindItem(deviceId, &item) && item.pShowGroupItem) {
        if (auto* videoMain = Find<IUIVQCameraVideoShowMain>()) videoMain->UpdateGroupCell(item.pShowGroupItem->GetWidget(), flag);
    }
}

void CCameraShowMgr::ShowGroupItemFull(QString deviceId, bool full) {
    if (m_iShowMode != ShowGroup2x2 && m_iShowMode != ShowGroup3x3) return;
    auto* videoMain = Find<IUIVQCameraVideoShowMain>();
    if (!videoMain) return;
    QWidget* widget = nullptr;
    if (full) {
        // Entering: each other cell's state is remembered under its map key and active cells are
        // paused. An unknown device id leaves widget null for MaximizeCell.
        m_mapRememberedStates.clear();
        for (const auto& entry : m_mapItems) {
            const STRU_CAMERASHOW_ITEM& item = entry.second;
            if (!item.pShowGroupItem || !item.pLogicGroupItem) continue;
            if (item.pParam->deviceId == deviceId) {
                item.pShowGroupItem->SetFullScreenState(true);
                widget = item.pShowGroupItem->GetWidget();
                continue;
            }
            const int state = item.pLogicGroupItem->GetState();
            m_mapRememberedStates[entry.first] = state;
            if (IsActiveState(state)) item.pLogicGroupItem->Pause();
        }
        videoMain->MaximizeCell(widget, true);
        return;
    }
    for (const auto& entry : m_mapItems) {
        const STRU_CAMERASHOW_ITEM& item = entry.second;
        if (!item.pShowGroupItem || !item.pLogicGroupItem) continue;
        if (item.pParam->deviceId == deviceId) {
            item.pShowGroupItem->SetFullScreenState(false);
            widget = item.pShowGroupItem->GetWidget();
            continue;
        }
        // Restoring: only a cell that is still paused and whose remembered state was active is
        // restarted. A cell remembered as Playing and now Paused restarts; a cell the user had
        // paused before maximizing stays paused.
        if (item.pLogicGroupItem->GetState() != CameraShowPaused) continue;
        auto remembered = m_mapRememberedStates.find(entry.first);
        if (remembered != m_mapRememberedStates.end() && IsActiveState(remembered->second)) item.pLogicGroupItem->Restart();
    }
    m_mapRememberedStates.clear();
    videoMain->MaximizeCell(widget, false);
}

void CCameraShowMgr::PauseAllCameraShow() {
    for (const auto& entry : m_mapItems) {
        const STRU_CAMERASHOW_ITEM& item = entry.second;
        if (!IsActiveState(LogicState(item))) continue;
        if (item.pLogicOne) item.pLogicOne->PauseVideo();
        if (item.pLogicGroupItem) item.pLogicGroupItem->Pause();
    }
    // Rewriting remembered active states to Paused keeps a later restore from a maximized cell
    // from restarting cells this pause stopped.
    for (auto& remembered : m_mapRememberedStates) {
        if (IsActiveState(remembered.second)) remembered.second = CameraShowPaused;
    }
}

void CCameraShowMgr::SuspendAllCameraShow() {
    // Every logic is told to disconnect, whatever its state; unlike PauseAllCameraShow there is no
    // state filter.
    for (const auto& entry : m_mapItems) {
        if (entry.second.pLogicOne) entry.second.pLogicOne->DisconnectForPause();
        if (entry.second.pLogicGroupItem) entry.second.pLogicGroupItem->DisconnectForPause();
    }
}

void CCameraShowMgr::SetMainWindowHidden(bool hidden) {
    // In grids the whole video pane is told; on the single page only its logic is told.
    if (m_iShowMode == ShowGroup2x2 || m_iShowMode == ShowGroup3x3) {
        if (auto* videoMain = Find<IUIVQCameraVideoShowMain>()) videoMain->SetMainWindowHidden(hidden);
    } else if (m_iShowMode == ShowOne) {
        STRU_CAMERASHOW_ITEM item;
        if (FindItem(m_strShowID, &item) && item.pLogicOne) item.pLogicOne->SetMainWindowHidden(hidden);
    }
}

void CCameraShowMgr::NotifyUserActivity(bool fromMouse) {
    if (m_iShowMode == ShowOne) {
        STRU_CAMERASHOW_ITEM item;
        if (FindItem(m_strShowID, &item) && item.pLogicOne) item.pLogicOne->OnUserActivity(fromMouse);
    } else if (m_iShowMode == ShowGroup2x2 || m_iShowMode == ShowGroup3x3) {
        if (auto* videoMain = Find<IUIVQCameraVideoShowMain>()) videoMain->NotifyUserActivity(fromMouse);
    }
}

void CCameraShowMgr::DealKeyPress(int key, bool pressed) {
    auto* pane = Find<IUIVQVideoShowMain>();
    if (!pane) return;
    // The pane's page picks the target. Page 1 goes to the selected cell, whose view shows the
    // pan-tilt key state and whose logic acts on it, or to the single page's logic; page 2 goes to
    // the alert view, page 3 to cloud playback, and other pages ignore the key.
    switch (pane->GetPage()) {
    case 1: {
        STRU_CAMERASHOW_ITEM item;
        if (m_iShowMode == ShowGroup2x2 || m_iShowMode == ShowGroup3x3) {
            if (!m_strSelectedItem.isEmpty() && FindItem(m_strSelectedItem, &item) && item.pShowGroupItem && item.pLogicGroupItem) {
                item.pShowGroupItem->SetPTZDirectionDown(key, pressed);
                item.pLogicGroupItem->OnKeyboardControl(key, pressed);
            }
        } else if (m_iShowMode == ShowOne) {
            if (!m_strShowID.isEmpty() && FindItem(m_strShowID, &item) && item.pLogicOne)
                item.pLogicOne->OnKeyboardControl(key, pressed);
        }
        break;
    }
    case 2:
        if (auto* alert = Find<IUIVQVideoShowAlertMsg>()) alert->OnKeyboardControl(key, pressed);
        break;
    case 3:
        if (auto* cloud = Find<ILogicCameraShowCloudStorage>()) cloud->OnKeyboardControl(key, pressed);
        break;
    default:
        break;
    }
}

void CCameraShowMgr::DealMouseMove(QPoint globalPos) {
    // Only grids react, and only while the active window has one of the three object names.
    if (m_iShowMode != ShowGroup2x2 && m_iShowMode != ShowGroup3x3) return;
    QWidget* active = QApplication::activeWindow();
    if (!active) return;
    const QString name = active->objectName();
    if (name != QLatin1String("VQClientClass") && name != QLatin1String("widget_videobk") &&
        name != QLatin1String("widget_videoshowmain"))
        return;
    if (auto* videoMain = Find<IUIVQCameraVideoShowMain>()) videoMain->PlaceTopHelp(globalPos);
}

void CCameraShowMgr::SetPinCodeInputFocus() {
    STRU_CAMERASHOW_ITEM item;
    if (m_iShowMode == ShowOne) {
        // Focus moves only when the logic waits for a PIN code. Child interface 0 of the page and
        // 1 of the cell are taken as their failure views.
        if (FindItem(m_strShowID, &item) && item.pShowOne && item.pLogicOne &&
            item.pLogicOne->GetState() == CameraShowWaitPinCode) {
            if (auto* fail = static_cast<IUIVQVideoShowFailOne*>(item.pShowOne->GetChildInterface(0))) fail->FocusPinInput();
        }
    } else if (m_iShowMode == ShowGroup2x2 || m_iShowMode == ShowGroup3x3) {
        if (!m_strSelectedItem.isEmpty() && FindItem(m_strSelectedItem, &item) && item.pShowGroupItem && item.pLogicGroupItem &&
            item.pLogicGroupItem->GetState() == CameraShowWaitPinCode) {
            if (auto* fail = static_cast<IUIVQVideoShowFailGroupItem*>(item.pShowGroupItem->GetChildInterface(1)))
                fail->FocusPinInput();
        }
    }
}

void CCameraShowMgr::UpdateLastFrameImages() {
    // Applies to every open view; UpdateLastFrameImages, MovePopupWidgets and ToggleShowCameraInfo
    // all work this way, whichever mode is open.
    for (const auto& entry : m_mapItems) {
        if (entry.second.pShowOne) entry.second.pShowOne->SaveLastFrame();
        if (entry.second.pShowGroupItem) entry.second.pShowGroupItem->SaveLastFrame();
    }
}

void CCameraShowMgr::MovePopupWidgets() {
    for (const auto& entry : m_mapItems) {
        if (entry.second.pShowOne) entry.second.pShowOne->UpdatePopupGeometry();
        if (entry.second.pShowGroupItem) entry.second.pShowGroupItem->UpdatePopupGeometry();
    }
}

void CCameraShowMgr::ToggleShowCameraInfo() {
    for (const auto& entry : m_mapItems) {
        if (entry.second.pShowOne) entry.second.pShowOne->ToggleCameraInfoText();
        if (entry.second.pShowGroupItem) entry.second.pShowGroupItem->ToggleCameraInfoText();
    }
}

void CCameraShowMgr::SetRelayQualityPolicy(const STRU_APP_CONFIG& config) {
    GetCameraShowBackend()->SetRelayQualityPolicy(config);
}

QString CCameraShowMgr::GetCurShowGroup(STRU_CAMERA_GROUP* group) const {
    // The group copy is not cleared by CloseAllCameraShow, so after a close or in single mode it
    // still holds the last grid shown.
    if (group) *group = m_showGroup;
    return m_strShowID;
}

void CCameraShowMgr::StartListenDevice(QString deviceId, bool remember) {
    // The previous camera is stopped with the same remember flag. Remembering a new choice
    // therefore first forgets the old one, then records the new id below.
    if (!m_strListenDevice.isEmpty() && m_strListenDevice != deviceId) StopListenDevice(m_strListenDevice, remember);
    STRU_CAMERASHOW_ITEM item;
    // The listening id is set only when the camera has an entry. The chosen id is set whenever
    // remember is true, even for an unknown camera.
    if (FindItem(deviceId, &item) && item.pParam) {
        GetCameraShowBackend()->StartListen(item.pParam);
        m_strListenDevice = deviceId;
        GetCameraShowBackend()->StartPlaySound(item.pParam->m_strPBaseID);
    }
    if (remember) m_strChosenListenDevice = deviceId;
}

void CCameraShowMgr::StopListenDevice(QString deviceId, bool forget) {
    // An empty id or any id other than the current listening camera is ignored, so stopping never
    // silences another camera.
    if (deviceId.isEmpty() || deviceId != m_strListenDevice) return;
    if (forget) m_strChosenListenDevice.clear();
    STRU_CAMERASHOW_ITEM item;
    if (FindItem(m_strListenDevice, &item) && item.pParam)
        GetCameraShowBackend()->StopListen(item.pParam);
    m_strListenDevice.clear();
    GetCameraShowBackend()->StopPlaySound();
}

void CCameraShowMgr::OnSoundOutputUnavailable() {
    // The id is copied and the entry fetched before stopping, because StopListenDevice clears
    // m_strListenDevice.
    const QString deviceId = m_strListenDevice;
    if (deviceId.isEmpty()) return;
    g_bListenWanted = false;
    STRU_CAMERASHOW_ITEM item;
    const bool found = FindItem(deviceId, &item);
    StopListenDevice(deviceId, true);
    if (found && item.pShowOne) item.pShowOne->SetListenState(false);
    if (found && item.pShowGroupItem) item.pShowGroupItem->SetListenButtonState(false);
    ReportSoundOutputUnavailable();
}

void CCameraShowMgr::StopTalkDevice(QString deviceId) {
    // Listening stops without forgetting the choice. The capture thread is stopped even when no
    // entry or talk exists.
    StopListenDevice(deviceId, false);
    STRU_CAMERASHOW_ITEM item;
    if (FindItem(deviceId, &item) && item.pParam)
        GetCameraShowBackend()->StopTalk(item.pParam);
    GetCameraShowBackend()->StopCaptureSound();
}

void CCameraShowMgr::OnCameraShowStateChanged(STRU_CAMERASHOW_ITEM* item, int state) {
    const bool grid = m_iShowMode == ShowGroup2x2 || m_iShowMode == ShowGroup3x3;
    // Playing over a relay link in a grid turns on the relay watching mark. Any Playing state
    // starts the measurement when none runs, tagged with the current show id.
    if (state == CameraShowPlaying) {
        if (grid && item && item->pParam && item->pParam->IsRelayLink()) {
            if (auto* videoMain = Find<IUIVQCameraVideoShowMain>()) videoMain->SetRelayWatching(true);
        }
        if (m_iWatchState != 6) {
            GetCameraShowUsage()->BeginWatchCameraCountDuration(m_strShowID);
            m_iWatchState = 6;
        }
        return;
    }
    if (m_iWatchState != 6) return;
    // Any other state ends a running measurement unless some entry's logic is still Playing over a
    // relay link. Example: grid cells A on relay and B on LAN both playing, B pauses, A still
    // counts, so it continues.
    for (const auto& entry : m_mapItems) {
        const STRU_CAMERASHOW_ITEM& open = entry.second;
        if (LogicState(open) == CameraShowPlaying && open.pParam &&
            open.pParam->IsRelayLink())
            return;
    }
    EndWatchMeasurement(false);
    if (grid) {
        if (auto* videoMain = Find<IUIVQCameraVideoShowMain>()) videoMain->SetRelayWatching(false);
    }
}
