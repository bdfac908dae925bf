/*
 * Test doubles for the camera-session adapter: ScriptedPBase stands in for the engine facade,
 * recording each call as a Call and keeping result callbacks by operation and camera so that a
 * test can fire them later with Answer. FakeShowMgr installs itself as the live-view manager
 * provider while it exists. For each device opened it hands out pointers to that view's
 * HeadlessViewLogic callback, its parameters, and either a FakePage with a logic or a FakeCell.
 * HeadlessViewLogic records every event with the thread it arrived on. All recorded state sits
 * behind mutexes, because answers and frames may come from other threads. A test program installs
 * SetUpTestMain through omdtest::TestMainSetup.
 */
#pragma once
// Doubles for the camera-session adapter's tests: an engine that records what it is asked and
// answers as scripted, a live-view manager with views, a headless view logic that records
// what reaches it (and on which thread), and pages and cells.
#include "tests/support/NullVideoShowOne.h"
#include "tests/support/NullLogicCameraShowOne.h"
#include "camera/adapter/PBaseCameraStateMgr.h"
#include "camera/showmgr/CameraShowItem.h"
#include "camera/showmgr/ICameraShowMgr.h"
#include "camera/showmgr/ILogicCameraShowOne.h"
#include "pbase/video/PBVideoFrame.h"
#include "tests/pbase/PBaseFakes.h"
#include "tests/support/TestMain.h"
#include "tests/support/WaitFor.h"
#include "logdll/VQLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace adapter_test {

using omdtest::WaitFor;

// The adapter tests' program: usage reports stay on this machine, and the logs go to a folder
// under the throw-away data root. Each test program sets it up with
//   static omdtest::TestMainSetup g_main(adapter_test::SetUpTestMain);
inline void SetUpTestMain(omdtest::TestMainOptions& options) {
    // Runs before the application exists. It keeps usage reports on port 9 of this machine and
    // names the adapter's log folder under the throw-away root. afterApp then creates the logs
    // folder under omdtest::DataRoot() and starts logging there.
    options.beforeApp = [](const QString& root) {
        qputenv("OMDESK_LOG_BASE", "http://127.0.0.1:9");
        qputenv("OMD_ADAPTER_LOG_DIR", (root + "/logs/").toLocal8Bit());
    };
    options.afterApp = [] {
        const QString logs = omdtest::DataRoot() + "/logs/";
        QDir().mkpath(logs);
        LogInit(logs.toStdWString());
    };
}

// One recorded engine call. The meaning of a and b depends on op: for "connect" a is 1 when
// connecting; for "startVideo" a is the start time and b the stream; for "ptz" they are the
// direction and the value. text holds a registration's password or a recording's path.
struct Call {
    std::string op;
    std::string id;
    long long a = 0;
    int b = 0;
    std::string text{};  // password of a registration
};

// The engine facade with every camera operation replaced by a recording that answers as the
// test says. Result callbacks are kept so that the test can answer them from any thread.
class ScriptedPBase : public pbase::PBaseImpl {
public:
    // Every instance shares one static ManualTimers, because the parts hold only a pointer to the
    // timers, which must outlive each facade.
    ScriptedPBase() : pbase::PBaseImpl(Parts()) {}

    static pbase::PBaseParts Parts() {
        pbase::PBaseParts parts;
        parts.clock = std::make_shared<pbase_test::FixedClock>();
        parts.random = std::make_shared<pbase_test::FixedRandom>();
        static pbase_test::ManualTimers timers;
        parts.timers = &timers;
        return parts;
    }

    int start() override { return 0; }
    void stop() override {}
    void registerCamera(const std::string& id, int kind, const std::string& user, const std::string& password,
                        int wakeup, const std::string& server, const std::string& key) override {
        // Records kind as a, wakeup as b and the password as text. The user is not recorded. A
        // second registration of the same id replaces the first in registered.
        Call c{"register", id, kind, wakeup, password};
        (void)user;
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back(c);
        registered[id] = {kind, password, server, key};
    }
    int connectCamera(const std::string& id, bool doConnect) override {
        add({"connect", id, doConnect ? 1 : 0});
        // Returns whatever the test put into connectResult.
        return connectResult;
    }
    int disconnectCamera(const std::string& id) override {
        // Also ends the camera's session, so checkSession reports false afterwards.
        add({"disconnect", id});
        std::lock_guard<std::mutex> lock(mutex);
        sessions.erase(id);
        return 0;
    }
    bool checkSession(const std::string& id) override {
        std::lock_guard<std::mutex> lock(mutex);
        return sessions.count(id) > 0;
    }
    int startVideo(const std::string& id, int64_t start, int stream, pbase::PBResultCallback cb) override {
        add({"startVideo", id, start, stream});
        // Live and recorded video both keep their callback under "startVideo", so
        // Answer("startVideo", id) reaches whichever was started last for that camera.
        keep("startVideo", id, cb);
        return startResult;
    }
    int startLiveVideo(const std::string& id, int stream, pbase::PBResultCallback cb) override {
        add({"startLive", id, 0, stream});
        keep("startVideo", id, cb);
        return startResult;
    }
    // add always returns 0, so these operations always report success.
    int stopVideo(const std::string& id) override { return add({"stopVideo", id}); }
    int startListen(const std::string& id, pbase::PBResultCallback cb) override {
        keep("startListen", id, cb);
        return add({"startListen", id});
    }
    int stopListen(const std::string& id) override { return add({"stopListen", id}); }
    // The talk callback is not kept, so Answer has nothing to call for talking.
    int startTalk(const std::string& id, int mode, bool aac, pbase::PBResultCallback) override {
        return add({"startTalk", id, mode, aac ? 1 : 0});
    }
    int stopTalk(const std::string& id) override { return add({"stopTalk", id}); }
    int getCameraInfo(const std::string& id, pbase::PBResultCallback cb) override {
        keep("getCameraInfo", id, cb);
        return add({"getCameraInfo", id});
    }
    int getCameraVersion(const std::string& id, pbase::PBResultCallback cb) override {
        keep("getCameraVersion", id, cb);
        return add({"getCameraVersion", id});
    }
    int getVideoRecordInfo(const std::string& id, pbase::PBResultCallback cb) override {
        keep("getVideoRecordInfo", id, cb);
        return add({"getVideoRecordInfo", id});
    }
    int setVideoResolution(const std::string& id, int stream, pbase::PBResultCallback) override {
        return add({"setVideoResolution", id, stream});
    }
    int sendCameraSetting(const std::string& id, int value, pbase::PBResultCallback) override {
        return add({"sendCameraSetting", id, value});
    }
    int ctrlPTZDirection(const std::string& id, int direction, int value, pbase::PBResultCallback) override {
        return add({"ptz", id, direction, value});
    }
    int stopCtrlPTZDirection(const std::string& id, pbase::PBResultCallback) override { return add({"ptzStop", id}); }
    void setRelayQualityPolicy(int a, int b, int c, int d, int e, int f, int g, int h, int i, int j, int k,
                               int l) override {
        std::lock_guard<std::mutex> lock(mutex);
        // Each call replaces all twelve stored values.
        policy = {a, b, c, d, e, f, g, h, i, j, k, l};
    }
    // The path goes into text, and a null path is stored as empty. The record handler is ignored
    // and the call always succeeds.
    bool startLocalRecord(const std::string& id, const char* path, pbase::PBaseLocalRecodeHandler*) override {
        Call c{"startRecord", id};
        c.text = path ? path : "";
        add(c);
        return true;
    }
    bool stopLocalRecord(const std::string& id) override {
        add({"stopRecord", id});
        return true;
    }
    int checkDeviceOnline(const std::string& id, int seconds, void* last) override {
        add({"online", id, seconds});
        // When last is given, 77 is written through it as an int. A camera marked failing gives -3
        // even if it is also online. Otherwise the result is 1 for an online camera and 0 for any
        // other.
        if (last) *static_cast<int*>(last) = 77;
        std::lock_guard<std::mutex> lock(mutex);
        if (failing.count(id)) return -3;  // the P2P library's time-out
        return online.count(id) ? 1 : 0;
    }

    int add(const Call& c) {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back(c);
        return 0;
    }
    void keep(const std::string& op, const std::string& id, pbase::PBResultCallback cb) {
        std::lock_guard<std::mutex> lock(mutex);
        // The key joins op and camera id, for example "startListen:cam1". A later call replaces an
        // earlier callback under the same key.
        callbacks[op + ":" + id] = cb;
    }
    // Answers the last call of op for the camera through its result function.
    bool Answer(const std::string& op, const std::string& id, int code, const std::vector<char>& data = {}) {
        // The callback is copied under the lock but called after the lock is released. A callback
        // that calls back into this object, for example through add, therefore does not block on
        // the non-recursive mutex. Empty data is passed as nullptr with size 0, and without a kept
        // callback the result is false.
        pbase::PBResultCallback cb = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex);
            auto it = callbacks.find(op + ":" + id);
            if (it != callbacks.end()) cb = it->second;
        }
        if (!cb) return false;
        cb(id, code, data.empty() ? nullptr : data.data(), static_cast<int>(data.size()));
        return true;
    }
    // An empty id matches every camera.
    std::vector<Call> CallsOf(const std::string& op, const std::string& id = std::string()) {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<Call> out;
        for (const Call& c : calls)
            if (c.op == op && (id.empty() || c.id == id)) out.push_back(c);
        return out;
    }
    size_t Count(const std::string& op, const std::string& id = std::string()) { return CallsOf(op, id).size(); }
    // Empties the call record only; callbacks, registrations, sessions and the online sets stay.
    void Clear() {
        std::lock_guard<std::mutex> lock(mutex);
        calls.clear();
    }
    // checkSession reports true for this camera until disconnectCamera is called for it.
    void OpenSession(const std::string& id) {
        std::lock_guard<std::mutex> lock(mutex);
        sessions.insert(id);
    }
    void SetOnline(const std::string& id) {
        std::lock_guard<std::mutex> lock(mutex);
        online.insert(id);
    }
    // The online check of this camera fails with an error code.
    void SetOnlineCheckFails(const std::string& id) {
        std::lock_guard<std::mutex> lock(mutex);
        failing.insert(id);
    }

    struct Registration {
        // -1 is the kind held by a default-built Registration.
        int kind = -1;
        std::string password, server, key;
    };
    std::mutex mutex;
    std::vector<Call> calls;
    std::map<std::string, pbase::PBResultCallback> callbacks;
    std::map<std::string, Registration> registered;
    std::set<std::string> sessions;
    std::set<std::string> online;
    std::set<std::string> failing;
    std::vector<int> policy;
    // connectResult is returned by connectCamera, and startResult by both video starts; both
    // default to 0.
    int connectResult = 0;
    int startResult = 0;
};

// What reached a view's logic, with the thread it arrived on.
struct ViewEvent {
    std::string what;
    // a and b carry the numbers of the event, for example the progress, or offline and the error
    // code of a failure.
    int a = 0;
    int b = 0;
    Qt::HANDLE thread = nullptr;
};

class HeadlessViewLogic : public IPBaseAdpaterCameraCallBack {
public:
    void OnVideoFrame(pbase::PBVideoFrame* frame) override {
        // As a renderer would: copy the picture before returning.
        if (frame->videoData && frame->dataSize > 0) {
            std::lock_guard<std::mutex> lock(mutex);
            lastPicture.assign(frame->videoData, frame->videoData + frame->dataSize);
        }
        frames.fetch_add(1);
        frameThread.store(QThread::currentThreadId());
    }
    void OnConnectProgress(QString, int progress) override { add("progress", progress); }
    void OnConnectFailed(QString, bool offline, int code) override { add("failed", offline ? 1 : 0, code); }
    void OnCameraStateChanged(QString, int kind, bool ok, int code) override {
        // The event name carries the kind, for example kind 3 gives "state3"; a is 1 on success
        // and b is the code.
        add("state" + std::to_string(kind), ok ? 1 : 0, code);
    }
    void OnNotAuthorized(bool known) override { add("notAuthorized", known ? 1 : 0); }
    void OnCameraOff(QString) override { add("cameraOff"); }
    void OnSDCardStateChanged(int state) override { add("sd", state); }
    void OnLocalRecordError() override { add("recordError"); }
    // The seconds are narrowed to int to fit ViewEvent.
    void OnLocalRecordDurationChanged(qint64 seconds) override { add("recordDuration", static_cast<int>(seconds)); }

    std::vector<ViewEvent> Of(const std::string& what) {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<ViewEvent> out;
        for (const ViewEvent& e : events)
            if (e.what == what) out.push_back(e);
        return out;
    }
    size_t Count(const std::string& what) { return Of(what).size(); }
    // Frames keep coming on the decode thread while the test reads.
    size_t PictureSize() {
        std::lock_guard<std::mutex> lock(mutex);
        return lastPicture.size();
    }

    // Atomic, so the test can read them while frames arrive, without the mutex.
    std::atomic<int> frames{0};
    std::atomic<Qt::HANDLE> frameThread{nullptr};

private:
    // Stamps each event with the thread it arrived on, so a test can check which thread delivered
    // it.
    void add(const std::string& what, int a = 0, int b = 0) {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back({what, a, b, QThread::currentThreadId()});
    }
    std::mutex mutex;
    std::vector<ViewEvent> events;
    std::vector<unsigned char> lastPicture;
};

class FakePad : public IUIVQVideoShowPTZDirection {
public:
    // Reports down as the test set it; SetDirectionDown changes nothing.
    bool IsDirectionDown() override { return down; }
    void SetDirectionDown(bool, int) override {}
    bool down = false;
};

// The single view: what the adapter uses is recorded, the rest does nothing.
class FakePage : public NullVideoShowOne {
public:
    // These three record what they receive, in order, for the test to inspect.
    void SetResolution(int resolution) override { resolutions.push_back(resolution); }
    void ShowCommonTip(const QString& text, int) override { tips.push_back(text); }
    void SetSDCardRecordInfo(const QMap<QDateTime, uint>& records, bool isEnd) override {
        recordParts.push_back({records, isEnd});
    }
    // Child id 2 gives the direction pad; every other id gives nullptr.
    IVQInterface* GetChildInterface(int id) override { return id == 2 ? &pad : nullptr; }

    // Returns an invalid QDateTime for any day.
    QDateTime GetSDCardDayStartTime(const QDate&) override { return {}; }

    FakePad pad;
    std::vector<int> resolutions;
    std::vector<QString> tips;
    std::vector<std::pair<QMap<QDateTime, uint>, bool>> recordParts;
};

class FakeFail : public IUIVQVideoShowFailGroupItem {
public:
    // Returns the pin the test stored.
    QString GetPinCode() override { return pin; }
    void FocusPinInput() override {}
    void OnCheckPinCodeResult(bool, bool, int) override {}
    void SetStateText(QString) override {}
    QString pin;
};

class FakeCell : public IUIVQVideoShowGroupItem {
public:
    bool IsBottomPanelActive() override { return panelActive; }
    void ShowCommonTip(const QString& text, int) override { tips.push_back(text); }
    // Child id 1 gives the failure item; every other id gives nullptr.
    IVQInterface* GetChildInterface(int id) override { return id == 1 ? &fail : nullptr; }
    void Release() override {}
    QWidget* GetWidget() override { return nullptr; }
    void SetShowState(const STRU_CAMERASHOW_STATE&) override {}
    void SaveLastFrame() override {}
    void UpdatePopupGeometry() override {}
    void ToggleCameraInfoText() override {}
    void SetFullScreenState(bool) override {}
    void SetPTZDirectionDown(int, bool) override {}
    void ShowVideoFrame(const uchar*, uint, int, int) override {}
    FakeFail fail;
    bool panelActive = false;
    std::vector<QString> tips;
};

using FakeLogicOne = NullLogicCameraShowOne;

// One open view: its record, logic and page or cell.
struct OpenView {
    // Everything for one view lives in one object. Fill hands out pointers into it, which stay
    // valid until Close or CloseAll deletes it.
    STRU_CAMERASHOW_PARAM param;
    HeadlessViewLogic logic;
    FakeLogicOne logicOne;
    FakePage page;
    FakeCell cell;
};

// The live-view manager's lookups over views the test opens and closes.
class FakeShowMgr final : public ICameraShowMgr {
public:
    // The provider reads this one pointer, so only the most recently built FakeShowMgr is found.
    // The destructor removes the provider and the pointer before closing the views, so no lookup
    // reaches a manager being destroyed.
    static FakeShowMgr*& Instance() {
        static FakeShowMgr* instance = nullptr;
        return instance;
    }
    static ICameraShowMgr* Provide() { return Instance(); }
    FakeShowMgr() {
        Instance() = this;
        SetCameraShowMgrProvider(&FakeShowMgr::Provide);
    }
    ~FakeShowMgr() {
        SetCameraShowMgrProvider(nullptr);
        Instance() = nullptr;
        CloseAll();
    }

    // The view is built outside the lock. Opening an id that is already open replaces the old view
    // and deletes it. singles records whether lookups get the page or the cell.
    OpenView* Open(const QString& deviceId, bool single) {
        auto view = std::make_unique<OpenView>();
        view->param.deviceId = deviceId;
        OpenView* raw = view.get();
        std::lock_guard<std::recursive_mutex> lock(mutex);
        views[deviceId] = std::move(view);
        singles[deviceId] = single;
        return raw;
    }
    // Removes the view under the lock, as the manager does, then deletes it.
    void Close(const QString& deviceId) {
        // gone is declared before the locked block, so the view is deleted only after the lock is
        // released, when Close returns. The entry in singles is kept.
        std::unique_ptr<OpenView> gone;
        {
            std::lock_guard<std::recursive_mutex> lock(mutex);
            auto it = views.find(deviceId);
            if (it == views.end()) return;
            gone = std::move(it->second);
            views.erase(it);
        }
    }
    void CloseAll() {
        // gone is declared before the guard, so it is destroyed after the guard unlocks, and all
        // views are deleted outside the lock.
        std::map<QString, std::unique_ptr<OpenView>> gone;
        std::lock_guard<std::recursive_mutex> lock(mutex);
        gone.swap(views);
    }

    void NotifyUserActivity(bool) override {}
    void DealKeyPress(int, bool) override {}
    void DealMouseMove(int, int) override {}
    void ToggleInfoOverlay() override {}
    bool CanCloseCameraShow() override { return true; }
    void CloseAllCameraShow(bool) override { CloseAll(); }
    void CloseAllOnAppExit() override { CloseAll(); }
    void SetMainWindowHidden(bool) override {}
    void SuspendAllCameraShow() override {}

    // The mutex is recursive, so a thread that holds Lock can still call the Find methods, which
    // lock it again. While the lock is held, Close on another thread waits, which keeps the
    // pointers from Fill valid.
    void Lock() override { mutex.lock(); }
    void Unlock() override { mutex.unlock(); }
    bool FindCameraShowItem(const QString& deviceId, STRU_CAMERASHOW_ITEM* item) override {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        auto it = views.find(deviceId);
        if (it == views.end()) return false;
        Fill(it->first, it->second.get(), item);
        return true;
    }
    // Goes through the views in device-id order and fills from the first whose engine id matches.
    // It returns false when none does.
    bool FindCameraShowItemByPBaseID(const std::string& pbaseId, STRU_CAMERASHOW_ITEM* item) override {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        for (auto& entry : views) {
            if (entry.second->param.m_strPBaseID != pbaseId) continue;
            Fill(entry.first, entry.second.get(), item);
            return true;
        }
        return false;
    }

    std::recursive_mutex mutex;
    std::map<QString, std::unique_ptr<OpenView>> views;
    std::map<QString, bool> singles;

private:
    void Fill(const QString& id, OpenView* view, STRU_CAMERASHOW_ITEM* item) {
        // A single view gets the page and the page logic, with no cell; a cell view gets the cell,
        // with no page or logic. The callback and the parameters are filled in both cases.
        const bool single = singles[id];
        item->isOne = single;
        item->pShowOne = single ? &view->page : nullptr;
        item->pShowGroupItem = single ? nullptr : &view->cell;
        item->pLogicOne = single ? &view->logicOne : nullptr;
        item->pCallBack = &view->logic;
        item->pParam = &view->param;
    }
};

}  // namespace adapter_test
