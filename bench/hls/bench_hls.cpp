// HLS download: remuxing a 60-second 720p playlist with a discontinuity from cloudsim into an
// MP4, against `ffmpeg -c copy` of the same playlist from the same server in the same run, and
// how long cancelling a stalled read takes, and one held in the question where a redirect leads
// (its connect, argument 0; its TLS handshake, argument 1).
//
// Counters of BM_RemuxAgainstFfmpegTool: client_MBps and ffmpeg_MBps (playlist bytes per second
// of wall time) and ratio = client throughput / ffmpeg throughput (goal: at least 0.9).
#include "pbase/media/PBHLSDownloader.h"
#include "tests/support/CloudSimProcess.h"
#include "tests/support/HeldRedirectServer.h"
#include "tests/support/HlsFixtures.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class Ending : public pbase::PBHLSDownloaderHandler {
public:
    void onDownloadProgress(const char*, int) override {}
    void onDownloadState(const char*, int value) override { state = value; }
    int state = 1;
};

struct Setup {
    std::string fixtures;
    std::unique_ptr<CloudSimProcess> sim;
    std::string folder;
    double playlistBytes = 0;
    bool ok = false;

    Setup() {
        fixtures = HlsFixtureDir(30);  // two 30-second clips in "restart"
        if (fixtures.empty()) return;
        for (const auto& entry : fs::directory_iterator(fixtures + "/restart"))
            playlistBytes += static_cast<double>(entry.file_size());
        CloudSimProcess::Options options;
        options.extraArgs = {"--hls-dir", fixtures};
        sim.reset(new CloudSimProcess(options));
        if (!sim->Start()) return;
        char pattern[] = "/tmp/bench-hls-XXXXXX";
        if (!mkdtemp(pattern)) return;
        folder = pattern;
        ok = true;
    }
    ~Setup() {
        sim.reset();
        if (!folder.empty()) fs::remove_all(folder);
    }
    std::string Url(const std::string& path) const { return sim->BaseUrl().toStdString() + path; }
};

// The shared server and fixtures, or null after marking the benchmark skipped.
Setup* Ready(benchmark::State& state) {
    static Setup setup;
    if (setup.ok) return &setup;
    state.SkipWithError("no cloudsim or no fixtures");
    return nullptr;
}

// Wall seconds of one download by the engine; negative on failure.
double ClientDownload(const Setup& s) {
    Ending ending;
    const auto start = Clock::now();
    std::unique_ptr<pbase::PBHLSDownloader> d(pbase::PBHLSDownloader::create(
        s.Url("/hls/restart/index.m3u8").c_str(), (s.folder + "/client.mp4").c_str(), &ending));
    d->start();
    d->wait();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return ending.state == 0 ? seconds : -1;
}

// Wall seconds of `ffmpeg -c copy` of the same playlist; negative on failure.
double ToolDownload(const Setup& s) {
    const std::string command = "ffmpeg -nostdin -v error -y -i '" + s.Url("/hls/restart/index.m3u8") +
                                "' -c copy '" + s.folder + "/tool.mp4'";
    const auto start = Clock::now();
    const int rc = std::system(command.c_str());
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return rc == 0 ? seconds : -1;
}

void BM_RemuxAgainstFfmpegTool(benchmark::State& state) {
    Setup* ready = Ready(state);
    if (!ready) return;
    const Setup& s = *ready;
    double client = 0, tool = 0;
    int round = 0;
    for (auto _ : state) {
        // Alternate the order so that neither always meets a warm cache.
        double a = 0, b = 0;
        if (round++ % 2 == 0) {
            a = ClientDownload(s);
            b = ToolDownload(s);
        } else {
            b = ToolDownload(s);
            a = ClientDownload(s);
        }
        if (a < 0 || b < 0) {
            state.SkipWithError("a download failed");
            return;
        }
        client += a;
        tool += b;
    }
    const double mb = s.playlistBytes * round / 1e6;
    state.counters["client_MBps"] = mb / client;
    state.counters["ffmpeg_MBps"] = mb / tool;
    state.counters["ratio"] = tool / client;
}
BENCHMARK(BM_RemuxAgainstFfmpegTool)->Iterations(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// The times from cancel to the end of wait of a benchmark's rounds: each round resumes the timing
// (paused while it set the worker up), cancels and waits. Counters worst_ms and mean_ms.
struct CancelTimes {
    double worst = 0, total = 0;
    int rounds = 0;

    void Measure(benchmark::State& state, pbase::PBHLSDownloader& d) {
        state.ResumeTiming();
        const auto start = Clock::now();
        d.cancel();
        d.wait();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        worst = std::max(worst, seconds);
        total += seconds;
        ++rounds;
    }
    void Report(benchmark::State& state) const {
        state.counters["worst_ms"] = worst * 1000;
        state.counters["mean_ms"] = rounds ? total * 1000 / rounds : 0;
    }
};

// From cancel to the end of wait while the worker is blocked in a read that gets no answer.
void BM_CancelStalledRead(benchmark::State& state) {
    Setup* ready = Ready(state);
    if (!ready) return;
    const Setup& s = *ready;
    CancelTimes times;
    for (auto _ : state) {
        state.PauseTiming();
        Ending ending;
        const int before = s.sim->RequestsTo("hls-stall/head/main/seg1.ts").size();
        std::unique_ptr<pbase::PBHLSDownloader> d(pbase::PBHLSDownloader::create(
            s.Url("/hls/stall-head/index.m3u8").c_str(), (s.folder + "/stalled.mp4").c_str(), &ending));
        d->start();
        while (s.sim->RequestsTo("hls-stall/head/main/seg1.ts").size() == before)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        times.Measure(state, *d);
    }
    times.Report(state);
}
BENCHMARK(BM_CancelStalledRead)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// From cancel to the end of wait while the worker waits in the question where a redirect leads,
// for a connect the server never takes (0) or a TLS handshake it never answers (1).
void BM_CancelHeldRedirectQuestion(benchmark::State& state) {
    Setup* ready = Ready(state);
    if (!ready) return;
    const auto phase = state.range(0) == 0 ? HeldRedirectServer::Phase::Connect : HeldRedirectServer::Phase::Handshake;
    CancelTimes times;
    for (auto _ : state) {
        state.PauseTiming();
        HeldRedirectServer server(phase);
        Ending ending;
        std::unique_ptr<pbase::PBHLSDownloader> d(pbase::PBHLSDownloader::create(
            server.Url("/index.m3u8").c_str(), (ready->folder + "/held.mp4").c_str(), &ending));
        d->start();
        const auto limit = Clock::now() + std::chrono::seconds(20);
        while (!server.Held() && Clock::now() < limit) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!server.Held()) {
            state.SkipWithError("the question was not held");
            break;
        }
        times.Measure(state, *d);
    }
    times.Report(state);
}
BENCHMARK(BM_CancelHeldRedirectQuestion)->Arg(0)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
