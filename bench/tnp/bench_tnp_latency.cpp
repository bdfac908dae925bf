// Live video latency through the TNP engine: from camsim's hand-off of an encoded frame to its
// session (the frame's time fields, --stamp-send) to the decoded I420 picture reaching the
// application's handler, at 1280x720, 25 fps, over loopback. Reports p50 and p99 in ms, for the
// engine's video path (queue, paced decode thread) and, in the same run and alternating with it, a
// bare loop that decodes each frame on the receive thread as it arrives. While the engine's path
// plays, a pan-tilt command goes to the camera every second and its reply comes back on the
// command channel beside the video (commands counts them); the bare loop gets no commands, so a
// picture that waits on a reply shows in the difference of the two. max_ms_near_command is the
// longest wait of the pictures sent in the 300 ms after a command, max_ms_elsewhere of the others.
//
//   OMD_BINARY_DIR=build build/bench/tnp/bench_tnp_latency
#include <benchmark/benchmark.h>

#include "pbase/PBaseImpl.h"
#include "pbase/PBaseParts.h"
#include "pbase/video/PBVideoFrame.h"
#include "pbase/video/VideoDecoder.h"
#include "pbase/video/VideoEngine.h"
#include "tests/support/CamSimProcess.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace pbase;

namespace {

const char kDataSet[] = R"({
  "cameras": [
    {"id": "BENCH-TNP-00001-AAAAA", "family": "pppp", "password": "Kp4Wz8Qm2Xr6Tn1",
     "video": {"codec": "h264", "width": 1280, "height": 720, "fps": 25, "keyInterval": 50, "bitrate": 2000000}},
    {"id": "BENCH-TNP-00002-BBBBB", "family": "pppp", "password": "Ve7Lc3Hs9Bd5Yg0",
     "video": {"codec": "h265", "width": 1280, "height": 720, "fps": 25, "keyInterval": 50, "bitrate": 2000000}}
  ]
})";

// The bare intake loop: every frame decoded at once on the thread that receives it.
class IntakeDecodingEngine : public VideoEngine {
public:
    explicit IntakeDecodingEngine(VideoEngineHandler* handler) : VideoEngine(handler), m_target(handler) {}
    int processVideoFrame(PBVideoFrame* frame) override {
        if (!frame) return -1;
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_decoder.processVideoFrame(frame) == 0 && m_target) {
            m_target->onVideoFrameReadyForRender(frame);
        }
        delete frame;
        return 0;
    }

private:
    VideoEngineHandler* m_target;
    std::mutex m_mutex;
    FFVideoDecoder m_decoder;
};

int64_t wallMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

class LatencyHandler : public PBaseHandler {
public:
    void onCameraState(const std::string&, int) override {}
    void onPBError(const std::string&, int) override {}
    void onConnectResult(const std::string&, int, bool) override {}
    void onVideoFrameReadyForRender(PBVideoFrame* frame) override {
        const int64_t sent = int64_t(frame->timestamp) * 1000 + frame->timestamp_ms;
        std::lock_guard<std::mutex> lock(m);
        if (++frames > kWarmUp) {
            latencies.push_back(double(wallMs() - sent));
            sentAt.push_back(sent);
        }
        width = frame->width;
        cv.notify_all();
    }
    void onAudioFrameReady(const std::string&) override {}
    void onResolutionLimited(const std::string&) override {}

    static constexpr int kWarmUp = 25;
    std::mutex m;
    std::condition_variable cv;
    int frames = 0;
    int width = 0;
    std::vector<double> latencies;
    std::vector<int64_t> sentAt;  // each picture's send time, as latencies
};

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

// The longest waits of pictures sent within kNearCommandMs after a command, and of the others.
constexpr int64_t kNearCommandMs = 300;
struct Longest {
    double nearCommand = 0, elsewhere = 0;
};

// One session of `samples` pictures after the warm-up; false when too few arrived. commands
// counts the pan-tilt commands sent (the engine's path only).
bool collect(CamSimProcess& sim, const char* cameraID, const char* password, bool bare, int samples,
             std::vector<double>& latencies, int& width, int& commands, Longest& longest) {
    std::vector<int64_t> commandTimes;
    LatencyHandler handler;
    std::unique_ptr<VideoEngine> video;
    {
        PBaseParts parts = defaultPBaseParts();
        parts.videoEngine = [&](VideoEngineHandler* h) -> VideoEngine* {
            if (bare)
                video = std::make_unique<IntakeDecodingEngine>(h);
            else
                video = std::make_unique<VideoEngine>(h);
            return video.get();
        };
        PBaseImpl pb(parts);
        pb.setHandler(&handler);
        pb.start();
        pb.registerCamera(cameraID, 0, "admin", password, 0, sim.rendezvous(), "");
        pb.startLiveVideo(cameraID, 1, nullptr);
        // A pan-tilt command every second (left and right in turn); the camera answers each.
        std::mutex commandMutex;
        std::condition_variable commandWake;
        bool done = false;
        std::thread commander;
        if (!bare)
            commander = std::thread([&] {
                std::unique_lock<std::mutex> lock(commandMutex);
                for (int n = 0; !commandWake.wait_for(lock, std::chrono::seconds(1), [&] { return done; }); ++n)
                    if (pb.ctrlPTZDirection(cameraID, n % 2 ? 4 : 3, 1, nullptr) >= 0) {
                        ++commands;
                        commandTimes.push_back(wallMs());
                    }
            });
        {
            std::unique_lock<std::mutex> lock(handler.m);
            handler.cv.wait_for(lock, std::chrono::seconds(30),
                                [&] { return handler.latencies.size() >= size_t(samples); });
        }
        if (commander.joinable()) {
            {
                std::lock_guard<std::mutex> lock(commandMutex);
                done = true;
            }
            commandWake.notify_all();
            commander.join();
        }
        pb.disconnectCamera(cameraID);
    }
    std::lock_guard<std::mutex> lock(handler.m);
    latencies.insert(latencies.end(), handler.latencies.begin(), handler.latencies.end());
    for (size_t i = 0; i < handler.latencies.size(); ++i) {
        bool near = false;
        for (int64_t c : commandTimes) near = near || (handler.sentAt[i] >= c && handler.sentAt[i] < c + kNearCommandMs);
        double& m = near ? longest.nearCommand : longest.elsewhere;
        m = std::max(m, handler.latencies[i]);
    }
    width = handler.width;
    return handler.latencies.size() >= size_t(samples);
}

void runLatency(benchmark::State& state, const char* cameraID, const char* password) {
    const std::string path = "/tmp/bench_tnp_latency.json";
    CamSimProcess::writeFile(path, kDataSet);
    CamSimProcess sim;
    if (!sim.start(path, {"--stamp-send"})) {
        state.SkipWithError(sim.error().c_str());
        return;
    }
    const int samples = 125;  // 5 s of video after the warm-up, per session
    const int rounds = 4;     // path, bare, path, bare, ...
    for (auto _ : state) {
        std::vector<double> path, bare;
        int width = 0, commands = 0;
        Longest longest, bareLongest;
        for (int round = 0; round < rounds; ++round) {
            if (!collect(sim, cameraID, password, false, samples, path, width, commands, longest) ||
                !collect(sim, cameraID, password, true, samples, bare, width, commands, bareLongest)) {
                state.SkipWithError("too few decoded frames");
                return;
            }
        }
        state.counters["p50_ms"] = percentile(path, 0.50);
        state.counters["p99_ms"] = percentile(path, 0.99);
        state.counters["max_ms"] = percentile(path, 1.0);
        state.counters["bare_p50_ms"] = percentile(bare, 0.50);
        state.counters["bare_p99_ms"] = percentile(bare, 0.99);
        state.counters["p99_over_bare_ms"] = percentile(path, 0.99) - percentile(bare, 0.99);
        state.counters["frames"] = double(path.size());
        state.counters["commands"] = commands;
        state.counters["max_ms_near_command"] = longest.nearCommand;
        state.counters["max_ms_elsewhere"] = longest.elsewhere;
        state.counters["bare_max_ms"] = percentile(bare, 1.0);
        state.counters["width"] = width;
    }
}

void BM_TnpLiveLatency720pH264(benchmark::State& state) { runLatency(state, "BENCH-TNP-00001-AAAAA", "Kp4Wz8Qm2Xr6Tn1"); }
void BM_TnpLiveLatency720pH265(benchmark::State& state) { runLatency(state, "BENCH-TNP-00002-BBBBB", "Ve7Lc3Hs9Bd5Yg0"); }

BENCHMARK(BM_TnpLiveLatency720pH264)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TnpLiveLatency720pH265)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
