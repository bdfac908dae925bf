// The engine facade: registration and camera threads, posting, error codes, result callbacks,
// the camera-state hold, session limits, talk frames and the disconnect/connect race.

#include "PBaseFakes.h"

#include "pbase/PBCameraManager.h"
#include "pbase/PBMessage.h"

#include <gtest/gtest.h>

#include <set>

using namespace pbase;
using namespace pbase_test;

namespace {

// Like Reached, but get() copies without clearing, so a test clears it explicitly between phases.
struct CallbackLog {
    std::mutex mutex;
    std::vector<std::string> entries;
    void add(const std::string& e) {
        std::lock_guard<std::mutex> lk(mutex);
        entries.push_back(e);
    }
    std::vector<std::string> get() {
        std::lock_guard<std::mutex> lk(mutex);
        return entries;
    }
    void clear() {
        std::lock_guard<std::mutex> lk(mutex);
        entries.clear();
    }
};
// Shared by the tests in this file; each test clears it before the phase it checks.
CallbackLog g_results;

// Records the result and the payload size, not the bytes, so "2:A:-7:0" is callback 2, camera A,
// result -7, size 0.
template <int N>
void resultCallback(const std::string& id, int result, const void*, int size) {
    g_results.add(std::to_string(N) + ":" + id + ":" + std::to_string(result) + ":" + std::to_string(size));
}

}  // namespace

// Counts are taken relative to the number of CAMERA_THREAD threads that already existed, so
// threads left by other tests do not count.
TEST(PBaseFacade, EveryCameraGetsItsOwnThreadAndOneSpareWaits) {
    const int before = countThreadsNamed("CAMERA_THREAD");
    {
        FakeWorld world;
        // The world starts one spare camera thread before any camera is added.
        EXPECT_EQ(settledCountNamed("CAMERA_THREAD", before + 1) - before, 1);
        const int n = 5;
        for (int i = 0; i < n; ++i) world.add("cam" + std::to_string(i), i % 2);
        // A second add of the same id updates its record and starts no thread, so five cameras
        // give six threads, the spare included.
        world.add("cam0", 0);  // again: refreshes only
        EXPECT_EQ(world.pb->cameraManager()->allCameras().size(), static_cast<size_t>(n));
        EXPECT_EQ(settledCountNamed("CAMERA_THREAD", before + n + 1) - before, n + 1);
        std::set<PBThreadWindows*> threads;
        // Five distinct thread pointers show that no two cameras share a thread; the spare is not
        // given to any of them.
        for (PBCamera* c : world.pb->cameraManager()->allCameras()) threads.insert(c->thread.load());
        EXPECT_EQ(threads.size(), static_cast<size_t>(n));
    }
    // Destroying the world joins every camera thread, the spare included.
    EXPECT_EQ(settledCountNamed("CAMERA_THREAD", before), before);
}

// Shut down before exit: every camera disconnected, its thread joined, the engines stopped,
// and what comes later refused.
TEST(PBaseFacade, ShutdownJoinsTheCameraThreadsAndRefusesLaterWork) {
    // Shutdown must leave the same count as before the world existed, although the world itself
    // still exists.
    const int before = countThreadsNamed("CAMERA_THREAD");
    FakeWorld world;
    world.add("A", 0);
    world.add("B", 1);
    ASSERT_EQ(world.pb->connectCamera("A", true), 0);
    ASSERT_EQ(world.pb->connectCamera("B", true), 0);
    world.drain("A");
    world.drain("B");
    // Both cameras are connected first, so shutdown has sessions to end on both kinds of engine.
    world.pb->shutdown();
    EXPECT_EQ(settledCountNamed("CAMERA_THREAD", before), before);
    for (int kind : {0, 1}) {
        EXPECT_GE(world.engine(kind).countOf("disconnect"), 1u);
        EXPECT_EQ(world.engine(kind).countOf("stopEngine"), 1u);
        // Sessions read as closed after shutdown.
        EXPECT_FALSE(world.pb->checkSession(kind == 0 ? "A" : "B"));
    }
    // The record is emptied so that the second shutdown below is measured alone.
    world.engine(0).clear();
    // After shutdown nothing is posted to a camera thread any more, and the caller gets
    // PB_ERR_NOT_POSTED.
    EXPECT_EQ(world.pb->startVideo("A", 0, 0, nullptr), PB_ERR_NOT_POSTED);
    // Calls stopEngine zero times, since the engine record was emptied just before.
    world.pb->shutdown();  // once only
    EXPECT_EQ(world.engine(0).countOf("stopEngine"), 0u);
}

// Registering an existing id keeps the same record and thread and updates its fields in place.
TEST(PBaseFacade, ReRegistrationRefreshesTheRecord) {
    FakeWorld world;
    world.pb->registerCamera("A", 0, "admin", "one", 0, "srv", "key");
    PBCamera* a = world.pb->cameraManager()->findCamera("A");
    PBThreadWindows* thread = a->thread.load();
    world.pb->registerCamera("A", 0, "admin", "two", 1, "", "key2");
    EXPECT_EQ(world.pb->cameraManager()->findCamera("A"), a);
    EXPECT_EQ(a->thread.load(), thread);
    EXPECT_EQ(a->password, "two");
    EXPECT_EQ(a->wakeup.load(), 1);
    // serverString keeps "srv" because the new value is empty, while connectKey takes the new
    // "key2".
    EXPECT_EQ(static_cast<TNPCamera*>(a)->serverString, "srv");
    EXPECT_EQ(static_cast<TNPCamera*>(a)->connectKey, "key2");
    // An empty id is ignored: the camera count stays at one.
    world.pb->registerCamera("", 0, "admin", "x", 0, "", "");
    EXPECT_EQ(world.pb->cameraManager()->allCameras().size(), 1u);
}

// Two hundred commands are queued for each of two cameras, alternating, to show per-camera order
// and per-camera threads.
TEST(PBaseFacade, PostedOperationsRunInOrderOnTheirCameraThread) {
    FakeWorld world;
    world.add("A", 0);
    world.add("B", 1);
    const int n = 200;
    for (int i = 0; i < n; ++i) {
        ASSERT_EQ(world.pb->sendCmd4002("A", i, nullptr), 0);
        ASSERT_EQ(world.pb->sendCmd4002("B", 1000 + i, nullptr), 0);
    }
    world.drain("A");
    world.drain("B");
    // Rebuilds the first little-endian word of a payload; sendCmd4002 sends its value there, as
    // the command table shows.
    auto valueOf = [](const EngineCall& c) {
        return static_cast<int>(c.bytes[0] | (c.bytes[1] << 8) | (c.bytes[2] << 16) | (c.bytes[3] << 24));
    };
    auto a = world.engine(0).callsOf("command");
    auto b = world.engine(1).callsOf("command");
    ASSERT_EQ(a.size(), static_cast<size_t>(n));
    ASSERT_EQ(b.size(), static_cast<size_t>(n));
    const unsigned aThread = world.pb->cameraManager()->findCamera("A")->thread.load()->getThreadId();
    const unsigned bThread = world.pb->cameraManager()->findCamera("B")->thread.load()->getThreadId();
    EXPECT_NE(aThread, bThread);
    // The work runs on the camera's own thread, never on the caller's.
    EXPECT_NE(aThread, currentThreadId());
    EXPECT_EQ(threadName(aThread), "CAMERA_THREAD");
    for (int i = 0; i < n; ++i) {
        // The i-th command received carries the i-th value, so each camera's queue keeps the order
        // in which work was posted, despite the interleaving.
        EXPECT_EQ(valueOf(a[i]), i);
        EXPECT_EQ(a[i].threadId, aThread);
        EXPECT_EQ(valueOf(b[i]), 1000 + i);
        EXPECT_EQ(b[i].threadId, bThread);
    }
}

// Each operation is tried with an empty id (-10007), an unknown id (-10004) and a camera whose
// kind has no engine (-10005).
TEST(PBaseFacade, ErrorCodesBeforeAnythingIsPosted) {
    FakeWorld world;
    using Op = std::function<int(PBase&, const std::string&)>;
    const std::vector<std::pair<const char*, Op>> ops = {
        {"connectCamera", [](PBase& p, const std::string& id) { return p.connectCamera(id, false); }},
        {"disconnectCamera", [](PBase& p, const std::string& id) { return p.disconnectCamera(id); }},
        {"startVideo", [](PBase& p, const std::string& id) { return p.startVideo(id, 0, 1, nullptr); }},
        {"startLiveVideo", [](PBase& p, const std::string& id) { return p.startLiveVideo(id, 1, nullptr); }},
        {"stopVideo", [](PBase& p, const std::string& id) { return p.stopVideo(id); }},
        {"startListen", [](PBase& p, const std::string& id) { return p.startListen(id, nullptr); }},
        {"stopListen", [](PBase& p, const std::string& id) { return p.stopListen(id); }},
        {"startTalk", [](PBase& p, const std::string& id) { return p.startTalk(id, 1, true, nullptr); }},
        {"stopTalk", [](PBase& p, const std::string& id) { return p.stopTalk(id); }},
        {"getCameraInfo", [](PBase& p, const std::string& id) { return p.getCameraInfo(id, nullptr); }},
        {"getVideoRecordInfo", [](PBase& p, const std::string& id) { return p.getVideoRecordInfo(id, nullptr); }},
        {"setVideoResolution", [](PBase& p, const std::string& id) { return p.setVideoResolution(id, 1, nullptr); }},
        {"sendCmd1302", [](PBase& p, const std::string& id) { return p.sendCmd1302(id, "x", nullptr); }},
        {"ctrlPTZDirection", [](PBase& p, const std::string& id) { return p.ctrlPTZDirection(id, 1, 0, nullptr); }},
    };
    // Kind 7 has no fake engine in this world.
    world.add("kind7", 7);
    for (const auto& op : ops) {
        EXPECT_EQ(op.second(*world.pb, ""), -10007) << op.first;
        EXPECT_EQ(op.second(*world.pb, "unknown"), -10004) << op.first;
        // A camera whose kind has no engine: nothing would ever run the work.
        EXPECT_EQ(op.second(*world.pb, "kind7"), -10005) << op.first;
    }
    // None of the refused calls reached either engine.
    EXPECT_TRUE(world.engine(0).calls().empty());
    EXPECT_TRUE(world.engine(1).calls().empty());
    EXPECT_FALSE(world.pb->checkSession(""));
    EXPECT_FALSE(world.pb->checkSession("unknown"));
    int online = 0;
    // checkDeviceOnline answers 0 for an unknown id, where a known camera gets 1 in a later test;
    // the talk channel calls answer -10012.
    EXPECT_EQ(world.pb->checkDeviceOnline("unknown", 5, &online), 0);
    EXPECT_EQ(world.pb->openTalkChannel("unknown", nullptr), -10012);
    EXPECT_EQ(world.pb->closeTalkChannel("unknown"), -10012);

    // disconnect stops video and listening for the id before it is tested.
    auto video = world.video.events();
    EXPECT_NE(std::find(video.begin(), video.end(), "stop:"), video.end());
    auto voice = world.voice.events();
    EXPECT_NE(std::find(voice.begin(), voice.end(), "unlisten:"), voice.end());
}

// The camera thread is stopped before any work is posted to it.
TEST(PBaseFacade, ConnectReturnsZeroEvenWhenTheThreadIsGone) {
    FakeWorld world;
    PBCamera* a = world.add("A", 0);
    a->thread.load()->stop(-1);
    // Captures stdout so that anything printed when posting fails stays out of the test output.
    testing::internal::CaptureStdout();
    EXPECT_EQ(world.pb->connectCamera("A", true), 0);
    // Operations other than connect return -1 when their post fails.
    EXPECT_EQ(world.pb->stopVideo("A"), -1);
    EXPECT_EQ(world.pb->getCameraInfo("A", &resultCallback<1>), -1);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(world.engine(0).calls().empty());
    auto video = world.video.events();
    // stopVideo stops the video part only once its post has worked; here it never did.
    EXPECT_EQ(std::count(video.begin(), video.end(), "stop:A"), 0);  // skipped after a failed post
}

// start, connect, checkDeviceOnline and disconnect in turn, then stop and the log setters.
TEST(PBaseFacade, ConnectAndCallerThreadOperations) {
    FakeWorld world;
    world.add("A", 0);
    // start starts the engine of every kind, not only the kind of the registered camera.
    EXPECT_EQ(world.pb->start(), 0);
    EXPECT_EQ(world.engine(0).countOf("startEngine"), 1u);
    EXPECT_EQ(world.engine(1).countOf("startEngine"), 1u);
    EXPECT_EQ(world.pb->connectCamera("A", true), 0);
    world.drain("A");
    auto connects = world.engine(0).callsOf("connect");
    ASSERT_EQ(connects.size(), 1u);
    EXPECT_EQ(connects[0].a, 1);  // force passed as uncapped
    EXPECT_TRUE(world.pb->checkSession("A"));
    // A successful connect is reported once, with result 0 and the force flag 1.
    EXPECT_EQ(world.handler.eventsStarting("connect:"), (std::vector<std::string>{"connect:A:0:1"}));
    EXPECT_EQ(world.handler.eventsStarting("state:"),
              (std::vector<std::string>{"state:A:30", "state:A:50", "state:A:80"}));
    int online = 0;
    EXPECT_EQ(world.pb->checkDeviceOnline("A", 5, &online), 1);
    // checkDeviceOnline calls the engine on the caller's thread and answers 1 for a connected
    // camera.
    EXPECT_EQ(world.engine(0).callsOf("checkDeviceOnline").at(0).threadId, currentThreadId());

    // disconnectCamera also runs on the caller's thread; it returns the engine's result, so -3
    // passes through below.
    EXPECT_EQ(world.pb->disconnectCamera("A"), 0);
    auto disconnects = world.engine(0).callsOf("disconnect");
    ASSERT_EQ(disconnects.size(), 1u);
    EXPECT_EQ(disconnects[0].threadId, currentThreadId());
    EXPECT_FALSE(world.pb->checkSession("A"));
    world.engine(0).disconnectResult = -3;
    EXPECT_EQ(world.pb->disconnectCamera("A"), -3);

    world.pb->stop();
    EXPECT_EQ(world.engine(0).countOf("stopEngine"), 1u);
    EXPECT_EQ(world.pb->setLogLevel(4), 4);
    EXPECT_EQ(world.pb->setLogMask(8), 8);
    EXPECT_STREQ(getVersion(), "1.1.5");
}

// The result callback is stored once for each message type; a later post replaces the earlier
// callback for every camera.
TEST(PBaseFacade, MessageResultCallbacksAreSharedByMessageType) {
    FakeWorld world;
    world.add("A", 0);
    world.add("B", 0);
    g_results.clear();
    world.engine(0).videoResult = -7;
    // Both posted before either runs: the callback stored last answers both.
    auto gateA = world.hold("A");
    auto gateB = world.hold("B");
    ASSERT_EQ(world.pb->startVideo("A", 0, 1, &resultCallback<1>), 0);
    ASSERT_EQ(world.pb->startVideo("B", 0, 1, &resultCallback<2>), 0);
    gateA->release();
    gateB->release();
    world.drain("A");
    world.drain("B");
    auto got = g_results.get();
    // The two cameras run on separate threads and may report in either order, hence the sort.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"2:A:-7:0", "2:B:-7:0"}));

    // A null callback keeps the stored one.
    g_results.clear();
    // startLiveVideo reports through the callback stored by startVideo, so both are one type here.
    ASSERT_EQ(world.pb->startLiveVideo("A", 1, nullptr), 0);
    world.drain("A");
    EXPECT_EQ(g_results.get(), (std::vector<std::string>{"2:A:-7:0"}));

    // Types without a callback report nothing; listen and talk have their own.
    g_results.clear();
    // Only startListen and startTalk report, each to its own callback; startListen's result comes
    // from listenResult (4) and startTalk gives 0. stopVideo, stopTalk and stopListen report
    // nothing.
    world.engine(0).listenResult = 4;
    ASSERT_EQ(world.pb->stopVideo("A"), 0);
    ASSERT_EQ(world.pb->startListen("A", &resultCallback<3>), 0);
    ASSERT_EQ(world.pb->startTalk("A", 1, false, &resultCallback<4>), 0);
    ASSERT_EQ(world.pb->stopTalk("A"), 0);
    ASSERT_EQ(world.pb->stopListen("A"), 0);
    world.drain("A");
    EXPECT_EQ(g_results.get(), (std::vector<std::string>{"3:A:4:0", "4:A:0:0"}));
    auto video = world.video.events();
    // Counts across the whole test: startVideo and startLiveVideo each start video once.
    EXPECT_EQ(std::count(video.begin(), video.end(), "start:A"), 2);
    EXPECT_EQ(std::count(video.begin(), video.end(), "stop:A"), 1);
    auto voice = world.voice.events();
    EXPECT_EQ(std::count(voice.begin(), voice.end(), "listen:A"), 1);
    EXPECT_EQ(std::count(voice.begin(), voice.end(), "unlisten:A"), 1);
    EXPECT_EQ(std::count(voice.begin(), voice.end(), "talk:g726"), 1);
    EXPECT_EQ(std::count(voice.begin(), voice.end(), "untalk"), 1);
}

// The start time needs more than 32 bits, so a value cut short anywhere on the way would fail the
// check.
TEST(PBaseFacade, StartVideoPassesStartTimeAndStream) {
    FakeWorld world;
    world.add("A", 1);
    const int64_t start = 0x123456789LL;
    ASSERT_EQ(world.pb->startVideo("A", start, 2, nullptr), 0);
    ASSERT_EQ(world.pb->startLiveVideo("A", 8, nullptr), 0);
    world.drain("A");
    auto calls = world.engine(1).callsOf("startVideo");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].a, start);
    EXPECT_EQ(calls[0].b, 2);
    // Live video goes to the engine's startVideo call with start time 0 and its own stream value.
    EXPECT_EQ(calls[1].a, 0);
    EXPECT_EQ(calls[1].b, 8);
}

// A video start arms a 1000 ms timer; until it fires, state changes are held and not reported.
TEST(PBaseFacade, StateReportsAreHeldForOneSecondAfterVideoStart) {
    FakeWorld world;
    PBCamera* a = world.add("A", 0);
    ASSERT_EQ(world.pb->startVideo("A", 0, 1, nullptr), 0);
    unsigned first = world.pb->cameraStateTimerId("A");
    ASSERT_NE(first, 0u);
    EXPECT_EQ(world.timers.delayOf(first), 1000);
    // All four changes fall within the hold, so the handler hears none of them yet.
    for (int s : {30, 50, 80, 90}) {
        a->state = s;
        world.pb->onCameraState(a, s);
    }
    EXPECT_TRUE(world.handler.eventsStarting("state:").empty());
    // Firing ends the hold and clears the camera's timer id; the last held state (90) is then
    // reported before the new state 85.
    ASSERT_TRUE(world.timers.fire(first));
    EXPECT_EQ(world.pb->cameraStateTimerId("A"), 0u);
    a->state = 85;
    world.pb->onCameraState(a, 85);
    EXPECT_EQ(world.handler.eventsStarting("state:"), (std::vector<std::string>{"state:A:90", "state:A:85"}));

    // The first frame within the second: nothing at all for that start; 99 never passes.
    world.handler.clear();
    ASSERT_EQ(world.pb->startVideo("A", 0, 1, nullptr), 0);
    a->state = 99;
    world.pb->onCameraState(a, 99);
    ASSERT_TRUE(world.timers.fire(world.pb->cameraStateTimerId("A")));
    world.pb->onCameraState(a, 99);
    EXPECT_TRUE(world.handler.eventsStarting("state:").empty());

    // A second start within the second replaces the timer; the old one is gone.
    ASSERT_EQ(world.pb->startVideo("A", 0, 1, nullptr), 0);
    unsigned older = world.pb->cameraStateTimerId("A");
    ASSERT_EQ(world.pb->startVideo("A", 0, 1, nullptr), 0);
    unsigned newer = world.pb->cameraStateTimerId("A");
    EXPECT_NE(older, newer);
    // The replaced timer can no longer fire, and only one timer is left pending.
    EXPECT_FALSE(world.timers.fire(older));
    EXPECT_EQ(world.timers.pendingCount(), 1u);
    world.drain("A");
}

// Engine reports go to the application's handler in the order of the calls; frames also go to the
// video and voice parts.
TEST(PBaseFacade, EngineReportsReachTheApplication) {
    FakeWorld world;
    PBCamera* a = world.add("A", 0);
    world.pb->onP2PError(a, -3014);
    world.pb->onConnectResult(a, -10014, true);
    frameInfo info{};
    world.pb->onRecvVideoFrame(a, new PBVideoFrame("A", "abc", 3, info));
    world.pb->onRecvAudioFrame(a, new PBAudioFrame("A", "abc", 3, &info));
    PBVideoFrame decoded("A", "x", 1, info);
    world.pb->onVideoFrameReadyForRender(&decoded);
    world.pb->onAudioFrameReady("A");
    EXPECT_EQ(world.handler.events(), (std::vector<std::string>{"error:A:-3014", "connect:A:-10014:1", "render:A",
                                                                "audioready:A"}));
    auto video = world.video.events();
    EXPECT_NE(std::find(video.begin(), video.end(), "frame:A"), video.end());
    auto voice = world.voice.events();
    EXPECT_NE(std::find(voice.begin(), voice.end(), "audio:A"), voice.end());
}

// Ids b, c and d have sessions, camera a asks for the room, and e is of the other kind.
TEST(PBaseFacade, SessionLimitDisconnectsIdleCamerasInIdOrder) {
    FakeWorld world;
    PBCamera* self = world.add("a", 0);
    for (const char* id : {"b", "c", "d"}) static_cast<TNPCamera*>(world.add(id, 0))->sessionHandle = 1;
    world.add("e", 1);
    static_cast<TNPCamera*>(self)->sessionHandle = 1;

    // Asks for two sessions to be freed: a, which asked, is skipped, so the first two other ids in
    // order are b and c, disconnected on the caller's thread because post mode is false.
    world.pb->onSessionTooMany(self, 2, false);
    auto calls = world.engine(0).callsOf("disconnect");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].cameraID, "b");
    EXPECT_EQ(calls[1].cameraID, "c");
    EXPECT_EQ(calls[0].threadId, currentThreadId());
    // Their owners hear it: they do not wait on sessions that are gone.
    EXPECT_EQ(world.handler.eventsStarting("error:"),
              (std::vector<std::string>{"error:b:-10016", "error:c:-10016"}));
    world.handler.clear();

    // A listening camera is never chosen; post mode runs the disconnect on its thread.
    world.engine(0).clear();
    for (const char* id : {"b", "c", "d"})
        static_cast<TNPCamera*>(world.pb->cameraManager()->findCamera(id))->sessionHandle = 1;
    world.pb->cameraManager()->findCamera("c")->streamFlags = PBStreamListening;
    // Three are asked for but c is listening, so only b and d are disconnected, each on its own
    // camera thread.
    world.pb->onSessionTooMany(self, 3, true);
    for (const char* id : {"b", "c", "d"}) world.drain(id);
    calls = world.engine(0).callsOf("disconnect");
    ASSERT_EQ(calls.size(), 2u);
    // Each runs on its own camera's thread, so the two may finish in either order.
    std::sort(calls.begin(), calls.end(), [](const EngineCall& x, const EngineCall& y) { return x.cameraID < y.cameraID; });
    EXPECT_EQ(calls[0].cameraID, "b");
    EXPECT_EQ(calls[1].cameraID, "d");
    for (const EngineCall& call : calls)
        EXPECT_EQ(call.threadId, world.pb->cameraManager()->findCamera(call.cameraID)->thread.load()->getThreadId());
    // Cameras of the other kind are never candidates.
    EXPECT_TRUE(world.engine(1).callsOf("disconnect").empty());
    auto errors = world.handler.eventsStarting("error:");
    std::sort(errors.begin(), errors.end());
    EXPECT_EQ(errors, (std::vector<std::string>{"error:b:-10016", "error:d:-10016"}));

    world.engine(0).clear();
    // A count of 0 disconnects nothing.
    world.pb->onSessionTooMany(self, 0, false);
    EXPECT_TRUE(world.engine(0).calls().empty());
}

// Checks the frames sent while talking: their bytes, the 24-byte info block and the counter passed
// as b.
TEST(PBaseFacade, TalkFramesCarryCounterTimeAndMode) {
    FakeWorld world;
    world.add("A", 0);
    ASSERT_EQ(world.pb->startTalk("A", 2, true, nullptr), 0);
    world.drain("A");
    ASSERT_EQ(world.engine(0).callsOf("startTalk").at(0).talkMode, 1);  // the previous mode goes out

    // Before any encoded frame, a microphone block goes to the voice part; it is the one "pcm:3"
    // counted at the end.
    world.pb->sendTalkAudio(0, "pcm", 3);
    const uint8_t encoded[3] = {0xFF, 0xF1, 0x50};
    PBAudioFrame frame("A", encoded, 3, nullptr);
    // With true each frame gets an 8-byte prefix before the encoded bytes; the two frames differ
    // only at info[6] and info[12] and in the counter, 0 then 1.
    world.pb->onTalkFrameEncoded(&frame, true);
    world.pb->onTalkFrameEncoded(&frame, true);
    auto sent = world.engine(0).callsOf("sendAudio");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].bytes, (std::vector<uint8_t>{0x09, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xF1, 0x50}));
    std::vector<uint8_t> info0(24, 0), info1(24, 0);
    info0[0] = info1[0] = 0x8A;
    info0[2] = info1[2] = 0x11;
    info1[6] = 1;
    info1[12] = 20;
    EXPECT_EQ(sent[0].info, info0);
    EXPECT_EQ(sent[0].b, 0);
    EXPECT_EQ(sent[1].info, info1);
    EXPECT_EQ(sent[1].b, 1);

    // G.726 after a new start: plain bytes, flags 0x02, counter from 0 again.
    ASSERT_EQ(world.pb->startTalk("A", 1, false, nullptr), 0);
    world.drain("A");
    EXPECT_EQ(world.engine(0).callsOf("startTalk").at(1).talkMode, 2);
    world.engine(0).clear();
    // With false the encoded bytes go out unchanged and info[2] is 0x02 instead of 0x11.
    world.pb->onTalkFrameEncoded(&frame, false);
    sent = world.engine(0).callsOf("sendAudio");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].bytes, std::vector<uint8_t>(encoded, encoded + 3));
    EXPECT_EQ(sent[0].info[2], 0x02);
    EXPECT_EQ(sent[0].b, 0);

    // After the stop has run, frames and microphone blocks are dropped.
    ASSERT_EQ(world.pb->stopTalk("A"), 0);
    world.drain("A");
    world.engine(0).clear();
    world.pb->onTalkFrameEncoded(&frame, false);
    world.pb->sendTalkAudio(0, "pcm", 3);
    EXPECT_TRUE(world.engine(0).callsOf("sendAudio").empty());
    auto voice = world.voice.events();
    EXPECT_EQ(std::count(voice.begin(), voice.end(), "pcm:3"), 1);

    // stop forgets the talking camera.
    ASSERT_EQ(world.pb->startTalk("A", 1, false, nullptr), 0);
    world.drain("A");
    world.pb->stop();
    world.engine(0).clear();
    world.pb->onTalkFrameEncoded(&frame, false);
    EXPECT_TRUE(world.engine(0).callsOf("sendAudio").empty());
}

// Recording start and stop go to the recorder and to the video part; a false result from the
// recorder's stop is passed back to the caller.
TEST(PBaseFacade, LocalRecordingAndAudioPulling) {
    FakeWorld world;
    world.add("A", 0);
    EXPECT_TRUE(world.pb->startLocalRecord("A", "/tmp/x.mp4", nullptr));
    EXPECT_TRUE(world.pb->stopLocalRecord("A"));
    world.recorder.stopResult = false;
    EXPECT_FALSE(world.pb->stopLocalRecord("A"));
    EXPECT_EQ(world.recorder.events, (std::vector<std::string>{"start:A:/tmp/x.mp4", "stop:A", "stop:A"}));
    auto video = world.video.events();
    EXPECT_NE(std::find(video.begin(), video.end(), "rec:A"), video.end());
    EXPECT_NE(std::find(video.begin(), video.end(), "norec:A"), video.end());
    // With the voice part present, getAudioFrame gives null and copyAudioData answers 10 for a
    // 10-byte buffer.
    EXPECT_EQ(world.pb->getAudioFrame("A"), nullptr);
    int size = 10;
    char buffer[10];
    EXPECT_EQ(world.pb->copyAudioData("A", buffer, &size), 10);
}

TEST(PBaseFacade, MissingPartsNeverAnswerSuccess) {
    // By its results this world has an engine but no video, voice or recorder part, so every call
    // that needs one of those fails.
    FakeWorld bare(false, false, false, true);
    bare.add("A", 0);
    EXPECT_EQ(bare.pb->startVideo("A", 0, 1, nullptr), -10012);
    EXPECT_EQ(bare.pb->startListen("A", nullptr), -10012);
    EXPECT_EQ(bare.pb->startTalk("A", 1, true, nullptr), -10012);
    EXPECT_FALSE(bare.pb->startLocalRecord("A", "/tmp/x.mp4", nullptr));
    EXPECT_FALSE(bare.pb->stopLocalRecord("A"));
    EXPECT_EQ(bare.pb->getAudioFrame("A"), nullptr);
    int size = 10;
    char buffer[10];
    EXPECT_EQ(bare.pb->copyAudioData("A", buffer, &size), -10012);
    // When the copy fails, the size is set to 0, so the caller reads nothing from the buffer.
    EXPECT_EQ(size, 0);
    EXPECT_EQ(bare.pb->stopVideo("A"), 0);  // stopping needs only the P2P engine
    bare.drain("A");

    // Here the parts are present but there are no engines, so starting, connecting and
    // disconnecting give -10005.
    FakeWorld noEngines(true, true, true, false);
    noEngines.add("A", 0);
    EXPECT_EQ(noEngines.pb->start(), -10005);
    EXPECT_EQ(noEngines.pb->connectCamera("A", false), -10005);
    EXPECT_EQ(noEngines.pb->disconnectCamera("A"), -10005);
    EXPECT_FALSE(noEngines.pb->checkSession("A"));
}

// Every getInstance call returns the one process-wide object; a null handler does not take the
// place, and a later handler does not replace the first.
TEST(PBaseFacade, ProcessWideInstanceKeepsTheFirstHandler) {
    RecordingHandler first, second;
    PBase* a = PBase::getInstance(nullptr);
    PBase* b = PBase::getInstance(&first);
    PBase* c = PBase::getInstance(&second);
    EXPECT_EQ(a, b);
    EXPECT_EQ(b, c);
    PBaseImpl* impl = PBaseImpl::getInstance();
    EXPECT_EQ(static_cast<PBase*>(impl), a);
    impl->registerCamera("singleton-cam", 0, "admin", "pw", 0, "", "");
    PBCamera* camera = impl->cameraManager()->findCamera("singleton-cam");
    ASSERT_NE(camera, nullptr);
    impl->onP2PError(camera, -1);
    // The error reaches the first handler, and the second one hears nothing.
    EXPECT_EQ(first.events(), (std::vector<std::string>{"error:singleton-cam:-1"}));
    EXPECT_TRUE(second.events().empty());
    // IOTC cameras have their engine too; with no rendezvous set the connect fails.
    ::unsetenv("OMDESK_P2P_DIRECTORY");
    impl->registerCamera("singleton-iotc", 1, "admin", "pw", 0, "", "");
    // Connect is posted and returns 0 at once; the result arrives later through the handler.
    EXPECT_EQ(impl->connectCamera("singleton-iotc", false), 0);
    // polls; at most 30 s, which only a hang takes
    for (int i = 0; i < 3000 && first.eventsStarting("connect:singleton-iotc").empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));  // between two looks
    // The failed connect is reported once, with result -1 and flag 1.
    EXPECT_EQ(first.eventsStarting("connect:singleton-iotc"), (std::vector<std::string>{"connect:singleton-iotc:-1:1"}));
    impl->disconnectCamera("singleton-iotc");
}

// Disconnect runs on the caller's thread while the camera thread connects the same camera.
TEST(PBaseFacade, DisconnectRacingConnectIsSafe) {
    FakeWorld world;
    PBCamera* a = world.add("A", 0);
    world.add("B", 0);
    // Each connect is slowed by 50 µs so that the disconnects more often land while a connect is
    // under way.
    world.engine(0).connectDelayUs = 50;
    const int rounds = 300;
    std::atomic<bool> stopReader{false};
    // Another engine thread reads the facade's maps and the record meanwhile.
    std::thread reader([&] {
        while (!stopReader) {
            world.pb->onCameraState(a, a->state.load());
            world.pb->checkSession("A");
            std::this_thread::yield();
        }
    });
    for (int i = 0; i < rounds; ++i) {
        // The force flag alternates; every third round also posts a live video start with a stored
        // callback.
        ASSERT_EQ(world.pb->connectCamera("A", i % 2 == 0), 0);
        if (i % 3 == 0) { ASSERT_EQ(world.pb->startLiveVideo("A", 1, &resultCallback<9>), 0); }
        if (i % 2 == 0) std::this_thread::yield();
        EXPECT_EQ(world.pb->disconnectCamera("A"), 0);
        // Every fifth round camera B asks for room, which can disconnect A from the test thread as
        // well.
        if (i % 5 == 0) world.pb->onSessionTooMany(world.pb->cameraManager()->findCamera("B"), 1, false);
    }
    world.drain("A");
    stopReader = true;
    reader.join();
    // Every posted connect ran and was reported once; disconnects may exceed the rounds because
    // the session limit adds its own.
    EXPECT_EQ(world.engine(0).callsOf("connect").size(), static_cast<size_t>(rounds));
    EXPECT_GE(world.engine(0).callsOf("disconnect").size(), static_cast<size_t>(rounds));
    EXPECT_EQ(world.handler.eventsStarting("connect:A").size(), static_cast<size_t>(rounds));
    // A final disconnect after everything has drained must leave A with no session.
    EXPECT_EQ(world.pb->disconnectCamera("A"), 0);
    EXPECT_FALSE(world.pb->checkSession("A"));
}
