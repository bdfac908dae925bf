// The engine facade with the TNP engine against tools/camsim through the P2P layer: connect
// states, commands and their replies, record lists, a refused password, a dropped session, a
// wake-up connect and a disconnect during one; live video to the first decoded picture.

#include "pbase/PBMemory.h"
#include "pbase/PBaseImpl.h"
#include "pbase/PBaseParts.h"
#include "pbase/p2p/TNPEngine.h"
#include "pbase/video/PBVideoFrame.h"
#include "pbase/video/VideoEngine.h"
#include "tests/support/CamSimProcess.h"
#include "tests/support/EngineEventLog.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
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
     "sleep": {"asleep": true, "wakeDelayMs": 3600000}}
  ]
})";

const char kCamA[] = "E2E-TNP-000001-AAAAA";
const char kCamOpen[] = "E2E-TNP-000002-BBBBB";
const char kCamSleepy[] = "E2E-TNP-000003-CCCCC";

using Recorder = engine_test::EngineEventLog;
using engine_test::Reply;
using engine_test::le32;
using engine_test::nextReply;
using engine_test::onReply;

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
        PBaseParts parts = defaultPBaseParts();
        // A video engine of this facade's own (the process-wide one keeps its first handler).
        parts.videoEngine = [this](VideoEngineHandler* h) -> VideoEngine* {
            video = std::make_unique<VideoEngine>(h);
            return video.get();
        };
        pb = std::make_unique<PBaseImpl>(parts);
        pb->setHandler(&recorder);
        ASSERT_EQ(pb->start(), 0);
    }
    void TearDown() override {
        for (const char* id : {kCamA, kCamOpen, kCamSleepy}) pb->disconnectCamera(id);
        pb.reset();
        video.reset();
    }
    void add(const std::string& id, const std::string& password, int wakeup = 0) {
        pb->registerCamera(id, 0, "admin", password, wakeup, sim->rendezvous(), "");
    }
    std::string status(const std::string& id) { return sim->control("status " + id); }
    // A number field of the camera's status; -1 when missing.
    int statusNumber(const std::string& id, const std::string& name) {
        const std::string text = status(id), key = "\"" + name + "\":";
        const size_t at = text.find(key);
        return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + key.size());
    }

    static CamSimProcess* sim;
    Recorder recorder;
    std::unique_ptr<VideoEngine> video;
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
    omdtest::WaitFor([&] { return counted = status(kCamA).find("\"commands\":2") != std::string::npos; });
    EXPECT_TRUE(counted) << status(kCamA);
    EXPECT_EQ(status(kCamA).find("\"authFailures\":0") != std::string::npos, true);
}

// Connect, then live video to the first decoded picture: H.264 from a camera with a password
// (key frames enciphered), H.265 from one without.
TEST_F(TnpCamSim, LiveVideoReachesTheHandlerAsI420) {
    struct Case {
        const char* id;
        const char* password;
        int width, height;
    };
    for (const Case& c : {Case{kCamA, "Kp4Wz8Qm2Xr6Tn1", 320, 240}, Case{kCamOpen, "", 352, 288}}) {
        SCOPED_TRACE(c.id);
        const std::string id = c.id;
        add(id, c.password);
        ASSERT_EQ(pb->connectCamera(id, false), 0);
        ASSERT_TRUE(recorder.waitFor("connect:" + id));
        EXPECT_EQ(recorder.matching("state:" + id),
                  (std::vector<std::string>{"state:" + id + ":30", "state:" + id + ":50", "state:" + id + ":80"}));
        ASSERT_EQ(pb->startLiveVideo(id, 1, nullptr), 0);
        const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
        ASSERT_TRUE(recorder.waitFor("frame:" + id + ":")) << status(id);
        const std::string first = recorder.matching("frame:" + id + ":")[0];
        EXPECT_EQ(first, "frame:" + id + ":" + size + ":" + std::to_string(c.width * c.height * 3 / 2) + ":live");
        // The first frame's state 99 is never passed on to the application.
        EXPECT_TRUE(recorder.matching("state:" + id + ":99").empty());
        EXPECT_EQ(pb->stopVideo(id), 0);
    }
}

TEST_F(TnpCamSim, WrongPasswordIsRefused) {
    add(kCamA, "WrongPassword00");
    ASSERT_EQ(pb->connectCamera(kCamA, false), 0);
    ASSERT_TRUE(recorder.waitFor(std::string("error:") + kCamA + ":-3030"));
    pb->disconnectCamera(kCamA);
    add(kCamA, "Kp4Wz8Qm2Xr6Tn1");  // the right password for the other tests
}

// Every session of a camera that drops again and again gives its receive buffers back: one
// session's worth while connected, none once disconnected.
TEST_F(TnpCamSim, DroppedSessionIsReportedAndConnectsAgain) {
    auto eventually = [](const std::function<bool()>& done) {
        return omdtest::WaitFor(done);
    };
    auto buffersBecome = [&](int count) { return eventually([&] { return PageBuffer::liveCount() == count; }); };
    const std::string errors = std::string("error:") + kCamOpen + ":-3012";
    const std::string connects = std::string("connect:") + kCamOpen;
    add(kCamOpen, "");
    ASSERT_EQ(pb->connectCamera(kCamOpen, false), 0);
    ASSERT_TRUE(recorder.waitFor(connects + ":1:1"));  // relay
    for (size_t round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        EXPECT_TRUE(buffersBecome(TNPEngine::kChannelCount)) << PageBuffer::liveCount();
        // The client has its session before the camera has taken it (and earlier ones may not
        // have ended there yet): drop once the camera holds just this one.
        ASSERT_TRUE(eventually([&] { return statusNumber(kCamOpen, "sessions") == 1; })) << status(kCamOpen);
        sim->control(std::string("drop ") + kCamOpen);
        ASSERT_TRUE(eventually([&] { return recorder.matching(errors).size() >= round; }));
        EXPECT_FALSE(pb->checkSession(kCamOpen));
        ASSERT_EQ(pb->connectCamera(kCamOpen, false), 0);
        ASSERT_TRUE(eventually([&] { return recorder.matching(connects).size() >= round + 1; }));
        EXPECT_EQ(recorder.matching(connects).back(), connects + ":1:1");
        EXPECT_TRUE(pb->checkSession(kCamOpen));
    }
    EXPECT_TRUE(buffersBecome(TNPEngine::kChannelCount)) << PageBuffer::liveCount();
    Reply r;
    ASSERT_EQ(pb->getCameraVersion(kCamOpen, onReply), 0);
    ASSERT_TRUE(nextReply(r));
    EXPECT_EQ(r.id, kCamOpen);
    pb->disconnectCamera(kCamOpen);
    EXPECT_EQ(PageBuffer::liveCount(), 0);
}

// The sleeping camera wakes only when the control command tells it to (its own delay is an
// hour), so a wake-up connect waits at the camera for as long as the test likes.
TEST_F(TnpCamSim, WakeUpConnectGoesOnOnceTheCameraWakes) {
    const std::string id = kCamSleepy;
    sim->control("sleep " + id);
    add(id, "Rj2Nf6Ua8Ce4Wp7", 1);
    ASSERT_EQ(pb->connectCamera(id, false), 0);
    ASSERT_TRUE(omdtest::WaitFor([&] { return statusNumber(id, "waking") == 1; })) << status(id);
    EXPECT_TRUE(recorder.matching("connect:" + id).empty());  // the connect waits for the camera
    EXPECT_EQ(recorder.matching("state:" + id), (std::vector<std::string>{"state:" + id + ":30"}));
    sim->control("wake " + id);
    ASSERT_TRUE(recorder.waitFor("connect:" + id));
    EXPECT_EQ(recorder.matching("connect:" + id), (std::vector<std::string>{"connect:" + id + ":0:1"}));
    EXPECT_EQ(recorder.matching("state:" + id),
              (std::vector<std::string>{"state:" + id + ":30", "state:" + id + ":50", "state:" + id + ":80"}));
    EXPECT_TRUE(pb->checkSession(id));
}

// A disconnect while the camera is being woken breaks the connect: it ends with the break's
// code, not with the library's time-out (-3003) nor a session once the camera wakes.
TEST_F(TnpCamSim, DisconnectDuringAWakeUpConnectBreaksIt) {
    const std::string id = kCamSleepy;
    sim->control("sleep " + id);
    add(id, "Rj2Nf6Ua8Ce4Wp7", 1);
    ASSERT_EQ(pb->connectCamera(id, false), 0);
    ASSERT_TRUE(omdtest::WaitFor([&] { return statusNumber(id, "waking") == 1; })) << status(id);
    EXPECT_EQ(pb->disconnectCamera(id), 0);
    ASSERT_TRUE(recorder.waitFor("connect:" + id, 60000));
    EXPECT_EQ(recorder.matching("connect:" + id), (std::vector<std::string>{"connect:" + id + ":-3016:1"}));
    EXPECT_FALSE(pb->checkSession(id));
    EXPECT_NE(status(id).find("\"asleep\":true"), std::string::npos) << status(id);
    // Woken now, the camera lets its waiting connect go; the broken one stays broken.
    sim->control("wake " + id);
    ASSERT_TRUE(omdtest::WaitFor([&] { return statusNumber(id, "waking") == 0; })) << status(id);
    EXPECT_FALSE(pb->checkSession(id));
    EXPECT_EQ(recorder.matching("connect:" + id).size(), 1u);
}

namespace {

// One callback per reply code, so that a reply reaching another code's callback shows.
struct Routed {
    int code;
    std::string id;
    int result;
    std::vector<uint8_t> data;
};
std::mutex g_routedLock;
std::vector<Routed> g_routed;

template <int Code>
void routed(const std::string& id, int result, const void* data, int size) {
    Routed r{Code, id, result, {}};
    if (data && size > 0) r.data.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    std::lock_guard<std::mutex> lock(g_routedLock);
    g_routed.push_back(r);
}

struct CommandRow {
    int reply;
    std::function<int(PBaseImpl&)> send;
    int32_t expect;  // the host-order value at offset 0 of the echo; INT32_MIN: not checked
};

#define ROW(code, call, expect) \
    CommandRow { code, [](PBaseImpl& pb) { return pb.call; }, expect }

}  // namespace

TEST_F(TnpCamSim, EveryCommandReplyReachesItsOwnCallback) {
    add(kCamA, "Kp4Wz8Qm2Xr6Tn1");
    ASSERT_EQ(pb->connectCamera(kCamA, false), 0);
    ASSERT_TRUE(recorder.waitFor(std::string("connect:") + kCamA));
    const int32_t none = INT32_MIN;
    const std::vector<CommandRow> rows = {
        ROW(0x1312, setVideoResolution(kCamA, 1, routed<0x1312>), 1),
        ROW(0x132A, sendCmd1329(kCamA, 5, routed<0x132A>), 5),
        ROW(0x1322, sendCmd1321(kCamA, 6, 0, 0, routed<0x1322>), 6),
        ROW(0x130F, sendCmd1302(kCamA, "Hall", routed<0x130F>), none),
        ROW(0x1310, sendCmd1309(kCamA, routed<0x1310>), 0),
        ROW(0x130C, sendCmd1304(kCamA, false, routed<0x130C>), 1),
        ROW(0x130D, sendCmd1305(kCamA, true, routed<0x130D>), 0),
        ROW(0x1320, sendCmd131F(kCamA, 9, routed<0x1320>), 9),
        ROW(0x130B, sendCmd130A(kCamA, false, routed<0x130B>), 1),
        ROW(0x1316, sendCmd1315(kCamA, 4, routed<0x1316>), 4),
        ROW(0x132E, sendCmd132D(kCamA, 7, routed<0x132E>), 1),
        ROW(0x1330, sendCmd132F(kCamA, 0, routed<0x1330>), 0),
        ROW(0x1328, sendCmd1327(kCamA, routed<0x1328>), 0),
        ROW(0x132C, sendCmd132B(kCamA, 11, 12, 13, 14, 15, 16, routed<0x132C>), 11),
        ROW(0x1336, sendCmd1335(kCamA, 21, routed<0x1336>), 21),
        ROW(0x1332, sendCmd1331(kCamA, 22, routed<0x1332>), 22),
        ROW(0x1334, sendCmd1333(kCamA, 23, routed<0x1334>), 23),
        ROW(0x133A, sendCmd1339(kCamA, routed<0x133A>), 0),
        ROW(0x1342, sendCmd1341(kCamA, routed<0x1342>), 0),
        ROW(0x1344, sendCmd1343(kCamA, routed<0x1344>), 0),
        ROW(0x1340, sendCmd133F(kCamA, 24, routed<0x1340>), 24),
        ROW(0x1348, sendCmd1347(kCamA, 25, routed<0x1348>), 25),
        ROW(0x134A, sendCmd1349(kCamA, routed<0x134A>), 0),
        ROW(0x1346, sendCmd1345(kCamA, 26, routed<0x1346>), 26),
        ROW(0x03C1, sendCmd03C0(kCamA, 27, routed<0x03C1>), 27),
        ROW(0x133C, sendCmd133B(kCamA, 28, routed<0x133C>), 28),
        ROW(0x133E, sendCmd133D(kCamA, routed<0x133E>), 0),
        ROW(0x1350, sendCmd134F(kCamA, 29, routed<0x1350>), 29),
        ROW(0x1352, sendCmd1351(kCamA, 30, routed<0x1352>), 30),
        ROW(0x1356, sendCmd1355(kCamA, routed<0x1356>), none),
        ROW(0x4001, sendCmd4000(kCamA, routed<0x4001>), none),
        ROW(0x4003, sendCmd4002(kCamA, 31, routed<0x4003>), 31),
        ROW(0x400D, sendCmd4006(kCamA, 32, routed<0x400D>), 32),
        ROW(0x4008, sendCmd4007(kCamA, 33, 34, routed<0x4008>), 33),
        ROW(0x400A, sendCmd4009(kCamA, 35, 36, routed<0x400A>), 35),
        ROW(0x400C, sendCmd400B(kCamA, 37, routed<0x400C>), 37),
        ROW(0x4011, sendCmd4010(kCamA, 38, routed<0x4011>), 38),
    };
    for (const CommandRow& row : rows) ASSERT_EQ(row.send(*pb), 0) << std::hex << row.reply;
    std::vector<Routed> got;
    omdtest::WaitFor([&] {
        std::lock_guard<std::mutex> lock(g_routedLock);
        got = g_routed;
        return got.size() >= rows.size();
    });
    ASSERT_EQ(got.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "reply 0x" << std::hex << rows[i].reply);
        EXPECT_EQ(got[i].code, rows[i].reply);  // the camera answers in order, on its own callback
        EXPECT_EQ(got[i].id, kCamA);
        EXPECT_EQ(got[i].result, 0);
        if (rows[i].expect != none) { EXPECT_EQ(le32(got[i].data, 0), rows[i].expect); }
    }
    EXPECT_EQ(std::string(got[3].data.begin(), got[3].data.end()), std::string("Hall", 5));
}
