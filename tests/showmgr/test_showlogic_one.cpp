// The single-camera view logic driven through the live-view manager with a test page, a test
// adapter and timers fired by the test.
#include "camera/sound/AudioPlayDSoundThread.h"
#include "tests/showmgr/ShowMgrFixture.h"

#include <thread>

using namespace showmgr_test;

namespace {

const QString kCam = QStringLiteral("CAM-1");

class ShowLogicOneTest : public ShowMgrFixture {
protected:
    void OpenPlaying(const QString& linkType = QStringLiteral("P2P")) {
        backend.linkInfo[kCam] = {linkType, 0};
        SetDevices({Device(kCam)});
        mgr->OpenCameraShowOne(kCam, false);
        ASSERT_NE(Page(), nullptr);
        Callback(kCam)->OnConnectProgress(kCam, 30);
        Callback(kCam)->OnConnectProgress(kCam, 90);
        ASSERT_TRUE(Deliver(kCam));
        ASSERT_EQ(Logic(kCam)->GetState(), CameraShowPlaying);
    }
};

TEST_F(ShowLogicOneTest, ConnectingProgressPlayingPauseResume) {
    backend.linkInfo[kCam] = {QStringLiteral("RELAY"), 1};
    SetDevices({Device(kCam)});
    mgr->OpenCameraShowOne(kCam, false);
    FakePage* page = Page();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->states, std::vector<int>({CameraShowConnecting}));
    EXPECT_TRUE(backend.log.Has("StartVideo:CAM-1:2"));
    EXPECT_TRUE(page->log.Has("Resolution:4"));  // a fresh start hides the resolution button
    EXPECT_TRUE(usage.log.Has("BeginVideoLink:CAM-1"));
    EXPECT_TRUE(Running(One(kCam)->BitRateTimer()));
    EXPECT_EQ(pane.page, 1);

    // Progress reports: the first moves to 2, 90 arms the watchdog.
    Callback(kCam)->OnConnectProgress(QStringLiteral("OTHER"), 30);
    EXPECT_EQ(page->states.size(), 1u);
    Callback(kCam)->OnConnectProgress(kCam, 30);
    EXPECT_EQ(page->LastState(), CameraShowConnectProgress);
    EXPECT_FALSE(Running(One(kCam)->NoVideoTimer()));
    Callback(kCam)->OnConnectProgress(kCam, 90);
    EXPECT_TRUE(Running(One(kCam)->NoVideoTimer()));
    EXPECT_TRUE(page->log.Has("Progress:90"));

    // First frame: playing, with the tip, the usage measurements and the information text.
    ASSERT_TRUE(Deliver(kCam, 64, 48));
    EXPECT_EQ(page->LastState(), CameraShowPlaying);
    EXPECT_EQ(page->framesShown.load(), 1);
    EXPECT_TRUE(page->log.Has("Tip:1:Online"));
    EXPECT_TRUE(page->log.Has("Controls:1"));
    EXPECT_TRUE(page->log.Has("InfoText:RELAY:PB-CAM-1:TUTK"));
    EXPECT_TRUE(usage.log.Has("BeginOnline:CAM-1"));
    EXPECT_TRUE(usage.log.Has("VideoLinkResult:CAM-1:0:"));
    EXPECT_TRUE(usage.log.Has("EndViewConnect:CAM-1:0"));
    EXPECT_TRUE(usage.log.Has("BeginDetail:CAM-1:64x48:RELAY:1"));
    EXPECT_TRUE(usage.log.Has("BeginWatch:CAM-1"));
    EXPECT_TRUE(Running(One(kCam)->DurationTimer()));
    ASSERT_TRUE(Fire(One(kCam)->DurationTimer()));
    EXPECT_TRUE(usage.log.Has("FlushDetail:CAM-1"));

    // Pause button: paused, nothing shown, timers but the bit rate stopped.
    Logic(kCam)->UserPause();
    EXPECT_EQ(page->LastState(), CameraShowPaused);
    EXPECT_TRUE(backend.log.Has("PauseVideo:CAM-1"));
    EXPECT_TRUE(usage.log.Has("PauseReason:0"));
    EXPECT_FALSE(Running(One(kCam)->NoVideoTimer()));
    EXPECT_TRUE(Running(One(kCam)->BitRateTimer()));
    Deliver(kCam);
    EXPECT_EQ(page->framesShown.load(), 1);
    EXPECT_EQ(Logic(kCam)->GetState(), CameraShowPaused);
    // Leaving relay video ends the watching measurement once.
    EXPECT_EQ(usage.log.Count("SendWatch:CAM-1:1:0"), 1);

    // Space on the live page resumes; the next frame plays again.
    pane.page = 1;
    backend.log.Clear();
    mgr->DealKeyPress(4, true);
    mgr->DealKeyPress(4, false);  // the release does nothing
    EXPECT_EQ(page->LastState(), CameraShowConnecting);
    EXPECT_EQ(backend.log.Count("StartVideo:CAM-1:2"), 1);
    Deliver(kCam);
    EXPECT_EQ(page->LastState(), CameraShowPlaying);
    EXPECT_EQ(page->framesShown.load(), 2);

    // Space while playing pauses with its own reason.
    mgr->DealKeyPress(4, true);
    EXPECT_EQ(page->LastState(), CameraShowPaused);
    EXPECT_TRUE(usage.log.Has("PauseReason:4"));
}

TEST_F(ShowLogicOneTest, PinNeededSendsNothingUntilAccepted) {
    SetDevices({Device(kCam, [](STRU_DEVICE_INFO& d) {
        d.hasPincode = true;
        d.category = 0;
    })});
    mgr->OpenCameraShowOne(kCam, false);
    FakePage* page = Page();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->LastState(), CameraShowWaitPinCode);
    EXPECT_TRUE(page->log.Has("Buttons:128:0"));
    EXPECT_FALSE(backend.log.Has("StartVideo:CAM-1:2"));

    // Failures of the connection are not shown over the PIN page.
    Callback(kCam)->OnConnectFailed(kCam, true, -3006);
    EXPECT_EQ(Logic(kCam)->GetState(), CameraShowWaitPinCode);

    // Another camera's answer, no answer, and a rejection leave the PIN page.
    Logic(kCam)->OnCheckPinCodeResult(QStringLiteral("OTHER"), true, true, 0);
    Logic(kCam)->OnCheckPinCodeResult(kCam, false, false, -1);
    Logic(kCam)->OnCheckPinCodeResult(kCam, true, false, 0);
    EXPECT_EQ(Logic(kCam)->GetState(), CameraShowWaitPinCode);
    EXPECT_FALSE(backend.log.Has("StartVideo:CAM-1:2"));
    EXPECT_EQ(page->fail.log.Entries(), std::vector<std::string>({"PinResult:0:0:-1", "PinResult:1:0:0"}));

    Logic(kCam)->OnCheckPinCodeResult(kCam, true, true, 0);
    EXPECT_EQ(page->LastState(), CameraShowConnecting);
    EXPECT_TRUE(backend.log.Has("StartVideo:CAM-1:2"));
    EXPECT_TRUE(page->log.Has("Buttons:128:1"));

    // A PIN accepted earlier for another camera does not open this one.
    g_strPinCode = QStringLiteral("123456");
    g_strPinCodeDeviceId = QStringLiteral("OTHER");
    backend.log.Clear();
    mgr->OpenCameraShowOne(kCam, false);
    EXPECT_EQ(Page()->LastState(), CameraShowWaitPinCode);
    EXPECT_FALSE(backend.log.Has("StartVideo:CAM-1:2"));

    // With its own PIN accepted earlier the camera starts at once.
    g_strPinCodeDeviceId = kCam;
    mgr->OpenCameraShowOne(kCam, false);
    EXPECT_EQ(Page()->LastState(), CameraShowConnecting);
    EXPECT_TRUE(backend.log.Has("StartVideo:CAM-1:2"));
    g_strPinCode.clear();
    g_strPinCodeDeviceId.clear();
}

TEST_F(ShowLogicOneTest, WatchdogReconnectsAStalledStreamAndWaitsForTheNextProgress) {
    OpenPlaying();
    FakePage* page = Page();
    // Frames arrived since the last look: no reconnect, but the flag is cleared.
    ASSERT_TRUE(Fire(One(kCam)->NoVideoTimer()));
    EXPECT_FALSE(backend.log.Has("ReconnectVideo:CAM-1"));
    EXPECT_EQ(Logic(kCam)->GetState(), CameraShowPlaying);

    // The stream stalls: the next look reconnects.
    ASSERT_TRUE(Fire(One(kCam)->NoVideoTimer()));
    EXPECT_TRUE(backend.log.Has("ReconnectVideo:CAM-1"));
    EXPECT_EQ(page->LastState(), CameraShowConnecting);
    EXPECT_TRUE(page->log.Has("Controls:0"));
    EXPECT_FALSE(Running(One(kCam)->NoVideoTimer()));
    EXPECT_FALSE(Running(One(kCam)->DurationTimer()));
    EXPECT_TRUE(Running(One(kCam)->BitRateTimer()));

    // Progress 90 arms it again; a connection that then delivers nothing is reconnected again.
    Callback(kCam)->OnConnectProgress(kCam, 90);
    ASSERT_TRUE(Running(One(kCam)->NoVideoTimer()));
    ASSERT_TRUE(Fire(One(kCam)->NoVideoTimer()));
    EXPECT_EQ(backend.log.Count("ReconnectVideo:CAM-1"), 2);

    // Video after the reconnect plays again.
    Deliver(kCam);
    EXPECT_EQ(page->LastState(), CameraShowPlaying);
}

TEST_F(ShowLogicOneTest, FailureStatesFromAdapterReports) {
    struct Case {
        const char* name;
        std::function<void(IPBaseAdpaterCameraCallBack*)> report;
        int state;
        std::string usageEntry;
    };
    const std::vector<Case> cases = {
        {"offline", [](IPBaseAdpaterCameraCallBack* cb) { cb->OnConnectFailed(kCam, true, -3006); },
         CameraShowConnectFail, "VideoLinkResult:CAM-1:1:-3006"},
        {"password", [](IPBaseAdpaterCameraCallBack* cb) { cb->OnConnectFailed(kCam, false, -20009); },
         CameraShowConnectFail, "VideoLinkResult:CAM-1:1:-20009"},
        {"not authorized", [](IPBaseAdpaterCameraCallBack* cb) { cb->OnNotAuthorized(true); },
         CameraShowNotSupport, "VideoLinkResult:CAM-1:1:-200000"},
        {"camera off", [](IPBaseAdpaterCameraCallBack* cb) { cb->OnCameraOff(kCam); }, CameraShowCameraOff,
         "VideoLinkResult:CAM-1:1:-200001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        usage.log.Clear();
        backend.log.Clear();
        OpenPlaying();
        FakePage* page = Page();
        c.report(Callback(kCam));
        EXPECT_EQ(page->LastState(), c.state);
        EXPECT_EQ(Logic(kCam)->GetState(), c.state);
        EXPECT_TRUE(usage.log.Has(c.usageEntry));
        EXPECT_TRUE(usage.log.Has("EndCameraWatch:CAM-1"));
        EXPECT_TRUE(page->log.Has("Buttons:1:0"));
        EXPECT_FALSE(Running(One(kCam)->NoVideoTimer()));
        if (c.state == CameraShowConnectFail) {
            EXPECT_EQ(page->records.back().offline, std::string(c.name) == "offline");
            EXPECT_EQ(page->records.back().errorCode, std::string(c.name) == "offline" ? -3006 : -20009);
        }
        if (c.state == CameraShowCameraOff) { EXPECT_TRUE(backend.log.Has("PauseVideo:CAM-1")); }
        if (c.state == CameraShowNotSupport) {
            ASSERT_EQ(page->fail.log.Entries().size(), 1u);
            EXPECT_NE(page->fail.log.Entries()[0].find("Authorization acquisition failed"), std::string::npos);
        }
        // Retry from the failure page: connecting again.
        Logic(kCam)->ResetState();
        EXPECT_EQ(page->LastState(), CameraShowConnecting);
        EXPECT_TRUE(backend.log.Has("RestartVideo:CAM-1"));
    }
}

TEST_F(ShowLogicOneTest, FourGCamerasThatMayNotPlayHereNeverConnect) {
    struct Case {
        int iccidSource;
        bool noPCPlayback;
        bool playable;
    };
    for (const Case& c : {Case{5, false, false}, Case{6, false, false}, Case{15, false, false},
                          Case{-1, true, false}, Case{-1, false, true}, Case{3, false, true}}) {
        SCOPED_TRACE(c.iccidSource);
        backend.log.Clear();
        SetDevices({Device(kCam, [&](STRU_DEVICE_INFO& d) {
            d.support4G = true;
            d.iccidSource = c.iccidSource;
            d.noPCPlayback = c.noPCPlayback;
        })});
        mgr->OpenCameraShowOne(kCam, false);
        ASSERT_NE(Page(), nullptr);
        EXPECT_EQ(Page()->LastState(), c.playable ? CameraShowConnecting : CameraShow4GNotPlayable);
        EXPECT_EQ(backend.log.Has("StartVideo:CAM-1:2"), c.playable);
        if (!c.playable) { EXPECT_EQ(Logic(kCam)->GetState(), CameraShowConnecting); }  // the logic's own state stays
    }
}

TEST_F(ShowLogicOneTest, HiddenWindowPausesRelayVideoOnly) {
    for (const char* link : {"RELAY", "P2P", "LAN"}) {
        SCOPED_TRACE(link);
        usage.log.Clear();
        OpenPlaying(QString::fromLatin1(link));
        const bool relay = std::string(link) == "RELAY";
        mgr->SetMainWindowHidden(true);
        EXPECT_EQ(Running(One(kCam)->HiddenWindowTimer()), relay);
        if (relay) {
            // Shown again before it expired: the timer stops.
            mgr->SetMainWindowHidden(false);
            EXPECT_FALSE(Running(One(kCam)->HiddenWindowTimer()));
            mgr->SetMainWindowHidden(true);
            ASSERT_TRUE(Fire(One(kCam)->HiddenWindowTimer()));
            EXPECT_EQ(Logic(kCam)->GetState(), CameraShowPaused);
            EXPECT_TRUE(usage.log.Has("PauseReason:2"));
            EXPECT_FALSE(Running(One(kCam)->HiddenWindowTimer()));
        } else {
            EXPECT_EQ(Logic(kCam)->GetState(), CameraShowPlaying);
        }
        mgr->SetMainWindowHidden(false);
    }
}

TEST_F(ShowLogicOneTest, BitRateAndFrameFilter) {
    OpenPlaying();
    FakePage* page = Page();
    // 30,720 bytes in 3 s: 10 KB/s (the bytes of earlier frames were counted too: reset first).
    ASSERT_TRUE(Fire(One(kCam)->BitRateTimer()));
    Deliver(kCam, 64, 48, true, 0, 1700000001, 0, 20480);
    Deliver(kCam, 64, 48, true, 0, 1700000002, 0, 10240);
    ASSERT_TRUE(Fire(One(kCam)->BitRateTimer()));
    EXPECT_EQ(page->bitRate, 10);
    ASSERT_TRUE(Fire(One(kCam)->BitRateTimer()));
    EXPECT_EQ(page->bitRate, 0);

    // Recorded frames are not shown in live mode; a new size restarts the duration detail.
    const int shown = page->framesShown;
    Deliver(kCam, 64, 48, false);
    EXPECT_EQ(page->framesShown.load(), shown);
    Deliver(kCam, 128, 96);
    EXPECT_EQ(page->framesShown.load(), shown + 1);
    EXPECT_TRUE(usage.log.Has("BeginDetail:CAM-1:128x96:P2P:1"));
    EXPECT_EQ(page->lastFrame.size(), 128u * 96u * 3u / 2u);
}

TEST_F(ShowLogicOneTest, RunModeTipsForRunModeModels) {
    SetDevices({Device(kCam, [](STRU_DEVICE_INFO& d) { d.model = QStringLiteral("12"); })});
    mgr->OpenCameraShowOne(kCam, false);
    FakePage* page = Page();
    ASSERT_NE(page, nullptr);
    Deliver(kCam, 64, 48, true, 0, 1700000000, 2);
    EXPECT_TRUE(page->log.Has("Tip:1:Motion Tracking in progress"));
    Deliver(kCam, 64, 48, true, 0, 1700000001, 4);
    EXPECT_TRUE(page->log.Has("Tip:1:Auto-Cruise in progress"));
    Deliver(kCam, 64, 48, true, 0, 1700000002, 0);
    EXPECT_EQ(page->log.Count("Tip:1:Online"), 1);
}

TEST_F(ShowLogicOneTest, ListeningFailureKeepsVideoAndShowsTheMessage) {
    OpenPlaying();
    FakePage* page = Page();
    Logic(kCam)->SetListen(true);
    EXPECT_TRUE(backend.log.Has("StartListen:CAM-1"));
    EXPECT_TRUE(backend.log.Has("StartPlaySound:PB-CAM-1"));
    EXPECT_EQ(mgr->GetListenDeviceID(), kCam);
    Callback(kCam)->OnCameraStateChanged(kCam, 1, false, -5);
    EXPECT_TRUE(page->log.Has("Buttons:32:1"));
    EXPECT_TRUE(mgr->GetListenDeviceID().isEmpty());
    EXPECT_TRUE(backend.log.Has("StopListen:CAM-1"));
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0], "Fail to audio(-5)");
    EXPECT_EQ(Logic(kCam)->GetState(), CameraShowPlaying);

    // A wanted sound comes back with a resume.
    Logic(kCam)->SetListen(true);
    Logic(kCam)->PauseVideo();
    backend.log.Clear();
    Logic(kCam)->Resume();
    EXPECT_TRUE(backend.log.Has("StartListen:CAM-1"));

    // Results of the adapter's operations.
    Callback(kCam)->OnCameraStateChanged(kCam, 2, true, 0);
    EXPECT_TRUE(page->log.Has("SetPlayState:0"));
    EXPECT_TRUE(page->log.Has("Tip:0:Pause"));
    Callback(kCam)->OnCameraStateChanged(kCam, 0, true, 0);
    EXPECT_TRUE(page->log.Has("SetPlayState:1"));
    Callback(kCam)->OnCameraStateChanged(kCam, 3, true, 0);
    EXPECT_TRUE(page->log.Has("SetListenState:0"));
}

TEST_F(ShowLogicOneTest, NoSoundOutputDeviceSwitchesListeningOffWithOneMessage) {
    OpenPlaying();
    FakePage* page = Page();
    Logic(kCam)->SetListen(true);
    Callback(kCam)->OnCameraStateChanged(kCam, 1, true, 0);
    EXPECT_TRUE(page->log.Has("SetListenState:1"));
    page->log.Clear();

    // The playing thread reports from its own thread; the manager acts on the GUI thread.
    CAudioPlayDSoundThread* speaker = CAudioPlayDSoundThread::GetInstance();
    std::thread([speaker] { emit speaker->signal_OutputUnavailable("PB-CAM-1"); }).join();
    EXPECT_FALSE(page->log.Has("SetListenState:0")) << "nothing before the GUI thread runs";
    omdtest::Settle();
    EXPECT_TRUE(page->log.Has("SetListenState:0"));
    EXPECT_TRUE(mgr->GetListenDeviceID().isEmpty());
    EXPECT_TRUE(backend.log.Has("StopListen:CAM-1"));
    EXPECT_TRUE(backend.log.Has("StopPlaySound"));
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_NE(g_messages[0].find("No sound output device"), std::string::npos);

    // A late second report changes nothing: listening is already off.
    emit speaker->signal_OutputUnavailable("PB-CAM-1");
    omdtest::Settle();
    EXPECT_EQ(g_messages.size(), 1u);
    // Nor does a resume ask for sound again.
    Logic(kCam)->PauseVideo();
    backend.log.Clear();
    Logic(kCam)->Resume();
    EXPECT_FALSE(backend.log.Has("StartListen:CAM-1"));
}

TEST_F(ShowLogicOneTest, SuspendDisconnectsOnlyActiveSessions) {
    OpenPlaying();
    mgr->SuspendAllCameraShow();
    EXPECT_EQ(Logic(kCam)->GetState(), CameraShowPaused);
    EXPECT_TRUE(usage.log.Has("PauseReason:3"));
    EXPECT_TRUE(backend.log.Has("DisConnect:CAM-1"));
    backend.log.Clear();
    mgr->SuspendAllCameraShow();  // already paused: nothing more
    EXPECT_FALSE(backend.log.Has("DisConnect:CAM-1"));
}

TEST_F(ShowLogicOneTest, ArrowKeysDriveThePanTiltPad) {
    OpenPlaying();
    pane.page = 1;
    mgr->DealKeyPress(0, true);
    mgr->DealKeyPress(0, false);
    mgr->DealKeyPress(3, true);
    EXPECT_EQ(Page()->pad.log.Entries(), std::vector<std::string>({"Direction:1:1", "Direction:0:1", "Direction:1:4"}));
    EXPECT_FALSE(Page()->log.Has("SDKey:0:1"));  // live mode
}

}  // namespace

namespace {

TEST_F(ShowLogicOneTest, APauseBeforeTheFirstFrameIsHandledKeepsThePagePaused) {
    SetDevices({Device(kCam)});
    mgr->OpenCameraShowOne(kCam, false);
    FakePage* page = Page();
    ASSERT_NE(page, nullptr);
    // The decode thread delivers the first frame; the user pauses before its queued effects run.
    auto frame = MakeFrame("PB-CAM-1", 64, 48);
    std::thread decoder([&] { DeliverFrame(mgr.get(), frame.get()); });
    decoder.join();
    Logic(kCam)->UserPause();
    omdtest::Settle();
    EXPECT_EQ(page->LastState(), CameraShowPaused);
    EXPECT_EQ(Logic(kCam)->GetState(), CameraShowPaused);
    EXPECT_FALSE(page->log.Has("Tip:1:Online"));
    EXPECT_FALSE(usage.log.Has("BeginOnline:CAM-1"));

    // Frames that reach a stopped logic before it is deleted change nothing.
    Logic(kCam)->Resume();
    Logic(kCam)->Stop();
    Item(kCam).pParam->m_strPBaseID = "PB-CAM-1";  // the adapter has not let go yet
    const int shown = page->framesShown;
    ASSERT_TRUE(DeliverFrame(mgr.get(), frame.get()));
    omdtest::Settle();
    EXPECT_EQ(page->framesShown.load(), shown);
    EXPECT_NE(page->LastState(), CameraShowPlaying);
}

}  // namespace
