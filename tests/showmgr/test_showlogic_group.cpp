// The grid-cell view logic driven through the live-view manager with a recording cell, a test
// adapter and timers fired by the test.
#include "camera/showlogic/CameraShowLogicGroupItem.h"
#include "tests/showmgr/ShowMgrFixture.h"

#include <QDateTime>
#include <QThread>

using namespace showmgr_test;

namespace {

const QString kA = QStringLiteral("CAM-A");
const QString kB = QStringLiteral("CAM-B");
const QString kC = QStringLiteral("CAM-C");
const QString kD = QStringLiteral("CAM-D");

// A cell that records what its logic tells it.
class RecordingCell final : public IUIVQVideoShowGroupItem {
public:
    explicit RecordingCell(QWidget* parent) : widget(new QWidget(parent)) {}
    ~RecordingCell() { delete widget; }
    QWidget* widget;
    Log log;
    std::vector<STRU_CAMERASHOW_STATE> records;
    FakeFailCell fail;
    std::atomic<int> framesShown{0};
    std::vector<unsigned char> lastFrame;
    std::atomic<bool> frameOnGuiThread{false};
    int bitRate = -1;
    std::set<RecordingCell*>* registry = nullptr;

    int LastState() const { return records.empty() ? -1 : records.back().state; }
    std::vector<int> States() const {
        std::vector<int> states;
        for (const auto& r : records) states.push_back(r.state);
        return states;
    }

    IVQInterface* GetChildInterface(int child) override { return child == 1 ? &fail : nullptr; }
    void Release() override {
        if (registry) registry->erase(this);
        delete this;
    }
    QWidget* GetWidget() override { return widget; }
    void SetShowState(const STRU_CAMERASHOW_STATE& state) override { records.push_back(state); }
    void SaveLastFrame() override {}
    void UpdatePopupGeometry() override {}
    void ToggleCameraInfoText() override {}
    void SetFullScreenState(bool) override {}
    void SetPTZDirectionDown(int, bool) override {}
    bool IsBottomPanelActive() override { return false; }
    void ShowCommonTip(const QString&, int) override {}
    void ShowVideoFrame(const uchar* i420, uint length, int, int) override {
        lastFrame.assign(i420, i420 + length);
        frameOnGuiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        ++framesShown;
    }
    void SetCameraInfo(const STRU_DEVICE_INFO& device) override { log.Add("CameraInfo:" + S(device.uid)); }
    void SetPlayButtonState(bool playing) override { log.Add("PlayState:" + std::to_string(playing)); }
    void SetListenButtonState(bool on) override { log.Add("ListenState:" + std::to_string(on)); }
    void ShowConnectProgress(int percent) override { log.Add("Progress:" + std::to_string(percent)); }
    void ShowTip(int style, const QString& text) override { log.Add("Tip:" + std::to_string(style) + ":" + S(text)); }
    void SetControlsEnabled(bool on) override { log.Add("Controls:" + std::to_string(on)); }
    void SetPlayButtonsEnabled(bool on) override { log.Add("PlayButtons:" + std::to_string(on)); }
    void SetAudioButtonsEnabled(bool on) override { log.Add("Audio:" + std::to_string(on)); }
    void SetBitRate(int value) override { bitRate = value; }
    void UpdateTimeLabel(bool show, const QDateTime& time) override {
        log.Add("Time:" + std::to_string(show) + ":" + std::to_string(time.toSecsSinceEpoch()));
    }
    void SetCameraInfoText(const QString& a, const QString& b, const QString& c) override {
        log.Add("InfoText:" + S(a) + ":" + S(b) + ":" + S(c));
    }
};

// Real cell logics over recording cells.
class GroupFactory : public GroupLogicFactory {
public:
    std::set<RecordingCell*> cells;
    std::map<QString, RecordingCell*> byId;
    IUIVQVideoShowGroupItem* CreateGroupItem(QWidget* parent) override {
        auto* cell = new RecordingCell(parent);
        cell->registry = &cells;
        cells.insert(cell);
        return cell;
    }
    void SetShowItem(const STRU_CAMERASHOW_ITEM& item) override {
        GroupLogicFactory::SetShowItem(item);
        byId[item.pParam->deviceId] = static_cast<RecordingCell*>(item.pShowGroupItem);
    }
};

class ShowLogicGroupTest : public ShowMgrFixture {
protected:
    void SetUp() override {
        ShowMgrFixture::SetUp();
        groupFactory.mgr = mgr.get();
        SetCameraShowViewFactory(&groupFactory);
    }
    void OpenGroup(const std::vector<STRU_DEVICE_INFO>& devices) { ShowMgrFixture::OpenGroup(devices, 3); }
    CCameraShowLogicGroupItem* L(const QString& id) {
        return static_cast<CCameraShowLogicGroupItem*>(Item(id).pLogicGroupItem);
    }
    RecordingCell* C(const QString& id) { return groupFactory.byId[id]; }
    void Play(const QString& id) {
        Callback(id)->OnConnectProgress(id, 90);
        ASSERT_TRUE(Deliver(id));
        ASSERT_EQ(L(id)->GetState(), CameraShowPlaying);
    }

    GroupFactory groupFactory;
};

TEST_F(ShowLogicGroupTest, FourCamerasOneWithPinConnectPlayPauseRestart) {
    OpenGroup({Device(kA), Device(kB), Device(kC), Device(kD, [](STRU_DEVICE_INFO& d) { d.hasPincode = true; })});
    // Three connect at once with resolution 2; the fourth asks for its PIN, whatever the single
    // view accepted.
    for (const QString& id : {kA, kB, kC}) {
        EXPECT_EQ(C(id)->States(), std::vector<int>({CameraShowConnecting})) << S(id);
        EXPECT_TRUE(backend.log.Has("StartVideo:" + S(id) + ":2"));
        EXPECT_TRUE(C(id)->log.Has("CameraInfo:" + S(id)));
        EXPECT_TRUE(Running(L(id)->BitRateTimer()));
    }
    EXPECT_EQ(C(kD)->LastState(), CameraShowWaitPinCode);
    EXPECT_FALSE(backend.log.Has("StartVideo:CAM-D:2"));
    EXPECT_TRUE(usage.log.Has("BeginVideoLink:CAM-A"));

    // Only the first progress report reaches the cell; 90 arms the watchdog.
    RecordingCell* a = C(kA);
    Callback(kA)->OnConnectProgress(kB, 30);
    EXPECT_EQ(a->records.size(), 1u);
    Callback(kA)->OnConnectProgress(kA, 35);
    Callback(kA)->OnConnectProgress(kA, 60);
    EXPECT_EQ(a->LastState(), CameraShowConnectProgress);
    EXPECT_EQ(a->log.Count("Progress:35"), 1);
    EXPECT_FALSE(a->log.Has("Progress:60"));
    EXPECT_FALSE(Running(L(kA)->NoVideoTimer()));
    Callback(kA)->OnConnectProgress(kA, 90);
    EXPECT_TRUE(Running(L(kA)->NoVideoTimer()));

    // A frame on the decode thread: playing, every button on, the tip and the time label.
    ASSERT_TRUE(Deliver(kA, 64, 48));
    EXPECT_EQ(a->LastState(), CameraShowPlaying);
    EXPECT_EQ(a->framesShown.load(), 1);
    EXPECT_FALSE(a->frameOnGuiThread.load());
    EXPECT_EQ(a->lastFrame.size(), 64u * 48u * 3u / 2u);
    EXPECT_TRUE(a->log.Has("Tip:1:Online"));
    EXPECT_TRUE(a->log.Has("Controls:1"));
    EXPECT_TRUE(a->log.Has("Audio:1"));
    EXPECT_TRUE(a->log.Has("PlayButtons:1"));
    EXPECT_TRUE(a->log.Has("Time:1:1700000000"));
    EXPECT_TRUE(usage.log.Has("BeginDetail:CAM-A:64x48::0"));  // alone = false
    EXPECT_TRUE(Running(L(kA)->DurationTimer()));
    // Recorded frames are shown too.
    ASSERT_TRUE(Deliver(kA, 64, 48, false));
    EXPECT_EQ(a->framesShown.load(), 2);

    // Bit rate: 30,720 bytes in 3 s is 10 KB/s.
    Fire(L(kA)->BitRateTimer());
    ASSERT_TRUE(Deliver(kA, 64, 48, true, 0, 1700000001, 0, 30720));
    Fire(L(kA)->BitRateTimer());
    EXPECT_EQ(a->bitRate, 10);

    // Pause from the cell's button: paused, sound buttons stay on, frames dropped.
    mgr->StartListenDevice(kA, true);
    L(kA)->PauseVideo();
    EXPECT_EQ(a->LastState(), CameraShowPaused);
    EXPECT_TRUE(backend.log.Has("PauseVideo:CAM-A"));
    EXPECT_TRUE(mgr->GetListenDeviceID().isEmpty());
    EXPECT_EQ(mgr->GetChosenListenDeviceID(), kA);
    EXPECT_FALSE(Running(L(kA)->NoVideoTimer()));
    EXPECT_FALSE(Running(L(kA)->DurationTimer()));
    EXPECT_EQ(a->log.Entries().back(), "PlayButtons:1");
    EXPECT_TRUE(a->log.Has("Controls:0"));
    Deliver(kA);
    EXPECT_EQ(a->framesShown.load(), 3);  // the 30,720-byte frame above, then nothing
    EXPECT_EQ(L(kA)->GetState(), CameraShowPaused);
    // The adapter's pause result: play button and the "Pause" badge.
    Callback(kA)->OnCameraStateChanged(kA, 2, true, 0);
    EXPECT_TRUE(a->log.Has("PlayState:0"));
    EXPECT_TRUE(a->log.Has("Tip:0:Pause"));

    // Play again: connecting, the chosen sound comes back.
    backend.log.Clear();
    L(kA)->Resume();
    EXPECT_EQ(a->LastState(), CameraShowConnecting);
    EXPECT_TRUE(backend.log.Has("StartVideo:CAM-A:2"));
    EXPECT_TRUE(backend.log.Has("StartListen:CAM-A"));
    ASSERT_TRUE(Deliver(kA));
    EXPECT_EQ(a->LastState(), CameraShowPlaying);

    // The other cells were not touched.
    EXPECT_EQ(C(kB)->States(), std::vector<int>({CameraShowConnecting}));
}

TEST_F(ShowLogicGroupTest, SpaceRetryWatchdogAndPauseForSleep) {
    OpenGroup({Device(kA), Device(kB)});
    Play(kA);
    pane.page = 1;
    mgr->SetCurSelectGroupItem(kA, true);
    // Space pauses once per press; the release does nothing.
    mgr->DealKeyPress(4, true);
    mgr->DealKeyPress(4, false);
    EXPECT_EQ(L(kA)->GetState(), CameraShowPaused);
    mgr->DealKeyPress(4, true);
    EXPECT_EQ(L(kA)->GetState(), CameraShowConnecting);
    // Space on a failed cell does nothing.
    Callback(kA)->OnConnectFailed(kA, true, -3006);
    EXPECT_EQ(C(kA)->LastState(), CameraShowConnectFail);
    EXPECT_TRUE(C(kA)->records.back().offline);
    EXPECT_EQ(C(kA)->records.back().errorCode, -3006);
    EXPECT_TRUE(usage.log.Has("VideoLinkResult:CAM-A:1:-3006"));
    mgr->DealKeyPress(4, true);
    EXPECT_EQ(L(kA)->GetState(), CameraShowConnectFail);
    // Retry connects again from the start.
    L(kA)->ResetState();
    EXPECT_EQ(L(kA)->GetState(), CameraShowConnecting);
    EXPECT_TRUE(backend.log.Has("RestartVideo:CAM-A"));

    // Watchdog: video keeps it quiet, silence reconnects.
    Play(kA);
    ASSERT_TRUE(Fire(L(kA)->NoVideoTimer()));
    EXPECT_EQ(L(kA)->GetState(), CameraShowPlaying);
    ASSERT_TRUE(Fire(L(kA)->NoVideoTimer()));
    EXPECT_EQ(L(kA)->GetState(), CameraShowConnecting);
    EXPECT_TRUE(backend.log.Has("ReconnectVideo:CAM-A"));
    EXPECT_FALSE(Running(L(kA)->NoVideoTimer()));

    // Sleep: connecting and playing cells pause and disconnect; a failed one stays.
    Callback(kB)->OnConnectFailed(kB, false, -1);
    backend.log.Clear();
    mgr->SuspendAllCameraShow();
    EXPECT_EQ(L(kA)->GetState(), CameraShowPaused);
    EXPECT_TRUE(backend.log.Has("DisConnect:CAM-A"));
    EXPECT_FALSE(backend.log.Has("DisConnect:CAM-B"));
    EXPECT_EQ(L(kB)->GetState(), CameraShowConnectFail);
}

TEST_F(ShowLogicGroupTest, PinResultOnlyForItsOwnCamera) {
    OpenGroup({Device(kA, [](STRU_DEVICE_INFO& d) { d.hasPincode = true; }),
               Device(kB, [](STRU_DEVICE_INFO& d) { d.hasPincode = true; })});
    g_strPinCode = QStringLiteral("1234");  // accepted in the single view: a cell still asks
    EXPECT_EQ(L(kA)->GetState(), CameraShowWaitPinCode);
    // Failures of the connection are not shown over the PIN page.
    Callback(kA)->OnConnectFailed(kA, true, -3006);
    EXPECT_EQ(L(kA)->GetState(), CameraShowWaitPinCode);

    L(kA)->OnCheckPinCodeResult(kB, true, true, 0);
    L(kA)->OnCheckPinCodeResult(kA, false, false, -7);
    L(kA)->OnCheckPinCodeResult(kA, true, false, 0);
    EXPECT_EQ(L(kA)->GetState(), CameraShowWaitPinCode);
    EXPECT_FALSE(backend.log.Has("StartVideo:CAM-A:2"));
    L(kA)->OnCheckPinCodeResult(kA, true, true, 0);
    EXPECT_EQ(C(kA)->LastState(), CameraShowConnecting);
    EXPECT_EQ(backend.log.Count("StartVideo:CAM-A:2"), 1);
    // The other cell still waits; a late second acceptance starts nothing more.
    EXPECT_EQ(L(kB)->GetState(), CameraShowWaitPinCode);
    L(kA)->OnCheckPinCodeResult(kA, true, true, 0);
    EXPECT_EQ(backend.log.Count("StartVideo:CAM-A:2"), 1);
}

TEST_F(ShowLogicGroupTest, FailuresNotAuthorizedCameraOffAndSound) {
    OpenGroup({Device(kA), Device(kB)});
    Play(kA);
    Play(kB);
    // Camera off: paused at the adapter, state 5; the other cell keeps playing.
    Callback(kA)->OnCameraOff(kA);
    EXPECT_EQ(C(kA)->LastState(), CameraShowCameraOff);
    EXPECT_TRUE(backend.log.Has("PauseVideo:CAM-A"));
    EXPECT_TRUE(usage.log.Has("VideoLinkResult:CAM-A:1:-200001"));
    EXPECT_EQ(L(kB)->GetState(), CameraShowPlaying);
    // Not authorised: state 4 (the text goes to the overlay).
    Callback(kB)->OnNotAuthorized(false);
    EXPECT_EQ(C(kB)->LastState(), CameraShowNotSupport);
    EXPECT_TRUE(usage.log.Has("VideoLinkResult:CAM-B:1:-200000"));
    EXPECT_FALSE(Running(L(kB)->DurationTimer()));

    // Sound: the button waits for the result; a failure re-enables it and shows the message.
    L(kA)->ResetState();
    Play(kA);
    C(kA)->log.Clear();
    L(kA)->SetListen(true);
    EXPECT_EQ(C(kA)->log.Entries(), std::vector<std::string>({"Audio:0"}));
    EXPECT_TRUE(backend.log.Has("StartListen:CAM-A"));
    EXPECT_EQ(mgr->GetChosenListenDeviceID(), kA);
    Callback(kA)->OnCameraStateChanged(kA, 1, true, 0);
    EXPECT_TRUE(C(kA)->log.Has("ListenState:1"));
    L(kA)->SetListen(false);
    EXPECT_TRUE(mgr->GetChosenListenDeviceID().isEmpty());
    Callback(kA)->OnCameraStateChanged(kA, 3, true, 0);
    EXPECT_TRUE(C(kA)->log.Has("ListenState:0"));
    L(kA)->SetListen(true);
    C(kA)->log.Clear();
    Callback(kA)->OnCameraStateChanged(kA, 1, false, -12);
    EXPECT_EQ(C(kA)->log.Entries(), std::vector<std::string>({"Audio:1"}));
    EXPECT_TRUE(mgr->GetListenDeviceID().isEmpty());
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0], "Fail to audio(-12)");
}

// 4G cameras: refused with state 11 (kept by the logic) unless playable on a PC.
TEST_F(ShowLogicGroupTest, FourGCamerasRefusedUnlessPlayableOnPC) {
    struct Case {
        int source;
        bool noPC;
        bool playable;
    };
    for (const Case& c : {Case{5, false, false}, Case{6, false, false}, Case{15, false, false},
                          Case{-1, true, false}, Case{-1, false, true}, Case{3, false, true}}) {
        SCOPED_TRACE(c.source);
        backend.log.Clear();
        OpenGroup({Device(kA, [&](STRU_DEVICE_INFO& d) {
            d.support4G = true;
            d.iccidSource = c.source;
            d.noPCPlayback = c.noPC;
        })});
        if (c.playable) {
            EXPECT_EQ(L(kA)->GetState(), CameraShowConnecting);
            EXPECT_TRUE(backend.log.Has("StartVideo:CAM-A:2"));
        } else {
            EXPECT_EQ(L(kA)->GetState(), CameraShow4GNotPlayable);
            EXPECT_EQ(C(kA)->States(), std::vector<int>({CameraShow4GNotPlayable}));
            EXPECT_FALSE(backend.log.Has("StartVideo:CAM-A:2"));
            // Never connects: a stray frame is dropped.
            Deliver(kA);
            EXPECT_EQ(C(kA)->framesShown.load(), 0);
        }
        mgr->CloseAllCameraShow(true);
    }
}

}  // namespace
