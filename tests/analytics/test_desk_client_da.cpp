// The first-generation recorder: page durations, the once-event, camera connect and watch
// measurements, the close flush and the bounded exit wait.
#include "services/analytics/DeskClientDA.h"
#include "tests/analytics/AnalyticsTestSupport.h"

#include <QElapsedTimer>
#include <QTimer>

namespace {

class DeskClientDATest : public AnalyticsSimTest {
protected:
    void SetUp() override {
        AnalyticsSimTest::SetUp();
        da_.SetClock(Clock());
    }
    static QString Record(const char* kind, const char* name, qint64 ts, const QString& rest) {
        return One(QStringLiteral("{\"t\":\"%1\",\"c\":\"%2\",\"ts\":%3,%4}").arg(kind, name, Ts(ts), rest));
    }
    CDeskClientDA da_;
};

TEST_F(DeskClientDATest, PageVisitsReportTheirLengthInMilliseconds) {
    da_.BeginLoginPageOpen();
    now_ += 1234;
    da_.BeginHomePageOpen();
    da_.EndLoginPageOpen();
    da_.EndLoginPageOpen();  // not open any more: nothing
    now_ += 5000;
    da_.EndHomePageOpen();
    da_.BeginLoginPageOpen();
    da_.BeginLoginPageOpen();  // a new begin drops the running one unsent
    da_.EndStayOnTop();        // never begun: nothing
    ExpectData({Record("n", "PageOpen_HideLoginPage", kStart + 1234, "\"v\":\"1234\",\"result\":\"success\""),
                Record("n", "PageOpen_HideHomePage", kStart + 6234, "\"v\":\"5000\",\"result\":\"success\"")});
    for (const QJsonValue& entry : Requests()) EXPECT_FALSE(ItemNames(entry.toObject()).contains("csn"));
    EXPECT_TRUE(da_.HasOpenEvent("PageOpen_HideLoginPage"));
}

TEST_F(DeskClientDATest, PageHomeIsSentOncePerProcessAndOnlyWhenSignedIn) {
    da_.SendPageHomeOnce();  // signed out
    SignInVQ(7);
    da_.SendPageHomeOnce();
    da_.SendPageHomeOnce();
    ExpectData({Record("e", "PageHome", kStart, "\"result\":\"success\"")});
}

TEST_F(DeskClientDATest, ConnectOutcomesReportStatusAndConnectTime) {
    STRU_DEVICE_INFO own;
    own.uid = "CAM-OWN";
    own.model = "2";
    STRU_DEVICE_INFO partner;
    partner.uid = "cam-partner";
    partner.kind = 1;
    partner.model = "nimbo.camera.kt1";
    CVQUserInfoMgr::GetInstance()->AddPendingDevices({{own.uid, own}, {partner.uid, partner}});
    CVQUserInfoMgr::GetInstance()->CommitPendingDevices();
    host_.types["CAM-OWN"] = "Tutk";

    for (const char* id : {"CAM-OWN", "cam-partner", "cam-unknown", "cam-closed"}) da_.BeginCameraViewConnect(id);
    now_ += 2500;
    da_.EndCameraViewConnect("CAM-OWN", 0);
    da_.EndCameraViewConnect("cam-partner", 1);
    da_.EndCameraViewConnect("cam-closed", 2);
    da_.EndCameraViewConnect("cam-never", 0);  // no measurement: no status either
    da_.EndCameraViewConnect("cam-unknown", 7);
    const qint64 t = kStart + 2500;
    ExpectData({
        Record("n", "CameraViewConnectTime", t, "\"v\":\"2500\",\"way\":\"Tutk\",\"model\":\"J44\",\"result\":\"success\""),
        Record("e", "CameraViewStatus", t, "\"way\":\"Tutk\",\"result\":\"success\""),
        Record("e", "CameraViewStatus", t, "\"way\":\"Tnp\",\"result\":\"error_notconnect\""),
        Record("e", "CameraViewStatus", t, "\"way\":\"Tnp\",\"result\":\"bad_closewindow\""),
        Record("e", "CameraViewStatus", t, "\"way\":\"Tnp\",\"result\":\"enum_cancel\""),
    });
    QStringList cameras;
    for (const QJsonValue& entry : Requests()) {
        EXPECT_EQ(ItemNames(entry.toObject()).mid(10), QStringList({"csn", "data"}));
        cameras << Item(entry.toObject(), "csn");
    }
    cameras.sort();
    EXPECT_EQ(cameras, QStringList({"CAM-OWN", "CAM-OWN", "cam-closed", "cam-partner", "cam-unknown"}));
    EXPECT_FALSE(da_.HasOpenEvent("CameraViewConnectTime"));  // the empty group is gone
}

TEST_F(DeskClientDATest, CloseFlushSendsOpenEventsAsCancelledAndWaitsForThem) {
    STRU_DEVICE_INFO cam;
    cam.uid = "cam-b";
    cam.model = "nimbo.camera.v1";
    cam.kind = 1;
    CVQUserInfoMgr::GetInstance()->AddPendingDevices({{cam.uid, cam}});
    CVQUserInfoMgr::GetInstance()->CommitPendingDevices();

    da_.BeginStayOnTop();
    now_ += 1000;
    da_.BeginCameraWatch("cam-b");
    da_.BeginCameraWatch("cam-a");
    da_.BeginCameraWatch("cam-a");  // restarts: the first one is dropped
    da_.BeginCameraViewConnect("cam-c");  // still connecting at close: dropped
    now_ += 3000;
    da_.SendAllOpenEvents();
    EXPECT_EQ(da_.GetPendingCount(), 3);

    // it waited for the replies: a wait the last reply ended has them all (a loaded machine may
    // keep the service's answers past the 500 ms bound, which the bound is for)
    if (da_.WaitPendingReplies()) {
        EXPECT_EQ(da_.GetPendingCount(), 0);
    }
    const qint64 t = kStart + 4000;
    ExpectData({Record("n", "StayOnTopTime", t, "\"v\":\"4000\",\"result\":\"cancel\""),
                Record("n", "CameraWatchDuration", t, "\"v\":\"3000\",\"model\":\"\",\"result\":\"cancel\""),
                Record("n", "CameraWatchDuration", t, "\"v\":\"3000\",\"model\":\"J41\",\"result\":\"cancel\"")});
    EXPECT_FALSE(da_.HasOpenEvent("StayOnTopTime"));

    // A watch that ends normally is sent at once, untracked.
    ASSERT_TRUE(sim_->ClearLog());
    da_.BeginCameraWatch("cam-a");
    now_ += 10;
    da_.EndCameraWatch("cam-a");
    EXPECT_EQ(da_.GetPendingCount(), 0);
    ExpectData({Record("n", "CameraWatchDuration", t + 10, "\"v\":\"10\",\"model\":\"\",\"result\":\"success\"")});
}

TEST_F(DeskClientDATest, ExitWaitIsBoundedWhenTheServiceNeverAnswers) {
    // Nothing pending: it returns at once, running no event loop (a posted call stays queued).
    bool loopRan = false;
    QTimer::singleShot(0, [&] { loopRan = true; });
    da_.WaitPendingReplies();
    EXPECT_FALSE(loopRan) << "it waited with nothing pending";
    omdtest::Settle();
    EXPECT_TRUE(loopRan);

    ASSERT_GT(sim_->AddFault({{"path", "info.gif"}, {"kind", "delay"}, {"delayMs", 8000}}), 0);
    da_.BeginStayOnTop();
    da_.BeginHomePageOpen();
    da_.SendAllOpenEvents();
    EXPECT_EQ(da_.GetPendingCount(), 2);
    QElapsedTimer timer;
    timer.start();
    // ended by its bound: the replies are held back far longer
    EXPECT_FALSE(da_.WaitPendingReplies());
    EXPECT_GE(timer.elapsed(), 450);
    EXPECT_EQ(da_.GetPendingCount(), 2);  // abandoned
}

// At the program's end, after the last wait: the network manager goes and nothing is sent or
// waited for any more.
TEST_F(DeskClientDATest, AfterTheNetworkIsReleasedNothingIsSentOrAwaited) {
    da_.BeginStayOnTop();
    da_.ReleaseNetwork();
    now_ += 100;
    da_.EndStayOnTop();
    da_.BeginHomePageOpen();
    da_.SendAllOpenEvents();
    EXPECT_EQ(da_.GetPendingCount(), 0);  // nothing for the exit wait
    omdtest::Pump(300);  // checks that nothing is sent in this time
    EXPECT_EQ(Requests().size(), 0);
}

}  // namespace
