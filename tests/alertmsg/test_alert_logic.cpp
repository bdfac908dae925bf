// The alert logic with its worker thread against the simulated clouds: the stage matrix of the
// update cycle (own only, partner only, no day, a failure at each stage), calls dropped while a
// cycle runs, destruction while a stage runs, motion clips downloaded through HLS (confirmed,
// expired, cancelled while the server stalls, replaced, broken off), deletes, and a chain whose
// account is replaced by another one mid-way.
#include "alertmsg/logic/LogicAlertMsg.h"
#include "alertmsg/logic/LogicAlertMsgDatabase.h"
#include "alertmsg/logic/LogicAlertMsgHttp.h"
#include "alertmsg/logic/LogicVazezuruvaHttp.h"
#include "app/paths/DataPaths.h"
#include "app/region/LocationLanguage.h"
#include "services/http/CloudRequest.h"
#include "services/http/VQHttpManager.h"
#include "services/session/VQUserInfoMgr.h"
#include "shell/interface/IUIAlertMsgList.h"
#include "shell/interface/IUIVQVideoShowAlertMsg.h"
#include "tests/alertmsg/AlertTestSupport.h"
#include "tests/support/CloudSimProcess.h"
#include "tests/support/FakeMainWindow.h"
#include "tests/support/HlsFixtures.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>

#include <optional>

namespace {

using omdtest::WaitFor;

using alerttest::kUser;
const char kCamera[] = "DEMO-TNP-000001-ABCDE";
const char kPartnerDid[] = "nimbo.OMBRDEMO000000000006";

CloudSimProcess* g_sim = nullptr;
std::string g_hlsDir;

struct FakeListPage : IUIAlertMsgList {
    std::vector<std::pair<bool, QDate>> updates;
    std::vector<typeAlertMsgInfo> lists;
    std::vector<QList<QDate>> dates;
    void ClearAlertMsgList() override {}
    void GetFilterDeviceId(STRU_ALERT_FILTER_DEVICE*) override {}
    void OnUpdateOneDayResult(bool failed, QDate day) override { updates.emplace_back(failed, day); }
    void OnGetAllAlertMsgResult(typeAlertMsgInfo alerts) override { lists.push_back(alerts); }
    void OnGetAllAlertMsgDateResult(QList<QDate> days) override { dates.push_back(days); }
};

struct Deleted {
    bool ok;
    QString id;
    uint time;
    int kind;
};

struct FakePlayer : IUIVQVideoShowAlertMsg {
    std::vector<Deleted> deletes;
    void ClearAlertMsg() override {}
    void OnDeleteAlertMsgResult(bool ok, QString id, uint time, int kind) override {
        deletes.push_back({ok, id, time, kind});
    }
};

}  // namespace

// A receiver connected by its slot text, as the pages connect.
class ClipReceiver : public QObject {
    Q_OBJECT
public:
    struct Result {
        QString url;
        int result;
        QString path;
    };
    std::vector<Result> results;
public slots:
    void slot_downloadAlertMsgVideoResult(QString url, int result, QString path) { results.push_back({url, result, path}); }
};

namespace {

class AlertLogicTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        g_hlsDir = HlsFixtureDir();
        CloudSimProcess::Options options;
        if (!g_hlsDir.empty()) options.extraArgs = {"--hls-dir", g_hlsDir};
        g_sim = alerttest::StartCloud(options);
    }
    static void TearDownTestSuite() { alerttest::StopCloud(&g_sim); }

    void SetUp() override {
        ASSERT_NE(g_sim, nullptr);
        ASSERT_TRUE(g_sim->Reset());
        QFile::remove(GetAlertMsgDbPath(kUser));
        window.interfaces = {{4, &page}, {16, &player}};
        logic = std::make_unique<CLogicAlertMsg>();
        logic->SetCurrentUser(kUser);
        logic->ConnectDownloadAlertVideoResult(&receiver, "1slot_downloadAlertMsgVideoResult(QString,int,QString)", true);
    }
    void TearDown() override { logic.reset(); }

    // Today's alerts and motion clips of both clouds.
    void Seed(const QString& hls = QStringLiteral("main")) {
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        const qint64 midnight = CLogicAlertMsgDatabase::DayStart(QDate::currentDate());
        auto at = [&](int i) { return qMax(midnight + i, now - 60 * i); };
        QJsonArray own, partner, motion;
        for (int i = 1; i <= 3; ++i) own.append(QJsonObject{{"uid", kCamera}, {"time", at(i)}, {"type", 0}, {"sub_type", 1}});
        for (int i = 1; i <= 2; ++i) partner.append(QJsonObject{{"did", kPartnerDid}, {"time", at(i) - 7}});
        for (int i = 1; i <= 2; ++i)
            motion.append(QJsonObject{{"devUid", kCamera}, {"startTime", at(i) - 3}, {"id", 5000 + i}, {"hls", hls}});
        ASSERT_FALSE(g_sim->AlertsControl({{"own", own}, {"partner", partner}, {"motion", motion}}).isEmpty());
    }

    // One update cycle; its single report to the list page.
    std::optional<std::pair<bool, QDate>> Cycle(int own, int partner, QDate day) {
        page.updates.clear();
        logic->UpdateAlertMsgTotal(own, partner, day);
        if (!WaitFor([this] { return !page.updates.empty() && !logic->IsUpdating(); })) return std::nullopt;
        omdtest::Settle();
        EXPECT_EQ(page.updates.size(), 1u);
        EXPECT_FALSE(logic->IsUpdating());
        return page.updates.front();
    }

    typeAlertMsgInfo Query(QDate day) {
        page.lists.clear();
        logic->QueryAlertMsgList({kCamera}, {kPartnerDid}, {0}, day);
        EXPECT_TRUE(WaitFor([this] { return !page.lists.empty(); }));
        return page.lists.empty() ? typeAlertMsgInfo() : page.lists.front();
    }

    static int Sends(const char* path) { return g_sim->RequestsTo(QString::fromLatin1(path)).size(); }

    omdtest::FakeMainWindow window;
    FakeListPage page;
    FakePlayer player;
    ClipReceiver receiver;
    std::unique_ptr<CLogicAlertMsg> logic;
};

const char kOwnList[] = "v2/alert/list";
const char kPartnerList[] = "partner/openapp/user/get_user_device_data";
const char kMotionList[] = "v5/cloud/vazezuruvas";
const char kDeletedList[] = "v5/alert/del_list";

TEST_F(AlertLogicTest, StageMatrix) {
    const QDate today = QDate::currentDate();
    struct Case {
        const char* name;
        int own, partner;
        bool day;
        const char* faultPath;  // null: no fault
        int faultSkip;
        bool failed;
        int ownLists, partnerLists, motionLists, deletedLists;
    };
    const Case cases[] = {
        {"own only", 1, 0, true, nullptr, 0, false, 1, 0, 2, 1},
        {"partner only", 0, 1, true, nullptr, 0, false, 0, 2, 0, 0},
        {"both, no day", 1, 1, false, nullptr, 0, false, 1, 1, 1, 0},
        {"both with a day", 1, 1, true, nullptr, 0, false, 1, 2, 2, 1},
        {"nothing", 0, 0, true, nullptr, 0, false, 0, 0, 0, 0},
        {"stage 1 own fails", 1, 1, true, kOwnList, 0, true, 1, 1, 0, 0},
        {"stage 1 partner fails", 1, 1, true, kPartnerList, 0, true, 1, 1, 0, 0},
        {"stage 2 fails", 1, 1, true, kMotionList, 0, true, 1, 1, 1, 0},
        {"stage 3 own fails", 1, 1, true, kDeletedList, 0, true, 1, 2, 1, 1},
        {"stage 3 partner fails", 1, 1, true, kPartnerList, 1, true, 1, 2, 1, 1},
        {"stage 4 fails", 1, 1, true, kMotionList, 1, true, 1, 2, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(g_sim->Reset());
        QFile::remove(GetAlertMsgDbPath(kUser));
        Seed();
        if (c.faultPath) {
            // a code the cloud never sends for success: the store rejects the page
            const bool partner = QString::fromLatin1(c.faultPath).startsWith("partner/");
            ASSERT_GE(g_sim->AddFault({{"path", c.faultPath},
                                       {"kind", "code"},
                                       {"code", partner ? QJsonValue(7) : QJsonValue("20001")},
                                       {"skip", c.faultSkip},
                                       {"times", 1}}),
                      0);
        }
        const QDate day = c.day ? today : QDate();
        const auto report = Cycle(c.own, c.partner, day);
        ASSERT_TRUE(report.has_value());
        EXPECT_EQ(report->first, c.failed);
        EXPECT_EQ(report->second, day);
        EXPECT_EQ(Sends(kOwnList), c.ownLists);
        EXPECT_EQ(Sends(kPartnerList), c.partnerLists);
        EXPECT_EQ(Sends(kMotionList), c.motionLists);
        EXPECT_EQ(Sends(kDeletedList), c.deletedLists);
    }
    // what a successful cycle stored reads back through the logic
    ASSERT_TRUE(g_sim->Reset());
    QFile::remove(GetAlertMsgDbPath(kUser));
    Seed();
    ASSERT_TRUE(Cycle(1, 1, today).has_value());
    int motions = 0;
    const typeAlertMsgInfo list = Query(today);
    for (const auto& a : list) motions += a.type == 10 ? 1 : 0;
    EXPECT_EQ(list.size(), 7);
    EXPECT_EQ(motions, 2);
}

// The cameras of the alerts stored in a user's file, one text per row.
QStringList StoredCameras(qint64 user) {
    QProcess tool;
    tool.start(QStringLiteral("sqlite3"), {GetAlertMsgDbPath(user), QStringLiteral("select deviceId from alarm_om")});
    if (!tool.waitForFinished(20000)) return {QStringLiteral("<sqlite3 failed>")};
    return QString::fromUtf8(tool.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The next page of an account's chain was asked for with whatever session was current when the
// request left, and stored in whichever file was opened last: once another account had signed
// in, the rest of the first account's chain went out under the new session and its pages landed
// in the new account's file (as copies of the new account's alerts, which it answered with).
TEST_F(AlertLogicTest, AnotherAccountSigningInDuringAChainGetsNoneOfItsPages) {
    using alerttest::kOtherCamera;
    using alerttest::kOtherUser;
    QFile::remove(GetAlertMsgDbPath(kOtherUser));
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QJsonArray own;
    for (int i = 1; i <= 250; ++i) own.append(QJsonObject{{"uid", kCamera}, {"time", now - 60 * i}, {"type", 0}, {"sub_type", 1}});
    // older than the first account's first page: inside the window of its second page
    for (int i = 1; i <= 5; ++i)
        own.append(QJsonObject{{"uid", kOtherCamera}, {"time", now - 4 * 3600 - 60 * i}, {"type", 0}, {"sub_type", 1}});
    ASSERT_FALSE(g_sim->AlertsControl({{"own", own}, {"partner", QJsonArray()}, {"motion", QJsonArray()}}).isEmpty());

    // the demo account is signed in again whatever happens here
    struct SignInAgain {
        ~SignInAgain() { omdtest::SignInDemoUser(); }
    } signInAgain;
    // The other account signs in and starts its cycle the moment the first page's reply has been
    // handed to the worker: the worker stores that page meanwhile, and its request for the next
    // page reaches the alert requests only after the sign-in.
    bool switched = false;
    QObject::connect(logic->AlertRequests(), &CLogicAlertMsgHttp::signal_updatetotalSendHttpGetNewAlertMsgResult,
                     [this, &switched] {
                         if (switched) return;
                         switched = true;
                         alerttest::SignInOtherUser();
                         logic->SetCurrentUser(kOtherUser);
                         page.updates.clear();
                         logic->UpdateAlertMsgTotal(1, 0, QDate());
                     });
    logic->UpdateAlertMsgTotal(1, 0, QDate());
    ASSERT_TRUE(WaitFor([&switched] { return switched; }));
    ASSERT_TRUE(WaitFor([this] { return !page.updates.empty() && !logic->IsUpdating(); }));
    // nothing left on its way: no request waits for its reply, and the worker has done what was
    // queued before a query
    ASSERT_TRUE(WaitFor([] { return CVQHttpManager::GetInstance()->GetPendingCount() == 0; }));
    page.lists.clear();
    logic->QueryAlertMsgList({kOtherCamera}, {}, {0}, QDate::currentDate());
    ASSERT_TRUE(WaitFor([this] { return !page.lists.empty(); }));
    ASSERT_TRUE(WaitFor([] { return CVQHttpManager::GetInstance()->GetPendingCount() == 0; }));

    // the first account's first page and the other account's one page: nothing more was asked
    EXPECT_EQ(Sends(kOwnList), 2);
    const QStringList other = StoredCameras(kOtherUser);
    EXPECT_EQ(other.size(), 5) << other.join(' ').toStdString();
    EXPECT_EQ(other.count(kOtherCamera), other.size()) << other.join(' ').toStdString();
    const QStringList first = StoredCameras(kUser);
    EXPECT_EQ(first.size(), 100);
    EXPECT_EQ(first.count(kCamera), first.size());
}

TEST_F(AlertLogicTest, CallsDuringACycleAreDroppedAndAReplyThatNeverComesEndsItsStage) {
    Seed();
    // the first list reply is slow; a second cycle and a list query meanwhile are dropped
    ASSERT_GE(g_sim->AddFault({{"path", kOwnList}, {"kind", "delay"}, {"delayMs", 600}, {"times", 1}}), 0);
    page.updates.clear();
    logic->UpdateAlertMsgTotal(1, 0, QDate::currentDate());
    EXPECT_TRUE(logic->IsUpdating());
    logic->UpdateAlertMsgTotal(1, 1, QDate());
    logic->QueryAlertMsgList({kCamera}, {}, {0}, QDate::currentDate());
    logic->QueryAlertMsgDates({kCamera}, {}, {0});
    ASSERT_TRUE(WaitFor([this] { return !page.dates.empty(); }));  // dates are answered during a cycle
    ASSERT_TRUE(WaitFor([this] { return !page.updates.empty() && !logic->IsUpdating(); }));
    omdtest::Settle();
    EXPECT_EQ(page.updates.size(), 1u);
    EXPECT_TRUE(page.lists.empty());
    EXPECT_EQ(Sends(kPartnerList), 0);

    // Replies the common handling drops (not JSON) end the stage after four sends: no cycle
    // stays running.
    ASSERT_TRUE(g_sim->Reset());
    ASSERT_GE(g_sim->AddFault({{"path", kMotionList}, {"kind", "nonjson"}}), 0);
    const auto report = Cycle(1, 0, QDate());
    ASSERT_TRUE(report.has_value());
    EXPECT_TRUE(report->first);
    EXPECT_EQ(Sends(kMotionList), 4);
}

TEST_F(AlertLogicTest, DestructionWhileAStageRuns) {
    Seed();
    ASSERT_GE(g_sim->AddFault({{"path", kOwnList}, {"kind", "delay"}, {"delayMs", 1500}}), 0);
    logic->UpdateAlertMsgTotal(1, 1, QDate::currentDate());
    ASSERT_TRUE(WaitFor([] { return g_sim->RequestsTo(kPartnerList).size() >= 1; }));
    logic.reset();
    // the simulator logs the delayed request when it answers: the late reply reaches nobody
    ASSERT_TRUE(WaitFor([] { return g_sim->RequestsTo(kOwnList).size() >= 1; }));
    omdtest::Settle();
    EXPECT_TRUE(page.updates.empty());
}

TEST_F(AlertLogicTest, MotionClipDownloads) {
    if (g_hlsDir.empty()) GTEST_SKIP() << "no HLS fixtures (ffmpeg missing)";
    Seed();
    const QDate today = QDate::currentDate();
    ASSERT_TRUE(Cycle(1, 0, today).has_value());
    STRU_ALERTMSG_INFO clip;
    for (const auto& a : Query(today))
        if (a.type == 10) clip = a;
    ASSERT_EQ(clip.type, 10);
    ASSERT_TRUE(clip.videoUrl.contains("/hls/main/index.m3u8"));
    const QString path = GetAlertMsgVideoPath(kUser);
    QFile::remove(path);

    // The clip is copied into the alert clip file and the download is confirmed.
    g_sim->ClearLog();
    logic->DownloadAlertMsgVideo(clip.videoUrl, 10, QString(), clip.videoExpire, path);
    ASSERT_TRUE(WaitFor([this] { return !receiver.results.empty(); }, 60000));
    EXPECT_EQ(receiver.results[0].result, 0);
    EXPECT_EQ(receiver.results[0].url, clip.videoUrl);
    EXPECT_EQ(receiver.results[0].path, path);
    EXPECT_GT(QFileInfo(path).size(), 10000);
    const QJsonArray confirmations = g_sim->RequestsTo(kMotionList);
    ASSERT_EQ(confirmations.size(), 1);
    EXPECT_TRUE(confirmations[0].toObject().value("query").toString().contains("limit=1&"));
    const qint64 goodSize = QFileInfo(path).size();

    // An expired link: 3 at once, nothing fetched.
    receiver.results.clear();
    logic->DownloadAlertMsgVideo(clip.videoUrl, 10, QString(), static_cast<uint>(QDateTime::currentSecsSinceEpoch()), path);
    ASSERT_EQ(receiver.results.size(), 1u);
    EXPECT_EQ(receiver.results[0].result, 3);

    // Cancelled while the server stalls: back within a second, no result, the older file kept.
    receiver.results.clear();
    const uint expiry = static_cast<uint>(QDateTime::currentSecsSinceEpoch() + 3600);
    const QString stalled = g_sim->BaseUrl() + "/hls-stall/head/main/index.m3u8";
    const int stalledBefore = g_sim->RequestsTo("hls-stall/head/main/index.m3u8").size();
    logic->DownloadAlertMsgVideo(stalled, 10, QString(), expiry, path);
    ASSERT_TRUE(WaitFor([&] { return g_sim->RequestsTo("hls-stall/head/main/index.m3u8").size() > stalledBefore; }));
    // the stalled read would give up only after 30 s: stopping must not wait for it
    logic->MotionRequests()->StopDownloadVazezuruvaVideo();
    omdtest::Settle();
    EXPECT_TRUE(receiver.results.empty());
    EXPECT_EQ(QFileInfo(path).size(), goodSize);

    // Replaced: only the second download reports.
    const int bodyBefore = g_sim->RequestsTo("hls-stall/body/stall-body/index.m3u8").size();
    logic->DownloadAlertMsgVideo(g_sim->BaseUrl() + "/hls-stall/body/stall-body/index.m3u8", 10, QString(), expiry, path);
    ASSERT_TRUE(WaitFor([&] { return g_sim->RequestsTo("hls-stall/body/stall-body/index.m3u8").size() > bodyBefore; }));
    logic->DownloadAlertMsgVideo(clip.videoUrl, 10, QString(), expiry, path);
    ASSERT_TRUE(WaitFor([this] { return !receiver.results.empty(); }, 60000));
    omdtest::Settle();
    ASSERT_EQ(receiver.results.size(), 1u);
    EXPECT_EQ(receiver.results[0].url, clip.videoUrl);
    EXPECT_EQ(receiver.results[0].result, 0);

    // Broken off in the middle (the body stops half-way, then the connection closes): 1.
    receiver.results.clear();
    const int truncate = g_sim->AddFault({{"path", "hls/*"}, {"kind", "truncate"}});
    ASSERT_GE(truncate, 0);
    logic->DownloadAlertMsgVideo(g_sim->BaseUrl() + "/hls/main/seg1.ts", 10, QString(), expiry, path);
    ASSERT_TRUE(WaitFor([this] { return !receiver.results.empty(); }, 60000));
    EXPECT_EQ(receiver.results[0].result, 1);
    EXPECT_EQ(QFileInfo(path).size(), goodSize);
    ASSERT_TRUE(g_sim->ClearFaults());

    // The confirmation fails on all four sends: 1 although the file was written.
    receiver.results.clear();
    ASSERT_GE(g_sim->AddFault({{"path", kMotionList}, {"kind", "status"}, {"status", 500}}), 0);
    logic->DownloadAlertMsgVideo(clip.videoUrl, 10, QString(), clip.videoExpire, path);
    ASSERT_TRUE(WaitFor([this] { return !receiver.results.empty(); }, 60000));
    EXPECT_EQ(receiver.results[0].result, 1);
    ASSERT_TRUE(g_sim->ClearFaults());

    // Deleting a motion clip goes to its own request with the clip id; the store keeps it.
    logic->DeleteAlertMsg(0, &clip);
    ASSERT_TRUE(WaitFor([this] { return !player.deletes.empty(); }));
    EXPECT_TRUE(player.deletes[0].ok);
    EXPECT_EQ(player.deletes[0].id, clip.deviceId);
    EXPECT_EQ(player.deletes[0].time, clip.time);
    EXPECT_EQ(player.deletes[0].kind, 10);
    const QJsonArray deletes = g_sim->RequestsTo("v5/cloud/vazezuruva/" + clip.msg);
    ASSERT_EQ(deletes.size(), 1);
    EXPECT_EQ(deletes[0].toObject().value("verdict").toString(), QStringLiteral("ok"));
    int motions = 0;
    for (const auto& a : Query(today)) motions += a.type == 10 ? 1 : 0;
    EXPECT_EQ(motions, 2);
}

TEST_F(AlertLogicTest, PicturesClipsAndMarksThroughTheLogic) {
    Seed();
    const QDate today = QDate::currentDate();
    ASSERT_TRUE(Cycle(1, 0, today).has_value());
    STRU_ALERTMSG_INFO alert;
    for (const auto& a : Query(today))
        if (a.type == 1) alert = a;
    ASSERT_EQ(alert.type, 1);

    struct Picture {
        QString url;
        int result;
        QImage image;
    };
    std::vector<Picture> pictures;
    QObject::connect(logic.get(), &CLogicAlertMsg::signal_loadAlertVideoImgResult,
                     [&pictures](QString url, int result, QImage image) { pictures.push_back({url, result, image}); });
    logic->LoadAlertMsgImage(alert.videoImageUrls[0], alert.pic_pwds[0], alert.videoExpire, false);
    ASSERT_TRUE(WaitFor([&pictures] { return !pictures.empty(); }));
    EXPECT_EQ(pictures[0].result, 0);
    EXPECT_FALSE(pictures[0].image.isNull());

    logic->DownloadAlertMsgVideo(alert.videoUrl, alert.type, alert.video_pwd, alert.videoExpire, GetAlertMsgVideoPath(kUser));
    ASSERT_TRUE(WaitFor([this] { return !receiver.results.empty(); }));
    EXPECT_EQ(receiver.results[0].result, 0);

    logic->SetAlertMsgWatched(alert.deviceId, alert.time, alert.type);
    bool watched = false;
    ASSERT_TRUE(WaitFor([&] {
        for (const auto& a : Query(today))
            if (a.time == alert.time && a.type == alert.type) watched = a.watched;
        return watched;
    }));

    logic->DeleteAlertMsg(0, &alert);
    ASSERT_TRUE(WaitFor([this] { return !player.deletes.empty(); }));
    EXPECT_TRUE(player.deletes[0].ok);
    EXPECT_EQ(player.deletes[0].kind, 1);
    logic->ConnectDownloadAlertVideoResult(&receiver, "1slot_downloadAlertMsgVideoResult(QString,int,QString)", false);
    receiver.results.clear();
    int told = 0;
    QObject::connect(logic.get(), &CLogicAlertMsg::signal_downloadAlertVideoResult, [&told] { ++told; });
    logic->DownloadAlertMsgVideo(alert.videoUrl, alert.type, alert.video_pwd, 0, GetAlertMsgVideoPath(kUser));
    ASSERT_TRUE(WaitFor([&told] { return told == 1; }));
    omdtest::Settle();
    EXPECT_TRUE(receiver.results.empty());  // disconnected
}

}  // namespace

#include "test_alert_logic.moc"
