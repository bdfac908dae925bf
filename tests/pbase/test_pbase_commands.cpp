// Every camera command: request code, payload bytes, response code and the callback it reaches.

#include "PBaseFakes.h"

#include "pbase/PBCameraManager.h"

#include <gtest/gtest.h>

using namespace pbase;
using namespace pbase_test;

namespace {

// Collects one string per callback call from whichever thread delivers it; the mutex is needed
// because replies may arrive on a thread other than the test's.
struct Reached {
    std::mutex mutex;
    std::vector<std::string> calls;
    void add(const std::string& e) {
        std::lock_guard<std::mutex> lk(mutex);
        calls.push_back(e);
    }
    // Returns everything gathered so far and empties the list, so each check sees only the calls
    // since the previous take.
    std::vector<std::string> take() {
        std::lock_guard<std::mutex> lk(mutex);
        auto out = calls;
        calls.clear();
        return out;
    }
};
// Shared by every test in this file, so each test calls take() once before its own checks to drop
// leftovers.
Reached g_reached;

// N marks which registration answered, so a test can tell whether the callback it passed or an
// earlier stored one was reached.
template <int N>
void callback(const std::string& id, int result, const void* data, int size) {
    // Copies exactly size bytes as text; an empty reply with size 0 gives an empty payload, as in
    // "3:tnp:0:".
    std::string payload(static_cast<const char*>(data), static_cast<size_t>(size));
    g_reached.add(std::to_string(N) + ":" + id + ":" + std::to_string(result) + ":" + payload);
}

using Bytes = std::vector<uint8_t>;

// Builds the expected wire bytes: four little-endian bytes per word. For example le({200}) gives
// C8 00 00 00, and le({-5}) goes through uint32_t 0xFFFFFFFB to FB FF FF FF.
Bytes le(std::initializer_list<int32_t> words) {
    Bytes out;
    for (int32_t w : words)
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(w) >> (8 * i)));
    return out;
}

// One row of the command table: a label for the trace, a call that runs the command through the
// facade, the request code and payload the engine must receive, and the reply code that must reach
// the callback.
struct CommandCase {
    const char* name;
    std::function<int(PBase&, const std::string&, PBResultCallback)> call;
    int request;
    int response;  // 0: the callback is ignored
    Bytes payload;
};

}  // namespace

// Each command is checked once per camera kind, against both kinds' fake engines.
TEST(PBaseCommands, EveryCommandTable) {
    using P = PBase;
    using S = const std::string&;
    using C = PBResultCallback;
    // The payload is what the facade builds, which need not mirror the arguments:
    // sendCmd1304(true) sends word 0 and false sends 1, sendCmd1321(7, 8, 9) sends 7 and then
    // seven zero words, and sendCmd132B puts an extra word 7 third. Most reply codes are the
    // request plus one, but some are not (0x1302 is answered by 0x130F, 0x4006 by 0x400D).
    const std::vector<CommandCase> cases = {
        {"getCameraInfo", [](P& p, S id, C cb) { return p.getCameraInfo(id, cb); }, 0x0330, 0x0331, le({0})},
        {"getCameraVersion", [](P& p, S id, C cb) { return p.getCameraVersion(id, cb); }, 0x1300, 0x1301, le({0})},
        {"setVideoResolution", [](P& p, S id, C cb) { return p.setVideoResolution(id, 1, cb); }, 0x1311, 0x1312, le({1, 0})},
        {"sendCmd1329", [](P& p, S id, C cb) { return p.sendCmd1329(id, -5, cb); }, 0x1329, 0x132A, le({-5})},
        {"sendCmd1321", [](P& p, S id, C cb) { return p.sendCmd1321(id, 7, 8, 9, cb); }, 0x1321, 0x1322, le({7, 0, 0, 0, 0, 0, 0, 0})},
        {"sendCmd1302", [](P& p, S id, C cb) { return p.sendCmd1302(id, "abc", cb); }, 0x1302, 0x130F, Bytes{'a', 'b', 'c', 0}},
        {"sendCmd1302 empty", [](P& p, S id, C cb) { return p.sendCmd1302(id, "", cb); }, 0x1302, 0x130F, Bytes{0}},
        {"sendCmd1308", [](P& p, S id, C cb) { return p.sendCmd1308(id, cb); }, 0x1308, 0, le({0})},
        {"sendCmd1309", [](P& p, S id, C cb) { return p.sendCmd1309(id, cb); }, 0x1309, 0x1310, le({0})},
        {"sendCmd1304 true", [](P& p, S id, C cb) { return p.sendCmd1304(id, true, cb); }, 0x1304, 0x130C, le({0})},
        {"sendCmd1304 false", [](P& p, S id, C cb) { return p.sendCmd1304(id, false, cb); }, 0x1304, 0x130C, le({1})},
        {"sendCmd1305", [](P& p, S id, C cb) { return p.sendCmd1305(id, false, cb); }, 0x1305, 0x130D, le({1})},
        {"sendCmd131F", [](P& p, S id, C cb) { return p.sendCmd131F(id, 200, cb); }, 0x131F, 0x1320, le({200})},
        {"sendCmd130A", [](P& p, S id, C cb) { return p.sendCmd130A(id, true, cb); }, 0x130A, 0x130B, le({0})},
        {"sendCmd1315", [](P& p, S id, C cb) { return p.sendCmd1315(id, 255, cb); }, 0x1315, 0x1316, le({255})},
        {"sendCmd132D", [](P& p, S id, C cb) { return p.sendCmd132D(id, 5, cb); }, 0x132D, 0x132E, Bytes{1, 0, 0, 0}},
        {"sendCmd132F", [](P& p, S id, C cb) { return p.sendCmd132F(id, 0, cb); }, 0x132F, 0x1330, Bytes{0, 0, 0, 0}},
        {"sendCmd1325", [](P& p, S id, C cb) { return p.sendCmd1325(id, 250, 2, 3, 4, 5, 6, cb); }, 0x1325, 0x1326, le({250, 2, 3, 4, 5, 6})},
        {"sendCmd1327", [](P& p, S id, C cb) { return p.sendCmd1327(id, cb); }, 0x1327, 0x1328, Bytes(24, 0)},
        {"sendCmd132B", [](P& p, S id, C cb) { return p.sendCmd132B(id, 1, 2, 3, 4, 5, 6, cb); }, 0x132B, 0x132C, le({1, 2, 7, 3, 4, 5, 6})},
        {"sendCmd1335", [](P& p, S id, C cb) { return p.sendCmd1335(id, 11, cb); }, 0x1335, 0x1336, le({11})},
        {"sendCmd1331", [](P& p, S id, C cb) { return p.sendCmd1331(id, 12, cb); }, 0x1331, 0x1332, le({12})},
        {"sendCmd1333", [](P& p, S id, C cb) { return p.sendCmd1333(id, 13, cb); }, 0x1333, 0x1334, le({13})},
        {"sendCameraSetting", [](P& p, S id, C cb) { return p.sendCameraSetting(id, 14, cb); }, 0x1337, 0x1338, le({14, 7})},
        {"sendCmd1339", [](P& p, S id, C cb) { return p.sendCmd1339(id, cb); }, 0x1339, 0x133A, Bytes(8, 0)},
        {"sendCmd1341", [](P& p, S id, C cb) { return p.sendCmd1341(id, cb); }, 0x1341, 0x1342, le({0})},
        {"sendCmd1343", [](P& p, S id, C cb) { return p.sendCmd1343(id, cb); }, 0x1343, 0x1344, le({0})},
        {"sendCmd133F", [](P& p, S id, C cb) { return p.sendCmd133F(id, 15, cb); }, 0x133F, 0x1340, le({15})},
        {"sendCmd1347", [](P& p, S id, C cb) { return p.sendCmd1347(id, 16, cb); }, 0x1347, 0x1348, le({16})},
        {"sendCmd1349", [](P& p, S id, C cb) { return p.sendCmd1349(id, cb); }, 0x1349, 0x134A, le({0})},
        {"sendCmd1345", [](P& p, S id, C cb) { return p.sendCmd1345(id, 17, cb); }, 0x1345, 0x1346, le({17})},
        {"sendCmd03C0", [](P& p, S id, C cb) { return p.sendCmd03C0(id, 18, cb); }, 0x03C0, 0x03C1, le({18})},
        {"sendCmd133B", [](P& p, S id, C cb) { return p.sendCmd133B(id, 19, cb); }, 0x133B, 0x133C, le({19})},
        {"sendCmd133D", [](P& p, S id, C cb) { return p.sendCmd133D(id, cb); }, 0x133D, 0x133E, le({0})},
        {"sendCmd134F", [](P& p, S id, C cb) { return p.sendCmd134F(id, 20, cb); }, 0x134F, 0x1350, le({20})},
        {"sendCmd1351", [](P& p, S id, C cb) { return p.sendCmd1351(id, 21, cb); }, 0x1351, 0x1352, le({21})},
        {"sendCmd1355", [](P& p, S id, C cb) { return p.sendCmd1355(id, cb); }, 0x1355, 0x1356, Bytes{}},
        {"sendCmd4000", [](P& p, S id, C cb) { return p.sendCmd4000(id, cb); }, 0x4000, 0x4001, Bytes{}},
        {"sendCmd4002", [](P& p, S id, C cb) { return p.sendCmd4002(id, 22, cb); }, 0x4002, 0x4003, le({22})},
        {"sendCmd4006", [](P& p, S id, C cb) { return p.sendCmd4006(id, 23, cb); }, 0x4006, 0x400D, le({23})},
        {"sendCmd4007", [](P& p, S id, C cb) { return p.sendCmd4007(id, 24, 25, cb); }, 0x4007, 0x4008, le({24, 25})},
        {"sendCmd4009", [](P& p, S id, C cb) { return p.sendCmd4009(id, 26, 27, cb); }, 0x4009, 0x400A, le({26, 27})},
        {"sendCmd400B", [](P& p, S id, C cb) { return p.sendCmd400B(id, 28, cb); }, 0x400B, 0x400C, le({28})},
        {"sendCmd4010", [](P& p, S id, C cb) { return p.sendCmd4010(id, 29, cb); }, 0x4010, 0x4011, le({29})},
        {"ctrlPTZDirection", [](P& p, S id, C cb) { return p.ctrlPTZDirection(id, 3, 0, cb); }, 0x4012, 0, le({3, 0})},
        {"stopCtrlPTZDirection", [](P& p, S id, C cb) { return p.stopCtrlPTZDirection(id, cb); }, 0x4013, 0, Bytes{}},
        {"sendCmd4014", [](P& p, S id, C cb) { return p.sendCmd4014(id, cb); }, 0x4014, 0, Bytes{}},
        {"sendCmd4015", [](P& p, S id, C cb) { return p.sendCmd4015(id, 30, 31, cb); }, 0x4015, 0, le({30, 31})},
    };

    // Kind 0 is registered as "tnp" and kind 1 as "tutk"; each kind has its own fake engine.
    FakeWorld world;
    for (int kind : {0, 1}) {
        const std::string id = kind == 0 ? "tnp" : "tutk";
        PBCamera* camera = world.add(id, kind);
        camera->nextSessionCount = 7;
        FakeP2PEngine& engine = world.engine(kind);
        // Drops any callback calls left from setting up this kind.
        g_reached.take();
        for (const CommandCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " on " + id);
            // Empties the engine's record so that callsOf below sees only this row's sends.
            engine.clear();
            // An empty id gives -10007 and an unknown one -10004; the size check below proves
            // neither of them sent anything.
            EXPECT_EQ(c.call(*world.pb, "", &callback<1>), -10007);
            EXPECT_EQ(c.call(*world.pb, "nobody", &callback<1>), -10004);
            ASSERT_EQ(c.call(*world.pb, id, &callback<1>), 0);
            // The command runs on the camera's thread, so the engine records it only once the
            // queued work has been drained.
            world.drain(id);
            auto sent = engine.callsOf("command");
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].type, c.request);
            EXPECT_EQ(sent[0].bytes, c.payload);
            EXPECT_EQ(sent[0].cameraID, id);

            // Replies with payload "ok" and result 3, which must arrive as exactly one call of
            // callback<1>.
            if (c.response) {
                engine.reply(camera, c.response, {'o', 'k'}, 3);
                EXPECT_EQ(g_reached.take(), (std::vector<std::string>{"1:" + id + ":3:ok"}));
            } else {
                // No callback is stored for these: neither the request nor the next code answers.
                engine.reply(camera, c.request, {'n'}, 0);
                // The row's request code plus one is answered too, since that is the code most
                // rows use for their reply.
                engine.reply(camera, c.request + 1, {'n'}, 0);
                EXPECT_TRUE(g_reached.take().empty());
            }
        }
    }
}

// The record list request differs by kind: kind 1 sends 0x0318 with a 24-byte payload built from
// the clock, while kind 0 sends 0x2347 with no payload.
TEST(PBaseCommands, RecordListByCameraKind) {
    FakeWorld world;
    PBCamera* tutk = world.add("tutk", 1);
    PBCamera* tnp = world.add("tnp", 0);
    struct tm t {};
    t.tm_year = 124;
    t.tm_mon = 2;
    t.tm_mday = 1;
    t.tm_min = 30;
    // Fixes the fake clock, so the time bytes in the kind-1 payload are the same on every run.
    world.clock->nowValue = timegm(&t);  // 2024-03-01 00:30:00 UTC
    g_reached.take();

    ASSERT_EQ(world.pb->getVideoRecordInfo("tutk", &callback<2>), 0);
    world.drain("tutk");
    auto sent = world.engine(1).callsOf("command");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, 0x0318);
    // The expected payload is one word, then two 8-byte groups, then four zero bytes: 24 bytes in
    // all.
    Bytes expected = le({111});
    for (uint8_t b : {0xE8, 0x07, 0x02, 0x1D, 0x00, 0x00, 0x1E, 0x00}) expected.push_back(b);
    for (uint8_t b : {0xE8, 0x07, 0x03, 0x01, 0x00, 0x00, 0x1E, 0x00}) expected.push_back(b);
    for (int i = 0; i < 4; ++i) expected.push_back(0);
    EXPECT_EQ(sent[0].bytes, expected);
    // The reply code 0x0319 reaches callback<2> with result 1 and payload "r".
    world.engine(1).reply(tutk, 0x0319, {'r'}, 1);
    EXPECT_EQ(g_reached.take(), (std::vector<std::string>{"2:tutk:1:r"}));

    ASSERT_EQ(world.pb->getVideoRecordInfo("tnp", &callback<3>), 0);
    world.drain("tnp");
    sent = world.engine(0).callsOf("command");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, 0x2347);
    EXPECT_TRUE(sent[0].bytes.empty());
    // An empty reply with result 0 reaches callback<3> as an empty payload.
    world.engine(0).reply(tnp, 0x2348, {}, 0);
    EXPECT_EQ(g_reached.take(), (std::vector<std::string>{"3:tnp:0:"}));
}

// Callbacks are stored by reply code and not by camera or call, so a later registration replaces
// an earlier one for every camera.
TEST(PBaseCommands, CallbacksAreSharedPerResponseCode) {
    FakeWorld world;
    PBCamera* a = world.add("A", 0);
    PBCamera* b = world.add("B", 1);
    g_reached.take();
    ASSERT_EQ(world.pb->sendCmd4002("A", 1, &callback<4>), 0);
    // Replaces callback<4>, so both replies below reach callback<5>, even the one for camera A.
    ASSERT_EQ(world.pb->sendCmd4002("B", 2, &callback<5>), 0);
    ASSERT_EQ(world.pb->sendCmd4002("A", 3, nullptr), 0);  // keeps the stored callback
    world.drain("A");
    world.drain("B");
    // Kind 0 and kind 1 engines both answer 0x4003; the two results (0 and 4) keep the two calls
    // apart.
    world.engine(0).reply(a, 0x4003, {}, 0);
    world.engine(1).reply(b, 0x4003, {}, 4);
    EXPECT_EQ(g_reached.take(), (std::vector<std::string>{"5:A:0:", "5:B:4:"}));
    // A reply whose code has no callback is dropped.
    world.engine(0).reply(a, 0x7777, {'x'}, 0);
    EXPECT_TRUE(g_reached.take().empty());
    // A failed send is reported to no one.
    world.engine(0).commandResult = -10002;
    ASSERT_EQ(world.pb->sendCmd4002("A", 1, &callback<6>), 0);
    world.drain("A");
    EXPECT_TRUE(g_reached.take().empty());
}
