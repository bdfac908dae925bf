// Local recording end to end with tools/camsim over the P2P layer: 720p/25 cameras with AAC
// sound, listened to and recorded through the process-wide engine; ffprobe reads the file. The
// file is checked against the frames the camera sent, as the recording got them (a tap between
// the live video path and the recording notes them): every one from the first key frame on, in
// their order, on a time line that follows the camera's stamps. How many frames a second the
// machine managed to encode, send and receive is not looked at.
#include "pbase/PBAudioFrame.h"
#include "pbase/PBase.h"
#include "pbase/media/PBMediaLocalRecord.h"
#include "pbase/video/PBVideoFrame.h"
#include "pbase/video/VideoEngine.h"
#include "tests/pbase/LocalRecordSupport.h"
#include "tests/pbase/PBaseFakes.h"
#include "tests/support/CamSimProcess.h"
#include "tests/support/TestMain.h"
#include "tests/support/WaitFor.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>

namespace {

const char* kDataSet = R"({
  "authUser": "omdeskuser",
  "cameras": [
    {"id": "RECD-TNP-000001-HAVCA", "family": "pppp", "password": "Kp4Wz8Qm2Xr6Tn1", "tnpVersion": 2,
     "video": {"codec": "h264", "width": 1280, "height": 720, "fps": 25, "keyInterval": 10},
     "audio": {"codec": "aac", "sampleRate": 16000}},
    {"id": "RECD-TNP-000002-HEVCB", "family": "pppp", "password": "Ve7Lc3Hs9Bd5Yg0", "tnpVersion": 2,
     "video": {"codec": "h265", "width": 1280, "height": 720, "fps": 25, "keyInterval": 10},
     "audio": {"codec": "aac", "sampleRate": 16000}}
  ]
})";

// Video frames recorded from the first key frame on.
constexpr size_t kRecordedFrames = 60;
// Sound frames delivered to the recording meanwhile, at least.
constexpr size_t kSoundFrames = 20;

std::string temp(const std::string& name) { return (omdtest::DataRoot() + "/").toStdString() + name; }

pbase::PBMediaLocalRecordManagerImpl* recordManager() {
    return static_cast<pbase::PBMediaLocalRecordManagerImpl*>(pbase::PBMediaLocalRecordManager::getInstance());
}

// Stands between the live video path and the process-wide recording: hands each frame to the
// camera's recorder, as the manager does, and notes the frames it handed over from the last
// open() until closed.
class RecordTap : public pbase::VideoRecordInput {
public:
    struct Frame {
        int64_t stampMs;  // the camera's clock: seconds and milliseconds of the frame info
        bool key;
    };
    void inputVideoFrame(const std::string& cameraID, pbase::PBVideoFrame* frame) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_closed) return;
        pbase::PBMediaLocalRecord* recorder = recordManager()->acquire(cameraID);
        if (!recorder) return;  // not recording yet
        recorder->inputVideoFrame(frame);
        recorder->release();
        if (m_frames.empty() && !frame->isIFrame) return;  // the recording starts at a key frame
        m_frames.push_back(Frame{int64_t(frame->timestamp) * 1000 + frame->timestamp_ms, frame->isIFrame});
    }
    void open() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_frames.clear();
        m_closed = false;
    }
    // No frame reaches the recording any more.
    void close() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = true;
    }
    std::vector<Frame> frames() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_frames;
    }

private:
    std::mutex m_mutex;
    bool m_closed = true;
    std::vector<Frame> m_frames;
};

}  // namespace

TEST(LocalRecordCamSim, LiveVideoAndSoundBecomeAnMp4OfTheFramesTheCameraSent) {
    CamSimProcess sim;
    ASSERT_TRUE(CamSimProcess::writeFile(temp("record.json"), kDataSet));
    ASSERT_TRUE(sim.start(temp("record.json"))) << sim.error();
    auto* handler = new pbase_test::RecordingHandler();  // the process-wide engine keeps it
    pbase::PBase* engine = pbase::PBase::getInstance(handler);
    ASSERT_EQ(engine->start(), 0);
    pbase::VideoEngine* video = pbase::VideoEngine::getInstance();
    static RecordTap* const tap = new RecordTap();  // kept for the process-wide video path

    struct Case {
        const char* id;
        const char* password;
        const char* codec;
    } cases[] = {{"RECD-TNP-000001-HAVCA", "Kp4Wz8Qm2Xr6Tn1", "h264"}, {"RECD-TNP-000002-HEVCB", "Ve7Lc3Hs9Bd5Yg0", "hevc"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const std::string id = c.id;
        auto events = [&](const std::string& kind) { return handler->eventsStarting(kind + ":" + id).size(); };
        // The listened sound as the client takes it: each frame passed the recording first.
        size_t soundFrames = 0;
        auto takeSound = [&] {
            while (pbase::PBAudioFrame* frame = engine->getAudioFrame(id)) {
                delete frame;
                ++soundFrames;
            }
            return soundFrames;
        };
        engine->registerCamera(id, 0, "admin", c.password, 0, sim.rendezvous(), "");
        ASSERT_EQ(engine->connectCamera(id, true), 0);
        ASSERT_TRUE(omdtest::WaitFor([&] { return events("connect") > 0; }));
        ASSERT_EQ(engine->startVideo(id, 0, 1, nullptr), 0);
        ASSERT_TRUE(omdtest::WaitFor([&] { return events("render") > 0; }));
        ASSERT_EQ(engine->startListen(id, nullptr), 0);
        ASSERT_TRUE(omdtest::WaitFor([&] { return takeSound() > 0; }));

        // The engine's own wiring brings the camera's frames to the recording: the first key
        // frame opens the file.
        localrecord_test::Reports opened;
        ASSERT_TRUE(engine->startLocalRecord(id, temp(id + "-wired.mp4").c_str(), &opened));
        EXPECT_TRUE(omdtest::WaitFor([&] { return !opened.seconds().empty(); }));
        engine->stopLocalRecord(id);

        // The recording with the tap in the video path, until enough frames have come.
        tap->open();
        video->setRecordInput(tap);
        const std::string file = temp(id + ".mp4");
        localrecord_test::Reports reports;
        const size_t soundBefore = takeSound();
        ASSERT_TRUE(engine->startLocalRecord(id, file.c_str(), &reports));
        ASSERT_TRUE(omdtest::WaitFor([&] {
            return takeSound() - soundBefore >= kSoundFrames && tap->frames().size() >= kRecordedFrames;
        }, 60000));
        tap->close();
        // Everything given to the recording is taken (a video frame taken is written even when
        // the stop comes next) before it stops.
        pbase::PBMediaLocalRecord* recorder = recordManager()->acquire(id);
        ASSERT_NE(recorder, nullptr);
        EXPECT_TRUE(omdtest::WaitFor([&] { return recorder->queuedVideoFrames() + recorder->queuedAudioFrames() == 0; }));
        recorder->release();
        EXPECT_TRUE(engine->stopLocalRecord(id));
        video->setRecordInput(pbase::PBMediaLocalRecordManager::getInstance());  // the engine's wiring again
        engine->stopListen(id);
        engine->stopVideo(id);
        engine->disconnectCamera(id);

        EXPECT_EQ(reports.errors(), 0);
        EXPECT_FALSE(localrecord_test::exists(pbase::PBMediaLocalRecord::partialPath(file)));
        const std::vector<RecordTap::Frame> sent = tap->frames();
        const localrecord_test::Probe probe = localrecord_test::probe(file);
        ASSERT_TRUE(probe.ok) << probe.raw;
        EXPECT_EQ(probe.videoCodec, c.codec);
        EXPECT_EQ(probe.width, 1280);
        EXPECT_EQ(probe.height, 720);
        EXPECT_TRUE(probe.firstVideoKey);
        EXPECT_NEAR(probe.firstVideoTime, 0.0, 1e-6);
        // Every frame, on the camera's time line: a step of the camera's clock between 21 and
        // 99 ms is kept; others (a frame the camera skipped, a clock step back) become the mean
        // of the regular steps so far, which lies in the same range.
        ASSERT_EQ(probe.videoTimes.size(), sent.size());
        for (size_t i = 1; i < sent.size(); ++i) {
            SCOPED_TRACE(i);
            const int64_t cameraStep = sent[i].stampMs - sent[i - 1].stampMs;
            const double fileStepMs = (probe.videoTimes[i] - probe.videoTimes[i - 1]) * 1000.0;
            if (cameraStep >= 21 && cameraStep <= 99) {
                EXPECT_NEAR(fileStepMs, double(cameraStep), 0.5);
            } else {
                EXPECT_GE(fileStepMs, 21 - 0.5);
                EXPECT_LE(fileStepMs, 99 + 0.5);
            }
        }
        // The whole seconds of that time line, each reported once as it was reached.
        std::vector<long long> wanted;
        for (long long s = 0; s <= (long long)std::floor(probe.videoTimes.back() + 1e-6); ++s) wanted.push_back(s);
        EXPECT_EQ(reports.seconds(), wanted);
        // The listened sound, mono AAC at 16 kHz, 1024 samples (64 ms) a frame as the camera
        // sends it, from the first picture on.
        EXPECT_EQ(probe.audioCodec, "aac");
        EXPECT_EQ(probe.audioChannels, 1);
        EXPECT_EQ(probe.audioRate, 16000);
        ASSERT_GT(probe.audioPackets, 5);
        EXPECT_GT(probe.audioTimes.front(), 0.0);
        for (size_t i = 1; i < probe.audioTimes.size(); ++i)
            EXPECT_NEAR(probe.audioTimes[i] - probe.audioTimes[i - 1], 0.064, 1e-4) << i;
    }
}

static omdtest::TestMainSetup g_main([](omdtest::TestMainOptions& o) { o.makeApp = omdtest::MakeApp<QCoreApplication>; });
