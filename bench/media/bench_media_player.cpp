// The media player: its CPU time per second of video against bare decoding of the same file in
// the same run, and the distance between the pictures shown and the sound clock over a long clip
// at rates 1 and 2. Fixtures are made with the ffmpeg program into a temporary folder.
//
// Besides the ratio the CPU benchmark gives each player thread's share (cpu_<thread>, seconds per
// video second), how often each slept (wakes_per_s_<thread>, per video second), the CPU one
// wake-up with nothing to do costs here (idle_wake_cpu_us), and the same bare decoding paced like
// playback (a wake every 100 ms of video, decoding what is due): the cost of decoding in bursts
// with cold caches, which no player that shows pictures at their time avoids.
//
// OMD_PLAYER_DRIFT_SECONDS shortens the drift clip (600 s by default) for a quick look;
// OMD_PLAYER_DRIFT_TRACE=PREFIX writes picture time, sound clock and master clock per picture.

#include "pbase/media/PlayerDiagnostics.h"
#include "pbase/media/VQPlayView.h"
#include "tests/pbase/MediaPlayerSupport.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/cpu.h>
}

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

using namespace playertest;

namespace {

double processCpuSeconds() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + ts.tv_nsec / 1e9;
}

struct Fixtures {
    std::string dir = tempDir();
    std::map<std::string, std::string> made;
    ~Fixtures() { std::filesystem::remove_all(dir); }
    const std::string& get(const std::string& name, const FixtureSpec& spec) {
        auto it = made.find(name);
        if (it != made.end()) return it->second;
        const char* keep = std::getenv("OMD_BENCH_FIXTURE_DIR");  // reuse fixtures between runs
        const std::string path = (keep ? std::string(keep) : dir) + "/" + name + ".mp4";
        if ((!keep || !std::filesystem::exists(path)) && !makeFixture(path, spec)) std::abort();
        return made[name] = path;
    }
};
Fixtures& fixtures() {
    static Fixtures f;
    return f;
}

struct ThreadUse {
    std::string name;
    double cpuSeconds = 0;
    long wakes = 0;  // voluntary context switches: how often the thread slept
};

// CPU seconds and wake count of each thread of the process, by thread id.
std::map<int, ThreadUse> threadCpu() {
    std::map<int, ThreadUse> threads;
    DIR* dir = opendir("/proc/self/task");
    if (!dir) return threads;
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        const std::string task = std::string("/proc/self/task/") + e->d_name;
        ThreadUse use;
        double ns = 0;
        std::ifstream(task + "/comm") >> use.name;
        std::ifstream(task + "/schedstat") >> ns;
        use.cpuSeconds = ns / 1e9;
        std::ifstream status(task + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0) use.wakes = std::atol(line.c_str() + 24);
        threads[std::atoi(e->d_name)] = use;
    }
    closedir(dir);
    return threads;
}

// Decodes every sound and picture packet of the file with the player's decoder settings (pictures
// also on FFmpeg's threads, one per processor up to 8, as the player opens its video decoder);
// the video seconds decoded. With pacing, the loop sleeps until each 100 ms of video is due and then decodes it.
double decodeAll(const std::string& path, bool paced = false) {
    AVFormatContext* ic = nullptr;
    if (avformat_open_input(&ic, path.c_str(), nullptr, nullptr) < 0) std::abort();
    avformat_find_stream_info(ic, nullptr);
    std::vector<AVCodecContext*> decoders(ic->nb_streams, nullptr);
    for (unsigned i = 0; i < ic->nb_streams; ++i) {
        const AVCodec* codec = avcodec_find_decoder(ic->streams[i]->codecpar->codec_id);
        if (!codec) continue;
        decoders[i] = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(decoders[i], ic->streams[i]->codecpar);
        if (decoders[i]->codec_type == AVMEDIA_TYPE_VIDEO) {
            decoders[i]->thread_count = std::max(1, std::min(av_cpu_count(), 8));
            decoders[i]->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
        }
        avcodec_open2(decoders[i], codec, nullptr);
    }
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    const auto started = std::chrono::steady_clock::now();
    double awake = 0;  // video time decoded up to without sleeping
    while (av_read_frame(ic, pkt) >= 0) {
        const AVStream* st = ic->streams[pkt->stream_index];
        if (paced && pkt->pts != AV_NOPTS_VALUE && pkt->pts * av_q2d(st->time_base) >= awake) {
            awake += 0.1;
            std::this_thread::sleep_until(started + std::chrono::duration<double>(awake - 0.1));
        }
        if (AVCodecContext* d = decoders[pkt->stream_index]) {
            avcodec_send_packet(d, pkt);
            while (avcodec_receive_frame(d, frame) >= 0) av_frame_unref(frame);
        }
        av_packet_unref(pkt);
    }
    const double seconds = ic->duration / double(AV_TIME_BASE);
    for (AVCodecContext*& d : decoders) avcodec_free_context(&d);
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avformat_close_input(&ic);
    return seconds;
}

// Counts pictures and waits for the end; wakes its waiter only then, so the measurement holds
// the player's work and not a test handler's.
class QuietHandler : public pbase::VQPlayViewHandler {
public:
    void onPlayPositionChanged(double, int64_t) override {}
    void onVideoFrame(const uint8_t*, int, int) override { ++frames; }
    void onVideoOpend(int) override {}
    void onVideoPlayEnd() override { finish(); }
    void onVideoPlayError(int) override { finish(); }
    void waitEnded(int timeoutMs) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cond.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_ended; });
    }
    std::atomic<int> frames{0};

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

// CPU microseconds one thread spends per timed wait of 33 ms with nothing to do: what every
// wake-up of a player thread costs on this machine before any work.
double idleWakeCpuUs() {
    std::mutex mutex;
    std::condition_variable cond;
    timespec a, b;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &a);
    constexpr int kWakes = 30;
    for (int i = 0; i < kWakes; ++i) {
        std::unique_lock<std::mutex> lock(mutex);
        cond.wait_for(lock, std::chrono::milliseconds(33));
    }
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &b);
    return ((b.tv_sec - a.tv_sec) * 1e9 + double(b.tv_nsec - a.tv_nsec)) / 1e3 / kWakes;
}

void BM_PlayerCpuAgainstBareDecoding(benchmark::State& state) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    FixtureSpec spec;
    spec.seconds = 10;
    const std::string& clip = fixtures().get("cpu", spec);
    double bare = 0, paced = 0, player = 0, videoSeconds = 1;
    std::map<std::string, ThreadUse> perThread;
    decodeAll(clip);  // libraries loaded and set up, the file read once: neither side pays for it
    for (auto _ : state) {
        double t0 = processCpuSeconds();
        videoSeconds = decodeAll(clip);
        bare = (processCpuSeconds() - t0) / videoSeconds;

        QuietHandler handler;
        pbase::VQPlayView::setPlayViewHandler(&handler);
        pbase::VQPlayView view(clip.c_str());
        const auto before = threadCpu();
        t0 = processCpuSeconds();
        view.start(1.0f);
        view.setMute(128);
        handler.waitEnded(60000);
        for (const auto& [tid, thread] : threadCpu()) {  // the player's threads, before they end
            if (before.count(tid)) continue;
            perThread[thread.name].cpuSeconds += thread.cpuSeconds;
            perThread[thread.name].wakes += thread.wakes;
        }
        view.stop();
        player = (processCpuSeconds() - t0) / videoSeconds;

        t0 = processCpuSeconds();
        decodeAll(clip, true);
        paced = (processCpuSeconds() - t0) / videoSeconds;
    }
    state.counters["bare_cpu_s_per_video_s"] = bare;
    state.counters["player_cpu_s_per_video_s"] = player;
    state.counters["ratio"] = player / bare;
    state.counters["bare_paced_cpu_s_per_video_s"] = paced;
    state.counters["idle_wake_cpu_us"] = idleWakeCpuUs();
    for (auto& [name, use] : perThread) {
        std::string key = name;
        for (char& c : key)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        state.counters["cpu_" + key] = use.cpuSeconds / videoSeconds;
        state.counters["wakes_per_s_" + key] = double(use.wakes) / videoSeconds;
    }
}
BENCHMARK(BM_PlayerCpuAgainstBareDecoding)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

std::mutex g_driftMutex;
double g_maxDrift = 0, g_sumDrift = 0;
long g_samples = 0;
// per sample, in ms: |picture - sound|, sound - master, picture - master
std::vector<double> g_drifts, g_soundLead, g_pictureLead;

FILE* g_trace = nullptr;

void recordDrift(double picturePts, double audioClock, double master) {
    if (std::isnan(picturePts) || std::isnan(audioClock)) return;
    const double drift = std::fabs(picturePts - audioClock);
    std::lock_guard<std::mutex> lock(g_driftMutex);
    if (g_trace) std::fprintf(g_trace, "%.3f %.3f %.3f\n", picturePts, audioClock, master);
    g_maxDrift = std::max(g_maxDrift, drift);
    g_sumDrift += drift;
    ++g_samples;
    g_drifts.push_back(drift * 1000.0);
    if (!std::isnan(master)) {
        g_soundLead.push_back((audioClock - master) * 1000.0);
        g_pictureLead.push_back((picturePts - master) * 1000.0);
    }
}

double percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[size_t(fraction * double(values.size() - 1))];
}

// Each picture shown is one sample: its time against the sound clock at that moment.
void BM_AvDrift(benchmark::State& state) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const char* env = std::getenv("OMD_PLAYER_DRIFT_SECONDS");
    FixtureSpec spec;
    spec.seconds = env ? std::atoi(env) : 600;
    spec.width = 320;
    spec.height = 240;
    spec.fps = 25;
    spec.keyInterval = 50;
    const std::string& clip = fixtures().get("drift" + std::to_string(spec.seconds), spec);
    const float rate = float(state.range(0)) / 10.0f;
    for (auto _ : state) {
        {
            std::lock_guard<std::mutex> lock(g_driftMutex);
            g_maxDrift = g_sumDrift = 0;
            g_samples = 0;
            g_drifts.clear();
            g_soundLead.clear();
            g_pictureLead.clear();
        }
        if (const char* trace = std::getenv("OMD_PLAYER_DRIFT_TRACE"))  // one line per picture shown
            g_trace = std::fopen((std::string(trace) + "." + std::to_string(state.range(0))).c_str(), "w");
        pbase::player::setSyncProbe(recordDrift);
        QuietHandler handler;
        pbase::VQPlayView::setPlayViewHandler(&handler);
        pbase::VQPlayView view(clip.c_str());
        view.start(rate);
        view.setMute(128);
        handler.waitEnded(spec.seconds * 2000 + 60000);
        view.stop();
        pbase::player::setSyncProbe(nullptr);
        if (g_trace) std::fclose(g_trace);
        g_trace = nullptr;
    }
    std::lock_guard<std::mutex> lock(g_driftMutex);
    state.counters["clip_s"] = spec.seconds;
    state.counters["samples"] = double(g_samples);
    state.counters["max_drift_ms"] = g_maxDrift * 1000.0;
    state.counters["mean_drift_ms"] = g_samples ? g_sumDrift / double(g_samples) * 1000.0 : 0;
    // Where the distance comes from: each stream's place against the master clock, which both
    // follow only once they are a threshold away from it.
    state.counters["drift_p50_ms"] = percentile(g_drifts, 0.5);
    state.counters["drift_p99_ms"] = percentile(g_drifts, 0.99);
    state.counters["samples_from_40ms_pct"] =
        g_drifts.empty() ? 0
                         : 100.0 * double(std::count_if(g_drifts.begin(), g_drifts.end(),
                                                        [](double d) { return d >= 40.0; })) /
                               double(g_drifts.size());
    state.counters["sound_minus_master_p5_ms"] = percentile(g_soundLead, 0.05);
    state.counters["sound_minus_master_p50_ms"] = percentile(g_soundLead, 0.5);
    state.counters["sound_minus_master_p95_ms"] = percentile(g_soundLead, 0.95);
    state.counters["picture_minus_master_p5_ms"] = percentile(g_pictureLead, 0.05);
    state.counters["picture_minus_master_p50_ms"] = percentile(g_pictureLead, 0.5);
    state.counters["picture_minus_master_p95_ms"] = percentile(g_pictureLead, 0.95);
}
BENCHMARK(BM_AvDrift)->Arg(10)->Arg(20)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
