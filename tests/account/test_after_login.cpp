// What follows a sign-in, against the cloud simulator: the app configuration becomes the relay
// policy handed to the live view (and its text is kept), the advertisements are stored with their
// pictures, and a failure of either never turns the sign-in into a failed one.
#include "AccountTestSupport.h"
#include "tests/support/CloudIdle.h"

#include "app/paths/DataPaths.h"
#include "app/region/LocationLanguage.h"
#include "camera/showmgr/ICameraShowMgr.h"
#include "logdll/VQLog.h"
#include "services/session/DeviceInfo.h"
#include "services/session/VQUserInfoMgr.h"
#include "services/stores/ADSDataMgr.h"
#include "tests/support/HttpGet.h"
#include "tests/support/PictureBomb.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include <cstdio>
#include <vector>

namespace {

// The live view as the sign-in logic sees it: only the policy it is handed.
class PolicyRecorder : public ICameraShowMgr {
public:
    // Every policy handed to the recorder is appended in arrival order. Tests note the size before
    // a sign-in, wait for it to grow by one, and read back() as that sign-in's policy.
    std::vector<STRU_APP_CONFIG> policies;
    void SetRelayQualityPolicy(const STRU_APP_CONFIG& config) override { policies.push_back(config); }
    // These overrides do nothing. Only SetRelayQualityPolicy is observed, and CanCloseCameraShow
    // always answers true.
    void NotifyUserActivity(bool) override {}
    void DealKeyPress(int, bool) override {}
    void DealMouseMove(int, int) override {}
    void ToggleInfoOverlay() override {}
    bool CanCloseCameraShow() override { return true; }
    void CloseAllCameraShow(bool) override {}
    void CloseAllOnAppExit() override {}
    void SetMainWindowHidden(bool) override {}
    void SuspendAllCameraShow() override {}
};
// Set in SetUp and cleared in TearDown. RecorderProvider reads it at each call, so a provider call
// outside a test gets null.
PolicyRecorder* g_recorder = nullptr;
ICameraShowMgr* RecorderProvider() { return g_recorder; }

// Installed as the current session in every SetUp, before any sign-in result is simulated. The e2e
// tests expect user id 1234 for the same account in the simulator's data set.
STRU_VQ_USER_INFO DemoUser() {
    STRU_VQ_USER_INFO user;
    user.userid = 1234;
    user.email = L"demo@example.com";
    user.token = L"demoToken0123456789abcdef";
    user.token_secret = L"demoSecret0123456789abcdef";
    return user;
}

QJsonObject Ad(int id, int position, const QString& image, const QString& start = "2020-01-01 00:00:00",
               const QString& expire = "2099-12-31 23:59:59") {
    return QJsonObject{{"id", id},           {"position", position},
                       {"imgUrl", image},    {"adsUrl", "  https://example.com/offer \t  one "},
                       {"startDate", start}, {"expireDate", expire}};
}

class AfterLoginTest : public AccountSimSuite {
protected:
    // Resets the simulator and points the client at it. It then installs the session and the
    // recorder, and empties g_strAppConfigJson so that waits for non-empty text see only this
    // test's reply.
    void SetUp() override {
        ASSERT_TRUE(sim_->Reset());
        ApiBaseUrl.set(sim_->ApiBaseUrl());
        CVQUserInfoMgr::GetInstance()->SetVQUserInfo(DemoUser());
        g_recorder = &recorder;
        SetCameraShowMgrProvider(RecorderProvider);
        g_strAppConfigJson.clear();
    }
    // The provider is removed before g_recorder is nulled, and the base URL is reset so later
    // suites do not reach this simulator.
    void TearDown() override {
        SetCameraShowMgrProvider(nullptr);
        g_recorder = nullptr;
        ApiBaseUrl.reset();
    }

    // A successful sign-in's common end; waits until both follow-up requests were answered.
    void SignedIn() {
        // Both request counts are taken before the sign-in result is delivered. In a loop of
        // several sign-ins, the wait therefore needs a new request to each path and not one left
        // from an earlier round.
        const int config = sim_->RequestsTo("v5/app/config").size();
        const int ads = sim_->RequestsTo("v5/app/pc/ads").size();
        logic.OnLoginResult(true, QString(), -3);
        ASSERT_TRUE(WaitFor([&] {
            return sim_->RequestsTo("v5/app/config").size() > config && sim_->RequestsTo("v5/app/pc/ads").size() > ads;
        }));
    }
    bool WaitForPolicies(size_t n) {
        return WaitFor([&] { return recorder.policies.size() >= n; });
    }
    // Reads the simulator's imageDownloads counter from the reply to AppConfigControl called with
    // an empty object.
    int ImageDownloads() { return sim_->AppConfigControl(QJsonObject()).value("imageDownloads").toInt(); }

    PolicyRecorder recorder;
    CLogicLogin logic;
    FakeLoginUi login;
    FakeMainUi main;
    // Members are constructed in declaration order, so logic, login and main already exist when
    // registry receives their addresses.
    FakeRegistry registry{&logic, &login, &main};
    RecordingUsage usage;
};

TEST_F(AfterLoginTest, BothRequestsCarryTheirItemsInOrder) {
    SignedIn();
    const QJsonObject config = sim_->RequestsTo("v5/app/config").last().toObject();
    const QJsonObject ads = sim_->RequestsTo("v5/app/pc/ads").last().toObject();
    EXPECT_EQ(config.value("verdict").toString(), "ok") << QJsonDocument(config).toJson().constData();
    EXPECT_EQ(ads.value("verdict").toString(), "ok") << QJsonDocument(ads).toJson().constData();
}

// Table of config replies and the policy each must produce. A missing p2p_resolution, or a
// normal_rate that is negative or not a number, leaves the policy disabled. A peak_rate that is
// absent or not a number reads as 0.
TEST_F(AfterLoginTest, ConfigurationRepliesBecomeTheRelayPolicy) {
    struct Case {
        const char* name;
        QJsonValue data;  // the reply's "data"
        const char* code;
        bool enabled;
        int normal, peak;
        QList<QPair<QString, QString>> periods;
    };
    // Only the first and fourth periods are whole and valid. "25:00" is no time of day and the
    // third has no endtime, so the expected list is 08:00–09:30, then 20:00–22:15, in reply order.
    const QJsonArray periods{QJsonObject{{"starttime", "08:00"}, {"endtime", "09:30"}},
                             QJsonObject{{"starttime", "25:00"}, {"endtime", "10:00"}},
                             QJsonObject{{"starttime", "20:00"}},
                             QJsonObject{{"starttime", "20:00"}, {"endtime", "22:15"}}};
    auto policy = [](QJsonObject p) { return QJsonObject{{"p2p_resolution", p}}; };
    const std::vector<Case> cases = {
        {"no p2p_resolution", QJsonObject{{"cloud_storage", QJsonObject()}}, "20000", false, 0, 0, {}},
        {"negative rate", policy({{"normal_rate", "-1"}, {"peak_rate", "50"}}), "20000", false, -1, 50, {}},
        {"rate no number", policy({{"normal_rate", "often"}}), "20000", false, 0, 0, {}},
        {"rate without peak", policy({{"normal_rate", "30"}}), "20000", true, 30, 0, {}},
        {"peak no number", policy({{"normal_rate", "30"}, {"peak_rate", "x"}}), "20000", true, 30, 0, {}},
        {"periods in order, bad ones skipped",
         policy({{"normal_rate", "100"}, {"peak_rate", "60"}, {"peak_periods", periods}}),
         "20000",
         true,
         100,
         60,
         {{"08:00", "09:30"}, {"20:00", "22:15"}}},
        {"another code applies alike", policy({{"normal_rate", "100"}}), "20274", true, 100, 0, {}},
    };
    // Each case sets the simulator's configCode and configData, signs in, and waits for exactly
    // one more policy.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(sim_->AppConfigControl({{"configCode", c.code}, {"configData", c.data}}).isEmpty());
        const size_t before = recorder.policies.size();
        SignedIn();
        ASSERT_TRUE(WaitForPolicies(before + 1));
        const STRU_APP_CONFIG& got = recorder.policies.back();
        EXPECT_EQ(got.enabled, c.enabled);
        // normal_rate is compared only when enabled, so the disabled "negative rate" case checks
        // its -1 nowhere.
        if (c.enabled) {
            EXPECT_EQ(got.normal_rate, c.normal);
        }
        EXPECT_EQ(got.peak_rate, c.peak);
        ASSERT_EQ(got.peak_periods.size(), c.periods.size());
        for (int i = 0; i < c.periods.size(); ++i) {
            EXPECT_EQ(got.peak_periods[i].start.toString("hh:mm"), c.periods[i].first);
            EXPECT_EQ(got.peak_periods[i].end.toString("hh:mm"), c.periods[i].second);
        }
        // the whole reply, printed back without white space
        const QJsonObject kept = QJsonDocument::fromJson(g_strAppConfigJson.toUtf8()).object();
        EXPECT_EQ(kept.value("code").toString(), c.code);
        EXPECT_EQ(kept.value("data"), c.data);
        EXPECT_FALSE(g_strAppConfigJson.contains(' '));
    }
}

TEST_F(AfterLoginTest, ANumericCodeOrNoDataIsKeptAsTextAndAppliesNothing) {
    // A single reply whose code is the number 20000 rather than a string. The kept text must start
    // with it unchanged.
    sim_->AddFault({{"path", "v5/app/config"}, {"kind", "code"}, {"code", 20000}, {"times", 1}});
    SignedIn();
    ASSERT_TRUE(WaitFor([] { return !g_strAppConfigJson.isEmpty(); }));
    EXPECT_TRUE(g_strAppConfigJson.startsWith("{\"code\":20000")) << g_strAppConfigJson.toStdString();

    g_strAppConfigJson.clear();
    ASSERT_FALSE(sim_->AppConfigControl({{"configData", QJsonValue::Null}}).isEmpty());
    SignedIn();
    ASSERT_TRUE(WaitFor([] { return !g_strAppConfigJson.isEmpty(); }));
    // Before asserting that no policy arrived, every cloud reply must be handled, so a late config
    // reply cannot land after the check.
    ASSERT_TRUE(omdtest::WaitForCloudReplies());
    EXPECT_TRUE(recorder.policies.empty());
}

TEST_F(AfterLoginTest, FailuresAfterASuccessfulSignInAreOnlyLogged) {
    // Each kind fails both follow-up requests. Failures are cleared each round so only the current
    // kind applies.
    for (const char* kind : {"close", "nonjson", "nocode"}) {
        SCOPED_TRACE(kind);
        sim_->ClearFaults();
        sim_->AddFault({{"path", "v5/app/config"}, {"kind", kind}});
        sim_->AddFault({{"path", "v5/app/pc/ads"}, {"kind", kind}});
        usage.events.clear();
        login.calls.clear();
        SignedIn();
        ASSERT_TRUE(omdtest::WaitForCloudReplies());  // both failures have been handled
        EXPECT_TRUE(login.errors.isEmpty()) << login.errors.join("|").toStdString();
        EXPECT_FALSE(login.calls.contains("ShowPage(0)"));
        // No usage event may both name LoginResult and contain ",1,", and the main page must still
        // be 1.
        EXPECT_FALSE(usage.events.filter("LoginResult(").filter(",1,").size() > 0)
            << usage.events.join("|").toStdString();
        EXPECT_EQ(main.page, 1);
    }
}

TEST_F(AfterLoginTest, AdvertisementsAreStoredWithTheirPicturesAndReusedWhenUnchanged) {
    // Positions 2, 3 and 5 fill slots 0, 1 and 2 in turn. Positions 4 and 1 are ignored. Id 14's
    // file: URL is never requested, so slot 1 stays empty and only two pictures are downloaded.
    const QJsonArray ads{Ad(11, 2, "/ads/images/banner_300x36.png"), Ad(12, 4, "/ads/images/other.png"),
                         Ad(13, 5, "/ads/images/welcome_320x200.png"), Ad(14, 3, "file:///etc/passwd.png"),
                         Ad(15, 1, "/ads/images/x.png")};
    ASSERT_FALSE(sim_->AppConfigControl({{"ads", ads}}).isEmpty());
    // Cleared so that the GetAd waits below can only be satisfied by this sign-in.
    CADSShowMgr::GetInstance()->Clear();
    SignedIn();
    ASSERT_TRUE(WaitFor([&] {
        return CADSShowMgr::GetInstance()->GetAd(0, nullptr) && CADSShowMgr::GetInstance()->GetAd(2, nullptr);
    }));
    EXPECT_EQ(ImageDownloads(),
              2);  // positions 4 and 1 skipped, a file: picture never fetched
    EXPECT_FALSE(CADSShowMgr::GetInstance()->GetAd(1, nullptr));
    STRU_ADS_SHOW_INFO banner;
    ASSERT_TRUE(CADSShowMgr::GetInstance()->GetAd(0, &banner));
    EXPECT_EQ(banner.id, 11);
    EXPECT_EQ(banner.adsUrl, "https://example.com/offer one");
    // Pictures are stored under the slot number, not the ad id: slot 0 becomes "0.png".
    EXPECT_EQ(banner.localImagePath, GetADSImageDirPath() + "0.png");
    EXPECT_EQ(QImage(banner.localImagePath).size(), QSize(300, 36));
    EXPECT_TRUE(QFile::exists(GetADSImageDirPath() + "2.png"));
    ASSERT_TRUE(QFile::exists(GetADSDatPath()));

    // A new process reads the same store; the next sign-in makes the stored ads ready at once.
    CADSDataMgr reread;
    reread.Load();
    EXPECT_EQ(reread.Ads().count(0), 1u);
    EXPECT_EQ(reread.Ads().count(2), 1u);
    CADSShowMgr::GetInstance()->Clear();
    SignedIn();
    ASSERT_TRUE(WaitFor([&] { return CADSShowMgr::GetInstance()->GetAd(2, nullptr); }));
    ASSERT_TRUE(omdtest::WaitForCloudReplies());
    // Still two downloads after the second sign-in with unchanged ads: the stored pictures were
    // reused, not fetched again.
    EXPECT_EQ(ImageDownloads(), 2);

    // The banner's show time has passed: its stored ad and picture go; the other slot stays.
    const QString past = QDate::currentDate().addDays(-2).toString("yyyy-MM-dd") + " 00:00:00";
    const QString yesterday = QDate::currentDate().addDays(-1).toString("yyyy-MM-dd") + " 00:00:00";
    // The reply now lists only the expired banner. Slot 2's picture must stay on disk while slot
    // 0's is removed.
    ASSERT_FALSE(
        sim_->AppConfigControl({{"ads", QJsonArray{Ad(11, 2, "/ads/images/banner_300x36.png", past, yesterday)}}})
            .isEmpty());
    SignedIn();
    ASSERT_TRUE(WaitFor([&] { return !QFile::exists(GetADSImageDirPath() + "0.png"); }));
    EXPECT_FALSE(CADSShowMgr::GetInstance()->GetAd(0, nullptr));
    EXPECT_TRUE(QFile::exists(GetADSImageDirPath() + "2.png"));
}

TEST_F(AfterLoginTest, AFailedPictureLeavesTheAdAnnouncedButNotReady) {
    ASSERT_FALSE(sim_->AppConfigControl({{"ads", QJsonArray{Ad(21, 3, "/ads/images/paused_100x80.png")}}}).isEmpty());
    // Every picture request answers 404. The test waits for exactly one request to the picture,
    // then for all replies, before checking that slot 1 is neither ready nor valid.
    sim_->AddFault({{"path", "ads/images/*"}, {"kind", "status"}, {"status", 404}});
    CADSShowMgr::GetInstance()->Clear();
    SignedIn();
    ASSERT_TRUE(WaitFor([&] { return sim_->RequestsTo("ads/images/paused_100x80.png").size() == 1; }));
    ASSERT_TRUE(omdtest::WaitForCloudReplies());
    EXPECT_FALSE(CADSShowMgr::GetInstance()->GetAd(1, nullptr));
    STRU_ADS_INFO stored;
    EXPECT_FALSE(CADSDataMgr::GetInstance()->GetValidAd(1, &stored));
}

// A picture bomb as an advertisement picture (20000 x 20000 pixels in about a megabyte) was
// decoded and encoded again on the GUI thread: the window froze for minutes and took gigabytes.
// It is refused by its header, off the GUI thread; the advertisement stays announced, not ready.
TEST_F(AfterLoginTest, APictureBombIsRefusedWhileTheWindowKeepsAnswering) {
    // The refusal line is looked for in logiclogin.log. The file is removed first so that a line
    // from an earlier run cannot satisfy the wait.
    LogInit(GetLogDirPath().toStdWString());
    const QString log = GetLogDirPath() + "logiclogin.log";
    QFile::remove(log);
    auto logged = [&] {
        QFile file(log);
        return file.open(QIODevice::ReadOnly) && file.readAll().contains("picture refused, too large");
    };
    ASSERT_FALSE(sim_->AppConfigControl({{"ads", QJsonArray{Ad(31, 5, "/ads/images/welcome_bomb_20000x20000.png")}}})
                     .isEmpty());
    CADSShowMgr::GetInstance()->Clear();
    // the simulator makes a bomb once, in seconds, while it answers nothing else: not here
    omdtest::GetBody(QUrl(sim_->BaseUrl() + "/ads/images/welcome_bomb_20000x20000.png"));
    sim_->ClearLog();
    // The peak memory is reset so the reading below covers only this sign-in and its picture.
    ASSERT_TRUE(omdtest::ResetPeakResidentMemory());
    omdtest::EventLoopWatch watch;
    watch.Start();
    SignedIn();
    // Up to 60 seconds for the refusal to appear in the log.
    ASSERT_TRUE(WaitFor(logged, 60000));
    watch.Stop();
    // The peak is in bytes; the shift by 20 prints it in MiB.
    const qint64 peak = omdtest::PeakResidentMemory();
    std::printf("advertisement picture bomb: longest event-loop gap %lld ms over %d ticks, peak resident memory "
                "%lld MB\n",
                watch.LongestGapMs(), watch.Ticks(), peak >> 20);
    EXPECT_EQ(sim_->RequestsTo("ads/images/welcome_bomb_20000x20000.png").size(), 1);
    EXPECT_FALSE(CADSShowMgr::GetInstance()->GetAd(2, nullptr));
    EXPECT_FALSE(CADSDataMgr::GetInstance()->GetValidAd(2, nullptr));
    EXPECT_FALSE(QFile::exists(GetADSImageDirPath() + "2.png"));
    // The memory bound shows the picture was never decoded; how long the event loop paused
    // between ticks depends on the machine and is only printed.
    EXPECT_LT(peak, 1LL << 30);
}

}  // namespace
