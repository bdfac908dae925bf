#pragma once
// Helpers of the media player tests: fixtures made at test time with the ffmpeg program (a test
// picture and a sine tone), a handler that records every report, a log of the pictures the
// player decoded and showed, a player clock the test moves, and the process's thread count.

#include "pbase/media/PlayerDiagnostics.h"
#include "pbase/media/VQPlayView.h"
#include "tests/support/WaitFor.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <functional>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace playertest {

struct FixtureSpec {
    int seconds = 20;
    int width = 1280;
    int height = 720;
    int fps = 30;
    int keyInterval = 60;  // frames
    int toneHz = 1000;
    bool sound = true;
    bool faststart = true;
    std::string format = "mp4";
};

// Writes the fixture (H.264, and AAC with sound) to path; false when ffmpeg failed.
inline bool makeFixture(const std::string& path, const FixtureSpec& f) {
    char sound[256] = "";
    if (f.sound)
        std::snprintf(sound, sizeof sound, "-f lavfi -i sine=frequency=%d:sample_rate=48000:duration=%d -c:a aac -b:a 96k",
                      f.toneHz, f.seconds);
    char cmd[1024];
    std::snprintf(cmd, sizeof cmd,
                  "ffmpeg -nostdin -y -v error -f lavfi -i testsrc2=size=%dx%d:rate=%d:duration=%d %s "
                  "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -g %d -keyint_min %d -sc_threshold 0 "
                  "%s -f %s '%s'",
                  f.width, f.height, f.fps, f.seconds, sound, f.keyInterval, f.keyInterval,
                  f.faststart && f.format == "mp4" ? "-movflags +faststart" : "", f.format.c_str(), path.c_str());
    return std::system(cmd) == 0;
}

// Copies the first fraction of a file.
inline bool truncateCopy(const std::string& from, const std::string& to, double fraction) {
    FILE* in = std::fopen(from.c_str(), "rb");
    if (!in) return false;
    std::vector<char> data;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) data.insert(data.end(), buf, buf + n);
    std::fclose(in);
    FILE* out = std::fopen(to.c_str(), "wb");
    if (!out) return false;
    std::fwrite(data.data(), 1, size_t(double(data.size()) * fraction), out);
    return std::fclose(out) == 0;
}

inline std::string tempDir() {
    char pattern[] = "/tmp/omd-player-XXXXXX";
    const char* dir = mkdtemp(pattern);
    return dir ? dir : "/tmp";
}

inline int threadCount() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') ++n;
        closedir(d);
    }
    return n;
}

// The thread count once it has come to `expected` (or after 20 s, a hung thread): the kernel
// drops a joined thread from /proc/self/task a moment after the join has returned, later on a
// busy machine.
inline int settledThreadCount(int expected) {
    int n = threadCount();
    for (int i = 0; i < 4000 && n != expected; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));  // between two looks
        n = threadCount();
    }
    return n;
}

// Records every report; the waits block on a condition variable.
class RecordingHandler : public pbase::VQPlayViewHandler {
public:
    using Clock = std::chrono::steady_clock;

    void onPlayPositionChanged(double positionMs, int64_t durationMs) override {
        std::lock_guard<std::mutex> lock(m);
        lastPositionMs = positionMs;
        lastDurationMs = durationMs;
        ++positions;
        cv.notify_all();
    }
    void onVideoFrame(const uint8_t* yuv, int width, int height) override {
        std::lock_guard<std::mutex> lock(m);
        ++frames;
        frameWidth = width;
        frameHeight = height;
        if (yuv && width > 0 && height > 0) firstLuma = yuv[0];
        cv.notify_all();
    }
    void onVideoOpend(int durationSeconds) override {
        std::lock_guard<std::mutex> lock(m);
        ++opened;
        openedSeconds = durationSeconds;
        cv.notify_all();
    }
    void onVideoPlayEnd() override {
        std::lock_guard<std::mutex> lock(m);
        ++ends;
        endTime = Clock::now();
        cv.notify_all();
    }
    void onVideoPlayError(int code) override {
        std::lock_guard<std::mutex> lock(m);
        errors.push_back(code);
        cv.notify_all();
    }

    bool waitFor(const std::function<bool()>& condition, int timeoutMs) {
        std::unique_lock<std::mutex> lock(m);
        return cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), condition);
    }
    bool waitEnded(int timeoutMs) {
        return waitFor([this] { return ends > 0 || !errors.empty(); }, timeoutMs);
    }
    bool waitPosition(double ms, int timeoutMs) {
        return waitFor([this, ms] { return positions > 0 && lastPositionMs >= ms; }, timeoutMs);
    }
    double position() {
        std::lock_guard<std::mutex> lock(m);
        return lastPositionMs;
    }
    int frameCount() {
        std::lock_guard<std::mutex> lock(m);
        return frames;
    }

    std::mutex m;
    std::condition_variable cv;
    int positions = 0, frames = 0, opened = 0, ends = 0;
    int openedSeconds = -1, frameWidth = 0, frameHeight = 0, firstLuma = -1;
    double lastPositionMs = -1;
    int64_t lastDurationMs = -1;
    std::vector<int> errors;
    Clock::time_point endTime;
};

// A player clock that stands still until the test moves it: installed while the object lives.
class ManualPlayerClock {
public:
    explicit ManualPlayerClock(double start) {
        s_now = start;
        pbase::player::setPlayerClock(&now);
    }
    ~ManualPlayerClock() {
        pbase::player::setPlayerClock(nullptr);
        s_now = NAN;
    }
    ManualPlayerClock(const ManualPlayerClock&) = delete;
    ManualPlayerClock& operator=(const ManualPlayerClock&) = delete;
    void set(double seconds) { s_now = seconds; }
    // Moves the clock on to `seconds` unless it is there already, and by `seconds`: both safe
    // beside each other on several threads, and never backwards.
    void advanceTo(double seconds) {
        double now = s_now.load();
        while (now < seconds && !s_now.compare_exchange_weak(now, seconds)) {
        }
    }
    void advanceBy(double seconds) {
        double now = s_now.load();
        while (!s_now.compare_exchange_weak(now, now + seconds)) {
        }
    }
    // The time of the installed manual clock (NaN when none is installed).
    static double now() {
        if (onEventLoop()) ++s_eventLoopReads;
        return s_now.load();
    }
    // How often the player's event loop has read the clock: each of its looks at the pictures
    // queued reads it, so a test can wait for the loop to have looked again after a move.
    static uint64_t eventLoopReads() { return s_eventLoopReads.load(); }

private:
    static bool onEventLoop() {
        char name[16] = "";
        return pthread_getname_np(pthread_self(), name, sizeof name) == 0 && std::strcmp(name, "event_loop") == 0;
    }
    static inline std::atomic<double> s_now{NAN};
    static inline std::atomic<uint64_t> s_eventLoopReads{0};
};

struct ShownPicture {
    double pts;     // seconds of the media
    double master;  // the master clock when it was shown
    double clock;   // the manual player clock then (NaN on the real clock)
};

struct DecodedPicture {
    double pts;
    bool droppedLate;  // dropped before conversion; else queued to be shown
    bool keyOnly;      // decoded while the decoder decoded key pictures only
};

// Every picture the player decoded and showed, from the player's measuring hooks, while an
// object lives (one at a time).
class PictureLog {
public:
    PictureLog() {
        std::lock_guard<std::mutex> lock(s_mutex);
        s_shown.clear();
        s_decoded.clear();
        pbase::player::setSyncProbe(&onShown);
        pbase::player::setDecodeProbe(&onDecoded);
    }
    ~PictureLog() {
        pbase::player::setSyncProbe(nullptr);
        pbase::player::setDecodeProbe(nullptr);
        std::lock_guard<std::mutex> lock(s_mutex);
        s_afterDecoded = nullptr;
    }
    PictureLog(const PictureLog&) = delete;
    PictureLog& operator=(const PictureLog&) = delete;

    std::vector<ShownPicture> shown() {
        std::lock_guard<std::mutex> lock(s_mutex);
        return s_shown;
    }
    std::vector<DecodedPicture> decoded() {
        std::lock_guard<std::mutex> lock(s_mutex);
        return s_decoded;
    }
    // The times of the pictures shown.
    std::vector<double> shownTimes() {
        std::lock_guard<std::mutex> lock(s_mutex);
        std::vector<double> times;
        for (const ShownPicture& p : s_shown) times.push_back(p.pts);
        return times;
    }
    // Waits until the condition on (shown, decoded) holds; false after timeoutMs.
    bool waitFor(const std::function<bool(const std::vector<ShownPicture>&, const std::vector<DecodedPicture>&)>& condition,
                 int timeoutMs) {
        std::unique_lock<std::mutex> lock(s_mutex);
        return s_cond.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return condition(s_shown, s_decoded); });
    }
    // Runs `after` on the player's video thread after each picture decoded has been logged (set
    // before the player starts).
    void afterEachDecoded(std::function<void()> after) {
        std::lock_guard<std::mutex> lock(s_mutex);
        s_afterDecoded = std::move(after);
    }
    // Waits until a picture at or after `pts` (seconds) has been shown.
    bool waitShown(double pts, int timeoutMs) {
        return waitFor([pts](const std::vector<ShownPicture>& shown, const std::vector<DecodedPicture>&) {
            return !shown.empty() && shown.back().pts >= pts;
        }, timeoutMs);
    }

private:
    static void onShown(double pts, double, double master) {
        std::lock_guard<std::mutex> lock(s_mutex);
        s_shown.push_back(ShownPicture{pts, master, ManualPlayerClock::now()});
        s_cond.notify_all();
    }
    static void onDecoded(double pts, bool droppedLate, bool keyOnly) {
        std::function<void()> after;
        {
            std::lock_guard<std::mutex> lock(s_mutex);
            s_decoded.push_back(DecodedPicture{pts, droppedLate, keyOnly});
            s_cond.notify_all();
            after = s_afterDecoded;
        }
        if (after) after();
    }
    static inline std::mutex s_mutex;
    static inline std::condition_variable s_cond;
    static inline std::vector<ShownPicture> s_shown;
    static inline std::vector<DecodedPicture> s_decoded;
    static inline std::function<void()> s_afterDecoded;
};

// True when the times rise strictly (pictures of one stretch, without a seek between).
inline bool risesStrictly(const std::vector<double>& times) {
    for (size_t i = 1; i < times.size(); ++i)
        if (!(times[i] > times[i - 1])) return false;
    return true;
}

}  // namespace playertest
