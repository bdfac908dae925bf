// The playback logic over a synthetic day, without network or player: the player's reports
// (positions, pictures, end and error) and how groups chain, the installation of playlists,
// the group requests and their replies; and the reports arriving from several threads at once
// (run under ThreadSanitizer too).
#include "cloud/logic/CameraShowLogicCloudStorage.h"
#include "shell/interface/ILogicCameraShowCloudStorageHttp.h"
#include "tests/cloudplay/CloudPlayTestSupport.h"
#include "tests/support/FakeMainWindow.h"
#include "tests/support/TestMain.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

using namespace cloudplay;

namespace {

using Logic = CCameraShowLogicCloudStorage;
const QString kUid = QStringLiteral("CAM-1");

QDateTime Today(const char* time) {
    return QDateTime(QDate::currentDate(), QTime::fromString(QString::fromLatin1(time), "hh:mm:ss"));
}

struct GroupRequest {
    QDateTime start, end;
    int purpose, group, offset;
    uint counter;
};

struct FakeRequests : ILogicCameraShowCloudStorageHttp {
    std::vector<GroupRequest> videos;
    QVector<QString> segments;
    int stats = 0, quickviews = 0;
    void SendV5CloudStats(QString) override { ++stats; }
    void SendV5CloudVideosQuickview(QString, int) override { ++quickviews; }
    void SendV5CloudVideos(QString, QDateTime start, QDateTime end, QString, int purpose, int group, int offset,
                           uint counter) override {
        videos.push_back({start, end, purpose, group, offset, counter});
    }
    void SetDownloadSegments(QString, QVector<QString> urls) override { segments = urls; }
    void SendDeleteV5CloudVideos(QString, QDateTime, QDateTime, uint) override {}
    ILogicCloudStorageImage* GetCloudStorageImage() override { return nullptr; }
};

// Records the players it would open.
class TestLogic : public Logic {
public:
    struct Open {
        QString url;
        int offset;
        float rate;
    };
    std::vector<Open> opens;

protected:
    void OpenPlayer(const QString& url, int offset, float rate) override { opens.push_back({url, offset, rate}); }
};

// One part: entries of the given duration (playlist seconds) every `step` seconds of recording.
CloudStoragePart MakePart(const char* start, int entries, float duration, int step, float* offset) {
    CloudStoragePart part;
    for (int i = 0; i < entries; ++i) {
        part.insert(Today(start).addSecs(i * step), STRU_CLOUDSTORAGE_M3U8_SEGMENT{*offset, duration});
        *offset += duration;
    }
    return part;
}

class PlayerReports : public ::testing::Test {
protected:
    void SetUp() override {
        window.Add<IUIVQCloudStorageWatch>(&page);
        window.Add<ILogicCameraShowCloudStorageHttp>(&requests);
        window.Add<ILogicCameraShowCloudStorage>(&logic);
        logic.AttachWatchUI();
    }

    // Three groups: 10:00:00 (3 x 10 s), 11:00:00 (2 x 10 s), 12:00:00 (1 x 10 s); the four-times
    // playlist holds the same groups with a quarter of the playlist time.
    void LoadDay() {
        logic.StartForDevice(Device(kUid), false);
        STRU_CLOUDSTORAGE_STATS stats;
        stats.state = 2;
        stats.start = uint(QDateTime::currentSecsSinceEpoch() - 86400);
        stats.end = uint(QDateTime::currentSecsSinceEpoch() + 100 * 86400);
        logic.OnV5CloudStatsResult(kUid, true, stats);
        logic.OnV5CloudVideosQuickviewResult(kUid, true, {{QDate::currentDate(), 60u}});
        ASSERT_EQ(requests.videos.size(), 1u);
        CloudStoragePlaylistUrls urls;
        urls[0].url = "http://127.0.0.1/day/index.m3u8";
        urls[1].url = "http://127.0.0.1/day/x4.m3u8";
        logic.OnV5CloudVideosResult(kUid, true, urls, 0, 0, 0, 0);
        EXPECT_EQ(requests.segments, (QVector<QString>{urls[0].url, urls[1].url}));
        STRU_CLOUDSTORAGE_M3U8_INFO normal, fast;
        normal.url = urls[0].url;
        fast.url = urls[1].url;
        float offset = 0, fastOffset = 0;
        normal.parts = {MakePart("10:00:00", 3, 10, 10, &offset), MakePart("11:00:00", 2, 10, 10, &offset),
                        MakePart("12:00:00", 1, 10, 10, &offset)};
        fast.parts = {MakePart("10:00:00", 3, 2.5f, 10, &fastOffset), MakePart("11:00:00", 2, 2.5f, 10, &fastOffset),
                      MakePart("12:00:00", 1, 2.5f, 10, &fastOffset)};
        normal.runs = {{Today("10:00:00"), 30u}, {Today("11:00:00"), 20u}, {Today("12:00:00"), 10u}};
        fast.runs = {{Today("10:00:00"), 10u}, {Today("11:00:00"), 25u}};
        logic.OnCloudVideosM3U8Result(kUid, true, {normal, fast});
        ASSERT_EQ(requests.videos.size(), 2u);
    }
    // Answers the last group request as the cloud would.
    void AnswerGroup() {
        const GroupRequest& r = requests.videos.back();
        CloudStoragePlaylistUrls urls;
        urls[0].url = "http://127.0.0.1/group/index.m3u8";
        urls[1].url = "http://127.0.0.1/group/x4.m3u8";
        logic.OnV5CloudVideosResult(kUid, true, urls, 1, r.group, r.offset, r.counter);
    }
    void Play(const char* time) {
        logic.SeekToTime(Today(time));
        AnswerGroup();
        logic.onVideoFrame(frame.data(), 4, 2);
        omdtest::Pump(0);
        ASSERT_EQ(logic.GetState(), Logic::StatePlaying);
    }
    void EndReport(bool error) {
        std::thread([&] { error ? logic.onVideoPlayError(1) : logic.onVideoPlayEnd(); }).join();
        omdtest::Pump(0);
    }

    omdtest::FakeMainWindow window;
    FakeWatch page;
    FakeRequests requests;
    TestLogic logic;
    std::vector<uint8_t> frame = std::vector<uint8_t>(1280 * 720 * 3 / 2);
};

TEST_F(PlayerReports, TheDayStartsAtItsLatestRecording) {
    LoadDay();
    const GroupRequest& r = requests.videos.back();
    EXPECT_EQ(r.purpose, 1);
    EXPECT_EQ(r.group, 2);
    EXPECT_EQ(r.start, Today("12:00:00"));
    EXPECT_EQ(r.end, Today("12:00:10"));
    EXPECT_EQ(logic.GetState(), Logic::StateOpening);
    EXPECT_EQ(page.ruler.records.value(QDate::currentDate()).size(), 3);
    // the four-times runs are kept in recorded seconds
    EXPECT_EQ(logic.GetCameraRecord().day.playlists[1].runs,
              (CloudStorageRuns{{Today("10:00:00"), 40u}, {Today("11:00:00"), 100u}}));
    EXPECT_EQ(logic.GetCameraRecord().day.playlists[0].runs.value(Today("11:00:00")), 20u);
    EXPECT_EQ(logic.GetCameraRecord().day.totalSeconds, 60u);
}

TEST_F(PlayerReports, PositionsAreForwardedOnlyWhenTheyAdvance) {
    LoadDay();
    Play("10:00:00");
    page.ruler.cursors.clear();
    std::thread([&] {
        for (double ms : {1500.0, 1400.0, 2000.0, 2000.0, -10.0}) logic.onPlayPositionChanged(ms, 0);
    }).join();
    omdtest::Pump(0);
    EXPECT_EQ(page.ruler.cursors,
              (std::vector<QDateTime>{Today("10:00:00").addMSecs(1500), Today("10:00:00").addMSecs(2000)}));
    EXPECT_FLOAT_EQ(logic.GetLastPosition(), 2.0f);
    EXPECT_EQ(page.lastLength.load(), 4 * 2 * 3 / 2);
    logic.onVideoFrame(frame.data(), 1280, 720);
    EXPECT_EQ(page.lastLength.load(), 1382400);
}

TEST_F(PlayerReports, AnErrorEndsTheGroupAndTheNextOnePlays) {
    LoadDay();
    Play("10:00:05");
    EXPECT_EQ(logic.GetOpenGroup(), 0);
    EXPECT_EQ(logic.opens.back().offset, 5);
    EndReport(true);
    EXPECT_EQ(page.ruler.cursors.at(page.ruler.cursors.size() - 2), Today("10:00:30"));
    EXPECT_EQ(requests.videos.back().group, 1);
    EXPECT_EQ(requests.videos.back().start, Today("11:00:00"));
    EXPECT_EQ(logic.GetState(), Logic::StateOpening);
}

TEST_F(PlayerReports, TheEndOfTheLastGroupEndsTheDay) {
    LoadDay();
    AnswerGroup();
    logic.onVideoFrame(frame.data(), 4, 2);
    omdtest::Pump(0);
    EndReport(false);
    EXPECT_EQ(page.ruler.cursor, Today("12:00:10"));
    EXPECT_FALSE(page.ruler.playing);
    EXPECT_EQ(logic.GetOpenGroup(), -1);
    EXPECT_EQ(logic.GetState(), Logic::StateDayEnded);
    EXPECT_EQ(page.states.back(), Logic::StateDayEnded);
    // another end report changes nothing now
    const size_t requestsBefore = requests.videos.size();
    EndReport(false);
    EXPECT_EQ(requests.videos.size(), requestsBefore);
    EXPECT_EQ(logic.GetState(), Logic::StateDayEnded);
}

TEST_F(PlayerReports, EndReportsOutsidePlayingOrWithoutAGroupChangeNothing) {
    LoadDay();
    // opening, but no group open yet
    EndReport(false);
    EXPECT_EQ(logic.GetState(), Logic::StateOpening);
    // paused by the user
    Play("11:00:00");
    logic.SetState(Logic::StatePausedByUser);
    const size_t before = requests.videos.size();
    EndReport(false);
    EXPECT_EQ(logic.GetState(), Logic::StatePausedByUser);
    EXPECT_EQ(requests.videos.size(), before);
}

TEST_F(PlayerReports, FasterSpeedsPlayTheFourTimesPlaylistInRecordedTime) {
    LoadDay();
    Play("10:00:00");
    logic.SetPlaySpeed(8);
    EXPECT_EQ(page.ruler.records.value(QDate::currentDate()).value(Today("11:00:00")), 100u);
    AnswerGroup();
    ASSERT_FALSE(logic.opens.empty());
    EXPECT_EQ(logic.opens.back().url, QStringLiteral("http://127.0.0.1/group/x4.m3u8"));
    EXPECT_FLOAT_EQ(logic.opens.back().rate, 2.0f);
    logic.onVideoFrame(frame.data(), 4, 2);
    omdtest::Pump(0);
    // 1 s of the four-times playlist is 4 s of recording
    page.ruler.cursors.clear();
    logic.onPlayPositionChanged(1000.0 * (logic.GetLastPosition() + 1.0f), 0);
    omdtest::Pump(0);
    ASSERT_EQ(page.ruler.cursors.size(), 1u);
    // the group ends at its last entry's start + 2 whole seconds x 4
    EndReport(false);
    EXPECT_EQ(page.ruler.cursors.at(page.ruler.cursors.size() - 2), Today("10:00:28"));
    for (int speed : {16, 32}) {
        logic.SetPlaySpeed(speed);
        AnswerGroup();
        EXPECT_FLOAT_EQ(logic.opens.back().rate, speed / 4.0f);
    }
    logic.SetPlaySpeed(1);
    AnswerGroup();
    EXPECT_EQ(logic.opens.back().url, QStringLiteral("http://127.0.0.1/group/index.m3u8"));
    EXPECT_FLOAT_EQ(logic.opens.back().rate, 1.0f);
}

TEST_F(PlayerReports, AGroupReplyToAnEarlierRequestIsIgnored) {
    LoadDay();
    logic.SeekToTime(Today("10:00:00"));
    const GroupRequest first = requests.videos.back();
    logic.SeekToTime(Today("11:00:00"));
    const GroupRequest second = requests.videos.back();
    EXPECT_NE(first.counter, second.counter);
    CloudStoragePlaylistUrls urls;
    urls[0].url = "http://127.0.0.1/group/index.m3u8";
    logic.OnV5CloudVideosResult(kUid, true, urls, 1, first.group, first.offset, first.counter);
    EXPECT_TRUE(logic.opens.empty());
    logic.OnV5CloudVideosResult(kUid, true, urls, 1, second.group, second.offset, second.counter);
    ASSERT_EQ(logic.opens.size(), 1u);
    EXPECT_EQ(logic.GetOpenGroup(), 1);
    // after the player closed, a late reply opens nothing
    logic.ClosePlayer();
    logic.OnV5CloudVideosResult(kUid, true, urls, 1, second.group, second.offset, second.counter);
    EXPECT_EQ(logic.opens.size(), 1u);
}

TEST_F(PlayerReports, ReportsFromSeveralThreadsAtOnce) {
    LoadDay();
    Play("10:00:00");
    std::mutex mutex;
    std::vector<float> forwarded;
    QObject::connect(&logic, &Logic::signal_onPlayPositionChanged, &logic,
                     [&](float p) {
                         std::lock_guard<std::mutex> lock(mutex);
                         forwarded.push_back(p);
                     },
                     Qt::DirectConnection);
    std::atomic<bool> done{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                logic.onPlayPositionChanged(double(i * 3 + t) * 10.0, 0);
                if (i % 50 == 0) logic.onVideoFrame(frame.data(), 4, 2);
            }
        });
    }
    std::thread watcher([&] {
        while (!done.load()) (void)logic.GetState();
    });
    for (int i = 0; i < 100; ++i) {
        logic.SetState(i % 2 ? Logic::StatePlaying : Logic::StateOpening);
        QCoreApplication::processEvents();
    }
    for (std::thread& t : threads) t.join();
    done = true;
    watcher.join();
    omdtest::Pump(50);
    const float last = logic.GetLastPosition();
    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_FALSE(forwarded.empty());
    for (size_t i = 1; i < forwarded.size(); ++i) ASSERT_GT(forwarded[i], forwarded[i - 1]);
    EXPECT_FLOAT_EQ(last, forwarded.back());
}

}  // namespace
