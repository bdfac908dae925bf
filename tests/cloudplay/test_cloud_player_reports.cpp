// The playback logic over a synthetic day, without network or player: the player's reports
// (positions, pictures, end and error) and how groups chain, the installation of playlists,
// the group requests and their replies; and the reports arriving from several threads at once
// (run under ThreadSanitizer too).
#include "cloud/logic/CameraShowLogicCloudStorage.h"
#include "services/session/AcceptedPinCodes.h"
#include "shell/interface/ILogicCameraShowCloudStorageHttp.h"
#include "tests/cloudplay/CloudPlayTestSupport.h"
#include "tests/support/FakeMainWindow.h"
#include "tests/support/TestMain.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <thread>

using namespace cloudplay;

namespace {

using Logic = CCameraShowLogicCloudStorage;
// Every synthetic reply carries this uid; the PIN tests check that answers for any other uid leave
// this camera's page alone.
const QString kUid = QStringLiteral("CAM-1");

// Every test time falls on the current date, so it sits on the one day that the summary in LoadDay
// reports as recorded.
QDateTime Today(const char* time) {
    return QDateTime(QDate::currentDate(), QTime::fromString(QString::fromLatin1(time), "hh:mm:ss"));
}

// A copy of the arguments of each SendV5CloudVideos call. Purpose 0 is the day's list, sent once
// in LoadDay, and purpose 1 is a group. The counter is echoed back in replies, and the tests
// expect a reply with a stale counter to be ignored.
struct GroupRequest {
    QDateTime start, end;
    int purpose, group, offset;
    uint counter;
};

// Stands in for the HTTP interface by recording each call instead of sending it. The tests then
// feed replies straight into the logic's On...Result methods, so they control when and in what
// order the replies arrive.
struct FakeRequests : ILogicCameraShowCloudStorageHttp {
    std::vector<GroupRequest> videos;
    QVector<QString> segments;
    // Call counts for SendV5CloudStats and SendV5CloudVideosQuickview.
    int stats = 0, quickviews = 0;
    // the state the page showed when each request left (stats and video lists), with a page
    const FakeWatch* page = nullptr;
    // Filled only while page is set. -1 means the page had shown no state yet when the request
    // left.
    std::vector<int> pageStateAtSend;
    void Sent() {
        // Sent runs inside the send call itself, so the entry is the last state the page showed
        // before the logic carried on past the send.
        if (page) pageStateAtSend.push_back(page->states.empty() ? -1 : page->states.back());
    }
    void SendV5CloudStats(QString) override {
        ++stats;
        Sent();
    }
    // Quickview requests skip Sent, so pageStateAtSend counts only stats and video-list requests.
    void SendV5CloudVideosQuickview(QString, int) override { ++quickviews; }
    void SendV5CloudVideos(QString, QDateTime start, QDateTime end, QString, int purpose, int group, int offset,
                           uint counter) override {
        videos.push_back({start, end, purpose, group, offset, counter});
        Sent();
    }
    // LoadDay checks that both playlist urls of the day reply arrive here, normal first.
    void SetDownloadSegments(QString, QVector<QString> urls) override { segments = urls; }
    void SendDeleteV5CloudVideos(QString, QDateTime, QDateTime, uint) override {}
    // No picture service is offered, so nothing here exercises pictures.
    ILogicCloudStorageImage* GetCloudStorageImage() override { return nullptr; }
};

// Records the players it would open.
class TestLogic : public Logic {
public:
    // One call to OpenPlayer: the playlist url, the offset in playlist seconds and the player
    // rate.
    struct Open {
        QString url;
        int offset;
        float rate;
    };
    std::vector<Open> opens;

protected:
    // The base is not called, so no real player opens. The tests deliver frames, positions and end
    // reports themselves.
    void OpenPlayer(const QString& url, int offset, float rate) override { opens.push_back({url, offset, rate}); }
};

// One part: entries of the given duration (playlist seconds) every `step` seconds of recording.
CloudStoragePart MakePart(const char* start, int entries, float duration, int step, float* offset) {
    // Maps each entry's recording time to its segment: playlist offset, duration and kept start.
    CloudStoragePart part;
    for (int i = 0; i < entries; ++i) {
        // Entry i starts step × i seconds after start. For example, MakePart("10:00:00", 3, 10,
        // 10) gives 10:00:00, 10:00:10 and 10:00:20. The shared offset pointer makes a later part
        // continue the playlist, so the next part's first entry sits at 30.
        const QDateTime at = Today(start).addSecs(i * step);
        // every other part without its kept start: both forms are read alike
        part.insert(at, STRU_CLOUDSTORAGE_M3U8_SEGMENT{*offset, duration, i % 2 ? at.toMSecsSinceEpoch() : 0});
        *offset += duration;
    }
    // Returned by value; the caller's offset already points past the last entry.
    return part;
}

// SetUp registers the page, the fake requests and the logic in the fake main window, then calls
// AttachWatchUI last, once all three are registered.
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
        // Each playlist has its own running offset. The normal entries sit at 0, 10, 20 | 30, 40 |
        // 50, and the four-times entries at 0, 2.5, 5 | 7.5, 10 | 12.5.
        float offset = 0, fastOffset = 0;
        // The normal runs add up to 30 + 20 + 10 = 60 seconds, the same as the day's total in
        // days.
        LoadDay({MakePart("10:00:00", 3, 10, 10, &offset), MakePart("11:00:00", 2, 10, 10, &offset),
                 MakePart("12:00:00", 1, 10, 10, &offset)},
                {MakePart("10:00:00", 3, 2.5f, 10, &fastOffset), MakePart("11:00:00", 2, 2.5f, 10, &fastOffset),
                 MakePart("12:00:00", 1, 2.5f, 10, &fastOffset)},
                {{Today("10:00:00"), 30u}, {Today("11:00:00"), 20u}, {Today("12:00:00"), 10u}});
    }
    // The load runs in order: start, stats reply, quickview reply, which must send exactly the
    // day's list request, then the day reply with both playlist urls, then the parsed playlists.
    // After these a second request, the first group to play, must have left.
    void LoadDay(const QVector<CloudStoragePart>& normalParts, const QVector<CloudStoragePart>& fastParts,
                 const CloudStorageRuns& normalRuns) {
        logic.StartForDevice(Device(kUid), false);
        STRU_CLOUDSTORAGE_STATS stats;
        stats.state = 2;
        // The service window runs from one day ago to 100 days ahead, so the current date lies
        // inside it.
        stats.start = uint(QDateTime::currentSecsSinceEpoch() - 86400);
        stats.end = uint(QDateTime::currentSecsSinceEpoch() + 100 * 86400);
        logic.OnV5CloudStatsResult(kUid, true, stats);
        logic.OnV5CloudVideosQuickviewResult(kUid, true, days);
        ASSERT_EQ(requests.videos.size(), 1u);
        CloudStoragePlaylistUrls urls;
        urls[0].url = "http://127.0.0.1/day/index.m3u8";
        urls[1].url = "http://127.0.0.1/day/x4.m3u8";
        // Purpose 0 is the day, so the group, offset and counter are all zero.
        logic.OnV5CloudVideosResult(kUid, true, urls, 0, 0, 0, 0);
        EXPECT_EQ(requests.segments, (QVector<QString>{urls[0].url, urls[1].url}));
        STRU_CLOUDSTORAGE_M3U8_INFO normal, fast;
        normal.url = urls[0].url;
        fast.url = urls[1].url;
        normal.parts = normalParts;
        fast.parts = fastParts;
        normal.runs = normalRuns;
        // These four-times runs differ from the normal ones on purpose. They are stored times four
        // as recorded seconds: 10 becomes 40 and 25 becomes 100, as
        // TheDayStartsAtItsLatestRecording checks.
        fast.runs = {{Today("10:00:00"), 10u}, {Today("11:00:00"), 25u}};
        logic.OnCloudVideosM3U8Result(kUid, true, {normal, fast});
        ASSERT_EQ(requests.videos.size(), 2u);
    }
    // Where playback from a time would start: the group request it sends.
    GroupRequest PlayFrom(const char* time) {
        // With the player closed, every seek sends a group request instead of seeking inside the
        // open group, so there is always a request to return.
        logic.ClosePlayer();
        logic.SeekToTime(Today(time));
        // Returned as a copy. If the seek had sent nothing, this would be the previous request.
        return requests.videos.back();
    }
    // Answers the last group request as the cloud would.
    void AnswerGroup() {
        // The reply echoes the group, offset and counter of the latest request, so it is the one
        // the logic waits for.
        const GroupRequest& r = requests.videos.back();
        CloudStoragePlaylistUrls urls;
        urls[0].url = "http://127.0.0.1/group/index.m3u8";
        urls[1].url = "http://127.0.0.1/group/x4.m3u8";
        logic.OnV5CloudVideosResult(kUid, true, urls, 1, r.group, r.offset, r.counter);
    }
    // The state must reach Playing only after the first frame, once omdtest::Settle has run.
    void Play(const char* time) {
        logic.SeekToTime(Today(time));
        AnswerGroup();
        // A 4 × 2 picture; the buffer is large enough for any size up to 1280 × 720.
        logic.onVideoFrame(frame.data(), 4, 2);
        omdtest::Settle();
        ASSERT_EQ(logic.GetState(), Logic::StatePlaying);
    }
    void EndReport(bool error) {
        // The report comes from a worker thread, as a player's callback would. The thread is
        // joined and then Settle runs, so the handling the report queued finishes before the
        // checks.
        std::thread([&] { error ? logic.onVideoPlayError(1) : logic.onVideoPlayEnd(); }).join();
        omdtest::Settle();
    }

    omdtest::FakeMainWindow window;
    FakeWatch page;
    FakeRequests requests;
    TestLogic logic;
    // One recorded day with 60 seconds, the sum of the three groups.
    CloudStorageDaySummary days{{QDate::currentDate(), 60u}};  // the recorded days LoadDay gives
    // One 1280 × 720 picture at 1.5 bytes per pixel is 1382400 bytes.
    std::vector<uint8_t> frame = std::vector<uint8_t>(1280 * 720 * 3 / 2);
};

TEST_F(PlayerReports, TheDayStartsAtItsLatestRecording) {
    LoadDay();
    const GroupRequest& r = requests.videos.back();
    EXPECT_EQ(r.purpose, 1);
    // Group 2, at 12:00:00, is the latest. Its single 10 s entry gives the window 12:00:00 to
    // 12:00:10.
    EXPECT_EQ(r.group, 2);
    EXPECT_EQ(r.start, Today("12:00:00"));
    EXPECT_EQ(r.end, Today("12:00:10"));
    EXPECT_EQ(logic.GetState(), Logic::StateOpening);
    EXPECT_EQ(page.ruler.records.value(QDate::currentDate()).size(), 3);
    // the four-times runs are kept in recorded seconds
    EXPECT_EQ(logic.GetCameraRecord().day.playlists[1].runs,
              (CloudStorageRuns{{Today("10:00:00"), 40u}, {Today("11:00:00"), 100u}}));
    // The normal runs are kept as given: 20 seconds at 11:00:00.
    EXPECT_EQ(logic.GetCameraRecord().day.playlists[0].runs.value(Today("11:00:00")), 20u);
    EXPECT_EQ(logic.GetCameraRecord().day.totalSeconds, 60u);
}

// A click's request leaves before the click changes anything on the page (or closes the player):
// a time of another group, another day, the service again.
TEST_F(PlayerReports, TheRequestOfAClickLeavesBeforeThePageChanges) {
    const QDate yesterday = QDate::currentDate().addDays(-1);
    days.insert(yesterday, 60u);
    LoadDay();
    requests.page = &page;
    // Purpose -1 marks a case where the request checked is the stats request, not a video list.
    struct Case {
        const char* click;
        std::function<void()> run;
        int purpose;  // of the video list sent; -1: the service state
    };
    const Case cases[] = {
        {"a time of another group", [&] { logic.SeekToTime(Today("11:00:05")); }, 1},
        {"the service again", [&] { logic.ReloadService(); }, -1},
        {"another day", [&] { logic.SeekToTime(QDateTime(yesterday, QTime(12, 0))); }, 0},
    };
    // Each case starts from playback at 10:00:00 in the Playing state.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.click);
        // the recorded days again after the service was asked for
        if (!logic.GetCameraRecord().summary.contains(yesterday))
            logic.OnV5CloudVideosQuickviewResult(kUid, true, days);
        ASSERT_NO_FATAL_FAILURE(Play("10:00:00"));
        // The counts are taken before the click, so the checks see only what the click sent.
        const size_t sent = requests.pageStateAtSend.size();
        const int stats = requests.stats;
        c.run();
        // Exactly one tracked request leaves during the click, and the page still showed Playing
        // at that moment.
        ASSERT_EQ(requests.pageStateAtSend.size(), sent + 1);
        EXPECT_EQ(requests.pageStateAtSend.back(), Logic::StatePlaying);
        if (c.purpose < 0)
            EXPECT_EQ(requests.stats, stats + 1);
        else
            EXPECT_EQ(requests.videos.back().purpose, c.purpose);
        EXPECT_NE(logic.GetState(), Logic::StatePlaying);  // and then the page moved on
    }
}

TEST_F(PlayerReports, PositionsAreForwardedOnlyWhenTheyAdvance) {
    LoadDay();
    Play("10:00:00");
    page.ruler.cursors.clear();
    std::thread([&] {
        // Values in ms: 1400 goes backwards, the second 2000 is equal and -10 is negative, so only
        // 1500 and 2000 reach the ruler.
        for (double ms : {1500.0, 1400.0, 2000.0, 2000.0, -10.0}) logic.onPlayPositionChanged(ms, 0);
    }).join();
    omdtest::Settle();
    EXPECT_EQ(page.ruler.cursors,
              (std::vector<QDateTime>{Today("10:00:00").addMSecs(1500), Today("10:00:00").addMSecs(2000)}));
    EXPECT_FLOAT_EQ(logic.GetLastPosition(), 2.0f);
    // The frame from Play was 4 × 2, so its length is 4 × 2 × 3 / 2 = 12.
    EXPECT_EQ(page.lastLength.load(), 4 * 2 * 3 / 2);
    // Called on the test thread with no Settle, and the length is updated at once.
    logic.onVideoFrame(frame.data(), 1280, 720);
    EXPECT_EQ(page.lastLength.load(), 1382400);
}

TEST_F(PlayerReports, AnErrorEndsTheGroupAndTheNextOnePlays) {
    LoadDay();
    Play("10:00:05");
    EXPECT_EQ(logic.GetOpenGroup(), 0);
    // 10:00:05 is 5 seconds into group 0, whose first entry has playlist offset 0.
    EXPECT_EQ(logic.opens.back().offset, 5);
    EndReport(true);
    // The cursor is set to group 0's end, 10:00:20 + 10 s = 10:00:30. One more cursor follows it,
    // so 10:00:30 is the one before last.
    EXPECT_EQ(page.ruler.cursors.at(page.ruler.cursors.size() - 2), Today("10:00:30"));
    EXPECT_EQ(requests.videos.back().group, 1);
    EXPECT_EQ(requests.videos.back().start, Today("11:00:00"));
    EXPECT_EQ(logic.GetState(), Logic::StateOpening);
}

TEST_F(PlayerReports, TheEndOfTheLastGroupEndsTheDay) {
    LoadDay();
    // No seek here: this answers the request LoadDay left for group 2.
    AnswerGroup();
    logic.onVideoFrame(frame.data(), 4, 2);
    omdtest::Settle();
    EndReport(false);
    // The day ends at the last entry's start plus its length: 12:00:00 + 10 s.
    EXPECT_EQ(page.ruler.cursor, Today("12:00:10"));
    EXPECT_FALSE(page.ruler.playing);
    EXPECT_EQ(logic.GetOpenGroup(), -1);
    EXPECT_EQ(logic.GetState(), Logic::StateDayEnded);
    EXPECT_EQ(page.states.back(), Logic::StateDayEnded);
    // another end report changes nothing now
    const size_t requestsBefore = requests.videos.size();
    // Once the day has ended, a further end report sends nothing and keeps the state.
    EndReport(false);
    EXPECT_EQ(requests.videos.size(), requestsBefore);
    EXPECT_EQ(logic.GetState(), Logic::StateDayEnded);
}

TEST_F(PlayerReports, EndReportsOutsidePlayingOrWithoutAGroupChangeNothing) {
    LoadDay();
    // opening, but no group open yet
    EndReport(false);
    // While opening, with no group open yet, the end report is ignored.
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
    // The four-times run at 11:00:00, 25 seconds, is shown as 25 × 4 = 100 recorded seconds.
    EXPECT_EQ(page.ruler.records.value(QDate::currentDate()).value(Today("11:00:00")), 100u);
    AnswerGroup();
    ASSERT_FALSE(logic.opens.empty());
    EXPECT_EQ(logic.opens.back().url, QStringLiteral("http://127.0.0.1/group/x4.m3u8"));
    // Speed 8 plays the four-times playlist at 8 / 4 = 2.
    EXPECT_FLOAT_EQ(logic.opens.back().rate, 2.0f);
    logic.onVideoFrame(frame.data(), 4, 2);
    omdtest::Settle();
    // 1 s of the four-times playlist is 4 s of recording
    page.ruler.cursors.clear();
    logic.onPlayPositionChanged(1000.0 * (logic.GetLastPosition() + 1.0f), 0);
    omdtest::Settle();
    ASSERT_EQ(page.ruler.cursors.size(), 1u);
    // the group ends at its last entry's start + 2 whole seconds x 4
    EndReport(false);
    // In the four-times playlist, group 0's last entry starts at 10:00:20 and lasts 2.5 s. That
    // truncates to 2, times 4 is 8, giving 10:00:28.
    EXPECT_EQ(page.ruler.cursors.at(page.ruler.cursors.size() - 2), Today("10:00:28"));
    for (int speed : {16, 32}) {
        logic.SetPlaySpeed(speed);
        AnswerGroup();
        // Speeds 16 and 32 give rates 4 and 8.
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
    // Each group request gets its own counter, so a reply can be matched to its request.
    EXPECT_NE(first.counter, second.counter);
    CloudStoragePlaylistUrls urls;
    urls[0].url = "http://127.0.0.1/group/index.m3u8";
    // A failed reply to the superseded request does not move the state to a failure.
    logic.OnV5CloudVideosResult(kUid, false, CloudStoragePlaylistUrls(), 1, first.group, first.offset, first.counter);
    EXPECT_EQ(logic.GetState(), Logic::StateOpening);  // a failure of the earlier request neither
    logic.OnV5CloudVideosResult(kUid, true, urls, 1, first.group, first.offset, first.counter);
    EXPECT_TRUE(logic.opens.empty());
    logic.OnV5CloudVideosResult(kUid, true, urls, 1, second.group, second.offset, second.counter);
    ASSERT_EQ(logic.opens.size(), 1u);
    // Only the latest request's reply opens a player, and it opens group 1.
    EXPECT_EQ(logic.GetOpenGroup(), 1);
    // after the player closed, a late reply opens nothing
    logic.ClosePlayer();
    logic.OnV5CloudVideosResult(kUid, true, urls, 1, second.group, second.offset, second.counter);
    EXPECT_EQ(logic.opens.size(), 1u);
}

TEST_F(PlayerReports, PlayFromFindsTheGroupAndTheOffset) {
    LoadDay();
    struct Case {
        int speed;
        const char* time;
        int group, offset;
        const char* cursor;
    };
    // Worked four-times case: at 10:00:25 the entry 10:00:20 sits at 5.0 playlist seconds, and 5
    // recorded seconds / 4 adds 1.25. That gives 6.25, requested as 6.
    const Case cases[] = {
        {1, "09:00:00", 0, 0, "10:00:00"},   // before the first recording
        {1, "10:00:05", 0, 5, "10:00:05"},
        {1, "10:00:25", 0, 25, "10:00:25"},
        {1, "10:00:40", 1, 0, "11:00:00"},   // in a gap: the next group
        {1, "11:00:15", 1, 15, "11:00:15"},
        {1, "13:00:00", 2, 7, "12:00:07"},   // after every recording: the last three seconds
        {8, "10:00:25", 0, 6, "10:00:25"},   // four-times: 2.5 s per 10 s of recording
        {8, "11:00:00", 1, 0, "11:00:00"},
    };
    for (const Case& c : cases) {
        logic.SetPlaySpeed(c.speed);
        const GroupRequest r = PlayFrom(c.time);
        EXPECT_EQ(r.group, c.group) << c.time << " x" << c.speed;
        EXPECT_EQ(r.offset, c.offset) << c.time << " x" << c.speed;
        EXPECT_EQ(page.ruler.cursor, Today(c.cursor)) << c.time << " x" << c.speed;
        // The request window always starts at the group's first entry in the playlist for that
        // speed.
        EXPECT_EQ(r.start, logic.GetCameraRecord().PartsForSpeed(c.speed)[c.group].firstKey());
    }
    // the window of a group ends with its last entry
    logic.SetPlaySpeed(1);
    // Group 0's last entry starts at 10:00:20 and lasts 10 s.
    EXPECT_EQ(PlayFrom("10:00:05").end, Today("10:00:30"));
}

TEST_F(PlayerReports, ALastEntryShorterThanThreeSecondsStartsAtItsBeginning) {
    float offset = 0, fastOffset = 0;
    // The second group has a single 2 s entry, shorter than the three seconds kept before the end.
    LoadDay({MakePart("10:00:00", 2, 10, 10, &offset), MakePart("11:00:00", 1, 2, 2, &offset)},
            {MakePart("10:00:00", 1, 5, 20, &fastOffset), MakePart("11:00:00", 1, 0.5f, 2, &fastOffset)},
            {{Today("10:00:00"), 20u}, {Today("11:00:00"), 2u}});
    const GroupRequest r = PlayFrom("15:00:00");
    EXPECT_EQ(r.group, 1);
    // Starting three seconds before the end would fall before the entry, so playback starts at its
    // beginning, offset 0.
    EXPECT_EQ(r.offset, 0);
    EXPECT_EQ(page.ruler.cursor, Today("11:00:00"));
    // the reply's offset is kept inside the group too
    CloudStoragePlaylistUrls urls;
    urls[0].url = "http://127.0.0.1/group/index.m3u8";
    // An offset of 40 lies beyond the 2 s group, so the opened player starts at 0.
    logic.OnV5CloudVideosResult(kUid, true, urls, 1, r.group, 40, r.counter);
    ASSERT_EQ(logic.opens.size(), 1u);
    EXPECT_EQ(logic.opens.back().offset, 0);
    // Only 11:00:00 to 11:00:01 of the window overlaps a recording: 1 second.
    EXPECT_EQ(logic.GetRecordedSeconds(Today("10:59:00"), Today("11:00:01")), 1u);
}

TEST_F(PlayerReports, PositionsAndWindowsInRecordedTime) {
    LoadDay();
    Play("10:00:00");
    struct Position {
        float seconds;
        const char* time;  // empty: outside the group
    };
    for (const Position& p : {Position{0, "10:00:00"}, Position{12.5f, "10:00:12"}, Position{29.9f, "10:00:29"},
                              Position{30, ""}}) {
        // 12.5 s falls in the second entry, which starts at offset 10 at 10:00:10, so it maps to
        // 10:00:12. 30 s is past group 0's playlist, which ends at 30.
        const QDateTime t = logic.PositionToTime(p.seconds);
        if (*p.time == 0) {
            EXPECT_FALSE(t.isValid()) << p.seconds;
        } else {
            EXPECT_EQ(t.toString("hh:mm:ss"), QString::fromLatin1(p.time)) << p.seconds;
        }
    }
    logic.SetPlaySpeed(8);
    AnswerGroup();
    EXPECT_EQ(logic.PositionToTime(3).toString("hh:mm:ss"), "10:00:14");  // entry at 2 s is 10:00:10

    struct Window {
        const char *from, *to;
        uint seconds;
    };
    // Worked windows: 10:00:25 to 11:00:05 takes 5 s from the end of group 0 (which stops at
    // 10:00:30) plus 5 s of group 1, giving 10. 12:00:08 to 13:00 takes the 2 s left before
    // 12:00:10. 10:00:30 to 10:59:59 lies entirely in the gap, giving 0.
    for (const Window& w : {Window{"10:00:05", "10:00:25", 20}, Window{"09:00:00", "10:00:15", 15},
                            Window{"10:00:25", "11:00:05", 10}, Window{"12:00:08", "13:00:00", 2},
                            Window{"00:00:00", "23:59:59", 60}, Window{"10:00:30", "10:59:59", 0}})
        EXPECT_EQ(logic.GetRecordedSeconds(Today(w.from), Today(w.to)), w.seconds) << w.from << "-" << w.to;
}

TEST_F(PlayerReports, EachStateSetsItsButtonGroups) {
    LoadDay();
    // groups: 0x01 sound, 0x02 day, 0x04 bottom-left, 0x08 delete/download/snapshot, 0x10 play and
    // pause, 0x20 speed, 0x40 pictures; -1 untouched
    struct Case {
        int state;
        std::map<uint, int> groups;
    };
    const Case cases[] = {
        {Logic::StateLoading, {{0x01, 0}, {0x02, 0}, {0x40, 0}, {0x08, 0}, {0x10, 0}, {0x20, 0}}},
        {Logic::StateLoadFailed, {{0x01, 0}, {0x02, 0}, {0x40, 0}, {0x08, 0}, {0x10, 0}, {0x20, 0}}},
        {Logic::StateOpening, {{0x01, 0}, {0x04, 1}, {0x02, 1}, {0x40, 1}, {0x08, 0}, {0x20, 0}}},
        {Logic::StateOpenFailed, {{0x01, 0}, {0x04, 1}, {0x02, 1}, {0x40, 1}, {0x08, 0}, {0x20, 0}}},
        {Logic::StatePlaying, {{0x04, 1}, {0x01, 1}, {0x40, 1}, {0x08, 1}, {0x10, 1}, {0x20, 1}}},
        {Logic::StatePausedByUser, {{0x08, 1}, {0x10, 1}, {0x20, 1}, {0x01, -1}}},
        {Logic::StateFetchingVersion, {{0x04, 0}, {0x02, 0}, {0x40, 0}, {0x08, 0}}},
        {Logic::StateFirmwareTooOld, {{0x04, 0}, {0x02, 0}, {0x40, 0}}},
        {Logic::StateExpired, {{0x04, 0}, {0x02, 0}, {0x40, 0}, {0x20, 0}}},
        {Logic::StateNeedPin, {{0x04, 0}, {0x02, -1}}},
        {Logic::StateNoRecordings, {{0x04, 0}, {0x08, 0}}},
        {Logic::StateDayEnded, {{0x08, 0}, {0x10, 0}, {0x04, -1}}},
    };
    for (const Case& c : cases) {
        // A different state is set first, so the target state is always a change. Setting the same
        // state again shows nothing, as the end of this test checks.
        logic.SetState(c.state == Logic::StateIdle ? Logic::StateLoading : Logic::StateIdle);
        // Each group starts opposite to its expected value, and groups marked -1 start false. So a
        // check passes only if the logic itself wrote the value, or for -1 left the group
        // untouched.
        for (uint bit = 1; bit <= 0x40; bit <<= 1) page.buttons[bit] = c.groups.count(bit) && c.groups.at(bit) == 0;
        logic.SetState(c.state);
        for (const auto& [bit, on] : c.groups) {
            if (on < 0) {
                EXPECT_EQ(page.buttons[bit], false) << "state " << c.state << " group " << bit << " changed";
            } else {
                EXPECT_EQ(page.buttons[bit], on == 1) << "state " << c.state << " group " << bit;
            }
        }
        EXPECT_EQ(page.states.back(), c.state);
    }
    // setting the same state again shows nothing new
    const size_t shown = page.states.size();
    logic.SetState(Logic::StateDayEnded);
    EXPECT_EQ(page.states.size(), shown);
}

TEST_F(PlayerReports, OnlyTheCamerasOwnAcceptedPinSkipsItsPinEntry) {
    STRU_DEVICE_INFO locked = Device(kUid);
    locked.hasPincode = true;
    // Another camera's accepted PIN must not let this camera skip its PIN page or send the stats
    // request.
    CAcceptedPinCodes::Set(QStringLiteral("CAM-OTHER"), QStringLiteral("1234"));
    logic.StartForDevice(locked, false);
    EXPECT_EQ(logic.GetState(), Logic::StateNeedPin);
    EXPECT_EQ(requests.stats, 0);
    CAcceptedPinCodes::Set(kUid, QStringLiteral("5678"));
    logic.StartForDevice(locked, false);
    EXPECT_NE(logic.GetState(), Logic::StateNeedPin);
    EXPECT_EQ(requests.stats, 1);
    // CAcceptedPinCodes is reached through static calls, so the codes outlive this fixture; they
    // are cleared at the end.
    CAcceptedPinCodes::Clear();
}

TEST_F(PlayerReports, AnAcceptedPinOpensOnlyItsOwnCamera) {
    const QString other = QStringLiteral("CAM-2");
    CAcceptedPinCodes::Clear();
    CAcceptedPinCodes::Set(kUid, QStringLiteral("1234"));  // the first camera's PIN, accepted earlier
    // the second camera still asks for its own PIN
    logic.StartForDevice(Device(other, true), false);
    EXPECT_EQ(logic.GetState(), Logic::StateNeedPin);
    EXPECT_EQ(requests.stats, 0);
    // a late answer for the first camera neither shows on the PIN page nor opens the second one
    logic.OnCheckPinCodeResult(kUid, true, true, 0);
    EXPECT_EQ(logic.GetState(), Logic::StateNeedPin);
    EXPECT_EQ(requests.stats, 0);
    EXPECT_TRUE(page.pinResults.empty());
    // its own answer opens it
    logic.OnCheckPinCodeResult(other, true, true, 0);
    EXPECT_EQ(page.pinResults, std::vector<bool>{true});
    EXPECT_EQ(requests.stats, 1);
    // The camera's own accepted answer sends the stats request and moves the state to Loading.
    EXPECT_EQ(logic.GetState(), Logic::StateLoading);
    // the first camera opens with its PIN, without asking
    logic.StartForDevice(Device(kUid, true), false);
    EXPECT_EQ(logic.GetState(), Logic::StateLoading);
    EXPECT_EQ(requests.stats, 2);
    CAcceptedPinCodes::Clear();
}

TEST_F(PlayerReports, ReportsFromSeveralThreadsAtOnce) {
    LoadDay();
    Play("10:00:00");
    std::mutex mutex;
    std::vector<float> forwarded;
    // With a direct connection the lambda runs on whichever thread emits, which is why the vector
    // is guarded by the mutex.
    QObject::connect(&logic, &Logic::signal_onPlayPositionChanged, &logic,
                     [&](float p) {
                         std::lock_guard<std::mutex> lock(mutex);
                         forwarded.push_back(p);
                     },
                     Qt::DirectConnection);
    std::atomic<bool> done{false};
    std::vector<std::thread> threads;
    // Thread t sends (3i + t) × 10 ms, so each thread rises on its own and no two threads ever
    // send the same value.
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                logic.onPlayPositionChanged(double(i * 3 + t) * 10.0, 0);
                if (i % 50 == 0) logic.onVideoFrame(frame.data(), 4, 2);
            }
        });
    }
    // Reads the state continuously while the test thread changes it, so concurrent reads and
    // writes get exercised.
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
    omdtest::Settle();  // what the joined threads queued
    const float last = logic.GetLastPosition();
    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_FALSE(forwarded.empty());
    // Although the three threads interleave, the forwarded positions must still rise strictly,
    // since only positions that advance are forwarded.
    for (size_t i = 1; i < forwarded.size(); ++i) ASSERT_GT(forwarded[i], forwarded[i - 1]);
    EXPECT_FLOAT_EQ(last, forwarded.back());
}

}  // namespace
