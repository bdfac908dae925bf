// The cloud-video requests against cloudsim: the signed requests (cloudsim checks every item,
// the signature and the PIN digest), their parsing and failures, where results go, and the
// playlist runs with their generations.
#include "cloud/logic/LogicCameraShowCloudStorage.h"
#include "shell/interface/ILogicCameraShowCloudStorage.h"
#include "tests/cloudplay/CloudPlayTestSupport.h"
#include "tests/support/FakeMainWindow.h"
#include "tests/support/TestMain.h"
#include "tests/support/CloudIdle.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "app/crypto/CryptoHelpers.h"
#include "logdll/VQLog.h"
#include <QUrlQuery>

using namespace cloudplay;
using omdtest::WaitFor;

namespace {

// One record per callback the receiver gets. kind names the callback ("stats", "days", "videos",
// "playlists" or "delete"). Only that callback's payload is filled; every other field keeps its
// default.
struct Result {
    QString kind, uid;
    bool ok = false;
    STRU_CLOUDSTORAGE_STATS stats;
    CloudStorageDaySummary days;
    CloudStoragePlaylistUrls urls;
    // purpose starts at -1 and is set only by the "videos" callback. value3 holds either that
    // callback's third value or the delete's tag.
    int purpose = -1, value1 = 0, value2 = 0;
    uint value3 = 0;
    QVector<STRU_CLOUDSTORAGE_M3U8_INFO> playlists;
    QDateTime start, end;
};

// Fills the fields every callback shares. Each callback then copies its own payload on top and
// appends the record.
Result Make(const char* kind, const QString& uid, bool ok) {
    Result r;
    r.kind = QString::fromLatin1(kind);
    r.uid = uid;
    r.ok = ok;
    return r;
}

// Registered in the fake window as the cloud-storage logic interface. The tests see what the logic
// under test delivers only through the results vector here, in arrival order.
struct Receiver : ILogicCameraShowCloudStorage {
    std::vector<Result> results;
    // The tests never observe these three callbacks, so they do nothing.
    void OnCheckPinCodeResult(QString, bool, bool, int) override {}
    void StopCloudPlay() override {}
    void UpdateServiceState(QString, int, QString) override {}
    void OnV5CloudStatsResult(QString uid, bool ok, STRU_CLOUDSTORAGE_STATS stats) override {
        Result r = Make("stats", uid, ok);
        r.stats = stats;
        results.push_back(r);
    }
    void OnV5CloudVideosQuickviewResult(QString uid, bool ok, CloudStorageDaySummary days) override {
        Result r = Make("days", uid, ok);
        r.days = days;
        results.push_back(r);
    }
    void OnV5CloudVideosResult(QString uid, bool ok, CloudStoragePlaylistUrls urls, int purpose, int v1, int v2,
                               uint v3) override {
        Result r = Make("videos", uid, ok);
        r.urls = urls;
        r.purpose = purpose;
        r.value1 = v1;
        r.value2 = v2;
        r.value3 = v3;
        results.push_back(r);
    }
    void OnCloudVideosM3U8Result(QString uid, bool ok, QVector<STRU_CLOUDSTORAGE_M3U8_INFO> playlists) override {
        Result r = Make("playlists", uid, ok);
        r.playlists = playlists;
        results.push_back(r);
    }
    // The delete's tag goes into value3, so a failed delete can still be matched to the tag it was
    // sent with.
    void OnDeleteV5CloudVideosResult(QString uid, bool ok, QDateTime start, QDateTime end, uint tag) override {
        Result r = Make("delete", uid, ok);
        r.start = start;
        r.end = end;
        r.value3 = tag;
        results.push_back(r);
    }
};

// Shared by the whole suite: one simulator with its recordings, started once. g_recordings keeps
// the timestamps of those recordings (first, second, yesterday) for the tests to aim at.
CloudSimProcess* g_sim = nullptr;
CloudWithRecordings* g_cloud = nullptr;
Recordings g_recordings;

class CloudVideoRequests : public ::testing::Test {
protected:
    // Starting the simulator and making its recordings happens once per suite, not per test. Each
    // test only resets it in SetUp.
    static void SetUpTestSuite() {
        g_cloud = new CloudWithRecordings();
        std::string error;
        ASSERT_TRUE(g_cloud->Start(std::string(), &error)) << error;
        g_sim = g_cloud->sim.get();
        g_recordings = g_cloud->recordings;
    }
    // g_sim comes from g_cloud's own sim, so it is cleared together with g_cloud.
    static void TearDownTestSuite() {
        delete g_cloud;
        g_cloud = nullptr;
        g_sim = nullptr;
    }
    // Each test gets a reset simulator and a new sign-in. The pane and the receiver are registered
    // in the window before the logic object is created.
    void SetUp() override {
        ASSERT_TRUE(g_sim->Reset());
        SignIn();
        window.Add<IUIVQVideoShowMain>(&pane);
        window.Add<ILogicCameraShowCloudStorage>(&receiver);
        logic = std::make_unique<CLogicCameraShowCloudStorage>();
    }
    // The logic is destroyed here, while the window and the receiver it reports to still exist.
    void TearDown() override { logic.reset(); }

    // Waits for n results; false when they do not come.
    bool WaitResults(size_t n) { return WaitFor([&] { return receiver.results.size() >= n; }); }
    // The one request to path; its log entry.
    QJsonObject OneRequest(const QString& path, const QString& method = "GET") {
        // Keeps the last logged request to path with the given method. When there is none it
        // returns an empty object, so a later value("verdict") gives an empty string and the check
        // fails instead of crashing.
        QJsonObject found;
        for (const QJsonValue& v : g_sim->RequestsTo(path))
            if (v.toObject().value("method").toString() == method) found = v.toObject();
        return found;
    }
    // A log entry's "items" is an array of [name, value] pairs. This returns the value of the
    // first pair with that name, or an empty string when no pair matches.
    static QString Item(const QJsonObject& entry, const QString& name) {
        for (const QJsonValue& pair : entry.value("items").toArray())
            if (pair.toArray().at(0).toString() == name) return pair.toArray().at(1).toString();
        return QString();
    }

    omdtest::FakeMainWindow window;
    FakePane pane;
    Receiver receiver;
    std::unique_ptr<CLogicCameraShowCloudStorage> logic;
};

TEST_F(CloudVideoRequests, ServiceStateAndRecordedDaysOfASignedRequest) {
    // Three requests are queued back to back before any wait: stats for two cameras and a 30-day
    // quickview.
    logic->SendV5CloudStats(kCamera);
    logic->SendV5CloudStats(kNoServiceCamera);
    logic->SendV5CloudVideosQuickview(kCamera, 30);
    ASSERT_TRUE(WaitResults(3));
    // The simulator gives every request a verdict after checking it. "ok" on all three means each
    // one passed its checks.
    for (const QJsonValue& v : g_sim->Requests()) EXPECT_EQ(v.toObject().value("verdict").toString(), "ok");

    std::map<QString, Result> stats;
    Result days;
    // Both stats results arrive with kind "stats", so they are keyed by uid. The one other result
    // is the quickview. Any arrival order works.
    for (const Result& r : receiver.results) (r.kind == "stats" ? stats[r.uid] : days) = r;
    EXPECT_TRUE(stats[kCamera].ok);
    EXPECT_EQ(stats[kCamera].stats.state, 2);
    EXPECT_TRUE(stats[kCamera].stats.inService);
    EXPECT_EQ(stats[kCamera].stats.retentionDays, 30);
    EXPECT_TRUE(stats[kNoServiceCamera].ok);
    EXPECT_EQ(stats[kNoServiceCamera].stats.state, 0);

    ASSERT_EQ(days.kind, "days");
    EXPECT_TRUE(days.ok);
    const QDate today = QDate::currentDate();
    EXPECT_TRUE(days.days.contains(today));
    EXPECT_TRUE(days.days.contains(today.addDays(-1)));
    EXPECT_EQ(days.days.value(today.addDays(-1)), 8u);

    const QJsonObject quick = OneRequest("v5/cloud/videos/quickview");
    // The window starts at local midnight, 30 days back. If today is the 31st, the start is the
    // 1st at 00:00, not the current time minus 30×86400 s.
    const qint64 midnight = QDateTime(today.addDays(-30), QTime(0, 0)).toSecsSinceEpoch();
    EXPECT_EQ(Item(quick, "start_time").toLongLong(), midnight);
    // The end is "now", with 30 s of slack for a slow run.
    EXPECT_NEAR(Item(quick, "end_time").toLongLong(), QDateTime::currentSecsSinceEpoch(), 30);
}

TEST_F(CloudVideoRequests, FailuresOfEveryKindAnswerOkFalse) {
    struct Case {
        const char* name;
        QJsonObject fault;
    };
    // Each case tells the simulator how to fail: a dropped connection, a string code, a numeric
    // code, a reply without a code, or a body that is not JSON.
    const Case cases[] = {
        {"network error", {{"kind", "close"}}},
        {"code 51010", {{"kind", "code"}, {"code", "51010"}}},
        {"code 51016", {{"kind", "code"}, {"code", "51016"}}},
        {"a numeric code", {{"kind", "code"}, {"code", 20000}}},
        {"no code", {{"kind", "nocode"}}},
        {"no JSON", {{"kind", "nonjson"}}},
    };
    // 6 cases × 3 paths gives 18 runs. Each run installs only its own failure and clears the
    // results, so results[0] is the reply to this run's request.
    for (const Case& c : cases) {
        for (const char* path : {"v5/cloud/stats", "v5/cloud/videos/quickview", "v5/cloud/videos"}) {
            SCOPED_TRACE(std::string(c.name) + " " + path);
            ASSERT_TRUE(g_sim->ClearFaults());
            QJsonObject fault = c.fault;
            // The failure applies only to this run's path. The other requests stay untouched.
            fault.insert("path", path);
            ASSERT_GT(g_sim->AddFault(fault), 0);
            receiver.results.clear();
            const QString p = QString::fromLatin1(path);
            if (p == "v5/cloud/stats") logic->SendV5CloudStats(kCamera);
            if (p == "v5/cloud/videos/quickview") logic->SendV5CloudVideosQuickview(kCamera, 7);
            if (p == "v5/cloud/videos")
                logic->SendV5CloudVideos(kCamera, QDateTime::currentDateTime().addSecs(-3600),
                                         QDateTime::currentDateTime(), QString(), 1, 2, 3, 4);
            ASSERT_TRUE(WaitResults(1));
            EXPECT_FALSE(receiver.results[0].ok);
            // Even a failed reply must name the camera it was asked for.
            EXPECT_EQ(receiver.results[0].uid, kCamera);
        }
    }
    // the delete answers too, with its window and tag
    ASSERT_TRUE(g_sim->ClearFaults());
    // The delete shares its path with the video list. The DELETE method limits the failure to the
    // delete.
    ASSERT_GT(g_sim->AddFault({{"path", "v5/cloud/videos"}, {"method", "DELETE"}, {"kind", "nocode"}}), 0);
    receiver.results.clear();
    const QDateTime start = QDateTime::currentDateTime().addSecs(-7200);
    logic->SendDeleteV5CloudVideos(kCamera, start, start.addSecs(60), 60);
    ASSERT_TRUE(WaitResults(1));
    EXPECT_FALSE(receiver.results[0].ok);
    // The failed delete still reports the window start and the tag 60 it was sent with.
    EXPECT_EQ(receiver.results[0].start, start);
    EXPECT_EQ(receiver.results[0].value3, 60u);
}

TEST_F(CloudVideoRequests, VideoListCarriesItsValuesAndAnEndInTheFutureIsNow) {
    const QDateTime start = QDateTime::fromSecsSinceEpoch(g_recordings.first);
    const QDateTime future = QDateTime::currentDateTime().addSecs(3600);
    // The end lies an hour in the future. The values 1, 7, 12 and 99 must come back unchanged as
    // purpose, value1, value2 and value3.
    logic->SendV5CloudVideos(kCamera, start, future, QString(), 1, 7, 12, 99u);
    // the PIN camera with its PIN: cloudsim checks the digest
    logic->SendV5CloudVideos(kPinCamera, start, start.addSecs(60), QStringLiteral("1234"), 0, 0, 0, 0);
    // Same camera, wrong PIN. The simulator's digest check refuses this one.
    logic->SendV5CloudVideos(kPinCamera, start, start.addSecs(60), QStringLiteral("9999"), 0, 0, 0, 0);
    ASSERT_TRUE(WaitResults(3));
    // Counts ok results per uid. The two PIN requests share kPinCamera, so a count of exactly 1
    // shows the right PIN passed and the wrong one failed.
    std::map<QString, int> okByKey;
    for (const Result& r : receiver.results) {
        if (r.uid == kCamera) {
            EXPECT_TRUE(r.ok);
            EXPECT_EQ(r.purpose, 1);
            EXPECT_EQ(r.value1, 7);
            EXPECT_EQ(r.value2, 12);
            EXPECT_EQ(r.value3, 99u);
            // Slot 0 is the index playlist, slot 1 the x4 playlist, and slot 2 stays empty.
            EXPECT_TRUE(r.urls[0].url.endsWith("/index.m3u8"));
            EXPECT_TRUE(r.urls[1].url.endsWith("/x4.m3u8"));
            EXPECT_TRUE(r.urls[2].url.isEmpty());
        }
        okByKey[r.uid] += r.ok ? 1 : 0;
    }
    EXPECT_EQ(okByKey[kPinCamera], 1);  // the wrong PIN is refused
    // Only kCamera's request is checked. Its start goes out unchanged, and its future end was
    // replaced by a time no later than this check.
    for (const QJsonValue& v : g_sim->RequestsTo("v5/cloud/videos")) {
        const QJsonObject entry = v.toObject();
        if (Item(entry, "uid") != kCamera) continue;
        EXPECT_EQ(entry.value("verdict").toString(), "ok");
        EXPECT_EQ(Item(entry, "start_time").toLongLong(), g_recordings.first);
        EXPECT_LE(Item(entry, "end_time").toLongLong(), QDateTime::currentSecsSinceEpoch());
    }
}

TEST_F(CloudVideoRequests, NoLogLineCarriesThePinDigestOrTheSignature) {
    QTemporaryDir logs;
    // Logging is sent to the temporary folder. The trailing slash is added before the path is
    // handed over.
    LogInit((logs.path() + "/").toStdWString());
    const QDateTime start = QDateTime::fromSecsSinceEpoch(g_recordings.first);
    logic->SendV5CloudVideos(kPinCamera, start, start.addSecs(60), QStringLiteral("1234"), 0, 0, 0, 0);
    ASSERT_GT(g_sim->AddFault({{"path", "v5/cloud/stats"}, {"kind", "code"}, {"code", "51016"}}), 0);
    logic->SendV5CloudStats(kCamera);
    ASSERT_TRUE(WaitResults(2));
    QByteArray text;
    for (const QString& name : QDir(logs.path()).entryList(QDir::Files)) {
        QFile file(QDir(logs.path()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        text += file.readAll();
    }
    ASSERT_TRUE(text.contains("errorcode!=2000(51016)")) << "the test binary's set/config.ini asks for debug logs";
    // The PIN digest as the test derives it from the PIN camera's uid and the PIN. It is also
    // checked in percent-encoded form, the form it takes in a query.
    const QString digest = HmacSha1Base64(kPinCamera.toUtf8(), QByteArray("1234"), true);
    QString hmac;
    // The signature the simulator logged for the video request.
    for (const QJsonValue& v : g_sim->RequestsTo("v5/cloud/videos"))
        hmac = Item(v.toObject(), "hmac");
    ASSERT_FALSE(hmac.isEmpty());
    for (const QString& secret : {digest, QString::fromLatin1(QUrl::toPercentEncoding(digest)), hmac,
                                  QStringLiteral("pincode="), QStringLiteral("demoSecret")})
        EXPECT_FALSE(text.contains(secret.toUtf8())) << secret.toStdString();
}

TEST_F(CloudVideoRequests, ResultsGoWhereTheyBelong) {
    // purposes 2 and 3 belong to downloads, others to nobody: none reaches the playback logic
    const QDateTime start = QDateTime::fromSecsSinceEpoch(g_recordings.first);
    // Purposes 2, 3 and 5 each send one request.
    for (int purpose : {2, 3, 5}) logic->SendV5CloudVideos(kCamera, start, start.addSecs(10), QString(), purpose, 0, 0, 0);
    // another page shown: dropped
    ASSERT_TRUE(WaitFor([&] { return g_sim->RequestsTo("v5/cloud/videos").size() == 3; }));
    ASSERT_TRUE(omdtest::WaitForCloudReplies());
    EXPECT_TRUE(receiver.results.empty());
    // With the pane on live view, even a stats reply for the playback logic is dropped.
    pane.page = IUIVQVideoShowMain::PageLiveView;
    logic->SendV5CloudStats(kCamera);
    ASSERT_TRUE(WaitFor([&] { return g_sim->RequestsTo("v5/cloud/stats").size() == 1; }));
    ASSERT_TRUE(omdtest::WaitForCloudReplies());
    EXPECT_TRUE(receiver.results.empty());
}

TEST_F(CloudVideoRequests, DeleteRemovesTheWindowFromTheCloud) {
    const QDateTime start = QDateTime::fromSecsSinceEpoch(g_recordings.yesterday);
    // Deletes an 8 s window starting at yesterday's recording. The tag 8 travels with it.
    logic->SendDeleteV5CloudVideos(kCamera, start, start.addSecs(8), 8);
    ASSERT_TRUE(WaitResults(1));
    EXPECT_TRUE(receiver.results[0].ok);
    EXPECT_EQ(receiver.results[0].end, start.addSecs(8));
    EXPECT_EQ(OneRequest("v5/cloud/videos", "DELETE").value("verdict").toString(), "ok");
    receiver.results.clear();
    logic->SendV5CloudVideosQuickview(kCamera, 30);
    ASSERT_TRUE(WaitResults(1));
    // The quickview taken after the delete must no longer list that date.
    EXPECT_FALSE(receiver.results[0].days.contains(start.date()));
}

class PlaylistRuns : public CloudVideoRequests {
protected:
    // Requests of playlists that reached the simulator.
    static int PlaylistRequests() {
        // Counts logged requests whose path starts with "cloudvideo/", which are the playlist
        // fetches. The simulator logs a request only after answering it, so a held request is not
        // counted.
        int count = 0;
        for (const QJsonValue& v : g_sim->Requests())
            count += v.toObject().value("path").toString().startsWith("cloudvideo/") ? 1 : 0;
        return count;
    }
    // The two playlist addresses of the day of today's recordings (the day they were made on,
    // should midnight pass during the run).
    CloudStoragePlaylistUrls DayUrls() {
        const QDate today = QDateTime::fromSecsSinceEpoch(g_recordings.first).date();
        // Asks for the whole day, from 00:00 to 23:59:59, with purpose 0.
        logic->SendV5CloudVideos(kCamera, QDateTime(today, QTime(0, 0)), QDateTime(today, QTime(23, 59, 59)),
                                 QString(), 0, 0, 0, 0);
        // EXPECT, not ASSERT, because the helper returns a value. at(0) throws if no result came.
        // The results are cleared so the caller's own WaitResults(1) counts from zero.
        EXPECT_TRUE(WaitResults(1));
        CloudStoragePlaylistUrls urls = receiver.results.at(0).urls;
        receiver.results.clear();
        return urls;
    }
};

TEST_F(PlaylistRuns, BothPlaylistsArriveTogetherInRequestOrder) {
    const CloudStoragePlaylistUrls urls = DayUrls();
    // One run with both playlists. It must end in exactly one callback that holds both, in the
    // order they were asked.
    logic->SetDownloadSegments(kCamera, {urls[0].url, urls[1].url});
    ASSERT_TRUE(WaitResults(1));
    ASSERT_TRUE(omdtest::WaitForCloudReplies());
    ASSERT_EQ(receiver.results.size(), 1u);
    const Result& r = receiver.results[0];
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.playlists.size(), 2);
    EXPECT_EQ(r.playlists[0].url, urls[0].url);
    EXPECT_EQ(r.playlists[1].url, urls[1].url);
    // two recordings of four 2 s entries: two parts, two runs of 8 s; four-times: one entry each
    const QDateTime first = QDateTime::fromSecsSinceEpoch(g_recordings.first);
    const QDateTime second = QDateTime::fromSecsSinceEpoch(g_recordings.second);
    EXPECT_EQ(r.playlists[0].runs, (CloudStorageRuns{{first, 8u}, {second, 8u}}));
    ASSERT_EQ(r.playlists[0].parts.size(), 2);
    // The second part's first entry begins at 8 s: the first part's four 2 s entries come before
    // it.
    EXPECT_EQ(r.playlists[0].parts[1].first().offset, 8.f);
    ASSERT_EQ(r.playlists[1].parts.size(), 2);
    EXPECT_EQ(r.playlists[1].parts[0].size(), 1);
    EXPECT_EQ(r.playlists[1].parts[0].first().duration, 2.f);
}

// The four-times playlist is asked for while the normal one is still unanswered; what came first
// waits for the rest: nothing is delivered before the whole run has been read.
TEST_F(PlaylistRuns, EveryPlaylistOfARunIsAskedForAtOnce) {
    const CloudStoragePlaylistUrls urls = DayUrls();
    // the first playlist request to arrive gets no answer while the test runs (cloudsim lets it
    // go when it stops); cloudsim logs a request once it has answered it
    ASSERT_GT(g_sim->AddFault({{"path", "cloudvideo/*"}, {"kind", "delay"}, {"delayMs", 600000}, {"times", 1}}), 0);
    const int before = PlaylistRequests();
    logic->SetDownloadSegments(kCamera, {urls[0].url, urls[1].url});
    // the other one has been answered and its reply handled while the first is still awaited
    ASSERT_TRUE(WaitFor([&] {
        // Exactly one more playlist was logged, the one answered, and exactly one request is still
        // pending in the HTTP manager, the one held.
        return PlaylistRequests() == before + 1 && CVQHttpManager::GetInstance()->GetPendingCount() == 1;
    }));
    // After settling there is still no result. The answered half is never delivered on its own.
    omdtest::Settle();
    EXPECT_TRUE(receiver.results.empty());
}

TEST_F(PlaylistRuns, TheSameAddressForBothPlaylistsIsFetchedOncePerPlaylist) {
    const CloudStoragePlaylistUrls urls = DayUrls();
    const int before = PlaylistRequests();
    // The same URL twice is not merged. Two fetches go out (before + 2), and the single result
    // holds two playlists with the same url and two parts each.
    logic->SetDownloadSegments(kCamera, {urls[0].url, urls[0].url});
    ASSERT_TRUE(WaitResults(1));
    omdtest::Pump(300);  // checks that no second result comes in this time
    ASSERT_EQ(receiver.results.size(), 1u);
    const Result& r = receiver.results[0];
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.playlists.size(), 2);
    for (const STRU_CLOUDSTORAGE_M3U8_INFO& playlist : r.playlists) {
        EXPECT_EQ(playlist.url, urls[0].url);
        EXPECT_EQ(playlist.parts.size(), 2);
    }
    EXPECT_EQ(PlaylistRequests(), before + 2);
}

TEST_F(PlaylistRuns, ASecondPlaylistThatFailsDeliversNothingOfTheFirst) {
    const CloudStoragePlaylistUrls urls = DayUrls();
    // Status 404 with "skip" 1: the first playlist request passes and the next one fails. The
    // whole run then fails and delivers no playlists at all.
    ASSERT_GT(g_sim->AddFault({{"path", "cloudvideo/*"}, {"kind", "status"}, {"status", 404}, {"skip", 1}}), 0);
    logic->SetDownloadSegments(kCamera, {urls[0].url, urls[1].url});
    ASSERT_TRUE(WaitResults(1));
    EXPECT_FALSE(receiver.results[0].ok);
    EXPECT_TRUE(receiver.results[0].playlists.isEmpty());
}

TEST_F(PlaylistRuns, RepliesOfAnOlderRunAreIgnored) {
    const CloudStoragePlaylistUrls urls = DayUrls();
    // every playlist reply is held back, so the first run's reply comes after the second run began
    ASSERT_GT(g_sim->AddFault({{"path", "cloudvideo/*"}, {"kind", "delay"}, {"delayMs", 300}}), 0);
    logic->SetDownloadSegments(kCamera, {urls[0].url});
    // A second run starts before the first run's reply. Only the second run's result, with its two
    // playlists, must reach the receiver.
    logic->SetDownloadSegments(kCamera, {urls[0].url, urls[1].url});
    ASSERT_TRUE(WaitResults(1));
    ASSERT_TRUE(omdtest::WaitForCloudReplies());  // the older run's late replies too
    ASSERT_EQ(receiver.results.size(), 1u);
    EXPECT_TRUE(receiver.results[0].ok);
    EXPECT_EQ(receiver.results[0].playlists.size(), 2);

    // an empty list only clears: nothing is sent and nothing is delivered
    receiver.results.clear();
    // An empty list must not start a new run: the generation stays the same and no request is left
    // pending.
    const int generation = logic->PlaylistGeneration();
    logic->SetDownloadSegments(kCamera, {});
    omdtest::Settle();
    EXPECT_EQ(CVQHttpManager::GetInstance()->GetPendingCount(), 0u);
    EXPECT_EQ(logic->PlaylistGeneration(), generation);
    EXPECT_TRUE(receiver.results.empty());
}

TEST_F(PlaylistRuns, AddressesTheClientMayNotFetchFromAreNotFetched) {
    const CloudStoragePlaylistUrls urls = DayUrls();
    // A file URL, an ftp URL, an http URL on another host and an http URL with an empty host. Each
    // run must fail with exactly one result, and only the allowed first playlist may be fetched
    // (before + 1).
    for (const QString& refused : {QStringLiteral("file:///etc/passwd"), QStringLiteral("ftp://127.0.0.1/a.m3u8"),
                                   QStringLiteral("http://192.0.2.1/a.m3u8"), QStringLiteral("http:///a.m3u8")}) {
        receiver.results.clear();
        const int before = PlaylistRequests();
        logic->SetDownloadSegments(kCamera, {urls[0].url, refused});
        ASSERT_TRUE(WaitResults(1)) << refused.toStdString();
        EXPECT_FALSE(receiver.results[0].ok) << refused.toStdString();
        ASSERT_TRUE(omdtest::WaitForCloudReplies());  // the first playlist's, which the failed run drops
        EXPECT_EQ(receiver.results.size(), 1u);
        EXPECT_EQ(PlaylistRequests(), before + 1);
    }
}

}  // namespace
