#pragma once
// Helpers of the media player tests: fixtures made at test time with the ffmpeg program (a test
// picture and a sine tone), a handler that records every report, and the process's thread count.

#include "pbase/media/VQPlayView.h"


#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <functional>
#include <mutex>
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
    bool faststart = true;
    std::string format = "mp4";
};

// Writes the fixture (H.264 and AAC) to path; false when ffmpeg failed.
inline bool makeFixture(const std::string& path, const FixtureSpec& f) {
    char cmd[1024];
    std::snprintf(cmd, sizeof cmd,
                  "ffmpeg -nostdin -y -v error -f lavfi -i testsrc2=size=%dx%d:rate=%d:duration=%d "
                  "-f lavfi -i sine=frequency=%d:sample_rate=48000:duration=%d "
                  "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -g %d -keyint_min %d -sc_threshold 0 "
                  "-c:a aac -b:a 96k %s -f %s '%s'",
                  f.width, f.height, f.fps, f.seconds, f.toneHz, f.seconds, f.keyInterval, f.keyInterval,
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

// The thread count once it has come to `expected` (or after 2 s): the kernel drops a joined
// thread from /proc/self/task a moment after the join has returned, later on a busy machine.
inline int settledThreadCount(int expected) {
    int n = threadCount();
    for (int i = 0; i < 400 && n != expected; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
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

}  // namespace playertest
