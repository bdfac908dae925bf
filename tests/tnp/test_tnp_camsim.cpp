// The engine facade with the TNP engine against tools/camsim through the P2P layer: connect
// states, commands and their replies, record lists, a refused password, a dropped session and a
// disconnect during a connect; live video to the first decoded picture.

#include "pbase/PBaseImpl.h"
#include "pbase/PBaseParts.h"
#include "pbase/video/PBVideoFrame.h"
#include "tests/support/CamSimProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace pbase;

namespace {

const char kDataSet[] = R"({
  "authUser": "omdeskuser",
  "cameras": [
    {"id": "E2E-TNP-000001-AAAAA", "family": "pppp", "password": "Kp4Wz8Qm2Xr6Tn1", "firmware": "3.2.1.18",
     "video": {"codec": "h264", "width": 320, "height": 240, "fps": 25, "keyInterval": 10},
     "panTilt": {"enabled": true},
     "sdCard": {"state": 1, "recordings": [{"minutesAgo": 30, "seconds": 90}, {"minutesAgo": 90, "seconds": 60},
                                           {"minutesAgo": 200, "seconds": 30}]}},
    {"id": "E2E-TNP-000002-BBBBB", "family": "pppp", "password": "", "mode": 1,
     "video": {"codec": "h265", "width": 352, "height": 288, "fps": 25, "keyInterval": 10}},
    {"id": "E2E-TNP-000003-CCCCC", "family": "pppp", "password": "Rj2Nf6Ua8Ce4Wp7",
     "sleep": {"asleep": true, "wakeDelayMs": 6000}}
  ]
})";

const char kCamA[] = "E2E-TNP-000001-AAAAA";
const char kCamOpen[] = "E2E-TNP-000002-BBBBB";
const char kCamSleepy[] = "E2E-TNP-000003-CCCCC";

// Records the facade's reports; the first decoded picture's size per camera.
class Recorder : public PBaseHandler {
public:
    void onCameraState(const std::string& id, int state) override { add("state:" + id + ":" + std::to_string(state)); }
    void onPBError(const std::string& id, int code) override { add("error:" + id + ":" + std::to_string(code)); }
    void onConnectResult(const std::string& id, int result, bool attempted) override {
        add("connect:" + id + ":" + std::to_string(result) + ":" + (attempted ? "1" : "0"));
    }
    void onVideoFrameReadyForRender(PBVideoFrame* frame) override {
        add("frame:" + frame->cameraID + ":" + std::to_string(frame->width) + "x" + std::to_string(frame->height) +
            ":" + std::to_string(frame->dataSize));
    }
    void onAudioFrameReady(const std::string&) override {}
    void onResolutionLimited(const std::string&) override {}

    bool waitFor(const std::string& event, int timeoutMs = 10000) {
        std::unique_lock<std::mutex> lock(m);
        return cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
            for (const auto& e : events)
                if (e.rfind(event, 0) == 0) return true;
            return false;
        });
    }
    std::vector<std::string> matching(const std::string& prefix) {
        std::lock_guard<std::mutex> lock(m);
        std::vector<std::string> out;
        for (const auto& e : events)
            if (e.rfind(prefix, 0) == 0) out.push_back(e);
        return out;
    }

private:
    void add(const std::string& e) {
        {
            std::lock_guard<std::mutex> lock(m);
            events.push_back(e);
        }
        cv.notify_all();
    }
    std::mutex m;
    std::condition_variable cv;
    std::vector<std::string> events;
};

// Result callbacks are plain functions: one shared log.
struct Reply {
    std::string id;
    int result;
    std::vector<uint8_t> data;
};
std::mutex g_replyLock;
std::condition_variable g_replyCv;
std::vector<Reply> g_replies;

void onReply(const std::string& id, int result, const void* data, int size) {
    {
        std::lock_guard<std::mutex> lock(g_replyLock);
        Reply r{id, result, {}};
        if (data && size > 0) r.data.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
        g_replies.push_back(r);
    }
    g_replyCv.notify_all();
}

// Waits for the next reply after the ones already seen.
bool nextReply(Reply& out, int timeoutMs = 5000) {
    static size_t seen = 0;
    std::unique_lock<std::mutex> lock(g_replyLock);
    if (!g_replyCv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return g_replies.size() > seen; }))
        return false;
    out = g_replies[seen++];
    return true;
}

int32_t le32(const std::vector<uint8_t>& d, size_t at) {
    int32_t v = 0;
    if (at + 4 <= d.size()) std::memcpy(&v, &d[at], 4);
    return v;
}

class TnpCamSim : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const std::string path = std::string(::testing::TempDir()) + "/tnp_e2e.json";
        ASSERT_TRUE(CamSimProcess::writeFile(path, kDataSet));
        sim = new CamSimProcess();
        ASSERT_TRUE(sim->start(path)) << sim->error();
    }
    static void TearDownTestSuite() {
        delete sim;
        sim = nullptr;
    }
    void SetUp() override {
        ASSERT_NE(sim, nullptr);
        pb = std::make_unique<PBaseImpl>(defaultPBaseParts());
        pb->setHandler(&recorder);
        ASSERT_EQ(pb->start(), 0);
    }
    void TearDown() override {
        for (const char* id : {kCamA, kCamOpen, kCamSleepy}) pb->disconnectCamera(id);
        pb.reset();
    }
    void add(const std::string& id, const std::string& password, int wakeup = 0) {
        pb->registerCamera(id, 0, "admin", password, wakeup, sim->rendezvous(), "");
    }
    std::string status(const std::string& id) { return sim->control("status " + id); }

    static CamSimProcess* sim;
    Recorder recorder;
    std::unique_ptr<PBaseImpl> pb;
};

CamSimProcess* TnpCamSim::sim = nullptr;

}  // namespace

TEST_F(TnpCamSim, ConnectStatesAndCommandsRoundTrip) {
    add(kCamA, "Kp4Wz8Qm2Xr6Tn1");
    ASSERT_EQ(pb->connectCamera(kCamA, false), 0);
    ASSERT_TRUE(recorder.waitFor(std::string("connect:") + kCamA));
    EXPECT_EQ(recorder.matching("state:"),
              (std::vector<std::string>{std::string("state:") + kCamA + ":30", std::string("state:") + kCamA + ":50",
                                        std::string("state:") + kCamA + ":80"}));
    EXPECT_EQ(recorder.matching("connect:"), (std::vector<std::string>{std::string("connect:") + kCamA + ":0:1"}));

    Reply r;
    ASSERT_EQ(pb->getCameraInfo(kCamA, onReply), 0);
    ASSERT_TRUE(nextReply(r));
    EXPECT_EQ(r.id, kCamA);
    EXPECT_EQ(r.result, 0);
    ASSERT_EQ(r.data.size(), 88u);
    EXPECT_EQ(r.data[2], 1);  // SD card state
    EXPECT_EQ(le32(r.data, 44), 3);  // recordings, converted to host order

    ASSERT_EQ(pb->getCameraVersion(kCamA, onReply), 0);
    ASSERT_TRUE(nextReply(r));
    EXPECT_EQ(std::string(r.data.begin(), r.data.end()), "3.2.1.18");

    // The SD-card record list: a count and 12-byte records in host order.
    ASSERT_EQ(pb->getVideoRecordInfo(kCamA, onReply), 0);
    ASSERT_TRUE(nextReply(r));
    ASSERT_GE(r.data.size(), 12u + 36);
    uint16_t count, year;
    std::memcpy(&count, &r.data[0], 2);
    EXPECT_EQ(count, 3);
    std::memcpy(&year, &r.data[12], 2);
    EXPECT_GE(year, 2024);
    EXPECT_EQ(le32(r.data, 20), 90);
    EXPECT_EQ(le32(r.data, 32), 60);
    EXPECT_EQ(le32(r.data, 44), 30);

    // Settings are echoed in host order; a six-field command keeps every field.
    ASSERT_EQ(pb->sendCmd1325(kCamA, 1, 2, 3, 4, 5, 6, onReply), 0);
    ASSERT_TRUE(nextReply(r));
    ASSERT_EQ(r.data.size(), 24u);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(le32(r.data, size_t(4 * i)), i + 1);
    ASSERT_EQ(pb->sendCameraSetting(kCamA, 7, onReply), 0);
    ASSERT_TRUE(nextReply(r));
    EXPECT_EQ(le32(r.data, 0), 7);

    // Pan-tilt has no reply callback; the camera counts the commands.
    ASSERT_EQ(pb->ctrlPTZDirection(kCamA, 3, 0, nullptr), 0);
    ASSERT_EQ(pb->stopCtrlPTZDirection(kCamA, nullptr), 0);
    bool counted = false;
    for (int i = 0; i < 100 && !counted; ++i) {
        counted = status(kCamA).find("\"commands\":2") != std::string::npos;
        if (!counted) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(counted) << status(kCamA);
    EXPECT_EQ(status(kCamA).find("\"authFailures\":0") != std::string::npos, true);
}

TEST_F(TnpCamSim, WrongPasswordIsRefused) {
    add(kCamA, "WrongPassword00");
    ASSERT_EQ(pb->connectCamera(kCamA, false), 0);
    ASSERT_TRUE(recorder.waitFor(std::string("error:") + kCamA + ":-3030"));
    pb->disconnectCamera(kCamA);
    add(kCamA, "Kp4Wz8Qm2Xr6Tn1");  // the right password for the other tests
}

TEST_F(TnpCamSim, DroppedSessionIsReportedAndConnectsAgain) {
    add(kCamOpen, "");
    ASSERT_EQ(pb->connectCamera(kCamOpen, false), 0);
    ASSERT_TRUE(recorder.waitFor(std::string("connect:") + kCamOpen + ":1:1"));  // relay
    sim->control(std::string("drop ") + kCamOpen);
    ASSERT_TRUE(recorder.waitFor(std::string("error:") + kCamOpen + ":-3012"));
    EXPECT_FALSE(pb->checkSession(kCamOpen));
    ASSERT_EQ(pb->connectCamera(kCamOpen, false), 0);
    ASSERT_TRUE(recorder.waitFor(std::string("state:") + kCamOpen + ":80") );
    for (int i = 0; i < 200 && recorder.matching(std::string("connect:") + kCamOpen).size() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(recorder.matching(std::string("connect:") + kCamOpen).back(), std::string("connect:") + kCamOpen + ":1:1");
    EXPECT_TRUE(pb->checkSession(kCamOpen));
    Reply r;
    ASSERT_EQ(pb->getCameraVersion(kCamOpen, onReply), 0);
    ASSERT_TRUE(nextReply(r));
    EXPECT_EQ(r.id, kCamOpen);
}

TEST_F(TnpCamSim, DisconnectDuringAConnectReturnsPromptly) {
    add(kCamSleepy, "Rj2Nf6Ua8Ce4Wp7", 1);  // woken by the connect, which takes 6 s
    ASSERT_EQ(pb->connectCamera(kCamSleepy, false), 0);
    ASSERT_TRUE(recorder.waitFor(std::string("state:") + kCamSleepy + ":30"));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(pb->disconnectCamera(kCamSleepy), 0);
    ASSERT_TRUE(recorder.waitFor(std::string("connect:") + kCamSleepy, 3000));
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_LT(ms, 2000);
    EXPECT_EQ(recorder.matching(std::string("connect:") + kCamSleepy)[0],
              std::string("connect:") + kCamSleepy + ":-3016:1");
    EXPECT_FALSE(pb->checkSession(kCamSleepy));
}
