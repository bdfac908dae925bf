// The TNP engine over the P2P layer, against a scripted camera in the test process: connect and
// authentication, command framing and byte order, pending commands and resend, malformed
// messages, the reorder queue, talk messages, a dropped session and a disconnect mid-connect.

#include "pbase/P2PCommand.h"
#include "pbase/P2PTalkFrame.h"
#include "pbase/PBCamera.h"
#include "pbase/p2p/CameraAuth.h"
#include "pbase/p2p/TNPEngine.h"
#include "tests/tnp/TnpTestSupport.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>
#include <future>
#include <utility>

using namespace pbase;
using namespace tnp_test;

namespace {

const char kPassword[] = "Kp4Wz8Qm2Xr6Tn1";

int threadsNamed(const std::string& name) {
    int count = 0;
    DIR* dir = opendir("/proc/self/task");
    if (!dir) return -1;
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        std::ifstream in(std::string("/proc/self/task/") + e->d_name + "/comm");
        std::string comm;
        std::getline(in, comm);
        if (comm == name) ++count;
    }
    closedir(dir);
    return count;
}

struct EngineFixture : ::testing::Test {
    ScriptedCamera device;
    RecordingHandler handler;
    std::unique_ptr<TNPEngine> engine;
    std::unique_ptr<TNPCamera> camera;

    void SetUp() override {
        ASSERT_TRUE(device.start());
        engine = std::make_unique<TNPEngine>(&handler);
        camera = std::make_unique<TNPCamera>(device.id());
        camera->password = kPassword;
        camera->serverString = device.rendezvous();
    }
    void TearDown() override {
        if (engine && camera) engine->disconnectCamera(camera.get());
        engine.reset();
        device.stop();
    }
    // Connects and waits for the hello command.
    void connect() {
        ASSERT_GE(engine->connectCamera(camera.get(), false), 0);
        ASSERT_TRUE(device.waitCommands(1));
    }
    int send(int type, std::vector<int32_t> words) {
        auto* c = new P2PCommand(type, int(words.size() * 4));
        for (size_t i = 0; i < words.size(); ++i) c->putInt32(int(i * 4), words[i]);
        int r = engine->sendP2PCommand(camera.get(), c);
        c->release();
        return r;
    }
    size_t pending() {
        PBLockGuard g(camera->pendingLock);
        return camera->pendingCommands.size();
    }
};

}  // namespace

TEST_F(EngineFixture, ConnectAuthenticatesEveryCommandWithAFreshNonce) {
    connect();
    EXPECT_TRUE(handler.waitFor([&] { return handler.connects.size() == 1; }));
    EXPECT_EQ(handler.snapshot(handler.states), (std::vector<int>{30, 50, 80}));
    EXPECT_EQ(handler.snapshot(handler.connects)[0], std::make_pair(0, true));
    EXPECT_EQ(device.keys(), (std::vector<std::string>{"Qw7rTz2Lk9PmXc4VbN8d"}));  // the default key
    EXPECT_EQ(engine->connectionCount(), 1u);
    EXPECT_EQ(threadsNamed("TNP_RECV_DATA"), 6);  // one per channel 0 to 5

    ASSERT_EQ(send(0x1311, {2, 7}), 0);
    ASSERT_TRUE(device.waitCommands(2));
    const auto cmds = device.commands();
    EXPECT_EQ(cmds[0].type, 0xFF00);
    EXPECT_EQ(cmds[0].ioType, 3);
    EXPECT_EQ(cmds[0].version, 2);
    EXPECT_EQ(cmds[0].number, 0);
    EXPECT_EQ(cmds[1].number, 1);
    EXPECT_EQ(cmds[1].payload, (std::vector<uint8_t>{0, 0, 0, 2, 0, 0, 0, 7}));  // network order
    std::string prefix;
    for (const WireCommand& c : cmds) {
        ASSERT_EQ(c.auth.size(), 31u) << c.auth;
        ASSERT_EQ(c.auth[15], ',');
        const std::string nonce = c.auth.substr(0, 15);
        EXPECT_EQ(c.auth.substr(16), makeAuthHash(nonce, kPassword));
        if (prefix.empty()) prefix = nonce.substr(0, 7);
        EXPECT_EQ(nonce.substr(0, 7), prefix);  // the per-connect prefix
    }
    EXPECT_NE(cmds[0].auth, cmds[1].auth);

    // A camera without a password gets "," and its own connect key.
    engine->disconnectCamera(camera.get());
    EXPECT_EQ(engine->connectionCount(), 0u);
    // a joined thread may stay listed by the kernel for a moment after it has ended
    omdtest::WaitFor([&] { return threadsNamed("TNP_RECV_DATA") == 0; });
    EXPECT_EQ(threadsNamed("TNP_RECV_DATA"), 0);
    camera->password.clear();
    camera->connectKey = "MyKey";
    connect();
    ASSERT_TRUE(device.waitCommands(3));
    EXPECT_EQ(device.commands()[2].auth, ",");
    EXPECT_EQ(device.keys().back(), "MyKey");
}

TEST_F(EngineFixture, RepliesReachTheirCommandsInHostOrder) {
    device.onCommand = [](ScriptedCamera& d, const WireCommand& c) {
        if (c.type == 0x1337) {
            std::vector<uint8_t> p = {0, 0, 1, 0, 9};  // 32-bit at 0 swapped back to host order
            d.reply(c, 0x1338, 0, p);
        } else if (c.type == 0x2347) {
            std::vector<uint8_t> p(12 + 12, 0);
            putBe16(&p[0], 1);
            putBe16(&p[12], 2026);
            p[14] = 12;
            p[15] = 14;
            putBe32(&p[20], 120);
            d.reply(c, 0x2348, 0, p);
        } else if (c.type == 0x2349 - 1) {
            d.send(0, ScriptedCamera::replyBody(0x2349, c.number, 0, {1}), 3);
        } else {
            d.reply(c, uint16_t(c.type + 1), 0);
        }
    };
    connect();
    EXPECT_EQ(send(0x1337, {5, 0}), 0);
    auto* list = new P2PCommand(0x2347, 0);
    EXPECT_EQ(engine->sendP2PCommand(camera.get(), list), 0);
    list->release();
    send(0x2348, {});
    ASSERT_TRUE(handler.waitFor([&] { return handler.commands.size() >= 3; }));
    const auto got = handler.snapshot(handler.commands);
    EXPECT_EQ(got[0].type, 0x1338);
    EXPECT_EQ(got[0].payload, (std::vector<uint8_t>{0, 1, 0, 0, 9}));
    EXPECT_EQ(got[1].type, 0x2348);
    uint16_t count, year;
    uint32_t seconds;
    std::memcpy(&count, &got[1].payload[0], 2);
    std::memcpy(&year, &got[1].payload[12], 2);
    std::memcpy(&seconds, &got[1].payload[20], 4);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(year, 2026);
    EXPECT_EQ(seconds, 120u);
    EXPECT_EQ(got[2].type, 0x2349);
    EXPECT_EQ(got[2].result, -3101);
    EXPECT_EQ(handler.snapshot(handler.errors), (std::vector<int>{-3101}));
    EXPECT_TRUE(handler.waitFor([&] { return true; }));
    EXPECT_EQ(pending(), 0u);
}

TEST_F(EngineFixture, RefusedAuthenticationAndFailedCommands) {
    device.onCommand = [](ScriptedCamera& d, const WireCommand& c) {
        d.reply(c, uint16_t(c.type == 0xFF00 ? 0xFF01 : c.type + 1), c.type == 0xFF00 ? 1 : 2);
    };
    connect();
    ASSERT_TRUE(handler.waitFor([&] { return !handler.errors.empty(); }));
    EXPECT_EQ(handler.snapshot(handler.errors)[0], -3030);
    EXPECT_EQ(camera->state.load(), 85);
    send(0x1300, {0});
    ASSERT_TRUE(handler.waitFor([&] { return handler.commands.size() == 1; }));
    EXPECT_EQ(handler.snapshot(handler.commands)[0].result, -3031);
    EXPECT_EQ(handler.snapshot(handler.errors), (std::vector<int>{-3030, -3031}));
}

TEST_F(EngineFixture, ResendUnderANewNumberAndUnknownNumbersClearThePending) {
    std::atomic<int> asked{0};
    device.onCommand = [&](ScriptedCamera& d, const WireCommand& c) {
        if (c.type == 0x1304 && asked++ == 0) {
            d.reply(c, 0x130C, 3);  // send it again
            return;
        }
        if (c.type == 0x1335) return;  // left unanswered
        d.reply(c, uint16_t(c.type + 1), 0);
    };
    connect();
    send(0x1304, {1});
    ASSERT_TRUE(handler.waitFor([&] { return handler.commands.size() == 1; }));
    auto cmds = device.commands();
    ASSERT_EQ(cmds.size(), 3u);
    EXPECT_EQ(cmds[1].payload, cmds[2].payload);  // the same bytes, converted once
    EXPECT_EQ(cmds[2].payload, (std::vector<uint8_t>{0, 0, 0, 1}));
    EXPECT_EQ(cmds[2].number, cmds[1].number + 1);
    EXPECT_NE(cmds[1].auth, cmds[2].auth);
    EXPECT_EQ(handler.snapshot(handler.commands)[0].result, 0);  // only the final reply is passed on

    send(0x1335, {1});
    send(0x1335, {2});
    ASSERT_TRUE(device.waitCommands(5));
    EXPECT_TRUE(handler.waitFor([&] { return true; }));
    EXPECT_EQ(pending(), 2u);
    // A reply nobody waits for: everything pending goes, numbering restarts at 0.
    device.send(0, ScriptedCamera::replyBody(0x1311, 999, 0, {}), 3);
    ASSERT_TRUE(handler.waitFor([&] { return handler.commands.size() == 2; }));
    EXPECT_EQ(pending(), 0u);
    EXPECT_EQ(camera->commandNumber.load(), 0);
}

TEST_F(EngineFixture, NumberingWrapsAfterTheLastNumber) {
    device.onCommand = [](ScriptedCamera&, const WireCommand&) {};  // never answers
    connect();
    camera->commandNumber = 0xFFFE;
    send(0x1300, {0});
    EXPECT_EQ(pending(), 2u);  // hello and this one
    send(0x1300, {0});         // sent as 0xFFFF: the table is cleared, numbering back at 0
    EXPECT_EQ(pending(), 0u);
    EXPECT_EQ(camera->commandNumber.load(), 0);
    send(0x1300, {0});
    ASSERT_TRUE(device.waitCommands(4));
    auto cmds = device.commands();
    EXPECT_EQ(cmds[1].number, 0xFFFE);
    EXPECT_EQ(cmds[2].number, 0xFFFF);
    EXPECT_EQ(cmds[3].number, 0);
}

TEST_F(EngineFixture, ShortRepliesAreDroppedAndOversizedHeadersEndTheChannel) {
    connect();
    ASSERT_TRUE(handler.waitFor([&] { return handler.states.size() >= 3; }));
    // Shorter than the command header, and an extra header longer than the body: dropped.
    device.send(0, std::vector<uint8_t>(20, 0), 3);
    auto lying = ScriptedCamera::replyBody(0x1301, 0, 0, {1, 2});
    putBe16(&lying[4], 500);
    device.send(0, lying, 3);
    // The channel goes on: a good reply still arrives.
    send(0x1300, {0});
    ASSERT_TRUE(handler.waitFor([&] { return handler.commands.size() == 1; }));
    EXPECT_EQ(handler.snapshot(handler.commands)[0].type, 0x1301);

    // A video channel's oversized header ends that thread without a report; channel 0 reports.
    std::vector<uint8_t> big(8, 0);
    putBe32(&big[4], 307200);
    device.write(3, big);
    std::vector<uint8_t> exact(8, 0);
    putBe32(&exact[4], 102400);
    device.write(0, exact);
    ASSERT_TRUE(handler.waitFor([&] { return !handler.errors.empty(); }));
    EXPECT_EQ(handler.snapshot(handler.errors), (std::vector<int>{-3040}));
}

TEST_F(EngineFixture, VideoInSequenceTalkAndAudio) {
    connect();
    ASSERT_GE(engine->startVideo(camera.get(), 0, 1), 0);
    ASSERT_TRUE(device.waitCommands(2));
    auto start = device.commands()[1];
    EXPECT_EQ(start.type, 0x2345);
    EXPECT_EQ(start.payload, (std::vector<uint8_t>{0, 1, 1, 0}));
    const uint8_t sc = start.payload[0];
    auto frame = [&](uint16_t seq, bool key) {
        return ScriptedCamera::frameBody(78, key ? 1 : 0, sc, seq, std::vector<uint8_t>(10, uint8_t(seq)));
    };
    device.send(2, frame(4, true));
    for (uint16_t s : {5, 7, 8, 6}) device.send(2, frame(s, false));
    device.send(2, std::vector<uint8_t>(10, 0));  // shorter than its frame information
    ASSERT_TRUE(handler.waitFor([&] { return handler.video.size() == 5; }));
    std::vector<uint16_t> order;
    for (const auto& v : handler.snapshot(handler.video)) order.push_back(v.seq);
    EXPECT_EQ(order, (std::vector<uint16_t>{4, 5, 6, 7, 8}));
    EXPECT_EQ(handler.snapshot(handler.video)[0].data, std::vector<uint8_t>(10, 4));

    // Audio of exactly 24 bytes makes no frame; a longer one does while listening.
    engine->startListen(camera.get());
    device.send(1, ScriptedCamera::frameBody(0x88, 0x0E, sc, 1, {}));
    device.send(1, ScriptedCamera::frameBody(0x88, 0x0E, sc, 2, std::vector<uint8_t>(8, 1)));
    ASSERT_TRUE(handler.waitFor([&] { return handler.audio.size() == 1; }));
    EXPECT_EQ(handler.snapshot(handler.audio)[0], std::vector<uint8_t>(8, 1));  // no whole block to decipher

    // Talk: ioType 2, frame information in network order, then the payload.
    P2PTalkFrame talk;
    uint8_t data[5] = {9, 8, 7, 6, 5};
    talk.data = data;
    talk.size = 5;
    talk.frameInfo[0] = 0x8A;
    talk.frameInfo[2] = 0x11;
    talk.frameInfo[6] = 3;
    talk.frameInfo[12] = 60;
    EXPECT_GE(engine->sendAudioFrame(camera.get(), &talk), 0);
    ASSERT_TRUE(device.waitTalk(1));
    const auto m = device.talk()[0];
    ASSERT_EQ(m.size(), 8u + 24 + 5);
    EXPECT_EQ(m[0], 2);  // the camera's version
    EXPECT_EQ(m[1], 2);
    EXPECT_EQ(be32(&m[4]), 29u);
    EXPECT_EQ(be16(&m[8]), 0x008A);
    EXPECT_EQ(m[10], 0x11);
    EXPECT_EQ(be16(&m[14]), 3);
    EXPECT_EQ(be32(&m[20]), 60u);
    EXPECT_EQ(std::vector<uint8_t>(m.end() - 5, m.end()), std::vector<uint8_t>(data, data + 5));

    // Playback: 0x2346 with a big-endian year.
    ASSERT_GE(engine->startVideo(camera.get(), 1796083200, 8), 0);  // 2026-12-01 00:00:00 UTC
    ASSERT_TRUE(device.waitCommands(4));
    auto playback = device.commands().back();
    EXPECT_EQ(playback.type, 0x2346);
    ASSERT_EQ(playback.payload.size(), 12u);
    EXPECT_EQ(be16(&playback.payload[4]), 2026);
    EXPECT_EQ(playback.payload[6], 12);
    EXPECT_EQ(playback.payload[7], 1);
}

TEST_F(EngineFixture, DroppedSessionIsReportedAndConnectsAgain) {
    connect();
    device.drop();
    ASSERT_TRUE(handler.waitFor([&] { return !handler.errors.empty(); }));
    EXPECT_EQ(handler.snapshot(handler.errors)[0], -3012);
    EXPECT_FALSE(engine->checkSession(camera.get()));
    P2PCommand* c = new P2PCommand(0x1300, 4);
    EXPECT_EQ(engine->sendP2PCommand(camera.get(), c), -10002);
    c->release();
    // The next connect gives the dead session back and opens a new one.
    ASSERT_TRUE(handler.waitFor([&] { return true; }));
    EXPECT_EQ(engine->connectCamera(camera.get(), false), 0);
    EXPECT_EQ(engine->connectionCount(), 1u);
    EXPECT_TRUE(engine->checkSession(camera.get()));
    EXPECT_EQ(handler.snapshot(handler.connects).back(), std::make_pair(0, true));
}

TEST_F(EngineFixture, DisconnectDuringAConnectReturnsPromptly) {
    device.admitDelayMs = 120000;  // far beyond the wait below: only the disconnect ends the connect
    const size_t asked = device.keys().size();
    auto connecting = std::async(std::launch::async, [&] { return engine->connectCamera(camera.get(), false); });
    ASSERT_TRUE(handler.waitFor([&] { return !handler.states.empty(); }));
    // the connect waits at the device, inside the library's connect
    ASSERT_TRUE(omdtest::PollUntil([&] { return device.keys().size() > asked; }));
    EXPECT_EQ(engine->disconnectCamera(camera.get()), 0);
    EXPECT_EQ(connecting.wait_for(std::chrono::milliseconds(omdtest::ScaledTimeout(30000))), std::future_status::ready);
    EXPECT_LT(connecting.get(), 0);
    EXPECT_EQ(engine->connectionCount(), 0u);
    EXPECT_FALSE(engine->checkSession(camera.get()));
    device.admitDelayMs = 0;
}

// The disconnect comes after "connecting" was reported, before the library has heard of the
// connect: the connect ends at once instead of waiting at the camera (which would hold it far
// beyond the wait below).
TEST_F(EngineFixture, DisconnectBeforeTheLibraryHasTheConnectEndsItAtOnce) {
    struct DisconnectOnConnecting : RecordingHandler {
        std::function<void()> onConnecting;
        void onCameraState(PBCamera* c, int state) override {
            RecordingHandler::onCameraState(c, state);
            if (state == 30 && onConnecting) std::exchange(onConnecting, nullptr)();
        }
    } disconnecting;
    TNPEngine own(&disconnecting);
    disconnecting.onConnecting = [&] {
        // Another thread disconnects while this one is about to call the library.
        std::async(std::launch::async, [&] { return own.disconnectCamera(camera.get()); }).get();
    };
    device.admitDelayMs = 120000;
    const size_t asked = device.keys().size();
    auto connecting = std::async(std::launch::async, [&] { return own.connectCamera(camera.get(), false); });
    ASSERT_EQ(connecting.wait_for(std::chrono::milliseconds(omdtest::ScaledTimeout(30000))), std::future_status::ready);
    EXPECT_EQ(connecting.get(), -3016);  // broken off by the user
    EXPECT_EQ(device.keys().size(), asked);  // the camera was never asked
    EXPECT_EQ(own.connectionCount(), 0u);
    EXPECT_FALSE(own.checkSession(camera.get()));
    device.admitDelayMs = 0;
    own.disconnectCamera(camera.get());
}

TEST_F(EngineFixture, NoFreeSessionAtTheCameraIsRetriedOnce) {
    device.busyAnswers = 1;
    connect();
    EXPECT_EQ(handler.snapshot(handler.tooMany), (std::vector<std::pair<int, bool>>{{3, false}}));
    EXPECT_EQ(handler.snapshot(handler.states), (std::vector<int>{30, 35, 30, 50, 80}));
}

// ---------------- reorder queue (no session needed) ----------------

namespace {

struct ReorderFixture : ::testing::Test {
    RecordingHandler handler;
    TNPEngine engine{&handler};
    TNPCamera camera{"TEST-TNP-000002-BBBBB"};
    void SetUp() override { camera.streamFlags = PBStreamVideoOn; }
    void frame(uint16_t seq, bool key = false) {
        auto b = ScriptedCamera::frameBody(78, key ? 1 : 0, 0, seq, {1, 2, 3});
        engine.processVideoData(&camera, b.data(), int(b.size()));
    }
    std::vector<uint16_t> seen() {
        std::vector<uint16_t> s;
        for (const auto& v : handler.video) s.push_back(v.seq);
        return s;
    }
    size_t queued() {
        PBLockGuard g(camera.reorderLock);
        return camera.reorderQueue.size();
    }
};

}  // namespace

TEST_F(ReorderFixture, OrderAcrossTheWrapAndLateFrames) {
    camera.lastVideoSeqNumber = 4;
    for (uint16_t s : {5, 7, 8, 6}) frame(s);
    EXPECT_EQ(seen(), (std::vector<uint16_t>{5, 6, 7, 8}));
    frame(3);  // late: deleted
    frame(8);  // repeated: deleted
    EXPECT_EQ(queued(), 0u);

    frame(65534, true);
    for (uint16_t s : {0, 65535, 2, 1}) frame(s);  // the sequence wraps
    EXPECT_EQ(seen(), (std::vector<uint16_t>{5, 6, 7, 8, 65534, 65535, 0, 1, 2}));
    EXPECT_EQ(camera.lastVideoSeqNumber.load(), 2);
}

TEST_F(ReorderFixture, AKeyFrameSkipsTheGapAndTheQueueIsBounded) {
    camera.lastVideoSeqNumber = 10;
    frame(13);
    frame(15);
    frame(14, true);  // restarts the sequence: 13 is behind it now, 15 follows
    EXPECT_EQ(seen(), (std::vector<uint16_t>{14, 15}));
    EXPECT_EQ(queued(), 0u);

    // A gap that never fills: the queue stops at its cap and gives the waiting frames up.
    for (uint16_t s = 17; s < 17 + TNPEngine::kReorderQueueCap; ++s) frame(s);
    EXPECT_EQ(queued(), TNPEngine::kReorderQueueCap);
    frame(uint16_t(17 + TNPEngine::kReorderQueueCap));
    EXPECT_EQ(queued(), 0u);
    frame(500, true);
    frame(501);
    EXPECT_EQ(seen(), (std::vector<uint16_t>{14, 15, 500, 501}));

    // With video off nothing is taken.
    camera.streamFlags = 0;
    frame(502);
    EXPECT_EQ(seen().size(), 4u);
}
