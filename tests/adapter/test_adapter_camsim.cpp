// The camera-session adapter end to end: credentials from tools/cloudsim, the engine with its
// TNP engine, and the demo cameras of tools/camsim behind the P2P layer; headless views see
// progress, the start, frames on the decode thread, SD-card states and record lists, and the
// connect errors that camsim's faults cause.
#include "app/region/LocationLanguage.h"
#include "pbase/PBaseParts.h"
#include "pbase/video/VideoEngine.h"
#include "services/http/CloudRequest.h"
#include "services/session/VQUserInfoMgr.h"
#include "tests/adapter/AdapterTestSupport.h"
#include "tests/support/DemoSimulators.h"

#include <gtest/gtest.h>

using namespace adapter_test;

static omdtest::TestMainSetup g_main(SetUpTestMain);

namespace {

const char kFrontDoor[] = "DEMO-TNP-000001-ABCDE";  // kind 0, SD card with recordings
const char kGarage[] = "DEMO-TNP-000004-PQRST";     // offline
const char kKitchen[] = "TNPDEMO-000007-KLMNO";     // kind 2
const char kAttic[] = "demotnp00000008cdef";        // kind 1, relay, no SD card
const char kAtticDid[] = "DEMO-TNP-000008-CDEFG";

class AdapterCamSim : public DemoSimulatorsSuite<::testing::Test> {
protected:
    void SetUp() override {
        ASSERT_TRUE(sims_->cloud.Reset());
        for (const char* id : {kFrontDoor, kKitchen, kAtticDid}) sims_->cameras.control("clear " + std::string(id));
        DemoSimulators::SignInDemoUser();

        engine_ = DemoSimulators::MakeEngine(video_);
        showMgr_ = std::make_unique<FakeShowMgr>();
        adapter_ = std::make_unique<CPBaseCameraStateMgr>(engine_.get());
        engine_->setHandler(adapter_.get());
    }
    void TearDown() override {
        if (adapter_) adapter_->UnInit();
        showMgr_.reset();
        adapter_.reset();
        engine_.reset();
        video_.reset();
        omdtest::Settle();
    }
    void SignInWith(const std::vector<QString>& ids) {
        DeviceInfoMap map;
        for (const QString& id : ids) {
            STRU_DEVICE_INFO d;
            d.uid = id;
            d.name = id;
            map[id] = d;  // passwords come from the cloud
        }
        CVQUserInfoMgr* session = CVQUserInfoMgr::GetInstance();
        session->ClearPendingDevices();
        session->AddPendingDevices(map);
        session->CommitPendingDevices();
        adapter_->UpdateDeviceList();
    }
    OpenView* StartView(const QString& id, bool single) {
        OpenView* view = showMgr_->Open(id, single);
        adapter_->StartVideo(&view->param, 1);
        return view;
    }

    std::unique_ptr<pbase::VideoEngine> video_;
    std::unique_ptr<pbase::PBaseImpl> engine_;
    std::unique_ptr<FakeShowMgr> showMgr_;
    std::unique_ptr<CPBaseCameraStateMgr> adapter_;
};


TEST_F(AdapterCamSim, ViewsOfEveryTnpUidKindPlayLiveVideo) {
    SignInWith({kFrontDoor, kKitchen, kAttic});
    const Qt::HANDLE gui = QThread::currentThreadId();
    OpenView* front = StartView(kFrontDoor, true);
    OpenView* kitchen = StartView(kKitchen, false);
    OpenView* attic = StartView(kAttic, false);
    for (OpenView* view : {front, kitchen, attic}) {
        SCOPED_TRACE(view->param.deviceId.toStdString());
        // Frames are counted on the decode thread, the start on the GUI thread from its queue:
        // a busy GUI thread may see frames before it has handled the start, so wait for both.
        ASSERT_TRUE(WaitFor([&] { return view->logic.frames.load() >= 3 && view->logic.Count("state0") >= 1; }, 30000));
        ASSERT_EQ(view->logic.Count("state0"), 1u);
        EXPECT_EQ(view->logic.Of("state0")[0].a, 1);
        EXPECT_GE(view->logic.Count("progress"), 1u);
        for (const char* what : {"progress", "state0"})
            for (const ViewEvent& e : view->logic.Of(what)) EXPECT_EQ(e.thread, gui);
        EXPECT_NE(view->logic.frameThread.load(), gui);
        EXPECT_GT(view->logic.PictureSize(), 0u);
        EXPECT_EQ(view->logic.Count("failed"), 0u);
    }
    EXPECT_EQ(adapter_->GetCameraStateByDeviceID(kAttic)->m_strPBaseID, QString(kAtticDid));
    EXPECT_EQ(attic->param.m_strLinkType, "RELAY");
    EXPECT_EQ(front->param.m_strLinkType, "P2P");

    // The camera information leads to the SD-card state and, with a card, to the record list.
    ASSERT_TRUE(WaitFor([&] { return front->logic.Count("sd") >= 1 && attic->logic.Count("sd") >= 1; }, 15000));
    EXPECT_EQ(front->logic.Of("sd").back().a, 2);
    ASSERT_FALSE(front->page.recordParts.empty());
    EXPECT_EQ(front->page.recordParts.back().first.size(), 3);
    EXPECT_EQ(attic->logic.Of("sd").back().a, 0);

    // The firmware version is asked for once connected.
    ASSERT_TRUE(WaitFor([&] { return adapter_->GetCameraStateByDeviceID(kFrontDoor)->m_strVersion == "3.2.1.18"; }));

    // Pan-tilt commands reach the camera.
    adapter_->ctrlPTZDirection(kFrontDoor, 3);
    adapter_->stopCtrlPTZDirection(kFrontDoor);
    ASSERT_TRUE(WaitFor([&] {
        return QString::fromStdString(sims_->cameras.control(std::string("status ") + kFrontDoor)).contains("\"commands\"");
    }));
}

// The connect-error table with the errors camsim causes.
TEST_F(AdapterCamSim, ConnectErrorsFromTheCamerasFollowTheTable) {
    SignInWith({kGarage, kFrontDoor, kKitchen});
    ASSERT_TRUE(WaitFor([&] { return adapter_->GetCameraStateByDeviceID(kFrontDoor)->m_bTnpInfoAnswered; }));
    sims_->cameras.control(std::string("fault ") + kFrontDoor + " refuseAuth 1");
    sims_->cameras.control(std::string("fault ") + kKitchen + " noFreeSession -1");

    OpenView* garage = StartView(kGarage, false);
    OpenView* front = StartView(kFrontDoor, true);
    OpenView* kitchen = StartView(kKitchen, false);

    // Offline: reported at once as offline.
    ASSERT_TRUE(WaitFor([&] { return garage->logic.Count("failed") >= 1; }, 30000));
    EXPECT_EQ(garage->logic.Of("failed")[0].a, 1);
    EXPECT_EQ(garage->logic.Of("failed")[0].b, -3006);

    // Refused password: fetched again, at most three times, then reported. The camera refuses
    // every command, so several errors may follow the last one.
    ASSERT_TRUE(WaitFor([&] { return front->logic.Count("failed") >= 1; }, 60000));
    EXPECT_EQ(front->logic.Of("failed")[0].a, 0);
    EXPECT_EQ(front->logic.Of("failed")[0].b, -3030);
    int passwordRequests = 0;
    for (const QJsonValue& v : sims_->cloud.RequestsTo("v2/devices/password"))
        for (const QJsonValue& item : v.toObject().value("items").toArray())
            if (item.toArray().at(1).toString() == kFrontDoor) ++passwordRequests;
    // The first one, then one after each refusal that found none under way (refusals that
    // come while one is under way wait for it).
    EXPECT_GE(passwordRequests, 2);
    EXPECT_LE(passwordRequests, 4);

    // Busy: three reconnects, then reported.
    ASSERT_TRUE(WaitFor([&] { return kitchen->logic.Count("failed") >= 1; }, 60000));
    EXPECT_EQ(kitchen->logic.Of("failed")[0].a, 0);
    EXPECT_EQ(kitchen->logic.Of("failed")[0].b, -3017);
    EXPECT_EQ(kitchen->param.m_iRetryCount.load(), 3);
}

// A camera that drops its session, or is away for a few seconds (restarting), streams again by
// itself: the retries are spaced so that they reach it once it is back.
TEST_F(AdapterCamSim, VideoComesBackAfterADropAndAShortOutage) {
    SignInWith({kFrontDoor});
    OpenView* view = StartView(kFrontDoor, false);
    ASSERT_TRUE(WaitFor([&] { return view->logic.frames.load() >= 3; }, 30000));
    const std::string id = kFrontDoor;

    int before = view->logic.frames.load();
    sims_->cameras.control("drop " + id);
    ASSERT_TRUE(WaitFor([&] { return view->logic.frames.load() >= before + 5; }, 30000));

    sims_->cameras.control("online " + id + " 0");  // its sessions end; lookups say offline
    ASSERT_TRUE(WaitFor([&] { return sims_->cameras.control("status " + id).find("\"sessions\":0") !=
                                     std::string::npos; }, 10000));
    omdtest::Pump(4000);  // the outage under test: a camera restarting for a few seconds
    before = view->logic.frames.load();
    sims_->cameras.control("online " + id + " 1");
    ASSERT_TRUE(WaitFor([&] { return view->logic.frames.load() >= before + 5; }, 30000));
    EXPECT_EQ(view->logic.Count("failed"), 0u);

    // Away longer than the spaced retries: the view is told, and the camera is still tried
    // now and then, so that its video comes back by itself.
    sims_->cameras.control("online " + id + " 0");
    ASSERT_TRUE(WaitFor([&] { return view->logic.Count("failed") == 1; }, 30000));
    before = view->logic.frames.load();
    sims_->cameras.control("online " + id + " 1");
    ASSERT_TRUE(WaitFor([&] { return view->logic.frames.load() >= before + 5; }, 40000));
    EXPECT_EQ(view->logic.Count("failed"), 1u);
}

// No answer from the cloud for the TNP information at sign-in: the camera is not taken for a
// TUTK camera (which would be "offline"); the view's start asks again and plays.
TEST_F(AdapterCamSim, MissingTnpInformationIsAskedForAgain) {
    ASSERT_GE(sims_->cloud.AddFault({{"path", "v5/tnp/device_info"}, {"kind", "status"}, {"status", 503}, {"times", 1}}), 0);
    SignInWith({kFrontDoor});
    STRU_CAMERA_STATE* state = adapter_->GetCameraStateByDeviceID(kFrontDoor);
    ASSERT_TRUE(WaitFor([&] { return state->m_bTnpInfoAnswered; }));
    EXPECT_TRUE(state->m_bTnpInfoMissing);
    EXPECT_NE(state->m_eP2PType, 1);

    OpenView* view = StartView(kFrontDoor, false);
    ASSERT_TRUE(WaitFor([&] { return view->logic.frames.load() >= 3; }, 30000));
    EXPECT_FALSE(state->m_bTnpInfoMissing);
    EXPECT_EQ(adapter_->GetRegisteredP2PType(kFrontDoor), 0);
    EXPECT_EQ(view->logic.Count("failed"), 0u);
    EXPECT_EQ(sims_->cloud.RequestsTo("v5/tnp/device_info").size(), 2u);
}

}  // namespace
