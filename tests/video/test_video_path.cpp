// The live video path: intake rules, the drop rule, pacing, and the engine with its decode threads.

#include "pbase/PBLog.h"
#include "pbase/PBaseParts.h"
#include "pbase/video/PBVideoFrame.h"
#include "pbase/video/VideoDecoder.h"
#include "pbase/video/VideoEngine.h"
#include "pbase/video/VideoProcessor.h"
#include "tests/support/WaitFor.h"
#include "tests/video/VideoTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace pbase;
using namespace video_test;
using namespace std::chrono_literals;

namespace {

StreamSpec spec(uint16_t codec, int w, int h, int frames, int gop) {
    StreamSpec s;
    s.codec = codec;
    s.width = w;
    s.height = h;
    s.frames = frames;
    s.gop = gop;
    return s;
}

// A processor without its thread: the test runs the decode passes.
struct ManualProcessor {
    explicit ManualProcessor(const std::string& id = "cam") {
        VideoPathOptions options;
        options.clock = clock;
        options.decodeThread = false;
        processor = std::make_unique<VideoProcessor>(id, &pictures, options);
        processor->start();
    }
    int feed(const EncodedFrame& e, uint16_t seq, uint32_t ts = 0, uint16_t codec = kH264, int w = 320, int h = 240,
             const std::string& id = "cam") {
        return processor->processVideoFrame(makeFrame(id, e, seq, ts, w, h, codec));
    }
    std::shared_ptr<FakeVideoClock> clock = std::make_shared<FakeVideoClock>();
    PictureCollector pictures;
    std::unique_ptr<VideoProcessor> processor;
};

EncodedFrame dummy(bool key) {
    EncodedFrame e;
    e.key = key;
    e.data = {0, 0, 0, 1, 0x09, 0xf0};
    return e;
}

TEST(VideoProcessor, IntakeNeedsAKeyFrameAndConsecutiveNumbers) {
    struct Step {
        bool key;
        uint16_t seq;
        int rc;
        const char* camera;
    };
    const struct Case {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"P-frames before the first key frame",
         {{false, 1, -1, "cam"}, {false, 2, -1, "cam"}, {true, 5, 0, "cam"}, {false, 6, 0, "cam"}}},
        {"a gap drops every P-frame until the next key frame",
         {{true, 5, 0, "cam"}, {false, 7, -1, "cam"}, {false, 8, -1, "cam"}, {false, 6, 0, "cam"},
          {true, 20, 0, "cam"}, {false, 21, 0, "cam"}}},
        {"16-bit numbers wrap", {{true, 65534, 0, "cam"}, {false, 65535, 0, "cam"}, {false, 0, 0, "cam"}, {false, 1, 0, "cam"}}},
        {"frames of another camera", {{true, 1, -1, "other"}, {true, 1, 0, "cam"}, {false, 2, -1, "other"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ManualProcessor m;
        size_t queued = 0;
        for (const Step& s : c.steps) {
            EXPECT_EQ(m.feed(dummy(s.key), s.seq, 0, kH264, 320, 240, s.camera), s.rc) << s.seq;
            queued += s.rc == 0;
        }
        EXPECT_EQ(m.processor->queuedFrames(), queued);
        EXPECT_EQ(m.processor->processVideoFrame(nullptr), -1);
    }
}

TEST(VideoProcessor, StopEmptiesTheQueueAndRestartWaitsForAKeyFrame) {
    ManualProcessor m;
    EXPECT_EQ(m.feed(dummy(true), 10), 0);
    EXPECT_EQ(m.feed(dummy(false), 11), 0);
    m.processor->stop();
    EXPECT_FALSE(m.processor->isStarted());
    EXPECT_EQ(m.processor->queuedFrames(), 0u);
    EXPECT_EQ(m.processor->decoder(), nullptr);
    EXPECT_EQ(m.feed(dummy(true), 12), -1);  // stopped: nothing is taken
    ASSERT_EQ(m.processor->start(), 0);
    EXPECT_NE(m.processor->decoder(), nullptr);
    EXPECT_EQ(m.processor->lastFrameNumber(), 0);
    EXPECT_EQ(m.processor->sleepTime(), VideoProcessor::kInitialSleepMs);
    EXPECT_EQ(m.feed(dummy(false), 1), -1);
    EXPECT_EQ(m.feed(dummy(true), 13), 0);
    EXPECT_EQ(m.feed(dummy(false), 14), 0);

    VideoProcessor unnamed("", &m.pictures);
    EXPECT_EQ(unnamed.start(), -1);
}

// 60 queued frames: at least 20 are dropped, then up to the next key frame, where decoding resumes
// (key frames every 24: positions 1, 25 and 49, so 24 are dropped).
TEST(VideoProcessor, DropRuleResumesAtTheFirstKeyFrameAfterTwenty) {
    const struct Case {
        int gop;
        int resumeAt;
    } cases[] = {{24, 24}, {20, 20}, {7, 21}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gop);
        const auto& stream = cachedStream(spec(kH264, 320, 240, 60, c.gop));
        ManualProcessor m;
        for (int i = 0; i < 60; ++i) ASSERT_EQ(m.feed(stream[i], static_cast<uint16_t>(i + 1)), 0);
        m.processor->decodeVideo();
        EXPECT_EQ(m.processor->queuedFrames(), static_cast<size_t>(60 - c.resumeAt - 1));
        EXPECT_TRUE(m.processor->isReady());
        auto pictures = m.pictures.pictures();
        ASSERT_EQ(pictures.size(), 1u);
        EXPECT_EQ(pictures[0].index, c.resumeAt);
        EXPECT_EQ(pictures[0].seqNumber, c.resumeAt + 1);

        // The rest decodes in order, as the camera sent it.
        for (int pass = 0; pass < 60; ++pass) {
            m.clock->set(m.clock->tickMs() + 100);
            m.processor->decodeVideo();
        }
        pictures = m.pictures.pictures();
        ASSERT_EQ(pictures.size(), static_cast<size_t>(60 - c.resumeAt));
        for (size_t i = 0; i < pictures.size(); ++i) EXPECT_EQ(pictures[i].index, static_cast<int>(c.resumeAt + i));
    }
}

TEST(VideoProcessor, DropRuleWithoutALaterKeyFrameEmptiesTheQueue) {
    const auto& stream = cachedStream(spec(kH264, 320, 240, 61, 100));
    ManualProcessor m;
    for (int i = 0; i < 60; ++i) ASSERT_EQ(m.feed(stream[i], static_cast<uint16_t>(i + 1)), 0);
    m.processor->decodeVideo();
    EXPECT_EQ(m.processor->queuedFrames(), 0u);
    EXPECT_FALSE(m.processor->isReady());
    EXPECT_TRUE(m.pictures.pictures().empty());
    EXPECT_EQ(m.feed(stream[60], 61), -1);  // the next P-frame in order is still refused
    EXPECT_EQ(m.feed(stream[0], 62), 0);    // a key frame restarts decoding
    m.processor->decodeVideo();
    auto pictures = m.pictures.pictures();
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0].index, 0);
}

// While no pass takes frames (the decode thread held up), intake applies the drop rule itself
// at four times the threshold: the queue stays bounded and resumes at a key frame.
TEST(VideoProcessor, IntakeStaysBoundedWhileNothingIsDecoded) {
    ManualProcessor m;
    const EncodedFrame key = dummy(true), delta = dummy(false);
    uint16_t seq = 0;
    size_t most = 0;
    for (int i = 0; i < 1000; ++i) {
        m.feed(i % 30 == 0 ? key : delta, ++seq);
        most = std::max(most, m.processor->queuedFrames());
    }
    EXPECT_EQ(most, VideoProcessor::kIntakeLimit);
    EXPECT_TRUE(m.processor->isReady());
    // Without a key frame after the twentieth, intake refuses P-frames until the next one.
    ManualProcessor n;
    ASSERT_EQ(n.feed(key, 1), 0);
    for (uint16_t i = 2; i <= VideoProcessor::kIntakeLimit; ++i) ASSERT_EQ(n.feed(delta, i), 0);
    EXPECT_EQ(n.feed(delta, VideoProcessor::kIntakeLimit + 1), -1);
    EXPECT_EQ(n.processor->queuedFrames(), 0u);
    EXPECT_FALSE(n.processor->isReady());
    EXPECT_EQ(n.feed(key, VideoProcessor::kIntakeLimit + 2), 0);
}

// A clock whose waits end only when the decode thread is woken: a wait that runs out its minute
// instead is counted. A frame that reaches the empty queue is decoded without waiting out the
// pass's time, and stop ends the wait.
class WakeOnlyClock : public VideoClock {
public:
    uint32_t tickMs() override { return pbase::tickCountMs(); }
    void sleep(int) override {
        ++ranOut;
        std::this_thread::sleep_for(std::chrono::seconds(5));
    }
    void wait(int, VideoWakeUp& wake) override {
        if (!wake.wait(omdtest::ScaledTimeout(60000))) ++ranOut;
    }
    std::atomic<int> ranOut{0};
};

TEST(VideoProcessor, AFrameReachingTheEmptyQueueWakesTheDecodeThread) {
    const auto& stream = cachedStream(spec(kH264, 320, 240, 4, 4));
    PictureCollector pictures;
    VideoPathOptions options;
    const auto clock = std::make_shared<WakeOnlyClock>();
    options.clock = clock;
    auto processor = std::make_unique<VideoProcessor>("cam", &pictures, options);
    processor->start();
    for (int i = 0; i < 4; ++i) {
        // Equal timestamps: each frame is due the moment it arrives.
        ASSERT_EQ(processor->processVideoFrame(makeFrame("cam", stream[i], uint16_t(i + 1), 0, 320, 240, kH264)), 0);
        ASSERT_TRUE(pictures.waitForCount("cam", size_t(i + 1), std::chrono::milliseconds(omdtest::ScaledTimeout(30000))))
            << i;
    }
    // The stop wakes the decode thread, which this clock never would: every wait was woken.
    processor->stop();
    EXPECT_EQ(clock->ranOut.load(), 0);
}

// The engine's own clock: with nothing queued the decode thread waits without a deadline, and
// each frame that arrives, then the stop, end that wait.
TEST(VideoProcessor, AnIdleDecodeThreadWaitsForTheNextFrameOrTheStop) {
    VideoWakeUp wake;
    wake.signal();
    EXPECT_TRUE(wake.wait(-1));  // signalled before the wait: returns at once
    const auto& stream = cachedStream(spec(kH264, 320, 240, 4, 4));
    PictureCollector pictures;
    auto processor = std::make_unique<VideoProcessor>("cam", &pictures);
    processor->start();
    for (int i = 0; i < 4; ++i) {
        // Frames far apart in time with equal timestamps: each reaches an empty queue.
        omdtest::Pump(30);  // the gap between two frames the test is about
        ASSERT_EQ(processor->processVideoFrame(makeFrame("cam", stream[i], uint16_t(i + 1), 0, 320, 240, kH264)), 0);
        ASSERT_TRUE(pictures.waitForCount("cam", size_t(i + 1), std::chrono::milliseconds(omdtest::ScaledTimeout(30000))))
            << i;
    }
    omdtest::Pump(30);  // the decode thread is then waiting on the empty queue, which gives no sign
    processor->stop();
    EXPECT_FALSE(processor->isStarted());
    EXPECT_EQ(processor->queuedFrames(), 0u);
}

// Each pass: the front frame's timestamp against the tick count since the last decoded frame.
TEST(VideoProcessor, PacingFollowsTheCameraClock) {
    const auto& stream = cachedStream(spec(kH264, 320, 240, 8, 8));
    ManualProcessor m;
    struct Pass {
        int frame;           // index of the front frame
        uint32_t timestamp;  // its time in ms (seconds * 1000 + timestamp_ms)
        uint32_t tick;
        bool decoded;
        int sleep;
    } passes[] = {
        {0, 100, 1000, true, 45},   // first frame after a start: no pacing
        {1, 600, 1010, false, 30},  // 500 ms later counts as 70; 60 ms early
        {1, 600, 1040, false, 15},  // 30 ms early
        {1, 600, 1055, true, 45},   // 15 ms early: decoded, sleep min(70, 45)
        {2, 630, 1095, true, 10},   // 10 ms late
        {3, 990, 1155, true, 45},
        {4, 1030, 1180, true, 40},  // 990 then 30: 40 ms
        {5, 1030, 1180, true, 0},   // same timestamp: no sleep
    };
    int fed = -1;
    size_t decoded = 0;
    for (const Pass& p : passes) {
        SCOPED_TRACE(p.tick);
        if (p.frame != fed) {
            ASSERT_EQ(m.feed(stream[p.frame], static_cast<uint16_t>(p.frame + 1), p.timestamp), 0);
            fed = p.frame;
        }
        m.clock->set(p.tick);
        m.processor->decodeVideo();
        decoded += p.decoded;
        auto pictures = m.pictures.pictures();
        ASSERT_EQ(pictures.size(), decoded);
        EXPECT_EQ(pictures.back().index, p.decoded ? p.frame : p.frame - 1);
        EXPECT_EQ(m.processor->sleepTime(), p.sleep);
        EXPECT_EQ(m.processor->queuedFrames(), p.decoded ? 0u : 1u);
    }

    // After a restart the first frame is decoded at once, however close its tick.
    m.processor->stop();
    m.processor->start();
    ASSERT_EQ(m.feed(stream[0], 1, 5000), 0);
    m.clock->set(1181);
    m.processor->decodeVideo();
    EXPECT_EQ(m.pictures.pictures().size(), decoded + 1);
    EXPECT_EQ(m.processor->sleepTime(), 45);
}

class RecordedFrames : public VideoRecordInput {
public:
    void inputVideoFrame(const std::string& cameraID, PBVideoFrame* frame) override {
        std::lock_guard<std::mutex> lk(mutex);
        seen.emplace_back(cameraID, frame->seqNumber);
    }
    std::vector<std::pair<std::string, uint16_t>> frames() {
        std::lock_guard<std::mutex> lk(mutex);
        return seen;
    }
    std::mutex mutex;
    std::vector<std::pair<std::string, uint16_t>> seen;
};

// Two cameras decode H.264 and H.265 on their own "VIDEO_DECODE" threads; the paced sleeps go
// through the injected clock.
TEST(VideoEngine, DecodesEachCameraOnItsOwnThread) {
    const auto& h264 = cachedStream(spec(kH264, 320, 240, 20, 10));
    const auto& h265 = cachedStream(spec(kH265, 320, 240, 20, 10));
    auto clock = std::make_shared<FakeVideoClock>();
    PictureCollector pictures;
    RecordedFrames recorder;
    VideoPathOptions options;
    options.clock = clock;
    VideoEngine engine(&pictures, options);
    engine.setRecordInput(&recorder);

    EXPECT_EQ(engine.start(""), -1);
    EXPECT_EQ(engine.processVideoFrame(nullptr), -1);
    EXPECT_EQ(engine.processVideoFrame(makeFrame("unknown", h264[0], 1, 0, 320, 240, kH264)), 0);
    ASSERT_EQ(engine.start("A"), 0);
    ASSERT_EQ(engine.start("B"), 0);
    engine.setRecording("A", true);
    engine.setRecording("unknown", true);

    auto feed = [&engine](const std::string& id, const std::vector<EncodedFrame>& s, uint16_t codec) {
        // A P-frame ahead of the first key frame: recorded, not decoded.
        engine.processVideoFrame(makeFrame(id, s[1], 100, 0, 320, 240, codec));
        for (size_t i = 0; i < s.size(); ++i) {
            engine.processVideoFrame(makeFrame(id, s[i], static_cast<uint16_t>(i + 1),
                                               static_cast<uint32_t>(i * 40), 320, 240, codec));
            if (i % 5 == 4) std::this_thread::sleep_for(2ms);  // paces this camera's frames against the other's
        }
    };
    std::thread a(feed, "A", std::cref(h264), kH264);
    std::thread b(feed, "B", std::cref(h265), kH265);
    a.join();
    b.join();
    ASSERT_TRUE(pictures.waitForCount("A", 20, 30s));
    ASSERT_TRUE(pictures.waitForCount("B", 20, 30s));

    for (const char* id : {"A", "B"}) {
        SCOPED_TRACE(id);
        auto list = pictures.picturesOf(id);
        ASSERT_EQ(list.size(), 20u);
        for (size_t i = 0; i < list.size(); ++i) {
            EXPECT_EQ(list[i].index, static_cast<int>(i));
            EXPECT_EQ(list[i].dataSize, 320 * 240 * 3 / 2);
            EXPECT_EQ(list[i].threadName, "VIDEO_DECODE");
        }
    }
    const auto recorded = recorder.frames();
    ASSERT_EQ(recorded.size(), 21u);  // camera A only, the refused frame included
    EXPECT_EQ(recorded.front(), std::make_pair(std::string("A"), uint16_t(100)));
    for (int s : clock->sleeps()) {
        EXPECT_GE(s, 0);
        EXPECT_LE(s, 45);
    }

    engine.stop("A");
    engine.stop("unknown");
    ASSERT_NE(engine.processor("A"), nullptr);
    EXPECT_FALSE(engine.processor("A")->isStarted());
    EXPECT_EQ(engine.processor("unknown"), nullptr);
    engine.processVideoFrame(makeFrame("A", h264[0], 1, 0, 320, 240, kH264));
    EXPECT_EQ(engine.processor("A")->queuedFrames(), 0u);

    // Restarting keeps the processor and decodes again from a key frame.
    VideoProcessor* before = engine.processor("A");
    ASSERT_EQ(engine.start("A"), 0);
    EXPECT_EQ(engine.processor("A"), before);
    engine.processVideoFrame(makeFrame("A", h264[10], 50, 0, 320, 240, kH264));
    ASSERT_TRUE(pictures.waitForCount("A", 21, 30s));
    EXPECT_EQ(pictures.picturesOf("A").back().index, 10);
}

TEST(VideoEngine, ProcessWideEngineKeepsTheFirstHandler) {
    PictureCollector first;
    PictureCollector second;
    VideoEngine* engine = VideoEngine::getInstance();
    EXPECT_EQ(VideoEngine::getInstance(&first), engine);
    EXPECT_EQ(VideoEngine::getInstance(&second), engine);
    EXPECT_EQ(defaultPBaseParts().videoEngine(&second), engine);

    const auto& stream = cachedStream(spec(kH264, 320, 240, 2, 2));
    ASSERT_EQ(engine->start("single"), 0);
    engine->processVideoFrame(makeFrame("single", stream[0], 1, 0, 320, 240, kH264));
    EXPECT_TRUE(first.waitForCount("single", 1, 30s));
    engine->stop("single");
    EXPECT_TRUE(second.pictures().empty());
}

}  // namespace
