// The TUTK engine over a scripted IOTC/AV library: library start, the login with the drawn nonce
// and hash, breaking off a connect or a login, which receive errors end a thread, the video
// commands, command replies and talk audio.

#include "pbase/P2PCommand.h"
#include "pbase/P2PTalkFrame.h"
#include "pbase/PBCamera.h"
#include "pbase/p2p/CameraAuth.h"
#include "pbase/p2p/TUTKEngine.h"
#include "tests/tnp/TnpTestSupport.h"
#include "tests/tutk/TutkTestSupport.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <thread>

using namespace pbase;
using tnp_test::RecordingHandler;
using tutk_test::ScriptedLibrary;

namespace {

const char kId[] = "testiotc00000001abcd";
const char kPassword[] = "Hy8Qa4Zl2Pe6Rf0";

class TutkEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine = std::make_unique<TUTKEngine>(&handler, &lib);
        camera = new TUTKCamera(kId);
        camera->password = kPassword;
    }
    void TearDown() override {
        engine->disconnectCamera(camera);
        engine.reset();
        delete camera;
    }
    int connect() { return engine->connectCamera(camera, false); }

    ScriptedLibrary lib;
    RecordingHandler handler;
    std::unique_ptr<TUTKEngine> engine;
    TUTKCamera* camera = nullptr;
};

}  // namespace

TEST_F(TutkEngineTest, StartAcceptsAnAlreadyInitialisedLibraryAndUndoesAFailedAvStart) {
    lib.initResult = -3;
    EXPECT_EQ(engine->startEngine(), 0);
    EXPECT_TRUE(engine->isStarted());
    engine->stopEngine();

    lib.initResult = -1;
    EXPECT_EQ(engine->startEngine(), -1);
    EXPECT_FALSE(engine->isStarted());

    lib.initResult = 0;
    lib.avInitResult = -20019;
    lib.calls.clear();
    EXPECT_EQ(engine->startEngine(), -20019);
    EXPECT_FALSE(engine->isStarted());
    EXPECT_TRUE(lib.called("deinit"));
}

TEST_F(TutkEngineTest, LogsInWithAFreshNonceAndItsHash) {
    lib.mode = 2;
    ASSERT_EQ(connect(), 5);
    ASSERT_TRUE(engine->checkSession(camera));
    EXPECT_EQ(handler.snapshot(handler.states), (std::vector<int>{30, 50, 60, 70, 80}));
    EXPECT_EQ(handler.snapshot(handler.connects), (std::vector<std::pair<int, bool>>{{2, true}}));  // LAN
    engine->disconnectCamera(camera);
    ASSERT_EQ(connect(), 5);

    std::vector<std::pair<std::string, std::string>> logins;
    {
        std::lock_guard<std::mutex> lock(lib.m);
        logins = lib.logins;
    }
    ASSERT_EQ(logins.size(), 2u);
    for (const auto& l : logins) {
        ASSERT_EQ(l.first.size(), 15u);
        for (char c : l.first) EXPECT_TRUE(isalnum(static_cast<unsigned char>(c))) << l.first;
        EXPECT_EQ(l.second, makeAuthHash(l.first, kPassword));
        EXPECT_EQ(l.second.size(), 15u);
    }
    EXPECT_NE(logins[0].first, logins[1].first);
    EXPECT_TRUE(lib.called("login:30:0"));

    // A camera without a password logs in with both empty.
    engine->disconnectCamera(camera);
    camera->password.clear();
    ASSERT_EQ(connect(), 5);
    std::lock_guard<std::mutex> lock(lib.m);
    EXPECT_EQ(lib.logins.back(), (std::pair<std::string, std::string>{"", ""}));
}

TEST_F(TutkEngineTest, ARefusedLoginClosesTheSessionAndGivesBackOneConnectionUnit) {
    TUTKCamera* other = new TUTKCamera("testiotc00000002abcd");
    ASSERT_EQ(engine->connectCamera(other, false), 5);
    EXPECT_EQ(engine->connectionCount(), 1u);

    lib.loginResult = -20009;
    EXPECT_EQ(connect(), -20009);
    EXPECT_EQ(handler.snapshot(handler.states).back(), 65);
    EXPECT_TRUE(lib.called("close:3"));
    EXPECT_FALSE(engine->checkSession(camera));
    // The other camera's session still counts.
    EXPECT_EQ(engine->connectionCount(), 1u);
    EXPECT_EQ(handler.snapshot(handler.connects).back(), (std::pair<int, bool>{-20009, true}));
    engine->disconnectCamera(other);
    EXPECT_EQ(engine->connectionCount(), 0u);
    delete other;
}

TEST_F(TutkEngineTest, ADisconnectBreaksOffTheConnectOrTheLogin) {
    struct Case {
        bool duringLogin;
        int result;
        const char* breakCall;
    };
    for (const Case& c : {Case{false, -27, "connectStop:3"}, Case{true, -20017, "exit:3"}}) {
        SCOPED_TRACE(c.breakCall);
        {
            std::lock_guard<std::mutex> lock(lib.m);
            lib.calls.clear();
            lib.connectStopped = lib.exited = false;
        }
        lib.blockConnect = !c.duringLogin;
        lib.blockLogin = c.duringLogin;
        lib.sessionAlive = true;
        auto result = std::async(std::launch::async, [&] { return connect(); });
        const int state = c.duringLogin ? 60 : 30;
        ASSERT_TRUE(omdtest::WaitFor([&] { return camera->state.load() == state && lib.callLog().size() >= 1; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // inside the call, which gives no sign of it
        EXPECT_EQ(engine->disconnectCamera(camera), 0);
        // the library holds the call for two minutes: only the disconnect ends it in this time
        ASSERT_EQ(result.wait_for(std::chrono::milliseconds(omdtest::ScaledTimeout(30000))), std::future_status::ready);
        EXPECT_EQ(result.get(), c.result);
        EXPECT_TRUE(lib.called(c.breakCall));
        // The session is closed only when there was one.
        EXPECT_EQ(lib.called("close:3"), c.duringLogin);
        EXPECT_EQ(engine->connectionCount(), 0u);
        EXPECT_FALSE(engine->checkSession(camera));
    }
}

// A disconnect between the reservation of the session number and the library's connect gives the
// number back before the connect takes it up: the connect ends as broken off, as one that the
// disconnect met inside the library call.
TEST_F(TutkEngineTest, ADisconnectBeforeTheLibraryConnectBeginsEndsItAsBrokenOff) {
    lib.holdBeforeConnect = true;
    auto result = std::async(std::launch::async, [&] { return connect(); });
    {
        std::unique_lock<std::mutex> lock(lib.m);
        ASSERT_TRUE(lib.cv.wait_for(lock, std::chrono::milliseconds(omdtest::ScaledTimeout(30000)),
                                    [&] { return lib.heldBeforeConnect; }));
    }
    EXPECT_EQ(engine->disconnectCamera(camera), 0);
    {
        std::lock_guard<std::mutex> lock(lib.m);
        lib.holdBeforeConnect = false;
    }
    lib.cv.notify_all();
    ASSERT_EQ(result.wait_for(std::chrono::milliseconds(omdtest::ScaledTimeout(30000))), std::future_status::ready);
    EXPECT_EQ(result.get(), -27);
    EXPECT_TRUE(lib.called("connectStop:3"));
    EXPECT_EQ(engine->connectionCount(), 0u);
    EXPECT_FALSE(engine->checkSession(camera));
}

// Which negative answers of a receive call end its thread (after one onP2PError) and which the
// thread goes on after, for each of the three receive threads.
TEST_F(TutkEngineTest, ReceiveErrorsEndOrContinueTheirThread) {
    struct Row {
        int code;
        bool ends;
    };
    const std::vector<Row> rows = {{-20012, false}, {-20011, false}, {-20013, false}, {-20014, false},
                                   {-20015, true},  {-20016, true},  {-20009, true},  {-20000, true},
                                   {-23, true},     {-14, true},     {-20001, false}, {-20010, false},
                                   {-1, false}};
    enum Thread { Command, Video, Audio };
    for (Thread which : {Command, Video, Audio}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(::testing::Message() << "thread " << which << " code " << row.code);
            ScriptedLibrary::Script& script =
                which == Command ? lib.commandScript : which == Video ? lib.videoScript : lib.audioScript;
            std::atomic<int>& calls = which == Command ? lib.commandCalls : which == Video ? lib.videoCalls : lib.audioCalls;
            {
                std::lock_guard<std::mutex> lock(handler.mutex);
                handler.errors.clear();
            }
            calls = 0;
            lib.script(script, {ScriptedLibrary::Answer{row.code, 0, {}, {}}}, true);
            ASSERT_GE(connect(), 0);
            if (which == Video) camera->streamFlags.fetch_or(PBStreamVideoOn);
            if (which == Audio) camera->streamFlags.fetch_or(PBStreamListening);
            if (row.ends) {
                ASSERT_TRUE(handler.waitFor([&] { return !handler.errors.empty(); }));
                std::this_thread::sleep_for(std::chrono::milliseconds(60));  // checks that no further call comes in this time
                EXPECT_EQ(calls.load(), 1);
                EXPECT_EQ(handler.snapshot(handler.errors), std::vector<int>{row.code});
            } else {
                EXPECT_TRUE(omdtest::WaitFor([&] { return calls.load() >= 4; }));
                EXPECT_TRUE(handler.snapshot(handler.errors).empty());
            }
            camera->streamFlags = 0;
            engine->disconnectCamera(camera);
            lib.script(script, {}, false);
            // Our own disconnect is not reported as an error.
            if (!row.ends) { EXPECT_TRUE(handler.snapshot(handler.errors).empty()); }
        }
    }
}

TEST_F(TutkEngineTest, RepliesReachTheHandlerWithTheirPayloadLength) {
    std::vector<uint8_t> info(88, 0);
    info[2] = 1;
    lib.script(lib.commandScript,
               {{0, 0xFF01, {}, {}},                 // hello reply: ignored
                {0, 0xFFFF, {1, 2}, {}},             // ignored
                {0, 0x0319, {}, {}},                 // empty record list: dropped
                {0, 0x0331, info, {}},
                {0, 0x1301, {'2', '.', '8'}, {}},
                {0, 0x0351, {}, {}}},
               false);
    ASSERT_GE(connect(), 0);
    ASSERT_TRUE(handler.waitFor([&] { return handler.commands.size() >= 3; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));  // checks that no fourth comes in this time
    const auto got = handler.snapshot(handler.commands);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].type, 0x0331);
    EXPECT_EQ(got[0].result, 88);
    EXPECT_EQ(got[0].payload, info);
    EXPECT_EQ(got[1].type, 0x1301);
    EXPECT_EQ(got[1].result, 3);
    EXPECT_EQ(got[2].type, 0x0351);
    EXPECT_EQ(got[2].result, 0);
}

TEST_F(TutkEngineTest, VideoStartsSendTheStreamChoiceThenTheLiveOrPlaybackCommand) {
    ASSERT_GE(connect(), 0);
    camera->stream = 1;
    camera->nextSessionCount = 7;
    camera->curSessionCount = 6;
    ASSERT_EQ(engine->startVideo(camera, 0, 8), 0);
    const time_t start = 1765670400 + 3 * 3600 + 4 * 60 + 5;  // 2025-12-14 03:04:05 UTC
    camera->nextSessionCount = 9;
    ASSERT_EQ(engine->startVideo(camera, start, 8), 0);
    camera->password.clear();
    camera->nextSessionCount = 10;
    ASSERT_EQ(engine->startVideo(camera, 0, 8), 0);

    auto sent = lib.sentCommands();
    // Live: 0x1311, 0x1FFE; playback: 0x1311, 0x31AE; live without a password: the playback is
    // stopped (0x031A), then 0x1311, 0x01FF.
    std::vector<uint32_t> types;
    for (const auto& s : sent) types.push_back(s.type);
    ASSERT_GE(types.size(), 6u);
    EXPECT_EQ(types[0], 0x1311u);
    EXPECT_EQ(types[1], 0x1FFEu);
    int32_t v;
    ASSERT_EQ(sent[0].data.size(), 8u);
    std::memcpy(&v, &sent[0].data[0], 4);
    EXPECT_EQ(v, 1);
    std::memcpy(&v, &sent[0].data[4], 4);
    EXPECT_EQ(v, 6);
    ASSERT_EQ(sent[1].data.size(), 8u);
    std::memcpy(&v, &sent[1].data[0], 4);
    EXPECT_EQ(v, 7);

    EXPECT_EQ(types[2], 0x1311u);
    ASSERT_EQ(types[3], 0x31AEu);
    const auto& play = sent[3].data;
    ASSERT_EQ(play.size(), 24u);
    std::memcpy(&v, &play[4], 4);
    EXPECT_EQ(v, 16);
    uint16_t year;
    std::memcpy(&year, &play[12], 2);
    EXPECT_EQ(year, 2025);
    EXPECT_EQ((std::vector<uint8_t>(play.begin() + 14, play.begin() + 21)),
              (std::vector<uint8_t>{12, 14, 0, 3, 4, 5, 9}));
    // Live again without a password: the playback is stopped, then 0x1311 and 0x01FF.
    EXPECT_EQ(types[types.size() - 2], 0x1311u);
    EXPECT_EQ(types.back(), 0x01FFu);
    EXPECT_TRUE(lib.called("clean:5"));
}

TEST_F(TutkEngineTest, FramesArePassedOnInHostOrder) {
    std::vector<uint8_t> info(24, 0);
    info[0] = 78;  // codec, little-endian
    info[2] = 1;   // key frame
    info[6] = 0x34;
    info[7] = 0x12;  // sequence 0x1234
    const std::vector<uint8_t> picture = {0, 0, 0, 1, 0x65, 9, 9, 9};
    lib.script(lib.videoScript, {{0, 0, picture, info}, {0, 0, {}, info}}, false);
    lib.script(lib.audioScript, {{0, 0, {1, 2, 3, 4}, std::vector<uint8_t>(24, 0)}}, false);
    camera->password.clear();
    ASSERT_GE(connect(), 0);
    camera->streamFlags.fetch_or(PBStreamVideoOn | PBStreamListening);
    ASSERT_TRUE(handler.waitFor([&] { return !handler.video.empty() && !handler.audio.empty(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));  // checks that no more frames come in this time
    const auto video = handler.snapshot(handler.video);
    ASSERT_EQ(video.size(), 1u);  // the empty frame is dropped
    EXPECT_EQ(video[0].seq, 0x1234);
    EXPECT_TRUE(video[0].iframe);
    EXPECT_EQ(video[0].data, picture);
    EXPECT_EQ(handler.snapshot(handler.audio)[0], (std::vector<uint8_t>{1, 2, 3, 4}));
}

TEST_F(TutkEngineTest, TalkAudioWaitsForTheCameraToJoinTheTalkChannel) {
    uint8_t payload[5] = {1, 2, 3, 4, 5};
    P2PTalkFrame frame;
    frame.data = payload;
    frame.size = 5;
    for (int i = 0; i < 24; ++i) frame.frameInfo[i] = uint8_t(i + 1);

    lib.servResult = -20011;  // the camera never joins
    ASSERT_GE(connect(), 0);
    ASSERT_TRUE(omdtest::WaitFor([&] { return lib.servCalls.load() >= 3; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(120));  // checks that no fourth try comes in this time
    EXPECT_EQ(lib.servCalls.load(), 3);  // three tries, then the thread ends
    EXPECT_TRUE(lib.called("serv:3:0:4"));
    EXPECT_EQ(engine->sendAudioFrame(camera, &frame), -20010);
    EXPECT_TRUE(lib.talk.empty());
    engine->disconnectCamera(camera);

    lib.servCalls = 0;
    lib.servResult = 7;
    ASSERT_GE(connect(), 0);
    ASSERT_TRUE(omdtest::WaitFor([&] { return camera->avServerChannel.load() == 7; }));
    EXPECT_EQ(engine->sendAudioFrame(camera, &frame), 0);
    {
        std::lock_guard<std::mutex> lock(lib.m);
        ASSERT_EQ(lib.talk.size(), 1u);
        EXPECT_EQ(lib.talk[0].avIndex, 7);
        EXPECT_EQ(lib.talk[0].data, (std::vector<uint8_t>{1, 2, 3, 4, 5}));
        ASSERT_EQ(lib.talkInfo.size(), 16u);  // the first 16 bytes of the frame information
        EXPECT_EQ(lib.talkInfo[15], 16);
    }
    engine->disconnectCamera(camera);
    EXPECT_TRUE(lib.called("servStop:7"));
    EXPECT_EQ(engine->sendAudioFrame(camera, &frame), -10002);  // no session any more
}

TEST_F(TutkEngineTest, CommandsNeedASessionAndAnAvChannel) {
    P2PCommand* c = new P2PCommand(0x0330, 4);
    EXPECT_EQ(engine->sendP2PCommand(camera, c), -10002);  // the base: no session
    ASSERT_GE(connect(), 0);
    EXPECT_EQ(engine->sendP2PCommand(camera, c), 0);
    EXPECT_EQ(engine->sendP2PCommand(camera, nullptr), -10007);
    c->release();
}
