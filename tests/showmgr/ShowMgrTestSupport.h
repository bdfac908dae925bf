/*
 * Test doubles for the live-view manager, which record what reaches them and keep only the state
 * the tests inspect. Most doubles append call records such as "StartVideo:cam:2" to a
 * mutex-guarded Log, so the test thread can read entries written on the GUI or decode thread.
 * FakeFactory creates the pages, grid cells and cell logics the manager asks for and adds each to
 * a Registry; each one's Release removes it from the Registry and deletes it, so the Registry
 * lists only objects that still exist. FakeBackend writes and clears a view's engine id under the
 * manager's lock, and MakeFrame builds a decoded frame whose camera id matches that engine id, so
 * the manager's lookup by engine id finds the view. The remaining classes stand in for the pane,
 * its neighbours and the usage recorder, and ManualTimers lets tests fire logic timers by hand.
 */
#pragma once
// Doubles for the live-view manager's tests: a main window with the live-view pane's
// interfaces, pages and grid cells that record what reaches them, grid-cell logics, the
// adapter and sound back end, the usage recorder, and timers fired by the test.
#include "tests/support/FakeMainWindow.h"
#include "tests/support/ManualLogicTimers.h"
#include "tests/support/NullVideoShowOne.h"
#include "tests/support/WaitFor.h"
#include "app/GlobalApplication.h"
#include "app/common/LogicTimers.h"
#include "camera/showmgr/CameraShowBackend.h"
#include "camera/showmgr/CameraShowMgr.h"
#include "camera/showmgr/CameraShowUsage.h"
#include "camera/showmgr/CameraShowViewFactory.h"
#include "camera/showmgr/ILogicCameraShowGroupItem.h"
#include "pbase/video/PBVideoFrame.h"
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
#include "shell/interface/IUIVQVideoShowPTZDirection.h"

#include <QCoreApplication>
#include <QPixmap>
#include <QTimerEvent>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace showmgr_test {

// A list of texts that any thread may append to.
class Log {
public:
    // Every accessor takes the same mutex, so a decode-thread append never races a test-thread
    // read.
    void Add(const std::string& entry) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.push_back(entry);
    }
    // Returns a copy taken under the lock, so the caller can iterate it while other threads keep
    // appending.
    std::vector<std::string> Entries() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_entries;
    }
    // Counts exact matches only; with entries {"Stop", "Stop", "Start"}, Count("Stop") is 2 and
    // Count("St") is 0.
    int Count(const std::string& entry) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return static_cast<int>(std::count(m_entries.begin(), m_entries.end(), entry));
    }
    bool Has(const std::string& entry) const { return Count(entry) > 0; }
    // Compares only the first prefix.size() characters of each entry, so "StartVideo:cam1:2" has
    // the prefix "StartVideo:cam1". An entry shorter than the prefix never matches, and an empty
    // log gives false for any prefix.
    bool HasPrefix(const std::string& prefix) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::any_of(m_entries.begin(), m_entries.end(),
                           [&](const std::string& e) { return e.compare(0, prefix.size(), prefix) == 0; });
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.clear();
    }

private:
    // Mutable so that the const readers can still lock it.
    mutable std::mutex m_mutex;
    std::vector<std::string> m_entries;
};

// Shortens the QString-to-std::string conversion used to build every log entry.
inline std::string S(const QString& text) { return text.toStdString(); }

// ---- the single page

class FakeFailOne : public IUIVQVideoShowFailOne {
public:
    Log log;
    void FocusPinInput() override { log.Add("FocusPinInput"); }
    // std::to_string of a bool gives "1" or "0", so a matched check with error 0 logs
    // "PinResult:1:1:0".
    void OnCheckPinCodeResult(bool httpOk, bool matched, int error) override {
        log.Add("PinResult:" + std::to_string(httpOk) + ":" + std::to_string(matched) + ":" + std::to_string(error));
    }
    void SetPauseText(QString text) override { log.Add("PauseText:" + S(text)); }
    void SetStateText(QString text) override { log.Add("StateText:" + S(text)); }
};

// The pad never reports a pressed direction; it only records SetDirectionDown calls.
class FakePad : public IUIVQVideoShowPTZDirection {
public:
    Log log;
    void SetDirectionDown(bool pressed, int direction) override {
        log.Add("Direction:" + std::to_string(pressed) + ":" + std::to_string(direction));
    }
    bool IsDirectionDown() override { return false; }
};

struct Registry;

// The single-camera page. It owns its widget, which is created under the parent passed to the
// factory and deleted in the destructor, and it ends its own life in Release.
class FakePage final : public NullVideoShowOne {
public:
    explicit FakePage(Registry* registry, QWidget* parent) : m_registry(registry), widget(new QWidget(parent)) {}
    ~FakePage() { delete widget; }

    Registry* m_registry;
    QWidget* widget;
    // Written only by calls made on the GUI thread, unlike the frame counters below.
    Log log;  // GUI-thread calls
    // Keeps only the state numbers, in arrival order, which LastState reads; records keeps the
    // whole structs for tests that check more fields.
    std::vector<int> states;
    std::vector<STRU_CAMERASHOW_STATE> records;
    FakeFailOne fail;
    FakePad pad;
    // Returned by ConfirmLeaveWhileRecording; a test sets it to false to make the page refuse to
    // leave while recording.
    bool confirmLeave = true;
    // Atomic because ShowVideoFrame runs on the decoder thread while the test thread reads the
    // counts.
    std::atomic<int> framesShown{0};
    std::atomic<long long> bytesShown{0};
    std::vector<unsigned char> lastFrame;  // decode thread only
    // Stays -1 until the logic calls SetBitRate, so a test can tell "never set" from a real value.
    int bitRate = -1;

    // Only children 0 and 2 exist; asking for any other child gets null, as a page without that
    // part would answer.
    IVQInterface* GetChildInterface(int child) override {
        if (child == 0) return &fail;
        if (child == 2) return &pad;
        return nullptr;
    }
    void Release() override;
    void SetCameraInfo(const STRU_DEVICE_INFO& info) override { log.Add("SetCameraInfo:" + S(info.uid)); }
    void UpdatePopupGeometry() override { log.Add("UpdatePopupGeometry"); }
    void SetShowState(const STRU_CAMERASHOW_STATE& state) override {
        states.push_back(state.state);
        records.push_back(state);
    }
    void SaveLastFrame() override { log.Add("SaveLastFrame"); }
    void SetPlayState(bool playing) override { log.Add("SetPlayState:" + std::to_string(playing)); }
    void SetListenState(bool listening) override { log.Add("SetListenState:" + std::to_string(listening)); }
    void ShowConnectProgress(int percent) override { log.Add("Progress:" + std::to_string(percent)); }
    void ShowTip(int style, const QString& text) override { log.Add("Tip:" + std::to_string(style) + ":" + S(text)); }
    void SetControlsEnabled(bool enabled) override { log.Add("Controls:" + std::to_string(enabled)); }
    void SetResolution(int resolution) override { log.Add("Resolution:" + std::to_string(resolution)); }
    void SetBitRate(int value) override { bitRate = value; }
    void SetButtonState(uint flags, bool enable) override {
        log.Add("Buttons:" + std::to_string(flags) + ":" + std::to_string(enable));
    }
    void OnSDCardKeyboard(int key, bool pressed) override {
        log.Add("SDKey:" + std::to_string(key) + ":" + std::to_string(pressed));
    }
    bool ConfirmLeaveWhileRecording() override { return confirmLeave; }
    // Copies exactly length bytes and adds length to bytesShown. A full 64x48 I420 picture is
    // 64*48*3/2 = 4608 bytes, so one such frame raises bytesShown by 4608 and framesShown by 1.
    void ShowVideoFrame(const uchar* i420, uint length, int width, int height) override {
        // Copies the picture before returning, as the video widget does.
        lastFrame.assign(i420, i420 + length);
        (void)width;
        (void)height;
        bytesShown += length;
        ++framesShown;
    }
    void SetCameraInfoText(const QString& a, const QString& b, const QString& c) override {
        log.Add("InfoText:" + S(a) + ":" + S(b) + ":" + S(c));
    }
    void ToggleCameraInfoText() override { log.Add("ToggleInfo"); }
    // SD-card side: a recording list the test sets, and the calls of the logic.
    QMap<QDateTime, uint> sdRecords;
    // A test sets this to force the answer; while it stays negative the answer is the sum over
    // sdRecords.
    int sdDaySeconds = -1;  // answer of GetSDCardDayRecordSeconds; -1: summed from sdRecords
    QString sdDateText;
    void SetPlayMode(int mode) override { log.Add("PlayMode:" + std::to_string(mode)); }
    void SetSDCardDateText(const QString& text) override {
        sdDateText = text;
        log.Add("DateText:" + S(text));
    }
    // Logs the cursor in ISO form, so tests can compare it against a fixed text.
    void SetSDCardCursorTime(const QDateTime& time) override { log.Add("Cursor:" + S(time.toString(Qt::ISODate))); }
    void ClearSDCardRecordInfo() override { log.Add("ClearSDRecords"); }
    void UpdateTimeLabel(bool show, const QDateTime&) override { log.Add("TimeLabel:" + std::to_string(show)); }
    bool IsSDCardRecordListEmpty() override { return sdRecords.isEmpty(); }
    // QMap keeps its keys in ascending order, so the first key on that day is the day's earliest
    // record. With no record on that day it returns an invalid QDateTime.
    QDateTime GetSDCardDayStartTime(const QDate& day) override {
        for (auto it = sdRecords.begin(); it != sdRecords.end(); ++it)
            if (it.key().date() == day) return it.key();
        return QDateTime();
    }
    // With sdDaySeconds at -1 and two records on the day lasting 60 and 120 seconds, the answer is
    // 180. Records on other days are skipped, and a day with no records gives 0.
    int GetSDCardDayRecordSeconds(const QDate& day) override {
        if (sdDaySeconds >= 0) return sdDaySeconds;
        int sum = 0;
        for (auto it = sdRecords.begin(); it != sdRecords.end(); ++it)
            if (it.key().date() == day) sum += int(it.value());
        return sum;
    }

    // -1 means no SetShowState call has been made yet.
    int LastState() const { return states.empty() ? -1 : states.back(); }
};

// ---- grid cells and their logics

class FakeFailCell : public IUIVQVideoShowFailGroupItem {
public:
    Log log;
    void FocusPinInput() override { log.Add("FocusPinInput"); }
    void OnCheckPinCodeResult(bool, bool, int) override {}
    QString GetPinCode() override { return QString(); }
    void SetStateText(QString) override {}
};

// A grid cell. Like FakePage it owns and deletes its widget, and it ends its own life in Release.
class FakeCell final : public IUIVQVideoShowGroupItem {
public:
    FakeCell(Registry* registry, QWidget* parent) : m_registry(registry), widget(new QWidget(parent)) {}
    ~FakeCell() { delete widget; }
    Registry* m_registry;
    QWidget* widget;
    Log log;
    FakeFailCell fail;
    // Set by FakeFactory::SetShowItem; Registry::CellOf finds the cell by it.
    QString deviceId;

    // Only child 1, the fail view, exists; any other id gives null.
    IVQInterface* GetChildInterface(int child) override { return child == 1 ? &fail : nullptr; }
    void Release() override;
    QWidget* GetWidget() override { return widget; }
    void SetShowState(const STRU_CAMERASHOW_STATE&) override {}
    void SaveLastFrame() override { log.Add("SaveLastFrame"); }
    void UpdatePopupGeometry() override {}
    void ToggleCameraInfoText() override { log.Add("ToggleInfo"); }
    void SetFullScreenState(bool full) override { log.Add("Full:" + std::to_string(full)); }
    void SetPTZDirectionDown(int key, bool pressed) override {
        log.Add("PTZ:" + std::to_string(key) + ":" + std::to_string(pressed));
    }
    bool IsBottomPanelActive() override { return false; }
    void ShowCommonTip(const QString&, int) override {}
    void ShowVideoFrame(const uchar*, uint, int, int) override {}
};

// A cell logic that is also its own camera callback, so a frame delivered to a grid cell reaches
// the empty OnVideoFrame and changes nothing.
class FakeCellLogic final : public ILogicCameraShowGroupItem, public IPBaseAdpaterCameraCallBack {
public:
    explicit FakeCellLogic(Registry* registry) : m_registry(registry) {}
    Registry* m_registry;
    Log log;
    // Starts at 0. Pause sets it to 7 and Restart sets it back to 0, and GetState reports it, so a
    // test can check whether the manager paused or restarted the cell.
    int state = 0;
    QString deviceId;

    void Release() override;
    // Dereferences device without a check, so the manager must pass a device; its uid becomes the
    // id LogicOf searches by.
    void Start(const STRU_DEVICE_INFO* device) override {
        deviceId = device->uid;
        log.Add("Start");
    }
    void Stop() override { log.Add("Stop"); }
    void Pause() override {
        log.Add("Pause");
        state = 7;
    }
    void Restart() override {
        log.Add("Restart");
        state = 0;
    }
    void DisconnectForPause() override { log.Add("DisconnectForPause"); }
    void OnKeyboardControl(int key, bool pressed) override {
        log.Add("Key:" + std::to_string(key) + ":" + std::to_string(pressed));
    }
    IPBaseAdpaterCameraCallBack* GetCameraCallBack() override { return this; }
    int GetState() override { return state; }

    void OnVideoFrame(pbase::PBVideoFrame*) override {}
    void OnConnectProgress(QString, int) override {}
    void OnConnectFailed(QString, bool, int) override {}
    void OnCameraStateChanged(QString, int, bool, int) override {}
    void OnNotAuthorized(bool) override {}
    void OnCameraOff(QString) override {}
    void OnSDCardStateChanged(int) override {}
    void OnLocalRecordError() override {}
    void OnLocalRecordDurationChanged(qint64) override {}
};

// What exists: the factory's products, until released.
struct Registry {
    std::set<FakePage*> pages;
    std::set<FakeCell*> cells;
    std::set<FakeCellLogic*> cellLogics;
    int released = 0;

    // Linear search that returns null when no cell has that id. If two cells share an id, the one
    // first in the set's pointer order wins.
    FakeCell* CellOf(const QString& deviceId) {
        for (FakeCell* cell : cells)
            if (cell->deviceId == deviceId) return cell;
        return nullptr;
    }
    // Same search over the cell logics, using the id set by Start or by SetShowItem.
    FakeCellLogic* LogicOf(const QString& deviceId) {
        for (FakeCellLogic* logic : cellLogics)
            if (logic->deviceId == deviceId) return logic;
        return nullptr;
    }
    // With one page open this is that page; with none it is null, so a test must check for null
    // before using it.
    FakePage* Page() { return pages.empty() ? nullptr : *pages.begin(); }
};

// Erases from the registry before deleting, so the registry never keeps a pointer to a freed page.
inline void FakePage::Release() {
    m_registry->pages.erase(this);
    ++m_registry->released;
    delete this;
}
inline void FakeCell::Release() {
    m_registry->cells.erase(this);
    ++m_registry->released;
    delete this;
}
inline void FakeCellLogic::Release() {
    m_registry->cellLogics.erase(this);
    ++m_registry->released;
    delete this;
}

class FakeFactory : public ICameraShowViewFactory {
public:
    Registry registry;
    // Writes the page's widget through the out-pointer, so callers must pass a non-null widget
    // pointer. The page joins the registry before the manager gets it.
    IUIVQVideoShowOne* CreateShowOne(QWidget* parent, QWidget** widget) override {
        auto* page = new FakePage(&registry, parent);
        registry.pages.insert(page);
        *widget = page->widget;
        return page;
    }
    IUIVQVideoShowGroupItem* CreateGroupItem(QWidget* parent) override {
        auto* cell = new FakeCell(&registry, parent);
        registry.cells.insert(cell);
        return cell;
    }
    ILogicCameraShowGroupItem* CreateGroupItemLogic() override {
        auto* logic = new FakeCellLogic(&registry);
        registry.cellLogics.insert(logic);
        return logic;
    }
    // Copies the view's device id onto whichever of the cell and logic is present, which CellOf
    // and LogicOf then search by. pParam is read whenever either pointer is set, so it must not be
    // null then.
    void SetShowItem(const STRU_CAMERASHOW_ITEM& item) override {
        if (item.pShowGroupItem) static_cast<FakeCell*>(item.pShowGroupItem)->deviceId = item.pParam->deviceId;
        if (item.pLogicGroupItem)
            static_cast<FakeCellLogic*>(item.pLogicGroupItem)->deviceId = item.pParam->deviceId;
    }
};

// ---- the live-view pane and its neighbours

class FakeVideoMain : public IUIVQCameraVideoShowMain {
public:
    // GetPageContainer returns this same widget for every page index.
    QWidget container;
    Log log;
    bool fullScreen = false;
    bool IsFullScreen() override { return fullScreen; }
    void SetFullScreen(bool full) override {
        fullScreen = full;
        log.Add("SetFullScreen:" + std::to_string(full));
    }
    QWidget* GetPageContainer(int) override { return &container; }
    void SetOneVideoWidget(QWidget*) override { log.Add("SetOneVideoWidget"); }
    // Logs only the number of cell widgets, e.g. "ShowGroup:4" for a full 2x2 group.
    void ShowGroup(const STRU_CAMERA_GROUP&, const std::map<int, QWidget*>& cells) override {
        log.Add("ShowGroup:" + std::to_string(cells.size()));
    }
    void ClearGroup() override { log.Add("ClearGroup"); }
    void RemoveGroupCell(int mode, int index, QWidget*) override {
        log.Add("RemoveGroupCell:" + std::to_string(mode) + ":" + std::to_string(index));
    }
    void MaximizeCell(QWidget*, bool maximize) override { log.Add("MaximizeCell:" + std::to_string(maximize)); }
    void UpdateGroupCell(QObject*, bool) override { log.Add("UpdateGroupCell"); }
    void ClosePauseNotify() override { log.Add("ClosePauseNotify"); }
    void SetMainWindowHidden(bool hidden) override { log.Add("SetMainWindowHidden:" + std::to_string(hidden)); }
    void NotifyUserActivity(bool fromMouse) override { log.Add("NotifyUserActivity:" + std::to_string(fromMouse)); }
    void ShowVideoPage(int) override {}
    void ShowPauseNotify(QString) override {}
    bool IsPauseNotifyShown() override { return false; }
    void HideTopHelpIfOutside() override {}
    void SetGroupPaused(bool) override {}
    void PlaceTopHelp(QPoint) override { log.Add("PlaceTopHelp"); }
    void SetRelayWatching(bool watching) override { log.Add("SetRelayWatching:" + std::to_string(watching)); }
};

// Holds the current page number so that SetPage and GetPage agree.
class FakePane : public IUIVQVideoShowMain {
public:
    int page = 0;
    int GetPage() override { return page; }
    void SetPage(int p) override { page = p; }
    QWidget* GetWidget() override { return nullptr; }
    void SetFullScreen(bool) override {}
    bool IsFullScreen() override { return false; }
};

class FakeMainFrame : public IUIMainFrame {
public:
    // Counts UpdateDeviceInfoPanel calls, so a test can check that a refresh happened.
    int panelUpdates = 0;
    void SetUserPhoto(const QPixmap&) override {}
    void CloseFeedBack() override {}
    void UpdateDeviceInfoPanel() override { ++panelUpdates; }
    void OnFeedBackResult(bool) override {}
    void UpdateDeviceInfoItem(const QString&, const QString&) override {}
    void SetCloudStorageDownloadNew(bool) override {}
    void ShowCloudStorageDownload() override {}
};

class FakeDeviceList : public IUIDeviceList {
public:
    // Counts ClearSelection calls.
    int clearSelections = 0;
    void OnEscapeKey() override {}
    void ClearDeviceList() override {}
    void ClearSelection() override { ++clearSelections; }
    void FillDeviceList() override {}
    void RefreshDeviceList() override {}
    void SetListState(int) override {}
    void SelectDeviceById(bool, QString) override {}
    bool SelectDeviceByIdChecked(bool, QString, bool, bool) override { return false; }
    bool GetCurrentDevice(bool*, QString*) override { return false; }
    void SetCurrentItemState(bool, bool) override {}
};

class FakeAlert : public IUIVQVideoShowAlertMsg {
public:
    Log log;
    void ClearAlertMsg() override {}
    void OnKeyboardControl(int key, bool pressed) override {
        log.Add("Key:" + std::to_string(key) + ":" + std::to_string(pressed));
    }
};

class FakeCloud : public ILogicCameraShowCloudStorage {
public:
    Log log;
    void StopCloudPlay() override {}
    void UpdateServiceState(QString, int, QString) override {}
    void OnCheckPinCodeResult(QString, bool, bool, int) override {}
    void OnKeyboardControl(int key, bool pressed) override {
        log.Add("Key:" + std::to_string(key) + ":" + std::to_string(pressed));
    }
};

using omdtest::FakeMainWindow;

// ---- adapter, sound and usage

class FakeBackend : public ICameraShowBackend {
public:
    Log log;
    CCameraShowMgr* mgr = nullptr;  // engine ids are written inside its lock, as the adapter does
    // Answers GetCameraLinkInfo: device id mapped to a pair of link type and p2p type.
    std::map<QString, std::pair<QString, int>> linkInfo;

    // Logs "-" for a null view, so calls made without a view stay visible in the log.
    static std::string Id(STRU_CAMERASHOW_PARAM* view) { return view ? S(view->deviceId) : std::string("-"); }
    // Sets the engine id to "PB-" plus the device id, the same form the fixture gives MakeFrame. A
    // delivered frame then finds this view through FindCameraShowItemByPBaseID. The write happens
    // under the manager's lock, so the decode thread's lookup never sees a half-written id.
    void StartVideo(STRU_CAMERASHOW_PARAM* view, int resolution) override {
        log.Add("StartVideo:" + Id(view) + ":" + std::to_string(resolution));
        if (mgr && view) {
            mgr->Lock();
            view->m_strPBaseID = "PB-" + Id(view);
            mgr->Unlock();
        }
    }
    bool showVideoRecord(STRU_CAMERASHOW_PARAM* view, unsigned int t, int) override {
        log.Add("showVideoRecord:" + Id(view) + ":" + std::to_string(t));
        return true;
    }
    void RestartVideo(STRU_CAMERASHOW_PARAM* view) override { log.Add("RestartVideo:" + Id(view)); }
    void SetVideoResolution(STRU_CAMERASHOW_PARAM* view, int r) override {
        log.Add("SetVideoResolution:" + Id(view) + ":" + std::to_string(r));
    }
    void SendCameraSetting(STRU_CAMERASHOW_PARAM* view, int value) override {
        log.Add("SendCameraSetting:" + Id(view) + ":" + std::to_string(value));
    }
    void UpdateCurVideoRecordInfo(QString deviceId) override { log.Add("UpdateRecordInfo:" + S(deviceId)); }
    void ReconnectVideo(STRU_CAMERASHOW_PARAM* view) override { log.Add("ReconnectVideo:" + Id(view)); }
    void PauseVideo(STRU_CAMERASHOW_PARAM* view) override { log.Add("PauseVideo:" + Id(view)); }
    // Clears the engine id under the lock, so frames that arrive after the stop no longer find the
    // view.
    void StopVideo(STRU_CAMERASHOW_PARAM* view) override {
        log.Add("StopVideo:" + Id(view));
        if (mgr && view) {
            mgr->Lock();
            view->m_strPBaseID.clear();
            mgr->Unlock();
        }
    }
    // Sets the view's listening flag at once, as if listening had started without delay;
    // StopListen clears it the same way.
    void StartListen(STRU_CAMERASHOW_PARAM* view) override {
        log.Add("StartListen:" + Id(view));
        if (view) view->m_bListening = true;
    }
    void StopListen(STRU_CAMERASHOW_PARAM* view) override {
        log.Add("StopListen:" + Id(view));
        if (view) view->m_bListening = false;
    }
    void StopTalk(STRU_CAMERASHOW_PARAM* view) override { log.Add("StopTalk:" + Id(view)); }
    void DisConnectCurDevice(QString deviceId) override { log.Add("DisConnect:" + S(deviceId)); }
    void SetRelayQualityPolicy(const STRU_APP_CONFIG& config) override {
        log.Add("RelayPolicy:" + std::to_string(config.normal_rate));
    }
    // For an unknown device it returns false and leaves both outputs untouched; otherwise it fills
    // both outputs and returns true.
    bool GetCameraLinkInfo(QString deviceId, QString* linkType, int* p2pType) override {
        auto it = linkInfo.find(deviceId);
        if (it == linkInfo.end()) return false;
        *linkType = it->second.first;
        *p2pType = it->second.second;
        return true;
    }
    void StartPlaySound(const std::string& pbaseId) override { log.Add("StartPlaySound:" + pbaseId); }
    void StopPlaySound() override { log.Add("StopPlaySound"); }
    void StopCaptureSound() override { log.Add("StopCaptureSound"); }
};

// Logs each usage call with its arguments, e.g. "SendWatch:key:3:1" for a count of 3 that is
// pending.
class UsageRecorder : public ICameraShowUsage {
public:
    Log log;
    void SendVideoPauseReason(int reason) override { log.Add("PauseReason:" + std::to_string(reason)); }
    void BeginWatchCameraCountDuration(const QString& key) override { log.Add("BeginWatch:" + S(key)); }
    void SendWatchCameraCountDuration(const QString& key, int count, bool pending) override {
        log.Add("SendWatch:" + S(key) + ":" + std::to_string(count) + ":" + std::to_string(pending));
    }
    void BeginVideoLink(const QString& id) override { log.Add("BeginVideoLink:" + S(id)); }
    void AddVideoLinkResult(const QString& id, int result, const QString& error) override {
        log.Add("VideoLinkResult:" + S(id) + ":" + std::to_string(result) + ":" + S(error));
    }
    void BeginVideoShowOnlineTime(const QString& id) override { log.Add("BeginOnline:" + S(id)); }
    void EndVideoShowOnlineTime(const QString& id) override { log.Add("EndOnline:" + S(id)); }
    void BeginVideoShowSDCardOnlineTime(const QString& id) override { log.Add("BeginSDOnline:" + S(id)); }
    void EndVideoShowSDCardOnlineTime(const QString& id) override { log.Add("EndSDOnline:" + S(id)); }
    void BeginVideoShowDurationDetail(const QString& id, const QString& resolution, const QString& connectType,
                                      bool alone) override {
        log.Add("BeginDetail:" + S(id) + ":" + S(resolution) + ":" + S(connectType) + ":" + std::to_string(alone));
    }
    void FlushVideoShowDurationDetail(const QString& id) override { log.Add("FlushDetail:" + S(id)); }
    void EndVideoShowDurationDetail(const QString& id) override { log.Add("EndDetail:" + S(id)); }
    void BeginCameraViewConnect(const QString& id) override { log.Add("BeginViewConnect:" + S(id)); }
    void EndCameraViewConnect(const QString& id, int status) override {
        log.Add("EndViewConnect:" + S(id) + ":" + std::to_string(status));
    }
    void BeginCameraWatch(const QString& id) override { log.Add("BeginCameraWatch:" + S(id)); }
    void EndCameraWatch(const QString& id) override { log.Add("EndCameraWatch:" + S(id)); }
};

using ManualTimers = ManualLogicTimers;

// A decoded frame of the given kind.
inline std::unique_ptr<pbase::PBVideoFrame> MakeFrame(const std::string& pbaseId, int width, int height, bool live = true,
                                     uint8_t sessionCount = 0, uint32_t timestamp = 1700000000, int runMode = 0,
                                     int encodedSize = 1024) {
    // Value-initialised, so every field not set below is zero. Width and height are cast to
    // uint16_t, so sizes above 65535 wrap around.
    pbase::frameInfo info{};
    info.width = static_cast<uint16_t>(width);
    info.height = static_cast<uint16_t>(height);
    // The flag is inverted: a live frame stores 0 and a recorded frame stores 1.
    info.liveFlag = live ? 0 : 1;
    info.sessionCount = sessionCount;
    info.timestamp = timestamp;
    // Keeps only the low four bits of runMode; runMode 0x13 is stored as 3.
    info.bitField = static_cast<uint8_t>(runMode & 0x0f);
    // The encoded payload is encodedSize bytes, each set to the same fixed byte.
    std::vector<unsigned char> payload(static_cast<size_t>(encodedSize), 0x11);
    auto frame = std::make_unique<pbase::PBVideoFrame>(pbaseId, payload.data(), encodedSize, info);
    // The decoded picture is sized as I420, width*height*3/2 bytes; 64x48 gives 4608 bytes, all
    // set to one fixed byte.
    std::vector<unsigned char> i420(static_cast<size_t>(width * height * 3 / 2), 0x80);
    frame->setVideoData(i420.data(), static_cast<int>(i420.size()));
    frame->encodedSize = encodedSize;
    return frame;
}

}  // namespace showmgr_test
