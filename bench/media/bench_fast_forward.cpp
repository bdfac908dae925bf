// Fast forward at 32X on the real clock: how many pictures a second of the clock the player shows
// of a 720p and a 1080p H.264 clip with sound (25 pictures a second, a key picture each second;
// 32X asks for 800 pictures a second), how fast the master clock ran between the first and the
// last picture shown, how far the pictures shown are from the master clock, and
// what share of the pictures decoded came while the decoder decoded key pictures only. The
// clips are made with the ffmpeg program into a temporary folder (OMD_BENCH_FIXTURE_DIR keeps
// them between runs). Run with --benchmark_repetitions=5 for the median of five;
// OMD_FF_TRACE=1 prints each picture shown (seconds of the clock, its time, the master clock).

#include "pbase/media/PlayerDiagnostics.h"
#include "pbase/media/VQPlayView.h"
#include "tests/pbase/MediaPlayerSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

using namespace playertest;

namespace {

constexpr int kClipSeconds = 60;

struct Fixtures {
    std::string dir = tempDir();
    ~Fixtures() { std::filesystem::remove_all(dir); }
    std::string get(int height) {
        FixtureSpec spec;
        spec.seconds = kClipSeconds;
        spec.width = height * 16 / 9;
        spec.height = height;
        spec.fps = 25;
        spec.keyInterval = 25;
        const char* keep = std::getenv("OMD_BENCH_FIXTURE_DIR");
        const std::string path = (keep ? std::string(keep) : dir) + "/ff" + std::to_string(height) + ".mp4";
        if ((!keep || !std::filesystem::exists(path)) && !makeFixture(path, spec)) std::abort();
        return path;
    }
};
Fixtures& fixtures() {
    static Fixtures f;
    return f;
}

std::mutex g_mutex;
std::vector<double> g_lag;  // master - picture at each picture shown, seconds of media
long g_decoded = 0, g_decodedKeyOnly = 0;
std::chrono::steady_clock::time_point g_firstShown, g_lastShown;
double g_firstMaster = NAN, g_lastMaster = NAN;

void onShown(double pts, double, double master) {
    std::lock_guard<std::mutex> lock(g_mutex);
    const auto now = std::chrono::steady_clock::now();
    if (g_lag.empty()) {
        g_firstShown = now;
        g_firstMaster = master;
    }
    g_lastShown = now;
    g_lastMaster = master;
    g_lag.push_back(master - pts);
    if (std::getenv("OMD_FF_TRACE"))  // one line per picture shown: clock seconds, picture, master
        std::fprintf(stderr, "shown %.3f %.3f %.3f\n", std::chrono::duration<double>(now - g_firstShown).count(), pts, master);
}

void onDecoded(double, bool, bool keyOnly) {
    std::lock_guard<std::mutex> lock(g_mutex);
    ++g_decoded;
    if (keyOnly) ++g_decodedKeyOnly;
}

double percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return NAN;
    std::sort(values.begin(), values.end());
    return values[size_t(fraction * double(values.size() - 1))];
}

class EndHandler : public pbase::VQPlayViewHandler {
public:
    void onPlayPositionChanged(double, int64_t) override {}
    void onVideoFrame(const uint8_t*, int, int) override {}
    void onVideoOpend(int) override {}
    void onVideoPlayEnd() override { finish(); }
    void onVideoPlayError(int) override { finish(); }
    bool waitEnded(int timeoutMs) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_cond.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_ended; });
    }

private:
    void finish() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ended = true;
        m_cond.notify_all();
    }
    std::mutex m_mutex;
    std::condition_variable m_cond;
    bool m_ended = false;
};

// Arg: the clip's height (720 or 1080).
void BM_FastForward32X(benchmark::State& state) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const std::string clip = fixtures().get(int(state.range(0)));
    double perSecond = 0, clockSpeed = 0, lagP50 = NAN, lagP95 = NAN, keyOnlyShare = 0, shown = 0;
    for (auto _ : state) {
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            g_lag.clear();
            g_decoded = g_decodedKeyOnly = 0;
        }
        pbase::player::setSyncProbe(onShown);
        pbase::player::setDecodeProbe(onDecoded);
        EndHandler handler;
        pbase::VQPlayView::setPlayViewHandler(&handler);
        pbase::VQPlayView view(clip.c_str());
        view.start(32.0f);
        view.setMute(128);
        if (!handler.waitEnded(kClipSeconds * 1000 + 60000)) state.SkipWithError("no end report");
        view.stop();
        pbase::player::setSyncProbe(nullptr);
        pbase::player::setDecodeProbe(nullptr);
        std::lock_guard<std::mutex> lock(g_mutex);
        const double seconds = std::chrono::duration<double>(g_lastShown - g_firstShown).count();
        shown = double(g_lag.size());
        perSecond = seconds > 0 ? double(g_lag.size() - 1) / seconds : 0;
        clockSpeed = seconds > 0 ? (g_lastMaster - g_firstMaster) / seconds : 0;
        lagP50 = percentile(g_lag, 0.5);
        lagP95 = percentile(g_lag, 0.95);
        keyOnlyShare = g_decoded ? double(g_decodedKeyOnly) / double(g_decoded) : 0;
    }
    state.counters["pictures_per_clock_s"] = perSecond;
    state.counters["pictures_shown"] = shown;
    state.counters["master_s_per_clock_s"] = clockSpeed;
    state.counters["lag_p50_s"] = lagP50;
    state.counters["lag_p95_s"] = lagP95;
    state.counters["decoded_key_only_share"] = keyOnlyShare;
}
BENCHMARK(BM_FastForward32X)->Arg(720)->Arg(1080)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
