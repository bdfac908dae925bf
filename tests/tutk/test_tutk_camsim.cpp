// The engine facade with the TUTK engine against tools/camsim through the IOTC/AV layer: the
// login with nonce and hash, commands through control messages, live and SD-card video to the
// first decoded picture, talk audio once the camera has joined the talk channel, a refused login.

#include "pbase/PBAudioFrame.h"
#include "pbase/PBMemory.h"
#include "pbase/PBaseImpl.h"
#include "pbase/PBaseParts.h"
#include "pbase/video/PBVideoFrame.h"
#include "pbase/video/VideoEngine.h"
#include "tests/pbase/PBaseFakes.h"
#include "tests/support/CamSimProcess.h"
#include "tests/support/EngineEventLog.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace pbase;

namespace {

// Two simulated cameras: A with a password, H.264 at 320x240, AAC audio and an SD card holding one
// 120-second recording that began 20 minutes ago; the open one with no password, mode 1, H.265 at
// 352x288 and G.726 audio.
const char kDataSet[] = R"({
  "authUser": "omdeskuser",
  "cameras": [
    {"id": "e2ppboy159816671jewo", "family": "iotc", "password": "Hy8Qa4Zl2Pe6Rf0", "firmware": "2.8.5.1",
     "video": {"codec": "h264", "width": 320, "height": 240, "fps": 25, "keyInterval": 10},
     "audio": {"codec": "aac", "sampleRate": 16000},
     "sdCard": {"state": 1, "recordings": [{"minutesAgo": 20, "seconds": 120}]}},
    {"id": "e2pigqh905490201bppa", "family": "iotc", "password": "", "mode": 1,
     "video": {"codec": "h265", "width": 352, "height": 288, "fps": 25, "keyInterval": 10},
     "audio": {"codec": "g726"}}
  ]
})";

// These ids and A's password must match the data set above, or the simulator knows no such camera.
const char kCamA[] = "e2ppboy159816671jewo";
const char kCamOpen[] = "e2pigqh905490201bppa";
const char kPasswordA[] = "Hy8Qa4Zl2Pe6Rf0";

using Recorder = engine_test::EngineEventLog;
using engine_test::Reply;
using engine_test::le32;
using engine_test::nextReply;
using engine_test::onReply;

// One simulator process serves the whole suite, while each test gets a new facade and video
// engine.
class TutkCamSim : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const std::string path = std::string(::testing::TempDir()) + "/tutk_e2e.json";
        // If writing or starting fails, sim stays null and every test then fails in SetUp instead
        // of crashing.
        ASSERT_TRUE(CamSimProcess::writeFile(path, kDataSet));
        sim = new CamSimProcess();
        ASSERT_TRUE(sim->start(path)) << sim->error();
        // IOTC sessions find the cameras through the rendezvous named in the environment.
        ::setenv("OMDESK_P2P_DIRECTORY", sim->rendezvous().c_str(), 1);
    }
    static void TearDownTestSuite() {
        delete sim;
        sim = nullptr;
    }
    void SetUp() override {
        ASSERT_NE(sim, nullptr);
        PBaseParts parts = defaultPBaseParts();
        // The factory keeps the engine in the fixture so TearDown controls when it is destroyed.
        parts.videoEngine = [this](VideoEngineHandler* h) -> VideoEngine* {
            video = std::make_unique<VideoEngine>(h);
            return video.get();
        };
        // The voice engine is built elsewhere: talk frames are handed to the facade directly.
        parts.voiceEngine = [this](VoiceEngineHandler*) -> VoiceEngine* { return &voice; };
        pb = std::make_unique<PBaseImpl>(parts);
        pb->setHandler(&recorder);
        ASSERT_EQ(pb->start(), 0);
    }
    // Both cameras are disconnected whichever one the test used. The facade is reset before the
    // video engine, because the factory handed the facade a raw pointer into `video`.
    void TearDown() override {
        for (const char* id : {kCamA, kCamOpen}) pb->disconnectCamera(id);
        pb.reset();
        video.reset();
        // Camera A is the one whose faults and counters the tests change, so it is cleared for the
        // next test.
        sim->control(std::string("clear ") + kCamA);
    }
    // User "admin" and the other registration fields are fixed; only id and password vary.
    void add(const std::string& id, const std::string& password) { pb->registerCamera(id, 1, "admin", password, 0, "", ""); }
    void connect(const std::string& id, const std::string& password) {
        add(id, password);
        ASSERT_EQ(pb->connectCamera(id, false), 0);
        // Waits for the connect event without checking its result; tests read the result from the
        // recorder.
        ASSERT_TRUE(recorder.waitFor("connect:" + id));
    }
    std::string status(const std::string& id) { return sim->control("status " + id); }
    bool simShows(const std::string& command, const std::string& text) {
        // Polls the simulator's answer until the text appears or WaitFor gives up, returning which
        // happened.
        return omdtest::WaitFor([&] { return sim->control(command).find(text) != std::string::npos; });
    }

    static CamSimProcess* sim;
    Recorder recorder;
    pbase_test::FakeVoiceEngine voice;
    std::unique_ptr<VideoEngine> video;
    std::unique_ptr<PBaseImpl> pb;
};

CamSimProcess* TutkCamSim::sim = nullptr;

}  // namespace

TEST_F(TutkCamSim, LogsInAndAnswersCommandsThroughControlMessages) {
    connect(kCamA, kPasswordA);
    // The full state sequence of a successful login, ending at 80.
    EXPECT_EQ(recorder.matching("state:"),
              (std::vector<std::string>{std::string("state:") + kCamA + ":30", std::string("state:") + kCamA + ":50",
                                        std::string("state:") + kCamA + ":60", std::string("state:") + kCamA + ":70",
                                        std::string("state:") + kCamA + ":80"}));
    // Result 0 in the connect event.
    EXPECT_EQ(recorder.matching("connect:"), (std::vector<std::string>{std::string("connect:") + kCamA + ":0:1"}));
    EXPECT_TRUE(pb->checkSession(kCamA));

    // Replies come back with their payload length in the result.
    Reply r;
    ASSERT_EQ(pb->getCameraInfo(kCamA, onReply), 0);
    ASSERT_TRUE(nextReply(r));
    EXPECT_EQ(r.id, kCamA);
    ASSERT_EQ(r.data.size(), 88u);
    // The result carries the payload length, here the full 88 bytes.
    EXPECT_EQ(r.result, 88);
    EXPECT_EQ(r.data[2], 1);        // SD card state
    EXPECT_EQ(le32(r.data, 44), 1);  // recordings, host order

    ASSERT_EQ(pb->getCameraVersion(kCamA, onReply), 0);
    ASSERT_TRUE(nextReply(r));
    EXPECT_EQ(std::string(r.data.begin(), r.data.end()), "2.8.5.1");

    ASSERT_EQ(pb->getVideoRecordInfo(kCamA, onReply), 0);
    ASSERT_TRUE(nextReply(r));
    ASSERT_EQ(r.data.size(), 24u);  // list header and one record
    EXPECT_EQ(le32(r.data, 4), 1);

    ASSERT_EQ(pb->sendCameraSetting(kCamA, 7, onReply), 0);
    ASSERT_TRUE(nextReply(r));
    EXPECT_EQ(le32(r.data, 0), 7);
    // No failed logins recorded shows the hashed login was accepted the first time.
    EXPECT_NE(status(kCamA).find("\"authFailures\":0"), std::string::npos) << status(kCamA);
}

// Live video to the first decoded picture: H.264 from a camera with a password (key frames
// enciphered), H.265 over relay from one without.
TEST_F(TutkCamSim, LiveVideoReachesTheHandlerAsI420) {
    struct Case {
        const char* id;
        const char* password;
        int width, height;
        const char* live;
    };
    // Each case connects its own camera in turn within one test.
    for (const Case& c : {Case{kCamA, kPasswordA, 320, 240, "0x1ffe"}, Case{kCamOpen, "", 352, 288, "0x01ff"}}) {
        SCOPED_TRACE(c.id);
        const std::string id = c.id;
        connect(id, c.password);
        ASSERT_EQ(pb->startLiveVideo(id, 1, nullptr), 0);
        ASSERT_TRUE(recorder.waitFor("frame:" + id + ":")) << status(id);
        const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
        EXPECT_EQ(recorder.matching("frame:" + id + ":")[0],
                  "frame:" + id + ":" + size + ":" + std::to_string(c.width * c.height * 3 / 2) + ":live");
        EXPECT_EQ(pb->stopVideo(id), 0);
    }
    // The open camera's connect event carries 1 as its second field, where camera A's carries 0.
    EXPECT_EQ(recorder.matching(std::string("connect:") + kCamOpen)[0], std::string("connect:") + kCamOpen + ":1:1");
}

TEST_F(TutkCamSim, SdCardPlaybackDecodes) {
    connect(kCamA, kPasswordA);
    // Ten seconds into the recording, which began 20 minutes ago and runs 120 seconds.
    const int64_t start = static_cast<int64_t>(time(nullptr)) - 20 * 60 + 10;  // inside the recording
    ASSERT_EQ(pb->startVideo(kCamA, start, 1, nullptr), 0);
    ASSERT_TRUE(recorder.waitFor(std::string("frame:") + kCamA + ":")) << status(kCamA);
    EXPECT_EQ(recorder.matching(std::string("frame:") + kCamA + ":")[0],
              std::string("frame:") + kCamA + ":320x240:" + std::to_string(320 * 240 * 3 / 2) + ":sd");
    EXPECT_EQ(pb->stopVideo(kCamA), 0);
}

TEST_F(TutkCamSim, TalkAudioReachesTheCameraOnceItHasJoined) {
    connect(kCamA, kPasswordA);
    ASSERT_EQ(pb->startTalk(kCamA, 2, true, nullptr), 0);
    ASSERT_TRUE(simShows(std::string("status ") + kCamA, "\"lastCommand\":848")) << status(kCamA);  // 0x0350
    // Encoded frames as the voice engine hands them on; the camera joins right after the login.
    const std::vector<uint8_t> adts = {0xFF, 0xF1, 0x60, 0x40, 0x02, 0x1F, 0xFC, 0x21, 0x00};
    bool taken = false;
    // Up to 100 frames about 20 ms apart; the loop stops as soon as the simulator's talk report no
    // longer shows zero frames.
    for (int i = 0; i < 100 && !taken; ++i) {
        PBAudioFrame* frame = new PBAudioFrame(kCamA, adts.data(), int(adts.size()), nullptr);
        pb->onTalkFrameEncoded(frame, true);
        delete frame;
        taken = sim->control(std::string("talk ") + kCamA).find("\"frames\":0") == std::string::npos;
        if (!taken) std::this_thread::sleep_for(std::chrono::milliseconds(20));  // paces the talk frames sent
    }
    ASSERT_TRUE(taken) << sim->control(std::string("talk ") + kCamA);
    const std::string talk = sim->control(std::string("talk ") + kCamA);
    EXPECT_NE(talk.find("\"codec\":\"aac\""), std::string::npos) << talk;
    EXPECT_NE(talk.find("\"talkMode\":2"), std::string::npos) << talk;
    EXPECT_EQ(pb->stopTalk(kCamA), 0);
}

TEST_F(TutkCamSim, ARefusedLoginGivesTheLoginCode) {
    // The fault is set before registering, so the very first login is refused.
    sim->control(std::string("fault ") + kCamA + " refuseAuth 1");
    add(kCamA, kPasswordA);
    ASSERT_EQ(pb->connectCamera(kCamA, false), 0);
    ASSERT_TRUE(recorder.waitFor(std::string("connect:") + kCamA));
    // The refused login's code comes back as the connect result.
    EXPECT_EQ(recorder.matching(std::string("connect:") + kCamA)[0], std::string("connect:") + kCamA + ":-20009:1");
    EXPECT_FALSE(pb->checkSession(kCamA));
    EXPECT_NE(status(kCamA).find("\"authFailures\":1"), std::string::npos) << status(kCamA);
}

// The threads of a dropped session end, and with them their receive buffers: after drops and
// new connects, a disconnect leaves none.
TEST_F(TutkCamSim, ADroppedSessionEndsTheReceiveThreadsWithAnError) {
    connect(kCamOpen, "");
    // The counts are cumulative: round n needs n drop errors, and n+1 connect events, the first
    // connect counting one.
    for (size_t round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        sim->control(std::string("drop ") + kCamOpen);
        // WaitFor's result is ignored; the assertion after it reports a time-out.
        omdtest::WaitFor([&] { return recorder.matching(std::string("error:") + kCamOpen + ":-20016").size() >= round; });
        ASSERT_GE(recorder.matching(std::string("error:") + kCamOpen + ":-20016").size(), round);
        EXPECT_FALSE(pb->checkSession(kCamOpen));
        // Connects again.
        ASSERT_EQ(pb->connectCamera(kCamOpen, false), 0);
        omdtest::WaitFor([&] { return recorder.matching(std::string("connect:") + kCamOpen).size() >= round + 1; });
        EXPECT_TRUE(pb->checkSession(kCamOpen));
    }
    // Buffers exist while the session's receive threads run.
    omdtest::WaitFor([] { return PageBuffer::liveCount() != 0; });
    EXPECT_GT(PageBuffer::liveCount(), 0);
    pb->disconnectCamera(kCamOpen);
    // Checked right after the disconnect, without waiting, so the disconnect must have ended the
    // threads and freed their buffers before returning.
    EXPECT_EQ(PageBuffer::liveCount(), 0);
}
