// Cloud playback against cloudsim with the real media player: a camera's day loads and plays
// from its latest recording, positions move the ruler, groups chain over the gap between them,
// the day ends, and the faster speeds play the four-times playlist.
#include "cloud/logic/CameraShowLogicCloudStorage.h"
#include "cloud/logic/LogicCameraShowCloudStorage.h"
#include "tests/cloudplay/CloudPlayTestSupport.h"
#include "tests/support/FakeMainWindow.h"
#include "tests/support/HlsFixtures.h"
#include "tests/support/TestMain.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace cloudplay;
using omdtest::WaitFor;

namespace {

CloudSimProcess* g_sim = nullptr;
CloudWithRecordings* g_cloud = nullptr;
Recordings g_recordings;

using Logic = CCameraShowLogicCloudStorage;

// The real player, with the rates it was opened at.
class RateLogic : public Logic {
public:
    std::vector<float> rates;

protected:
    void OpenPlayer(const QString& url, int offset, float rate) override {
        rates.push_back(rate);
        Logic::OpenPlayer(url, offset, rate);
    }
};

class CloudPlayback : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const std::string media = HlsFixtureDir(8);  // four 2 s segments
        ASSERT_FALSE(media.empty());
        g_cloud = new CloudWithRecordings();
        std::string error;
        ASSERT_TRUE(g_cloud->Start(media, &error)) << error;
        g_sim = g_cloud->sim.get();
        g_recordings = g_cloud->recordings;
    }
    static void TearDownTestSuite() {
        delete g_cloud;
        g_cloud = nullptr;
        g_sim = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(g_sim->Reset());
        SignIn();
        requests = std::make_unique<CLogicCameraShowCloudStorage>();
        logic = std::make_unique<RateLogic>();
        window.Add<IUIVQVideoShowMain>(&pane);
        window.Add<IUIVQCloudStorageWatch>(&page);
        window.Add<ILogicCameraShowCloudStorageHttp>(requests.get());
        window.Add<ILogicCameraShowCloudStorage>(logic.get());
        logic->AttachWatchUI();
    }
    void TearDown() override {
        logic.reset();
        requests.reset();
    }

    bool WaitState(int state, int timeoutMs = 30000) {
        return WaitFor([&] { return logic->GetState() == state; }, timeoutMs);
    }
    // Group requests (purpose 1) that reached cloudsim, by their start_time.
    std::vector<qint64> GroupRequestStarts() {
        std::vector<qint64> starts;
        for (const QJsonValue& v : g_sim->RequestsTo("v5/cloud/videos")) {
            const QJsonObject entry = v.toObject();
            if (entry.value("method").toString() != "GET") continue;
            for (const QJsonValue& pair : entry.value("items").toArray())
                if (pair.toArray().at(0).toString() == "start_time") starts.push_back(pair.toArray().at(1).toString().toLongLong());
        }
        return starts;
    }
    int PlaylistFetches(const QString& file) {
        int n = 0;
        for (const QJsonValue& v : g_sim->Requests())
            if (v.toObject().value("path").toString().endsWith(file)) ++n;
        return n;
    }

    omdtest::FakeMainWindow window;
    FakePane pane;
    FakeWatch page;
    std::unique_ptr<CLogicCameraShowCloudStorage> requests;
    std::unique_ptr<RateLogic> logic;
};

TEST_F(CloudPlayback, TheDayPlaysItsGroupsOneAfterTheOtherToTheEnd) {
    const QDateTime first = QDateTime::fromSecsSinceEpoch(g_recordings.first);
    const QDateTime second = QDateTime::fromSecsSinceEpoch(g_recordings.second);
    logic->StartForDevice(Device(kCamera), false);
    EXPECT_EQ(page.device, kCamera);
    // the latest recording of today plays first
    ASSERT_TRUE(WaitState(Logic::StatePlaying));
    EXPECT_EQ(page.lastLength.load(), 1280 * 720 * 3 / 2);
    EXPECT_EQ(page.ruler.records.value(QDate::currentDate()),
              (CloudStorageRuns{{first, 8u}, {second, 8u}}));
    EXPECT_TRUE(page.buttons.value(0x10));
    ASSERT_FALSE(GroupRequestStarts().empty());
    EXPECT_EQ(GroupRequestStarts().back(), g_recordings.second);
    EXPECT_TRUE(page.calendar.last().contains("saved 0 hrs 0 mins")) << page.calendar.last().toStdString();

    // it ends with the day: the cursor at the end of its last entry
    ASSERT_TRUE(WaitState(Logic::StateDayEnded));
    EXPECT_EQ(page.ruler.cursor, second.addSecs(8));
    EXPECT_FALSE(page.ruler.playing);
    EXPECT_FALSE(logic->HasPlayer());

    // from the first recording: positions move the cursor through it, then the second follows
    page.ruler.cursors.clear();
    logic->SeekToTime(first.addSecs(2));
    ASSERT_TRUE(WaitState(Logic::StatePlaying));
    ASSERT_TRUE(WaitFor([&] { return logic->GetOpenGroup() == 1; }));
    ASSERT_TRUE(WaitState(Logic::StateDayEnded));
    int inFirst = 0;
    QDateTime previous;
    bool ordered = true;
    for (const QDateTime& t : page.ruler.cursors) {
        if (t >= first.addSecs(2) && t < first.addSecs(8)) ++inFirst;
        if (previous.isValid() && t < previous && !(t == second)) ordered = false;
        previous = t;
    }
    EXPECT_GT(inFirst, 2);
    EXPECT_TRUE(ordered);
    const std::vector<qint64> starts = GroupRequestStarts();
    ASSERT_GE(starts.size(), 3u);
    EXPECT_EQ(starts[starts.size() - 2], g_recordings.first);
    EXPECT_EQ(starts.back(), g_recordings.second);
    // Play after the end starts again at the day's latest recording
    logic->SetPlaying(true, true);
    EXPECT_EQ(page.ruler.cursor, second);
    ASSERT_TRUE(WaitState(Logic::StatePlaying));
}

TEST_F(CloudPlayback, FasterSpeedsPlayTheFourTimesPlaylist) {
    const QDateTime first = QDateTime::fromSecsSinceEpoch(g_recordings.first);
    logic->StartForDevice(Device(kCamera), false);
    ASSERT_TRUE(WaitState(Logic::StatePlaying));
    ASSERT_TRUE(WaitFor([&] { return PlaylistFetches("x4.m3u8") == 1; }));  // fetched with the day, not played yet
    logic->SeekToTime(first);
    ASSERT_TRUE(WaitState(Logic::StatePlaying));
    logic->SetPlaySpeed(8);
    EXPECT_EQ(logic->GetPlaySpeed(), 8);
    // the ruler shows the four-times runs, in recorded seconds
    const CloudStorageRuns runs = page.ruler.records.value(QDate::currentDate());
    ASSERT_FALSE(runs.isEmpty());
    EXPECT_EQ(runs.first(), 8u);
    ASSERT_TRUE(WaitState(Logic::StatePlaying));
    EXPECT_GE(PlaylistFetches("x4.m3u8"), 2);  // the player opened the four-times playlist
    ASSERT_TRUE(WaitState(Logic::StateDayEnded));
    // back to speed 1: the normal runs again
    logic->SetPlaySpeed(1);
    EXPECT_EQ(page.ruler.records.value(QDate::currentDate()).first(), 8u);
    EXPECT_EQ(logic->GetPlaySpeed(), 1);
}

TEST_F(CloudPlayback, EverySpeedPlaysAtItsRate) {
    const QDateTime first = QDateTime::fromSecsSinceEpoch(g_recordings.first);
    logic->StartForDevice(Device(kCamera), false);
    ASSERT_TRUE(WaitState(Logic::StatePlaying));
    for (int speed : {4, 8, 16, 32, 1}) {
        SCOPED_TRACE(speed);
        logic->SeekToTime(first);
        logic->SetPlaySpeed(speed);
        ASSERT_TRUE(WaitState(Logic::StatePlaying));
        EXPECT_FLOAT_EQ(logic->rates.back(), speed == 1 ? 1.0f : speed / 4.0f);
        EXPECT_TRUE(page.buttons.value(0x20));
    }
}

TEST_F(CloudPlayback, SeeksInsideTheGroupMoveThePlayerAndOtherDaysLoadFirst) {
    const QDateTime first = QDateTime::fromSecsSinceEpoch(g_recordings.first);
    const QDateTime yesterday = QDateTime::fromSecsSinceEpoch(g_recordings.yesterday);
    logic->StartForDevice(Device(kCamera), false);
    ASSERT_TRUE(WaitState(Logic::StatePlaying));
    logic->SeekToTime(first);
    ASSERT_TRUE(WaitState(Logic::StatePlaying));
    const size_t groupRequests = GroupRequestStarts().size();
    // inside the open group: the player seeks, no new group is asked for
    logic->SeekToTime(first.addSecs(4));
    EXPECT_EQ(page.ruler.cursor, first.addSecs(4));
    EXPECT_EQ(logic->GetState(), Logic::StateOpening);
    ASSERT_TRUE(WaitState(Logic::StatePlaying));
    EXPECT_EQ(GroupRequestStarts().size(), groupRequests);
    EXPECT_EQ(logic->GetOpenGroup(), 0);

    // another day: that day loads and plays from the time
    logic->SeekToTime(yesterday.addSecs(2));
    EXPECT_EQ(logic->GetPlayDay(), yesterday.date());
    ASSERT_TRUE(WaitState(Logic::StatePlaying));
    EXPECT_EQ(GroupRequestStarts().back(), g_recordings.yesterday);
    EXPECT_FALSE(page.ruler.records.value(yesterday.date()).isEmpty());
}

TEST_F(CloudPlayback, ADeletedWindowReachesTheCloudAndTheDaysReload) {
    const QDateTime yesterday = QDateTime::fromSecsSinceEpoch(g_recordings.yesterday);
    logic->StartForDevice(Device(kCamera), false);
    ASSERT_TRUE(WaitState(Logic::StatePlaying));
    logic->SeekToTime(yesterday);
    ASSERT_TRUE(WaitState(Logic::StatePlaying));
    const int quickviews = g_sim->RequestsTo("v5/cloud/videos/quickview").size();
    // a window wider than the day's recordings is cut to them
    logic->DeleteCloudVideos(yesterday.addSecs(-600), yesterday.addSecs(600), 8);
    ASSERT_TRUE(WaitFor([&] { return g_sim->RequestsTo("v5/cloud/videos/quickview").size() > quickviews; }));
    QJsonObject deletion;
    for (const QJsonValue& v : g_sim->RequestsTo("v5/cloud/videos"))
        if (v.toObject().value("method").toString() == "DELETE") deletion = v.toObject();
    ASSERT_FALSE(deletion.isEmpty());
    EXPECT_EQ(deletion.value("verdict").toString(), "ok");
    QMap<QString, QString> items;
    for (const QJsonValue& pair : deletion.value("items").toArray())
        items[pair.toArray().at(0).toString()] = pair.toArray().at(1).toString();
    EXPECT_EQ(items.value("start_time").toLongLong(), g_recordings.yesterday);
    EXPECT_EQ(items.value("end_time").toLongLong(), g_recordings.yesterday + 6);  // the last entry's start
    // the day has gone from the cloud's days: nothing to play there any more
    ASSERT_TRUE(WaitState(Logic::StateNoRecordings));
    EXPECT_FALSE(logic->GetCameraRecord().summary.contains(yesterday.date()));
    EXPECT_TRUE(logic->GetCameraRecord().summary.contains(QDate::currentDate()));
}

}  // namespace
