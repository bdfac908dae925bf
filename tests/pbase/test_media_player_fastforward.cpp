// Fast forward of a 1080p clip. The test moves the player clock itself and makes each picture
// decoded cost a fixed time of it: a decoder that gives fewer pictures than 8X to 32X of the clip
// ask for and more than 4X does. At the fast rates the decoder turns to key pictures and the
// pictures shown keep to the master clock; at 4X every picture is decoded and shown. The rule
// that decides it (the decoder's work against the time the rate leaves for a picture, or
// pictures ever later after the master clock, with a band between turning to key pictures and
// back) is checked on its own.
#include "MediaPlayerSupport.h"

#include <gtest/gtest.h>

#include "pbase/media/PlayerState.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>

using namespace playertest;
using pbase::VQPlayView;
using pbase::player::DecodePace;

namespace {

constexpr int kFps = 25;
constexpr double kFrame = 1.0 / kFps;
constexpr int kKeyPictures = 20;  // a key picture every 0.8 s
constexpr double kKeyInterval = kKeyPictures * kFrame;
constexpr int kSeconds = 12;
constexpr int kPictures = kSeconds * kFps;
constexpr double kLastPicture = (kPictures - 1) * kFrame;
constexpr double kLastKey = (kPictures - 1) / kKeyPictures * kKeyInterval;
// Seconds of the player clock one decoded picture costs: 125 pictures a second, fewer than 8X of
// 25 pictures a second asks for (200) and more than 4X does (100).
constexpr double kPictureCost = 0.008;
constexpr int kHangMs = 60000;

std::string g_dir;
std::string g_clip;  // 12 s, 1920x1080, 25 fps, a key picture every 0.8 s, no sound

bool isKeyTime(double pts) {
    const double k = pts / kKeyInterval;
    return std::fabs(k - std::round(k)) < 1e-6;
}

// Reads of the clock in two of the event loop's looks at the pictures queued: a look that shows
// nothing reads it at most four times.
constexpr uint64_t kReadsOfTwoLooks = 10;

// Moves the manual clock as a decoder of kPictureCost per picture sees it. The clock moves only
// after a picture has been decoded (on the video thread): first the event loop shows what had
// come due, so that the time it takes to do so on a busy machine does not count as lateness; then
// the clock moves on by the cost. When the decoder is ahead (three pictures wait, the ring will
// soon be full and the decoder wait for room), the clock moves on to the time of each picture
// waiting in turn until it has been shown, as it does after the last picture of the clip.
// Every wait is for the event loop's own progress, never for a span of the machine's time: the
// clock moves on only once the loop has looked at it again and left the picture.
class SlowDecoderClock {
public:
    SlowDecoderClock(ManualPlayerClock& clock, PictureLog& log, double rate) : m_clock(clock), m_log(log), m_rate(rate) {
        m_log.afterEachDecoded([this] {
            untilShownOrLooked([&](const std::vector<ShownPicture>& shown, const std::vector<DecodedPicture>& decoded) {
                const std::vector<double> waiting = waitingTimes(shown, decoded);
                // the event loop takes a picture for due within its sync threshold (0.1 s at most)
                return waiting.empty() || !(dueAt(shown, waiting.front()) < ManualPlayerClock::now() - 0.1 / m_rate);
            });
            m_clock.advanceBy(kPictureCost);
            const DecodedPicture last = m_log.decoded().back();
            const bool end = last.pts > kLastPicture - 1e-6 || (last.keyOnly && last.pts > kLastKey - 1e-6);
            showWaiting(end ? 0 : 2);
        });
    }

    // Waits for the player's end report; false when it hangs.
    bool runToTheEnd(RecordingHandler& h) {
        if (h.waitEnded(kHangMs)) return true;
        const std::vector<ShownPicture> shown = m_log.shown();
        const std::vector<DecodedPicture> decoded = m_log.decoded();
        const std::vector<double> waiting = waitingTimes(shown, decoded);
        ADD_FAILURE() << "hangs with " << shown.size() << " pictures shown (the last "
                      << (shown.empty() ? NAN : shown.back().pts) << " at " << (shown.empty() ? NAN : shown.back().master)
                      << "), " << decoded.size() << " decoded (the last " << (decoded.empty() ? NAN : decoded.back().pts)
                      << "), " << waiting.size() << " waiting, the clock at " << ManualPlayerClock::now();
        return false;
    }

private:
    using Condition = std::function<bool(const std::vector<ShownPicture>&, const std::vector<DecodedPicture>&)>;

    // Waits until the condition holds, or until the event loop has taken two looks at the clock,
    // standing still meanwhile, without it coming to hold (it then never would); true when it holds.
    bool untilShownOrLooked(const Condition& condition) {
        const uint64_t mark = ManualPlayerClock::eventLoopReads();
        bool held = false;
        omdtest::PollUntil([&] {
            const bool looked = ManualPlayerClock::eventLoopReads() >= mark + kReadsOfTwoLooks;
            held = m_log.waitFor(condition, 0);
            return held || looked;
        }, kHangMs);
        return held;
    }

    // Moves the clock on to each picture waiting in turn until no more than `keep` wait.
    void showWaiting(size_t keep) {
        for (;;) {
            const std::vector<ShownPicture> shown = m_log.shown();
            const std::vector<double> waiting = waitingTimes(shown, m_log.decoded());
            if (waiting.size() <= keep || shown.empty()) return;
            const double next = waiting.front();
            m_clock.advanceTo(dueAt(shown, next));
            // The event loop may want up to its sync threshold more when the last picture was
            // late; a quarter of a picture's time at a time, the next picture never comes due
            // with it.
            const double nudge = (waiting.size() > 1 ? waiting[1] - next : kFrame) / m_rate / 4;
            const Condition nextShown = [&](const std::vector<ShownPicture>& shown, const std::vector<DecodedPicture>&) {
                return !shown.empty() && shown.back().pts >= next - 1e-9;
            };
            for (int i = 0; i < 40 && !untilShownOrLooked(nextShown); ++i) m_clock.advanceBy(nudge);
        }
    }
    // The times of the pictures queued and not shown yet, earliest first.
    static std::vector<double> waitingTimes(const std::vector<ShownPicture>& shown, const std::vector<DecodedPicture>& decoded) {
        std::vector<double> waiting;
        for (const DecodedPicture& d : decoded)
            if (!d.droppedLate && (shown.empty() || d.pts > shown.back().pts + 1e-9)) waiting.push_back(d.pts);
        std::sort(waiting.begin(), waiting.end());
        return waiting;
    }
    // The clock time when a picture is due (NaN before the first picture has been shown): the
    // master clock runs at the rate from the last picture shown.
    double dueAt(const std::vector<ShownPicture>& shown, double pts) const {
        if (shown.empty()) return NAN;
        return shown.back().clock + (pts - shown.back().master) / m_rate + 1e-6;
    }

    ManualPlayerClock& m_clock;
    PictureLog& m_log;
    double m_rate;
};

class MediaPlayerFastForwardTest : public ::testing::TestWithParam<float> {
protected:
    static void SetUpTestSuite() {
        g_dir = tempDir();
        FixtureSpec spec;
        spec.seconds = kSeconds;
        spec.width = 1920;
        spec.height = 1080;
        spec.fps = kFps;
        spec.keyInterval = kKeyPictures;
        spec.sound = false;
        g_clip = g_dir + "/fullhd.mp4";
        ASSERT_TRUE(makeFixture(g_clip, spec));
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(g_dir); }
};

TEST_P(MediaPlayerFastForwardTest, PicturesShownKeepToTheClockOnADecoderSlowerThanTheRateAsks) {
    const float rate = GetParam();
    const bool keyPicturesOnly = rate * kFps * kPictureCost > 1.0;
    ManualPlayerClock clock(1000.0);
    PictureLog log;
    SlowDecoderClock driver(clock, log, rate);
    RecordingHandler h;
    VQPlayView::setPlayViewHandler(&h);
    VQPlayView view(g_clip.c_str());
    ASSERT_TRUE(view.start(rate));
    ASSERT_TRUE(driver.runToTheEnd(h)) << "the player hangs";
    view.stop();
    {
        std::lock_guard<std::mutex> lock(h.m);
        EXPECT_EQ(h.ends, 1);
        EXPECT_TRUE(h.errors.empty());
        EXPECT_EQ(h.frameWidth, 1920);
        EXPECT_EQ(h.frameHeight, 1080);
    }
    const std::vector<ShownPicture> shown = log.shown();
    const std::vector<DecodedPicture> decoded = log.decoded();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front().pts, 0.0);
    EXPECT_TRUE(risesStrictly(log.shownTimes()));
    // Each picture is shown within a second of the master clock.
    for (const ShownPicture& p : shown) EXPECT_LT(std::fabs(p.master - p.pts), 1.0) << p.pts << " at " << p.master;

    // Every picture is decoded at first; the decoder turns to key pictures only when it falls
    // behind, and then keeps to them.
    ASSERT_GT(decoded.size(), size_t(DecodePace::kWindow));
    for (size_t i = 0; i < size_t(DecodePace::kWindow); ++i) EXPECT_FALSE(decoded[i].keyOnly) << i;
    const auto firstKeyOnly = std::find_if(decoded.begin(), decoded.end(),
                                           [](const DecodedPicture& d) { return d.keyOnly && isKeyTime(d.pts); });
    if (!keyPicturesOnly) {
        // every picture decoded in time, and (but for one the event loop's timing drops now and
        // then) shown
        EXPECT_TRUE(firstKeyOnly == decoded.end());
        EXPECT_EQ(decoded.size(), size_t(kPictures));
        EXPECT_EQ(std::count_if(decoded.begin(), decoded.end(), [](const DecodedPicture& d) { return d.droppedLate; }), 0);
        EXPECT_GE(shown.size(), size_t(kPictures * 9 / 10));
        EXPECT_NEAR(shown.back().pts, kLastPicture, 1e-6);
        return;
    }
    ASSERT_TRUE(firstKeyOnly != decoded.end()) << "the decoder never turned to key pictures";
    for (auto it = firstKeyOnly; it != decoded.end(); ++it) {
        EXPECT_TRUE(it->keyOnly) << it->pts;
        EXPECT_TRUE(isKeyTime(it->pts)) << it->pts;
    }
    // Once the key pictures have caught up with the clock, each one is shown in turn to the last.
    const auto caughtUp = std::find_if(shown.begin(), shown.end(), [&](const ShownPicture& p) {
        return p.pts >= firstKeyOnly->pts && isKeyTime(p.pts);
    });
    ASSERT_TRUE(caughtUp != shown.end());
    EXPECT_LT(caughtUp->master, kSeconds / 2.0);
    for (auto it = caughtUp + 1; it != shown.end(); ++it) EXPECT_NEAR(it->pts - (it - 1)->pts, kKeyInterval, 1e-6);
    EXPECT_NEAR(shown.back().pts, kLastKey, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Rates, MediaPlayerFastForwardTest, ::testing::Values(4.0f, 8.0f, 16.0f, 32.0f),
                         [](const ::testing::TestParamInfo<float>& info) { return std::to_string(int(info.param)) + "X"; });

// ---- the rule ----

constexpr double kBudget32X = 0.04 / 32;  // a 25 fps stream at 32X

// Feeds `count` pictures from `pts` on, `step` apart, each costing `work`; key: each one a key picture.
double feed(DecodePace& pace, double pts, int count, double step, double work, bool key) {
    for (int i = 0; i < count; ++i, pts += step) pace.onPicture(pts, work, key);
    return pts;
}

TEST(DecodePace, TurnsToKeyPicturesOnlyWhenMostPicturesCostMoreThanTheRateLeaves) {
    struct Case {
        const char* what;
        double workOfMost, workOfSome;  // in budgets; every third picture costs workOfSome
        bool keyOnly;
    } cases[] = {
        {"every picture over the budget", 6.4, 6.4, true},
        {"just over", 1.1, 1.1, true},
        {"within the budget", 0.95, 0.95, false},
        {"one in three very slow (a busy moment)", 0.2, 1000.0, false},
        {"nothing measured (waits only)", 0.0, 0.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DecodePace pace;
        pace.start(32, 0.04);
        EXPECT_DOUBLE_EQ(pace.budget(), kBudget32X);
        double pts = 0;
        for (int i = 0; i < 3 * DecodePace::kWindow; ++i, pts += 0.04) {
            const bool before = pace.keyOnly();
            pace.onPicture(pts, (i % 3 == 2 ? c.workOfSome : c.workOfMost) * kBudget32X, i % 20 == 0);
            // not before a whole window has been measured (the first picture is not measured)
            if (i < DecodePace::kWindow) {
                EXPECT_FALSE(pace.keyOnly()) << i;
            }
            if (before) {
                EXPECT_TRUE(pace.keyOnly()) << i;  // it never turns back
            }
        }
        EXPECT_EQ(pace.keyOnly(), c.keyOnly);
    }
}

TEST(DecodePace, TurnsAtOnceWhenThePicturesComeEverLaterAfterTheMasterClock) {
    struct Case {
        const char* what;
        std::vector<double> lateness;  // of the pictures in turn, media seconds
        bool keyOnly;
    } cases[] = {
        {"later and later past a second", {0.5, 1.2, 1.9, 2.6}, true},
        {"later and later within a second", {0.1, 0.3, 0.5, 0.7, 0.9}, false},
        {"catching up after a stall", {3.0, 2.5, 2.0, 1.5, 1.0, 0.5}, false},
        {"late but keeping pace", {2.0, 2.0, 2.0, 2.0, 2.0}, false},
        {"growing, broken by one that caught up", {1.5, 2.0, 2.5, 1.2, 1.4, 1.6}, false},
        {"no master clock yet", {NAN, NAN, NAN, NAN, NAN}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DecodePace pace;
        pace.start(32, 0.04);
        double pts = 0;
        for (double lateness : c.lateness) {
            pace.onPicture(pts, 0.0, false, lateness);  // no work measured: lateness alone decides
            pts += 0.04;
        }
        EXPECT_EQ(pace.keyOnly(), c.keyOnly);
    }
}

TEST(DecodePace, TurnsBackOnlyWhenAKeyPictureIsWellWithinTheBudget) {
    DecodePace pace;
    pace.start(32, 0.04);
    double pts = feed(pace, 0, DecodePace::kWindow + 1, 0.04, 4 * kBudget32X, false);
    ASSERT_TRUE(pace.keyOnly());
    // Pictures the decoder held when it turned cost nothing of their own: they are not a key
    // picture's work and turn nothing back.
    pts = feed(pace, pts, 3 * DecodePace::kWindow, 0.04, 0.0, false);
    EXPECT_TRUE(pace.keyOnly());
    // Key pictures between the two thresholds keep it where it is: no flapping.
    pts = feed(pace, 0.8 * std::ceil(pts / 0.8), 3 * DecodePace::kWindow, 0.8, 0.9 * kBudget32X, true);
    EXPECT_TRUE(pace.keyOnly());
    EXPECT_NEAR(pace.keyGap(), 0.8, 1e-9);
    feed(pace, pts, DecodePace::kWindow, 0.8, 0.5 * kBudget32X, true);
    EXPECT_FALSE(pace.keyOnly());
    // and back on every picture, the same band holds the other way
    feed(pace, pts + 10, 3 * DecodePace::kWindow, 0.04, 0.9 * kBudget32X, false);
    EXPECT_FALSE(pace.keyOnly());
}

TEST(DecodePace, MeasuresTheFrameDurationOfAStreamThatDeclaresNone) {
    DecodePace pace;
    pace.start(8, 0);
    EXPECT_EQ(pace.budget(), 0.0);
    feed(pace, 0, DecodePace::kWindow + 1, 0.04, 0.008, false);  // 8 ms against 5 ms
    EXPECT_NEAR(pace.budget(), 0.04 / 8, 1e-9);
    EXPECT_TRUE(pace.keyOnly());
}

TEST(DecodePace, AStreamWithoutKnownKeyPicturesIsDecodedWhole) {
    DecodePace pace;
    pace.start(32, 0.04);
    double pts = feed(pace, 0, DecodePace::kWindow + 1, 0.04, 0.01, false);
    ASSERT_TRUE(pace.keyOnly());
    pace.ruleOutKeyOnly();
    EXPECT_FALSE(pace.keyOnly());
    feed(pace, pts, 3 * DecodePace::kWindow, 0.04, 0.01, false);
    EXPECT_FALSE(pace.keyOnly());
}

TEST(DecodePace, ASeekStartsTheMeasureAfresh) {
    DecodePace pace;
    pace.start(32, 0.04);
    // Seven slow pictures (the first not measured), a seek, then one: the picture after the seek
    // is not measured either (its work holds the seek), so a window is not yet full.
    double pts = feed(pace, 0, DecodePace::kWindow, 0.04, 0.01, false);
    pace.restart();
    pace.onPicture(pts + 5, 10.0, true);
    EXPECT_FALSE(pace.keyOnly());
    pace.onPicture(pts + 5.04, 0.01, false);
    EXPECT_TRUE(pace.keyOnly());
}

}  // namespace
