// The live-view manager and the single-camera view logic end to end: the real camera-session
// adapter and engine, credentials from tools/cloudsim, the demo cameras of tools/camsim, and a
// test page. Timers are fired by the test.
#include "app/region/LocationLanguage.h"
#include "camera/adapter/PBaseCameraStateMgr.h"
#include "camera/showmgr/AdapterCameraShowBackend.h"
#include "pbase/PBaseImpl.h"
#include "pbase/PBaseParts.h"
#include "pbase/video/VideoEngine.h"
#include "services/http/CloudRequest.h"
#include "tests/showmgr/ShowMgrFixture.h"
#include "tests/support/DemoSimulators.h"
#include "tests/support/WaitFor.h"

#include <QThread>


using namespace showmgr_test;

namespace {

const QString kFrontDoor = QStringLiteral("DEMO-TNP-000001-ABCDE");
const QString kGarage = QStringLiteral("DEMO-TNP-000004-PQRST");  // offline

CCameraShowMgr* g_manager = nullptr;
ICameraShowMgr* ProvideManager() { return g_manager; }

using omdtest::WaitFor;

class ShowMgrCamSim : public DemoSimulatorsSuite<ShowMgrFixture> {
protected:
    void SetUp() override {
        ShowMgrFixture::SetUp();
        ASSERT_TRUE(sims_->cloud.Reset());
        sims_->cameras.control("clear " + kFrontDoor.toStdString());
        DemoSimulators::SignInDemoUser();

        engine_ = DemoSimulators::MakeEngine(video_);
        adapter_ = std::make_unique<CPBaseCameraStateMgr>(engine_.get());
        engine_->setHandler(adapter_.get());
        g_manager = mgr.get();
        SetCameraShowMgrProvider(&ProvideManager);
        InstallAdapterCameraShowBackend();
    }
    void TearDown() override {
        if (mgr) mgr->CloseAllCameraShow(true);
        if (adapter_) adapter_->UnInit();
        SetCameraShowMgrProvider(nullptr);
        g_manager = nullptr;
        adapter_.reset();
        engine_.reset();
        video_.reset();
        ShowMgrFixture::TearDown();
    }
    void SignInWith(const std::vector<QString>& ids) {
        std::vector<STRU_DEVICE_INFO> devices;
        for (const QString& id : ids) devices.push_back(Device(id));
        SetDevices(devices);
        adapter_->UpdateDeviceList();
    }

    std::unique_ptr<pbase::VideoEngine> video_;
    std::unique_ptr<pbase::PBaseImpl> engine_;
    std::unique_ptr<CPBaseCameraStateMgr> adapter_;
};


TEST_F(ShowMgrCamSim, ConnectingProgressPlayingPauseResumeAndWatchdog) {
    SignInWith({kFrontDoor, kGarage});
    mgr->OpenCameraShowOne(kFrontDoor, false);
    FakePage* page = Page();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(WaitFor([&] { return page->framesShown.load() >= 3; }));
    EXPECT_EQ(page->states.front(), CameraShowConnecting);
    EXPECT_NE(std::find(page->states.begin(), page->states.end(), CameraShowConnectProgress), page->states.end());
    EXPECT_EQ(page->LastState(), CameraShowPlaying);
    EXPECT_EQ(page->lastFrame.size(), 640u * 360u * 3u / 2u);

    // Pause and resume through the engine.
    Logic(kFrontDoor)->UserPause();
    EXPECT_EQ(page->LastState(), CameraShowPaused);
    const int paused = page->framesShown;
    QThread::msleep(300);  // checks that no more frames come in this time
    omdtest::Settle();
    EXPECT_LE(page->framesShown.load(), paused + 1);  // one frame may be on its way
    Logic(kFrontDoor)->Resume();
    ASSERT_TRUE(WaitFor([&] { return page->framesShown.load() >= paused + 3; }));
    EXPECT_EQ(page->LastState(), CameraShowPlaying);

    // The stream stalls: the watchdog's next look after a look with video reconnects.
    sims_->cameras.control("fault " + kFrontDoor.toStdString() + " stallAfterFrames 1");
    sims_->cameras.control("fault " + kFrontDoor.toStdString() + " stallMs 0");
    // Looks until one finds no frame since the previous look (a frame may still be on its way).
    for (int look = 0; look < 100 && page->LastState() == CameraShowPlaying; ++look) {
        QThread::msleep(300);  // the time between two of the watchdog's looks (fired by hand)
        omdtest::Settle();
        ASSERT_TRUE(Fire(One(kFrontDoor)->NoVideoTimer()));
    }
    EXPECT_EQ(page->LastState(), CameraShowConnecting);
    EXPECT_EQ(One(kFrontDoor)->NoVideoTimer(), 0);  // waits for the next progress 90
    sims_->cameras.control("clear " + kFrontDoor.toStdString());
    const int before = page->framesShown;
    ASSERT_TRUE(WaitFor([&] { return page->framesShown.load() >= before + 3; }));
    EXPECT_EQ(page->LastState(), CameraShowPlaying);
}

TEST_F(ShowMgrCamSim, FailureStatesFromCameraFaults) {
    SignInWith({kFrontDoor, kGarage});
    // An offline camera.
    mgr->OpenCameraShowOne(kGarage, false);
    ASSERT_TRUE(WaitFor([&] { return Page() && Page()->LastState() == CameraShowConnectFail; }));
    EXPECT_TRUE(Page()->records.back().offline);

    // A camera that refuses the password.
    sims_->cameras.control("fault " + kFrontDoor.toStdString() + " refuseAuth 1");
    mgr->OpenCameraShowOne(kFrontDoor, false);
    ASSERT_TRUE(WaitFor([&] { return Page() && Page()->LastState() == CameraShowConnectFail; }));
    EXPECT_FALSE(Page()->records.back().offline);
    EXPECT_EQ(Page()->framesShown.load(), 0);
}

}  // namespace
