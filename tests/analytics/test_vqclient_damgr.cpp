// The analytics manager: events sent at once, the one-minute batch, the once-per-run lists,
// the close sequence and the bounded exit wait.
#include "app/sysinfo/SystemInfo.h"
#include "services/analytics/DeskClientDA.h"
#include "services/analytics/VQClientDAMgr.h"
#include "tests/analytics/AnalyticsTestSupport.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QSslConfiguration>

namespace {

// An exit wait that only a hung service would use up: the replies end it.
constexpr int kHungWaitMs = 60000;

class VQClientDAMgrTest : public AnalyticsSimTest {
protected:
    void SetUp() override {
        AnalyticsSimTest::SetUp();
        da_.SetClock(Clock());
    }
    // Every request this test's client sent has reached the simulator and been answered before
    // the next test resets the simulator's log (on a busy machine one still on its way came
    // into the next test's log): no more batches, then no reply left to come.
    void TearDown() override {
        da_.SetBatchInterval(kNoBatchMs);
        EXPECT_TRUE(WaitFor([this] { return da_.GetRepliesInFlight() == 0; }, omdtest::ScaledTimeout(30000)));
        AnalyticsSimTest::TearDown();
    }
    static constexpr int kNoBatchMs = 24 * 3600 * 1000;
    static QString R(const char* kind, const char* name, qint64 ts, const QString& rest = QString()) {
        QString record = QStringLiteral("{\"t\":\"%1\",\"c\":\"%2\",\"ts\":%3").arg(kind, name, Ts(ts));
        if (!rest.isEmpty()) record += "," + rest;
        return record + "}";
    }
    // A batch record: v before ts.
    static QString V(const char* name, qint64 v, qint64 ts) {
        return QStringLiteral("{\"t\":\"n\",\"c\":\"%1\",\"v\":%2,\"ts\":%3,\"result\":\"true\"}")
            .arg(name, QString::number(v), Ts(ts));
    }
    static QString Batch(const QStringList& records) { return "{\"data\":[" + records.join(",") + "]}"; }

    CVQClientDAMgr da_;
};

TEST_F(VQClientDAMgrTest, ProgramPageAndSignInEvents) {
    da_.SendAppLaunch();
    da_.SendPCSystemInfo();
    da_.SendShowLoginPage();
    now_ += 4999;
    da_.SendHideLoginPage(false);
    da_.SendHideLoginPage(false);  // no login page open: nothing
    da_.SendShowHomePage();
    now_ += 2000;
    da_.SendHideHomePage(false);
    da_.SendAppExit(false);
    da_.SendAppExit(false);  // launch time consumed: nothing
    da_.SendLoginResult(1, 0, QString());
    da_.SendLoginResult(2, 1, QStringLiteral("20261"));
    da_.SendLoginResult(3, 2, QStringLiteral("ignored"));
    da_.SendLoginResult(4, 0, QString());  // unknown type: nothing
    da_.SendGetDeviceListHttp(QStringLiteral("vq"), true, QString());
    da_.SendGetDeviceListHttp(QStringLiteral("br"), false, QStringLiteral("-13"));
    const qint64 a = kStart, b = kStart + 4999, c = kStart + 6999;
    ExpectData({
        One(R("e", "AppLaunch", a)),
        One(R("e", "PCSystemInfo", a,
              QStringLiteral("\"CPU\":\"%1\",\"Mem\":\"%2\",\"result\":\"true\"").arg(GetCpuNameText(), GetTotalMemoryText()))),
        One(R("e", "ShowLoginPage", a)),
        One(R("n", "HideLoginPage", b, "\"v\":\"4\"")),
        One(R("e", "ShowHomePage", b)),
        One(R("n", "HideHomePage", c, "\"v\":\"2\"")),
        One(R("n", "AppExit", c, "\"v\":\"6\"")),
        One(R("e", "LoginResult", c, "\"logintype\":\"vq\",\"result\":\"true\"")),
        One(R("e", "LoginResult", c, "\"logintype\":\"br\",\"error\":\"20261\",\"result\":\"false\"")),
        One(R("e", "LoginResult", c, "\"logintype\":\"facebook\",\"result\":\"cancel\"")),
        One(R("e", "GetDeviceListHttp", c, "\"devicetype\":\"vq\",\"result\":\"true\"")),
        One(R("e", "GetDeviceListHttp", c, "\"devicetype\":\"br\",\"error\":\"-13\",\"result\":\"false\"")),
    });
    EXPECT_EQ(da_.GetPendingBits(), 0);  // nothing was tagged
}

TEST_F(VQClientDAMgrTest, SimpleEventsSentAtOnce) {
    da_.SendVideoPauseReason(3);
    da_.SendUserCameraGroupCount(0);
    da_.SendCloudStorageDownloadDuration(42);
    da_.SendCloudStorageDeleteDuration(-1);
    da_.SendEvent(QStringLiteral("CloudStorageBuyQRCodeShow"), QString());
    da_.SendEvent(QStringLiteral("CloudStorageBuyPayResult"), QStringLiteral("false"));
    da_.SendEventWithParam(QStringLiteral("CloudStorageBuyChargeConvertFial"), QStringLiteral("FailDes"),
                           QStringLiteral("check-51010"), QStringLiteral("false"));
    const qint64 t = kStart;
    ExpectData({
        One(R("e", "VideoPauseReason", t, "\"Reason\":\"3\"")),
        One(R("e", "UserCameraGroupCount", t, "\"v\":\"0\"")),
        One(R("n", "CloudStorageDownloadDuration", t, "\"v\":\"42\"")),
        One(R("n", "CloudStorageDeleteDuration", t, "\"v\":\"-1\"")),
        One(R("e", "CloudStorageBuyQRCodeShow", t)),
        One(R("e", "CloudStorageBuyPayResult", t, "\"result\":\"false\"")),
        One(R("e", "CloudStorageBuyChargeConvertFial", t, "\"FailDes\":\"check-51010\",\"result\":\"false\"")),
    });
}

TEST_F(VQClientDAMgrTest, CameraCountAlertsAndCloudPlayback) {
    da_.BeginWatchCameraCountDuration(QStringLiteral("group-1"));
    now_ += 61000;
    da_.SendWatchCameraCountDuration(QStringLiteral("other"), 4, false);  // another key: kept
    da_.SendWatchCameraCountDuration(QStringLiteral("group-1"), 4, false);
    da_.SendWatchCameraCountDuration(QStringLiteral("group-1"), 4, false);  // consumed
    const qint64 t1 = now_;

    da_.AddAlertMsgWatched(QStringLiteral("motion"), QStringLiteral("a1"));
    da_.AddAlertMsgWatched(QStringLiteral("motion"), QStringLiteral("a1"));
    da_.AddAlertMsgWatched(QStringLiteral("motion"), QStringLiteral("a2"));
    da_.AddAlertMsgWatched(QStringLiteral("Sound"), QStringLiteral("a1"));
    da_.SendAlertMsgWatch();
    da_.SendAlertMsgWatch();  // the counts were emptied: the once-event only

    // Played 20 s, then 5 s; dates back to three days ago.
    da_.SendCloudStorageWatchOnlineTime();  // never begun: nothing
    da_.BeginCloudStorageWatch();
    da_.ResumeCloudStorageWatchTime();
    now_ += 20000;
    da_.PauseCloudStorageWatchTime();
    now_ += 7000;
    da_.UpdateCloudStorageWatchMinDate(QDateTime::fromMSecsSinceEpoch(now_).date().addDays(-3));
    da_.UpdateCloudStorageWatchMinDate(QDateTime::fromMSecsSinceEpoch(now_).date().addDays(-1));
    da_.ResumeCloudStorageWatchTime();
    now_ += 5000;
    da_.SendCloudStorageWatchOnlineTime();
    const qint64 t2 = now_;
    da_.BeginCloudStorageWatch();  // never played, date untouched
    da_.SendCloudStorageWatchOnlineTime();
    da_.SendCloudStorageWatchOnlineTime();  // ended: nothing

    ExpectData({
        One(R("n", "WatchCameraCountDuration", t1, "\"CameraCount\":\"4\",\"v\":\"61\"")),
        One(R("e", "AlertMsgWatchOnce", t1)),
        One(R("e", "AlertMsgWatchOnce", t1)),
        One(R("n", "AlertMsgWatchCount", t1, "\"v\":\"1\",\"AlertType\":\"Sound\"")),
        One(R("n", "AlertMsgWatchCount", t1, "\"v\":\"2\",\"AlertType\":\"motion\"")),
        One(R("n", "CloudStorageWatchOnlineTime", t2, "\"v\":\"25\",\"MinDate\":\"3\"")),
        One(R("n", "CloudStorageWatchOnlineTime", t2, "\"v\":\"0\",\"MinDate\":\"0\"")),
    });
}

TEST_F(VQClientDAMgrTest, ViewingDetailsFlushEndAndConnectType) {
    host_.types["cam-1"] = "Tutk";
    da_.BeginVideoShowDurationDetail("cam-1", "1920x1080", "P2P", true);
    da_.BeginVideoShowDurationDetail("cam-2", "640x360", "LAN", false);
    da_.SetVideoShowDurationConnectType("cam-1", "RELAY");
    da_.SetVideoShowDurationConnectType("cam-9", "TCP");  // no detail: nothing
    now_ += 1800000;
    da_.FlushVideoShowDurationDetail("cam-1");
    now_ += 90500;
    da_.EndVideoShowDurationDetail("cam-1");
    da_.EndVideoShowDurationDetail("cam-1");  // gone: nothing
    da_.EndVideoShowDurationDetail("cam-2");
    const qint64 t1 = kStart + 1800000, t2 = t1 + 90500;
    ExpectData({
        One(R("n", "VideoShowDurationDetail", t1,
              "\"v\":\"1800\",\"Resolution\":\"1920x1080\",\"type\":\"Tutk\",\"ConnectType\":\"RELAY\",\"Alone\":\"1\"")),
        One(R("n", "VideoShowDurationDetail", t2,
              "\"v\":\"90\",\"Resolution\":\"1920x1080\",\"type\":\"Tutk\",\"ConnectType\":\"RELAY\",\"Alone\":\"1\"")),
        One(R("n", "VideoShowDurationDetail", t2,
              "\"v\":\"1890\",\"Resolution\":\"640x360\",\"type\":\"Tnp\",\"ConnectType\":\"LAN\",\"Alone\":\"0\"")),
    });
}

TEST_F(VQClientDAMgrTest, OneMinuteBatchCarriesEverythingKeptThenForgetsIt) {
    host_.types["cam-t"] = "Tutk";
    const qint64 t0 = kStart;
    da_.AddEventResult(QStringLiteral("btnClickVideoStop"), true);
    now_ += 5;
    da_.AddEventResult(QStringLiteral("btnClickADTitle"), true);
    da_.AddEventResult(QStringLiteral("btnClickVideoStop"), false);
    for (int i = 0; i < 3; ++i) da_.AddEventCount(QStringLiteral("PTZDirectionMouse"));
    da_.AddEventCount(QStringLiteral("SDCardControlKeyboard"));
    da_.BeginDeviceListOnlineTime();
    da_.BeginPTZDirectionDuration();
    da_.BeginVideoShowOnlineTime("cam-t");
    da_.BeginVideoShowOnlineTime("cam-x");
    da_.BeginVideoShowSDCardOnlineTime("cam-t");
    da_.BeginVideoLink("cam-t");
    da_.BeginVideoLink("cam-x");
    da_.BeginVideoLink("cam-y");
    da_.BeginVideoLink("cam-z");
    da_.AddVideoLinkResult("cam-z", 0, QString());  // start not earlier than now: dropped
    now_ += 12345;
    da_.EndDeviceListOnlineTime();
    da_.EndPTZDirectionDuration();
    da_.EndVideoShowOnlineTime("cam-t");
    da_.EndVideoShowOnlineTime("cam-t");  // ended: nothing
    da_.EndVideoShowOnlineTime("cam-none");
    now_ += 3000;
    da_.EndVideoShowOnlineTime("cam-x");
    da_.EndVideoShowSDCardOnlineTime("cam-t");
    da_.AddVideoLinkResult("cam-t", 0, QString());
    da_.AddVideoLinkResult("cam-x", 1, QStringLiteral("-200000"));
    da_.AddVideoLinkResult("cam-y", 5, QStringLiteral("ignored"));
    da_.AddVideoLinkResult("cam-none", 0, QString());
    da_.AddDeviceConnectResult("cam-t", true, QStringLiteral("RELAY"), QString());
    da_.AddDeviceConnectResult("cam-x", false, QString(), QStringLiteral("-3019"));
    const qint64 t2 = now_;
    now_ += 100;
    const qint64 tb = now_;
    da_.SendOneMinuteBatch(false);
    da_.SendOneMinuteBatch(false);  // everything was forgotten
    ExpectData({
        Batch({
            R("e", "btnClickADTitle", t0 + 5, "\"result\":\"true\""),
            R("e", "btnClickVideoStop", t0, "\"result\":\"true\""),
            R("e", "btnClickVideoStop", t0 + 5, "\"result\":\"false\""),
            V("DeviceListOnlineTime", 12, tb),
            V("PTZDirectionDuration", 12, tb),
            V("VideoShowOnlineTime", 12 + 15, tb),
            V("VideoShowSDCardOnlineTime", 15, tb),
            V("PTZDirectionMouse", 3, tb),
            V("SDCardControlKeyboard", 1, tb),
            "{\"t\":\"n\",\"c\":\"VideoLinkResult\",\"v\":15,\"ts\":" + Ts(t2) + ",\"result\":\"true\",\"CameraType\":\"Tutk\"}",
            "{\"t\":\"n\",\"c\":\"VideoLinkResult\",\"v\":15,\"ts\":" + Ts(t2) +
                ",\"error\":\"-200000\",\"result\":\"false\",\"CameraType\":\"Tnp\"}",
            "{\"t\":\"n\",\"c\":\"VideoLinkResult\",\"v\":15,\"ts\":" + Ts(t2) + ",\"result\":\"cancel\",\"CameraType\":\"Tnp\"}",
            R("e", "DeviceConnectResult", t2, "\"result\":\"true\",\"CameraType\":\"Tutk\",\"ConnectType\":\"RELAY\""),
            R("e", "DeviceConnectResult", t2, "\"error\":\"-3019\",\"result\":\"false\",\"CameraType\":\"Tnp\""),
        }),
        "{\"data\":[]}",
    });
    // The batch is percent-encoded by the manager itself: every byte but the unreserved ones.
    for (const QJsonValue& entry : Requests()) {
        const QString raw = entry.toObject().value("query").toString().section("&data=", 1);
        EXPECT_EQ(raw, QString::fromLatin1(QUrl::toPercentEncoding(Item(entry.toObject(), "data"))));
    }
}

TEST_F(VQClientDAMgrTest, PreferencesAreReportedWhenTheyChange) {
    host_.singleView = true;
    host_.view.fullScreen = false;
    host_.view.listening = true;
    host_.view.hasShowItem = true;
    host_.view.sdCardMode = 0;
    host_.view.sdCardScale = 4;
    host_.view.selectedResolution = 1;
    host_.view.effectiveResolution = 1;
    da_.SendOneMinuteBatch(false);
    ASSERT_TRUE(WaitForRequests(1));
    auto pref = [](const char* name, int v, qint64 ts) {
        return QStringLiteral("{\"t\":\"e\",\"c\":\"%1\",\"ts\":%2,\"v\":%3,\"result\":\"true\"}")
            .arg(name, Ts(ts), QString::number(v));
    };
    const qint64 t = kStart;
    EXPECT_EQ(DataTexts(), QStringList({Batch({pref("PreferenceFullScreen", 0, t), pref("PreferenceAudioMute", 1, t),
                                               pref("PreferenceVideoResulotion", 1, t),
                                               pref("PreferenceVideoResulotionReal", 1, t)})}));

    struct Step {
        std::function<void()> change;
        QStringList expected;
    } steps[] = {
        {[] {}, {}},  // nothing changed
        {[this] {
             host_.singleView = false;  // a grid: nothing, the last values are kept
             host_.view.fullScreen = true;
         },
         {}},
        {[this] {
             host_.singleView = true;
             host_.view.sdCardMode = 1;
             host_.view.selectedResolution = 3;
         },
         {pref("PreferenceFullScreen", 1, t), pref("PreferenceSDCardScale", 4, t),
          pref("PreferenceVideoResulotion", 3, t)}},
        {[this] {
             host_.view.hasShowItem = false;  // no single-view entry: the page values only
             host_.view.listening = false;
             host_.view.effectiveResolution = 2;
         },
         {pref("PreferenceAudioMute", 0, t)}},
    };
    for (const Step& step : steps) {
        ASSERT_TRUE(sim_->ClearLog());
        step.change();
        da_.SendOneMinuteBatch(false);
        ASSERT_TRUE(WaitForRequests(1));
        EXPECT_EQ(DataTexts(), QStringList({Batch(step.expected)}));
    }
}

TEST_F(VQClientDAMgrTest, AnIdleClientSendsAnEmptyBatchEveryInterval) {
    da_.SetBatchInterval(60);
    ASSERT_TRUE(WaitForRequests(3));
    for (const QString& data : DataTexts()) EXPECT_EQ(data, "{\"data\":[]}");
}

TEST_F(VQClientDAMgrTest, DeviceListsAreSentOncePerProcess) {
    STRU_DEVICE_INFO a, b, c;
    a.uid = "uid-b";
    a.model = "3";
    a.category = 1;
    b.uid = "uid-a";
    b.model = "nimbo.camera.v1";
    b.kind = 1;
    c.uid = "uid-c";
    c.model = "99";
    CVQUserInfoMgr::GetInstance()->AddPendingDevices({{a.uid, a}, {b.uid, b}, {c.uid, c}});
    CVQUserInfoMgr::GetInstance()->CommitPendingDevices();
    da_.SendUserDeviceList();
    da_.SendUserDeviceList();

    const QDateTime now = QDateTime::fromMSecsSinceEpoch(now_);
    STRU_DEVICE_INFO d = a, e = a, f = a;
    d.uid = "uid-d";
    e.uid = "uid-e";
    f.uid = "uid-f";
    f.model = "6";
    const QMap<QString, QDateTime> services = {{"uid-b", now},
                                                {"uid-d", now.addDays(10).addSecs(-1)},
                                                {"uid-e", now.addDays(10)}};
    da_.SendCloudStorageDeviceList({a, c, d, e, f}, services);
    da_.SendCloudStorageDeviceList({a}, {});
    const qint64 t = kStart;
    auto user = [&](const char* share, const char* type) {
        return R("e", "UserDeviceList", t, QStringLiteral("\"result\":\"true\",\"share\":\"%1\",\"type\":\"%2\"").arg(share, type));
    };
    auto cloud = [&](const char* type, const char* state) {
        return R("e", "CloudStorageDeviceList", t, QStringLiteral("\"result\":\"true\",\"type\":\"%1\",\"state\":\"%2\"").arg(type, state));
    };
    ExpectData({Batch({user("0", "J41"), user("1", "J42"), user("0", "99")}),
                Batch({cloud("J42", "expire"), cloud("99", "nocloud"), cloud("J42", "willexpire"),
                       cloud("J42", "normal"), cloud("Z43", "nocloud")})});

    // Another sign-in in the same process sends neither list again.
    SignOut();
    CVQUserInfoMgr::GetInstance()->AddPendingDevices({{a.uid, a}});
    CVQUserInfoMgr::GetInstance()->CommitPendingDevices();
    ASSERT_TRUE(sim_->ClearLog());
    da_.SendUserDeviceList();
    da_.SendCloudStorageDeviceList({a}, {});
    Pump(150);  // nothing may arrive in this while
    EXPECT_EQ(Requests().size(), 0);
}

TEST_F(VQClientDAMgrTest, CloseSendsTaggedRequestsAndTheDetailChain) {
    da_.SendAppLaunch();
    da_.SendShowHomePage();
    da_.BeginDeviceListOnlineTime();
    da_.BeginVideoShowDurationDetail("cam-b", "1280x720", "P2P", false);
    da_.BeginVideoShowDurationDetail("cam-a", "1280x720", "P2P", false);
    da_.BeginVideoShowDurationDetail("cam-c", "1280x720", "P2P", false);
    da_.BeginWatchCameraCountDuration("g");
    now_ += 9000;
    ASSERT_TRUE(WaitForRequests(2));
    ASSERT_TRUE(sim_->ClearLog());

    da_.OnAppExit();
    da_.SendWatchCameraCountDuration("g", 3, true);
    EXPECT_EQ(da_.GetPendingBits(), 0x01 | 0x04 | 0x08 | 0x10 | 0x20);
    // The live views close right after: cam-c's detail goes at once, untagged.
    da_.EndVideoShowDurationDetail("cam-c");

    // The last reply ends the wait, not its bound (lengthened here far past any reply of the
    // local service, so that the replies come first however busy the machine).
    da_.SetExitWaitLimit(omdtest::ScaledTimeout(100000));
    EXPECT_TRUE(da_.WaitPendingReplies(QCoreApplication::instance())) << "the bound ended the wait";
    EXPECT_EQ(da_.GetPendingBits(), 0);
    const qint64 t = now_;
    auto detail = [&](const char* v) {
        return One(R("n", "VideoShowDurationDetail", t,
                     QStringLiteral("\"v\":\"%1\",\"Resolution\":\"1280x720\",\"type\":\"Tnp\",\"ConnectType\":\"P2P\",\"Alone\":\"0\"").arg(v)));
    };
    ExpectData({One(R("n", "AppExit", t, "\"v\":\"9\"")), One(R("n", "HideHomePage", t, "\"v\":\"9\"")),
                Batch({V("DeviceListOnlineTime", 9, t)}), One(R("n", "WatchCameraCountDuration", t, "\"CameraCount\":\"3\",\"v\":\"9\"")),
                detail("9"), detail("9"), detail("9")});
}

// While the program starts, requests are kept and leave together once released; the exit
// wait releases whatever is still kept, tagged requests included.
TEST_F(VQClientDAMgrTest, HeldRequestsLeaveWhenReleasedOrAtTheExitWait) {
    da_.HoldRequests();
    da_.SendAppLaunch();
    da_.SendShowLoginPage();
    Pump(200);  // held: nothing may arrive in this while
    EXPECT_EQ(Requests().size(), 0);
    da_.ReleaseRequests();
    EXPECT_FALSE(da_.IsHoldingRequests());
    ExpectData({One(R("e", "AppLaunch", kStart)), One(R("e", "ShowLoginPage", kStart))});
    da_.SendShowHomePage();  // released: leaves at once
    ASSERT_TRUE(WaitForRequests(3));

    CVQClientDAMgr closing;
    closing.SetClock(Clock());
    ASSERT_TRUE(sim_->ClearLog());
    closing.HoldRequests();
    closing.SendAppLaunch();
    now_ += 3000;
    closing.OnAppExit();  // closed before the window came up
    EXPECT_EQ(closing.GetPendingBits(), 0x01 | 0x08);
    Pump(100);  // held: nothing may arrive in this while
    EXPECT_EQ(Requests().size(), 0);
    closing.SetExitWaitLimit(kHungWaitMs);
    closing.WaitPendingReplies(QCoreApplication::instance());
    EXPECT_EQ(closing.GetPendingBits(), 0);
    ExpectData({One(R("e", "AppLaunch", kStart)), One(R("n", "AppExit", now_, "\"v\":\"3\"")), Batch({})});
}

TEST_F(VQClientDAMgrTest, CertificateErrorsAbortTheRequestAndEndItsWait) {
    CloudSimProcess::Options options;
    options.tls = true;
    CloudSimProcess tlsSim(options);
    std::string error;
    ASSERT_TRUE(tlsSim.Start(&error)) << error;
    LogBaseUrl.set(tlsSim.BaseUrl());  // a self-signed certificate nobody trusts
    // The process's first TLS use loads the system's certificates; done here, so that the
    // exit wait below measures the refused handshake only.
    (void)QSslConfiguration::defaultConfiguration().caCertificates();
    da_.SendAppLaunch();
    now_ += 1000;
    da_.SendAppExit(true);
    EXPECT_EQ(da_.GetPendingBits(), 0x01);
    // The exit wait's own time limit leaves the bit set: cleared, it was the refusal that
    // ended the wait.
    da_.SetExitWaitLimit(kHungWaitMs);
    da_.WaitPendingReplies(QCoreApplication::instance());
    EXPECT_EQ(da_.GetPendingBits(), 0);
    EXPECT_EQ(tlsSim.RequestsTo("info.gif").size(), 0);
}

TEST_F(VQClientDAMgrTest, ExitWaitsAreBoundedWhenTheServiceNeverAnswers) {
    CDeskClientDA first;
    da_.SendAppLaunch();
    first.BeginStayOnTop();
    ASSERT_TRUE(WaitForRequests(1));
    ASSERT_GT(sim_->AddFault({{"path", "info.gif"}, {"kind", "delay"}, {"delayMs", 8000}}), 0);
    now_ += 1000;
    first.SendAllOpenEvents();
    da_.OnAppExit();
    ASSERT_NE(da_.GetPendingBits(), 0);

    // As at the end of the program: one wait after the other, each ended by its bound (the
    // replies are held back far longer).
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(first.WaitPendingReplies());
    const qint64 firstWait = timer.elapsed();
    EXPECT_GT(first.GetPendingCount(), 0);  // abandoned
    EXPECT_FALSE(da_.WaitPendingReplies(QCoreApplication::instance()));
    const qint64 bothWaits = timer.elapsed();
    EXPECT_GE(firstWait, 450);
    EXPECT_GE(bothWaits - firstWait, 450);
    EXPECT_NE(da_.GetPendingBits(), 0);  // abandoned
}

// At the program's end, after the last wait: the network manager goes, nothing is sent and
// nothing is left to wait for.
TEST_F(VQClientDAMgrTest, AfterTheNetworkIsReleasedNothingIsSentOrAwaited) {
    da_.HoldRequests();
    da_.SendAppLaunch();
    da_.ReleaseNetwork();
    da_.ReleaseRequests();
    da_.OnAppExit();
    EXPECT_EQ(da_.GetPendingBits(), 0);  // nothing for the exit wait
    omdtest::Pump(300);  // checks that nothing is sent in this time
    EXPECT_EQ(Requests().size(), 0);
}

}  // namespace
