// A scripted IOTC/AV library for the TUTK engine: every call answers what the test sets, and
// the calls are recorded. Receive calls take their answers from per-kind scripts.
#pragma once

#include "pbase/p2p/TUTKLibrary.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tutk_test {

// One recorded outgoing message: sendIOCtrl fills it with the control type and payload, while
// sendAudioData puts the frame-information length in `type` and the audio bytes in `data`.
struct Sent {
    int avIndex;
    uint32_t type;
    std::vector<uint8_t> data;
};

// Connect, login and talk-server calls answer from the atomic result fields, and receive calls
// take answers from per-kind Scripts under m. Most calls append a text entry to `calls`. The
// blocking calls wait on cv for up to 120 seconds and are released by connectStop, sessionClose or
// clientExit, which set a flag under m and notify.
class ScriptedLibrary : public pbase::TUTKLibrary {
public:
    // One answer of a receive call: a negative code, or a payload (type for control messages).
    struct Answer {
        // Checked first: any negative value is returned as it stands and the other fields are
        // ignored; zero or above means the payload is copied and its copied length returned.
        int code = 0;
        uint32_t type = 0;
        std::vector<uint8_t> data;
        // Frame information for video and audio answers; recvIOCtrl ignores it.
        std::vector<uint8_t> info;
    };

    int getVersion(uint32_t* v) override {
        *v = 0x04030201;
        return 0;
    }
    int setMaxSessionNumber(uint32_t) override { return 0; }
    // Returns whatever initResult holds at call time, so a test can make the library start fail
    // with any code.
    int initialize(uint16_t) override {
        log("init");
        return initResult.load();
    }
    int deInitialize() override {
        log("deinit");
        return 0;
    }
    // Echoes the requested count unless avInitResult is negative: avInit(4) gives 4 with the
    // default 0, and -20019 when that is set.
    int avInit(int n) override {
        log("avinit");
        return avInitResult.load() < 0 ? avInitResult.load() : n;
    }
    int avDeInit() override {
        log("avdeinit");
        return 0;
    }
    // The reserved session number, 3 by default, which is why entries such as "close:3" and
    // "connectStop:3" appear in the log.
    int getSessionID() override { return reserveResult.load(); }
    int connectByUID(const char*, int sid) override {
        log("connect:" + std::to_string(sid));
        // Hold, block and scripted result are tried in that order, so a held connect can still go
        // on to block or fail.
        if (holdBeforeConnect) {
            // stands before the library takes the number up, until released; a stop that came
            // meanwhile gave the number back, as the IOTC layer does with a number only reserved
            std::unique_lock<std::mutex> lock(m);
            heldBeforeConnect = true;
            cv.notify_all();
            cv.wait_for(lock, std::chrono::seconds(120), [&] { return !holdBeforeConnect; });
            // connectStopped is never cleared here, so a test must reset it under m before holding
            // or blocking again.
            if (connectStopped) return -14;  // IOTC_ERR_INVALID_SID
        }
        if (blockConnect) {
            std::unique_lock<std::mutex> lock(m);
            // Waits until connectStop sets the flag and returns -27 whether it was stopped or
            // timed out.
            cv.wait_for(lock, std::chrono::seconds(120), [&] { return connectStopped; });
            return -27;
        }
        // A failed connect returns before sessionAlive is set, leaving it as it was.
        if (connectResult.load() < 0) return connectResult.load();
        sessionAlive = true;
        return sid;
    }
    int connectStop(int sid) override {
        log("connectStop:" + std::to_string(sid));
        {
            std::lock_guard<std::mutex> lock(m);
            connectStopped = true;
        }
        cv.notify_all();
        return 0;
    }
    // Reports `mode` in info[0] and answers 0 while sessionAlive holds, else -22.
    int sessionCheck(int, uint8_t* info) override {
        if (info) info[0] = mode.load();
        return sessionAlive ? 0 : -22;
    }
    int sessionClose(int sid) override {
        log("close:" + std::to_string(sid));
        // Setting `exited` as well releases a login blocked in clientStart, just as clientExit
        // does.
        sessionAlive = false;
        {
            std::lock_guard<std::mutex> lock(m);
            exited = true;
        }
        cv.notify_all();
        return 0;
    }
    int clientStart(int, const char* account, const char* password, uint32_t timeout, uint32_t* service, uint8_t channel,
                    int* resend) override {
        {
            std::lock_guard<std::mutex> lock(m);
            // Null account or password is recorded as an empty string; the entry reads e.g.
            // "login:30:0" for time-out 30 on channel 0.
            logins.push_back({account ? account : "", password ? password : ""});
            calls.push_back("login:" + std::to_string(timeout) + ":" + std::to_string(channel));
        }
        if (service) *service = 0;
        if (resend) *resend = 0;
        if (blockLogin) {
            std::unique_lock<std::mutex> lock(m);
            // Released only by clientExit or sessionClose; returns -20017 either way.
            cv.wait_for(lock, std::chrono::seconds(120), [&] { return exited; });
            return -20017;
        }
        // The default 5 is taken by callers as the AV index.
        return loginResult.load();
    }
    int clientExit(int sid, uint8_t) override {
        log("exit:" + std::to_string(sid));
        {
            std::lock_guard<std::mutex> lock(m);
            exited = true;
        }
        cv.notify_all();
        return 0;
    }
    void clientStop(int avIndex) override { log("stop:" + std::to_string(avIndex)); }
    void clientCleanBuf(int avIndex) override { log("clean:" + std::to_string(avIndex)); }
    int sendIOCtrl(int avIndex, uint32_t type, const char* data, int size) override {
        {
            std::lock_guard<std::mutex> lock(m);
            sent.push_back({avIndex, type, std::vector<uint8_t>(data, data + size)});
        }
        // Wakes any test waiting on cv for a sent command.
        cv.notify_all();
        return 0;
    }
    int recvIOCtrl(int, uint32_t* type, char* buffer, int maxSize, uint32_t timeoutMs) override {
        Answer a;
        if (!next(commandScript, commandCalls, a)) {
            // the fake library blocks for the call's time-out, as the real one does
            std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
            return -20011;
        }
        if (a.code < 0) {
            if (a.code == -20011) std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));  // likewise
            return a.code;
        }
        *type = a.type;
        // The payload is cut to the caller's buffer: an 88-byte answer into a 64-byte buffer
        // returns 64.
        const int n = std::min<int>(maxSize, int(a.data.size()));
        if (n > 0) std::memcpy(buffer, a.data.data(), size_t(n));
        return n;
    }
    int recvFrameData(int, char* buffer, int bufferSize, int* actual, int* expected, char* info, int infoMax,
                      int* infoSize, uint32_t* index) override {
        Answer a;
        // Unlike recvIOCtrl, an empty script returns -20012 at once, without sleeping.
        if (!next(videoScript, videoCalls, a)) return -20012;
        if (a.code < 0) {
            pace(a.code);
            return a.code;
        }
        const int n = std::min<int>(bufferSize, int(a.data.size()));
        if (n > 0) std::memcpy(buffer, a.data.data(), size_t(n));
        const int ni = std::min<int>(infoMax, int(a.info.size()));
        if (ni > 0) std::memcpy(info, a.info.data(), size_t(ni));
        *actual = *expected = n;
        *infoSize = ni;
        *index = 0;
        return n;
    }
    int recvAudioData(int, char* buffer, int bufferSize, char* info, int infoMax, uint32_t* index) override {
        Answer a;
        // Same handling as recvFrameData, without the expected and actual lengths.
        if (!next(audioScript, audioCalls, a)) return -20012;
        if (a.code < 0) {
            pace(a.code);
            return a.code;
        }
        const int n = std::min<int>(bufferSize, int(a.data.size()));
        if (n > 0) std::memcpy(buffer, a.data.data(), size_t(n));
        const int ni = std::min<int>(infoMax, int(a.info.size()));
        if (ni > 0) std::memcpy(info, a.info.data(), size_t(ni));
        *index = 0;
        return n;
    }
    int servStart(int sid, const char*, const char*, uint32_t timeout, uint32_t, uint8_t channel) override {
        log("serv:" + std::to_string(sid) + ":" + std::to_string(timeout) + ":" + std::to_string(channel));
        ++servCalls;
        // servResult defaults to -20011, so unless a test changes it the camera never joins the
        // talk channel.
        return servResult.load();
    }
    void servStop(int avIndex) override { log("servStop:" + std::to_string(avIndex)); }
    int sendAudioData(int avIndex, const char* data, int size, const void* info, int infoSize) override {
        std::lock_guard<std::mutex> lock(m);
        Sent s{avIndex, uint32_t(infoSize), std::vector<uint8_t>(data, data + size)};
        // Only the latest call's frame information is kept; each call overwrites talkInfo.
        talkInfo.assign(static_cast<const uint8_t*>(info), static_cast<const uint8_t*>(info) + infoSize);
        talk.push_back(s);
        return 0;
    }

    // A script answers in order; when it runs out and `repeat` holds, its last answer repeats.
    struct Script {
        std::deque<Answer> answers;
        bool repeat = false;
    };
    // Replaces the whole queue under m; passing {} and false empties it, so later receives take
    // the empty-script path.
    void script(Script& s, std::vector<Answer> answers, bool repeat) {
        std::lock_guard<std::mutex> lock(m);
        s.answers.assign(answers.begin(), answers.end());
        s.repeat = repeat;
    }
    // Returns a copy taken under the lock, so callers can scan it while other threads keep
    // logging.
    std::vector<std::string> callLog() {
        std::lock_guard<std::mutex> lock(m);
        return calls;
    }
    // Exact whole-entry match: "close:3" does not match "close:30".
    bool called(const std::string& c) {
        for (const auto& x : callLog())
            if (x == c) return true;
        return false;
    }
    std::vector<Sent> sentCommands() {
        std::lock_guard<std::mutex> lock(m);
        return sent;
    }

    // Defaults: session number 3, login index 5, talk server never joining.
    std::atomic<int> initResult{0}, avInitResult{0}, reserveResult{3}, connectResult{0}, loginResult{5},
        servResult{-20011};
    std::atomic<uint8_t> mode{0};
    std::atomic<bool> sessionAlive{true};
    std::atomic<bool> blockConnect{false}, blockLogin{false};
    std::atomic<bool> holdBeforeConnect{false};  // set it false under m and notify cv to release
    // The receive counters rise only when next hands out an answer; servCalls counts every
    // servStart.
    std::atomic<int> commandCalls{0}, videoCalls{0}, audioCalls{0}, servCalls{0};
    Script commandScript, videoScript, audioScript;

    // Guards calls, logins, sent, talk, talkInfo, the script queues and the three flags below; cv
    // is notified whenever one of those flags changes or a command is sent.
    std::mutex m;
    std::condition_variable cv;
    std::vector<std::string> calls;
    std::vector<std::pair<std::string, std::string>> logins;
    std::vector<Sent> sent;
    std::vector<Sent> talk;
    std::vector<uint8_t> talkInfo;
    // Set by library calls and never cleared here; tests reset them under m.
    bool connectStopped = false;
    bool heldBeforeConnect = false;
    bool exited = false;

private:
    void log(const std::string& c) {
        std::lock_guard<std::mutex> lock(m);
        calls.push_back(c);
    }
    // Script {A, B} with repeat yields A, B, B, B...; without repeat it yields A, B and then
    // reports empty. The counter counts only answers given.
    bool next(Script& s, std::atomic<int>& counter, Answer& out) {
        std::lock_guard<std::mutex> lock(m);
        if (s.answers.empty()) return false;
        ++counter;
        out = s.answers.front();
        if (s.answers.size() > 1 || !s.repeat) s.answers.pop_front();
        return true;
    }
    // Codes that the engine does not pause on would spin: the real library waits a little.
    static void pace(int code) {
        // Other negative codes return at once.
        if (code == -20011 || code == -20013 || code == -20014)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));  // the library's wait
    }
};

}  // namespace tutk_test
