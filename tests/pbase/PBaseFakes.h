/*
 * Provides test doubles that a PBaseImpl is built from, plus helpers that count named threads
 * under /proc/self/task. FakeWorld passes factories for a FakeP2PEngine per kind and the video,
 * voice and record fakes, along with a fixed clock, a fixed random source and manual timers, in
 * one PBaseParts, then sets a RecordingHandler on the facade. The P2P fake logs each call as an
 * EngineCall with the calling thread's id and drives the camera's session and state as a connect
 * would. The other fakes log plain strings that tests match. drain and hold post marker messages
 * to a camera's thread, to wait until queued work has run or to keep that work from starting.
 */
#pragma once
// Test doubles for the parts the engine facade drives, and fixed time, chance and timers.

#include "pbase/P2PCommand.h"
#include "pbase/P2PTalkFrame.h"
#include "pbase/PBAudioFrame.h"
#include "pbase/PBCameraManager.h"
#include "pbase/PBMessage.h"
#include "pbase/PBCamera.h"
#include "pbase/PBRandom.h"
#include "pbase/PBThread.h"
#include "pbase/PBTimer.h"
#include "pbase/PBase.h"
#include "pbase/PBaseImpl.h"
#include "pbase/audio/VoiceEngine.h"
#include "pbase/media/PBMediaLocalRecordManager.h"
#include "pbase/p2p/P2PEngine.h"
#include "pbase/video/PBVideoFrame.h"
#include "pbase/video/VideoEngine.h"
#include "tests/support/WaitFor.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>

namespace pbase_test {

using namespace pbase;

// When the thread has already gone, the file does not open, getline reads nothing and the name
// comes back empty.
inline std::string threadName(unsigned tid) {
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

// -1 only when the task directory can't be opened; a thread that ends between readdir and the read
// of its name gives an empty name and is not counted.
inline int countThreadsNamed(const std::string& name) {
    int count = 0;
    DIR* dir = opendir("/proc/self/task");
    if (!dir) return -1;
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        if (threadName(static_cast<unsigned>(std::stoul(e->d_name))) == name) ++count;
    }
    closedir(dir);
    return count;
}

// The count of threads named `name` once it has come to `expected` (or after 20 s, a hung or
// missing thread): the kernel drops a joined thread from /proc/self/task a moment after the join
// has returned, later on a busy machine, and a new thread takes its name on its own start.
inline int settledCountNamed(const std::string& name, int expected) {
    int n = countThreadsNamed(name);
    // At most 4000 looks 5 ms apart, about 20 s in all; the last count is returned whether or not
    // it reached expected.
    for (int i = 0; i < 4000 && n != expected; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));  // between two looks
        n = countThreadsNamed(name);
    }
    return n;
}

// a and b take different arguments per op: connect puts uncapped in a; startVideo puts the start
// time in a and the stream in b; checkDeviceOnline puts the seconds in a; sendAudio puts the
// frame's sequence in b.
struct EngineCall {
    std::string op;
    std::string cameraID;
    unsigned threadId = 0;
    int64_t a = 0;
    int b = 0;
    int type = 0;                // command type
    std::vector<uint8_t> bytes;  // command payload or talk frame data
    std::vector<uint8_t> info;   // talk frame info
    int talkMode = 0;
};

// Keeps its per-camera state in the record as a real engine does, taking the record's lock.
class FakeP2PEngine : public P2PEngine {
public:
    FakeP2PEngine(int kind, P2PEngineHandler* handler) : kind(kind), handler(handler) {}

    int startEngine() override { record("startEngine", nullptr); return startResult; }
    void stopEngine() override { record("stopEngine", nullptr); }

    // With a session already open, the handler gets attempted = false and 0 is returned without a
    // reset. Otherwise states 30, 50 and 80 are reported in that order around the session opening,
    // then a result with attempted = true. That report comes even when connectResult is set to
    // fail.
    int connectCamera(PBCamera* camera, bool uncapped) override {
        record("connect", camera, uncapped);
        // The camera lock is released before each handler call, so the handler runs with the
        // camera unlocked.
        camera->lock();
        if (camera->hasSession()) {
            camera->unlock();
            handler->onConnectResult(camera, camera->mode.load(), false);
            return 0;
        }
        camera->unlock();
        camera->reset();
        report(camera, 30);
        if (connectDelayUs) std::this_thread::sleep_for(std::chrono::microseconds(connectDelayUs));  // a connect that takes a while, as asked
        camera->lock();
        setSession(camera, true);
        // The password in use becomes the session's, so a test can see which password a connect
        // used.
        camera->sessionPassword = camera->password;
        camera->unlock();
        report(camera, 50);
        report(camera, 80);
        handler->onConnectResult(camera, camera->mode.load(), true);
        return connectResult;
    }

    int disconnectCamera(PBCamera* camera) override {
        record("disconnect", camera);
        camera->lock();
        // The session is closed and the camera reset under one lock, so no reader sees a closed
        // session with the old state.
        setSession(camera, false);
        camera->reset();
        camera->unlock();
        return disconnectResult;
    }

    int startVideo(PBCamera* camera, int64_t startTime, int stream) override {
        record("startVideo", camera, startTime, stream);
        // Stream 8 is passed through as it is; any other stream goes through the handler's relay
        // policy and the result is stored on the camera.
        if (stream != 8) camera->stream = handler->applyRelayQualityPolicy(camera, stream);
        return videoResult;
    }
    int stopVideo(PBCamera* c) override { record("stopVideo", c); return 0; }
    int startListen(PBCamera* c) override { record("startListen", c); return listenResult; }
    int stopListen(PBCamera* c) override { record("stopListen", c); return 0; }
    int startTalk(PBCamera* c) override {
        EngineCall call = makeCall("startTalk", c);
        // The talk mode is read at call time, so a test sees the mode the facade had set before
        // asking to talk.
        call.talkMode = c->talkMode.load();
        push(call);
        return talkResult;
    }
    int stopTalk(PBCamera* c) override { record("stopTalk", c); return 0; }

    int sendAudioFrame(PBCamera* camera, P2PTalkFrame* frame) override {
        EngineCall call = makeCall("sendAudio", camera);
        call.bytes.assign(frame->data, frame->data + frame->size);
        // Copies 24 bytes of frameInfo, so a frame passed in must carry at least that many.
        call.info.assign(frame->frameInfo, frame->frameInfo + 24);
        call.b = frame->sequence;
        push(call);
        return 0;
    }

    int sendP2PCommand(PBCamera* camera, P2PCommand* command) override {
        EngineCall call = makeCall("command", camera);
        call.type = command->type();
        // A command without data is logged with empty bytes.
        if (command->data()) call.bytes.assign(command->data(), command->data() + command->size());
        push(call);
        return commandResult;
    }

    // Follows whatever setSession last left on the camera.
    bool checkSession(PBCamera* camera) override { return camera->hasSession(); }
    int checkDeviceOnline(PBCamera* camera, int seconds, void*) override {
        record("checkDeviceOnline", camera, seconds);
        return onlineResult;
    }

    // A camera reply arriving on a receive thread.
    void reply(PBCamera* camera, int code, const std::vector<uint8_t>& payload, int result) {
        P2PCommand* cmd = new P2PCommand(code, payload.data(), static_cast<int>(payload.size()));
        handler->onCommandResult(camera, cmd, result);
        cmd->release();
    }

    // A copy taken under the lock, which a test can scan while the engine keeps logging on other
    // threads.
    std::vector<EngineCall> calls() {
        std::lock_guard<std::mutex> lk(mutex);
        return log;
    }
    std::vector<EngineCall> callsOf(const std::string& op) {
        std::vector<EngineCall> out;
        for (auto& c : calls())
            if (c.op == op) out.push_back(c);
        return out;
    }
    size_t countOf(const std::string& op) { return callsOf(op).size(); }
    void clear() {
        std::lock_guard<std::mutex> lk(mutex);
        log.clear();
    }

    int kind;
    P2PEngineHandler* handler;
    // What each fake method returns; onlineResult is 1 by default and the others 0.
    int startResult = 0, connectResult = 0, disconnectResult = 0, videoResult = 0, listenResult = 0,
        talkResult = 0, commandResult = 0, onlineResult = 1;
    // Microseconds connectCamera sleeps between reporting state 30 and opening the session, to
    // widen races a test wants to hit.
    int connectDelayUs = 0;

private:
    // The open/closed mark depends on the camera class: TNP cameras get a session handle and TUTK
    // cameras a session id and channel, 1 when open and -100 when closed. Any other camera gets
    // state 80 or 10.
    static void setSession(PBCamera* camera, bool open) {
        if (auto* tnp = dynamic_cast<TNPCamera*>(camera)) tnp->sessionHandle = open ? 1 : -100;
        else if (auto* tutk = dynamic_cast<TUTKCamera*>(camera)) {
            tutk->sessionID = open ? 1 : -100;
            tutk->avClientChannel = open ? 1 : -100;
        } else camera->state = open ? 80 : 10;
    }
    // The state is stored before the handler is told, so a handler reading camera->state sees the
    // reported value.
    void report(PBCamera* camera, int state) {
        camera->state = state;
        handler->onCameraState(camera, state);
    }
    EngineCall makeCall(const std::string& op, PBCamera* camera, int64_t a = 0, int b = 0) {
        EngineCall call;
        call.op = op;
        if (camera) call.cameraID = camera->cameraID;
        // The id of the calling thread, so tests can check which thread the facade made the call
        // from.
        call.threadId = currentThreadId();
        call.a = a;
        call.b = b;
        return call;
    }
    void record(const std::string& op, PBCamera* camera, int64_t a = 0, int b = 0) { push(makeCall(op, camera, a, b)); }
    void push(const EngineCall& call) {
        std::lock_guard<std::mutex> lk(mutex);
        log.push_back(call);
    }
    std::mutex mutex;
    std::vector<EngineCall> log;
};

class FakeVideoEngine : public VideoEngine {
public:
    int start(const std::string& id) override { add("start:" + id); return 0; }
    void stop(const std::string& id) override { add("stop:" + id); }
    void setRecording(const std::string& id, bool on) override { add(std::string(on ? "rec:" : "norec:") + id); }
    // Takes the frame over and deletes it after logging, as the facade hands frames on.
    int processVideoFrame(PBVideoFrame* frame) override {
        add("frame:" + frame->cameraID);
        delete frame;
        return 0;
    }
    std::vector<std::string> events() {
        std::lock_guard<std::mutex> lk(mutex);
        return log;
    }
private:
    void add(const std::string& e) {
        std::lock_guard<std::mutex> lk(mutex);
        log.push_back(e);
    }
    std::mutex mutex;
    std::vector<std::string> log;
};

class FakeVoiceEngine : public VoiceEngine {
public:
    int processAudioFrame(PBAudioFrame* frame) override {
        add("audio:" + frame->cameraID);
        delete frame;
        return 0;
    }
    // Never has a frame to give, so readers of audio always see none.
    PBAudioFrame* getAudioFrame(const std::string& id) override { add("get:" + id); return nullptr; }
    // Copies nothing and returns the asked length, or 0 when length is null.
    int copyAudioData(const std::string& id, void*, int* length) override {
        add("copy:" + id);
        return length ? *length : 0;
    }
    int startListen(const std::string& id) override { add("listen:" + id); return 0; }
    void stopListen(const std::string& id) override { add("unlisten:" + id); }
    // Logs which codec was asked for and reports 1 either way.
    int startTalk(bool aac) override { add(aac ? "talk:aac" : "talk:g726"); return 1; }
    void stopTalk() override { add("untalk"); }
    void sendTalkAudio(int64_t, const void*, int length) override { add("pcm:" + std::to_string(length)); }
    void setRecording(const std::string& id, bool on) override { add(std::string(on ? "rec:" : "norec:") + id); }
    std::vector<std::string> events() {
        std::lock_guard<std::mutex> lk(mutex);
        return log;
    }
private:
    void add(const std::string& e) {
        std::lock_guard<std::mutex> lk(mutex);
        log.push_back(e);
    }
    std::mutex mutex;
    std::vector<std::string> log;
};

class FakeRecordManager : public PBMediaLocalRecordManager {
public:
    // The handler is ignored and a null path is logged as empty, so the event reads "start:id:".
    bool startLocalRecord(const std::string& id, const char* path, PBaseLocalRecodeHandler*) override {
        events.push_back("start:" + id + ":" + (path ? path : ""));
        return true;
    }
    bool stopLocalRecord(const std::string& id) override {
        events.push_back("stop:" + id);
        return stopResult;
    }
    std::vector<std::string> events;
    bool stopResult = true;
};

// Timers that fire only when the test says so.
class ManualTimers : public PBTimerService {
public:
    // Ids rise from 1 and are never reused; the repeat flag is ignored and the timer waits for
    // fire.
    unsigned setTimer(int ms, bool, std::function<void()> callback) override {
        std::lock_guard<std::mutex> lk(mutex);
        unsigned id = ++last;
        pending[id] = {ms, std::move(callback)};
        return id;
    }
    // True only when the timer was still pending, so killing it twice or after it fired gives
    // false.
    bool killTimer(unsigned id) override {
        std::lock_guard<std::mutex> lk(mutex);
        return pending.erase(id) > 0;
    }
    void waitIdle() override {}
    // Fires one pending timer; false when it is not pending.
    bool fire(unsigned id) {
        std::function<void()> callback;
        {
            std::lock_guard<std::mutex> lk(mutex);
            auto it = pending.find(id);
            if (it == pending.end()) return false;
            callback = it->second.second;
            pending.erase(it);
        }
        callback();
        return true;
    }
    size_t pendingCount() {
        std::lock_guard<std::mutex> lk(mutex);
        return pending.size();
    }
    // -1 when the id is not pending.
    int delayOf(unsigned id) {
        std::lock_guard<std::mutex> lk(mutex);
        auto it = pending.find(id);
        return it == pending.end() ? -1 : it->second.first;
    }
private:
    std::mutex mutex;
    unsigned last = 0;
    std::map<unsigned, std::pair<int, std::function<void()>>> pending;
};

class FixedClock : public PBClock {
public:
    time_t now() override { return nowValue; }
    uint32_t localSecondsOfDay() override { return secondsOfDay; }
    time_t nowValue = 0;
    uint32_t secondsOfDay = 0;
};

class FixedRandom : public PBRandomSource {
public:
    // Returns value mod bound, or 0 for bound 0; value 7 with bound 5 gives 2. draws counts every
    // call, so tests can check how many draws were made.
    uint32_t below(uint32_t bound) override {
        ++draws;
        return bound ? value % bound : 0;
    }
    uint32_t value = 0;
    int draws = 0;
};

class RecordingHandler : public PBaseHandler {
public:
    void onCameraState(const std::string& id, int state) override { add("state:" + id + ":" + std::to_string(state)); }
    void onPBError(const std::string& id, int code) override { add("error:" + id + ":" + std::to_string(code)); }
    // Formatted as "connect:id:result:1" when a connect was attempted and ":0" when it wasn't.
    void onConnectResult(const std::string& id, int result, bool attempted) override {
        add("connect:" + id + ":" + std::to_string(result) + (attempted ? ":1" : ":0"));
    }
    void onVideoFrameReadyForRender(PBVideoFrame* frame) override { add("render:" + frame->cameraID); }
    void onAudioFrameReady(const std::string& id) override { add("audioready:" + id); }
    void onResolutionLimited(const std::string& id) override { add("limited:" + id); }
    std::vector<std::string> events() {
        std::lock_guard<std::mutex> lk(mutex);
        return log;
    }
    // rfind from position 0 matches only at the start, so "state:cam1:" picks cam1's state reports
    // in order.
    std::vector<std::string> eventsStarting(const std::string& prefix) {
        std::vector<std::string> out;
        for (auto& e : events())
            if (e.rfind(prefix, 0) == 0) out.push_back(e);
        return out;
    }
    void clear() {
        std::lock_guard<std::mutex> lk(mutex);
        log.clear();
    }
private:
    void add(const std::string& e) {
        std::lock_guard<std::mutex> lk(mutex);
        log.push_back(e);
    }
    std::mutex mutex;
    std::vector<std::string> log;
};

// A facade made of fakes; engines exist for kinds 0 and 1.
struct FakeWorld {
    // Each flag left false leaves that factory unset in the parts, so the facade is built without
    // it. Engines enter the map only when the facade asks for them.
    explicit FakeWorld(bool withVideo = true, bool withVoice = true, bool withRecorder = true, bool withEngines = true) {
        clock = std::make_shared<FixedClock>();
        random = std::make_shared<FixedRandom>();
        PBaseParts parts;
        if (withEngines)
            parts.p2pEngines = [this](int kind, P2PEngineHandler* h) -> P2PEngine* {
                auto* e = new FakeP2PEngine(kind, h);
                // A second request for the same kind replaces the map entry with the newer engine.
                engines[kind] = e;
                return e;
            };
        if (withVideo) parts.videoEngine = [this](VideoEngineHandler*) -> VideoEngine* { return &video; };
        if (withVoice) parts.voiceEngine = [this](VoiceEngineHandler*) -> VoiceEngine* { return &voice; };
        if (withRecorder) parts.recordManager = [this]() -> PBMediaLocalRecordManager* { return &recorder; };
        parts.clock = clock;
        parts.random = random;
        parts.timers = &timers;
        pb = std::make_unique<PBaseImpl>(parts);
        // The handler is set after construction, so reports made during construction are not
        // logged.
        pb->setHandler(&handler);
    }
    // The facade goes before the fakes and handler it was given.
    ~FakeWorld() { pb.reset(); }

    PBCamera* add(const std::string& id, int kind, const std::string& password = "pw") {
        // Only kind 0 gets the "server" and "key" strings; other kinds register with empty ones.
        pb->registerCamera(id, kind, "admin", password, 0, kind == 0 ? "server" : "", kind == 0 ? "key" : "");
        return pb->cameraManager()->findCamera(id);
    }
    // at throws std::out_of_range when no engine of that kind was made, as with withEngines false.
    FakeP2PEngine& engine(int kind) { return *engines.at(kind); }
    // Returns once every message posted to the camera so far has run.
    void drain(const std::string& id) {
        PBCamera* camera = pb->cameraManager()->findCamera(id);
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        // The marker's destructor sets done and wakes the waiter, so done shows the camera thread
        // got past every earlier message.
        struct Marker : PBMessage {
            Marker(std::mutex& m, std::condition_variable& cv, bool& done) : PBMessage(-1), m(m), cv(cv), done(done) {}
            ~Marker() override {
                std::lock_guard<std::mutex> lk(m);
                done = true;
                cv.notify_all();
            }
            std::mutex& m;
            std::condition_variable& cv;
            bool& done;
        };
        // An unknown message type runs nothing and is deleted in posting order.
        camera->thread.load()->postMessage(reinterpret_cast<uintptr_t>(static_cast<PBMessage*>(new Marker(m, cv, done))));
        // Waits at most 5 s and returns either way, so a stuck thread makes the test's later
        // checks fail rather than hang.
        std::unique_lock<std::mutex> lk(m);
        cv.wait_for(lk, std::chrono::seconds(5), [&] { return done; });
    }

    // Keeps the camera's thread busy until the returned gate is opened, so that
    // several messages can be posted before any of them runs.
    struct Gate {
        std::mutex m;
        std::condition_variable cv;
        bool open = false;
        void release() {
            std::lock_guard<std::mutex> lk(m);
            open = true;
            cv.notify_all();
        }
    };
    // The Blocker's destructor blocks the camera thread until release is called, or for up to 5 s.
    // For example: hold, post three messages, release; the three then run in posting order. The
    // Gate is shared, so it lives on after the caller drops it.
    std::shared_ptr<Gate> hold(const std::string& id) {
        auto gate = std::make_shared<Gate>();
        struct Blocker : PBMessage {
            explicit Blocker(std::shared_ptr<Gate> g) : PBMessage(-1), gate(std::move(g)) {}
            ~Blocker() override {
                std::unique_lock<std::mutex> lk(gate->m);
                gate->cv.wait_for(lk, std::chrono::seconds(5), [&] { return gate->open; });
            }
            std::shared_ptr<Gate> gate;
        };
        PBCamera* camera = pb->cameraManager()->findCamera(id);
        camera->thread.load()->postMessage(reinterpret_cast<uintptr_t>(static_cast<PBMessage*>(new Blocker(gate))));
        return gate;
    }

    // Raw pointers filled by the p2p factory as the facade makes engines; empty when engines are
    // off.
    std::map<int, FakeP2PEngine*> engines;
    FakeVideoEngine video;
    FakeVoiceEngine voice;
    FakeRecordManager recorder;
    ManualTimers timers;
    std::shared_ptr<FixedClock> clock;
    std::shared_ptr<FixedRandom> random;
    RecordingHandler handler;
    std::unique_ptr<PBaseImpl> pb;
};

}  // namespace pbase_test
