// Live video throughput: frames per second per core through the whole path (queue, decode thread,
// I420 hand-off) next to bare libavcodec decoding of the same stream, and peak memory per camera.
//
// Frames carry timestamps that ask for no waiting, so that both sides measure decoding work. The
// path runs twice: with the engine's own clock and waits (what the program does), and with a
// clock whose sleeps only yield. CPU time is the process's, so the feeding thread, the decode
// thread, its waits and the hand-off all count.

#include "pbase/PBLog.h"
#include "pbase/VideoEngineHandler.h"
#include "pbase/video/PBVideoFrame.h"
#include "pbase/video/VideoEngine.h"
#include "pbase/video/VideoProcessor.h"
#include "tests/video/VideoFixtures.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}

#include <benchmark/benchmark.h>

#include "bench/BenchSupport.h"

#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace pbase;
using namespace video_test;

namespace {

using omdbench::cpuSeconds;
using omdbench::statusKb;

double wallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct StreamKey {
    uint16_t codec;
    int width, height;
};

const std::vector<EncodedFrame>& benchStream(uint16_t codec, int width, int height) {
    static std::map<std::string, std::vector<EncodedFrame>> streams;
    const std::string key = std::to_string(codec) + "/" + std::to_string(height);
    auto it = streams.find(key);
    if (it != streams.end()) return it->second;
    StreamSpec spec;
    spec.codec = codec;
    spec.width = width;
    spec.height = height;
    spec.frames = 100;
    spec.gop = 50;
    spec.busy = true;
    spec.bitRate = height >= 1080 ? 4000000 : 2000000;
    spec.encoderThreads = 0;
    return streams.emplace(key, encodeStream(spec)).first->second;
}

// Decoding with nothing around it: one context, send and receive, as the path sets it up.
int bareDecode(uint16_t codec, const std::vector<AVPacket*>& packets) {
    const AVCodec* decoder = avcodec_find_decoder(codec == kH265 ? AV_CODEC_ID_HEVC : AV_CODEC_ID_H264);
    AVCodecContext* ctx = avcodec_alloc_context3(decoder);
    ctx->flags |= AV_CODEC_FLAG_LOW_DELAY;
    ctx->thread_count = 1;
    avcodec_open2(ctx, decoder, nullptr);
    AVFrame* picture = av_frame_alloc();
    int decoded = 0;
    for (AVPacket* packet : packets) {
        if (avcodec_send_packet(ctx, packet) < 0) continue;
        while (avcodec_receive_frame(ctx, picture) == 0) {
            benchmark::DoNotOptimize(picture->data[0][0]);
            ++decoded;
            av_frame_unref(picture);
        }
    }
    av_frame_free(&picture);
    avcodec_free_context(&ctx);
    return decoded;
}

class YieldingClock : public VideoClock {
public:
    uint32_t tickMs() override { return tickCountMs(); }
    void sleep(int) override { std::this_thread::yield(); }
};

class CountingHandler : public VideoEngineHandler {
public:
    void onVideoFrameReadyForRender(PBVideoFrame* frame) override {
        benchmark::DoNotOptimize(frame->videoData[frame->dataSize - 1]);
        std::lock_guard<std::mutex> lk(mutex);
        ++count;
        bytes += static_cast<size_t>(frame->dataSize);
        if (count >= target) cond.notify_all();
    }
    void reset(int n) {
        std::lock_guard<std::mutex> lk(mutex);
        count = 0;
        target = n;
    }
    void waitFor(int n) {
        std::unique_lock<std::mutex> lk(mutex);
        cond.wait(lk, [&] { return count >= n; });
    }
    std::mutex mutex;
    std::condition_variable cond;
    int count = 0;
    int target = 0;
    size_t bytes = 0;
};

// Feeds one camera's frames as a receive thread would, keeping the queue below the drop threshold.
// With an interval, frames arrive that often whatever the queue holds.
void feedCamera(VideoEngine& engine, const std::string& id, const std::vector<EncodedFrame>& stream, uint16_t codec,
                int width, int height, uint16_t& seq, size_t queueCap,
                std::chrono::microseconds interval = std::chrono::microseconds(0),
                std::atomic<size_t>* maxQueue = nullptr) {
    VideoProcessor* processor = engine.processor(id);
    for (const EncodedFrame& e : stream) {
        while (queueCap && processor->queuedFrames() >= queueCap) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        engine.processVideoFrame(makeFrame(id, e, ++seq, 0, width, height, codec));
        if (interval.count() > 0) std::this_thread::sleep_for(interval);
        if (maxQueue) {
            const size_t q = processor->queuedFrames();
            size_t m = maxQueue->load();
            while (q > m && !maxQueue->compare_exchange_weak(m, q)) {
            }
        }
    }
}

void BM_LivePath(benchmark::State& state, uint16_t codec, int width, int height, bool realWaits) {
    av_log_set_level(AV_LOG_QUIET);
    const auto& stream = benchStream(codec, width, height);
    std::vector<AVPacket*> packets;
    for (const EncodedFrame& e : stream) {
        AVPacket* p = av_packet_alloc();
        av_new_packet(p, static_cast<int>(e.data.size()));
        std::memcpy(p->data, e.data.data(), e.data.size());
        packets.push_back(p);
    }
    CountingHandler handler;
    VideoPathOptions options;
    if (!realWaits) options.clock = std::make_shared<YieldingClock>();
    VideoEngine engine(&handler, options);
    const int frames = static_cast<int>(stream.size());
    // Other work on the machine disturbs single runs: the halves alternate (either first in turn),
    // and besides the totals the best run of each side and the median of the iterations' ratios
    // are compared.
    double bareCpu = 0, pathCpu = 0, bareWall = 0, pathWall = 0;
    double bareBest = 1e30, pathBest = 1e30;
    // Per iteration, the path's CPU per frame against the bare decoding's just before it: the
    // median is what a changing load on the machine disturbs least.
    std::vector<double> ratios;
    int64_t bareFrames = 0, pathFrames = 0;
    uint16_t seq = 0;
    int iteration = 0;
    for (auto _ : state) {
        double bareLast = 0, pathLast = 0;
        int bare = 0;
        auto runBare = [&] {
            const double c0 = cpuSeconds(), w0 = wallSeconds();
            bare = bareDecode(codec, packets);
            const double c1 = cpuSeconds(), w1 = wallSeconds();
            bareFrames += bare;
            bareCpu += c1 - c0;
            bareWall += w1 - w0;
            bareBest = std::min(bareBest, (c1 - c0) / bare);
            bareLast = c1 - c0;
        };
        auto runPath = [&] {
            handler.reset(frames);
            const double c0 = cpuSeconds(), w0 = wallSeconds();
            engine.start("bench");
            feedCamera(engine, "bench", stream, codec, width, height, seq, 50);
            handler.waitFor(frames);
            engine.stop("bench");
            const double c1 = cpuSeconds(), w1 = wallSeconds();
            pathCpu += c1 - c0;
            pathWall += w1 - w0;
            pathFrames += handler.count;
            pathBest = std::min(pathBest, (c1 - c0) / handler.count);
            pathLast = c1 - c0;
        };
        // Either side first in turn.
        if (iteration++ % 2 == 0) {
            runBare();
            runPath();
        } else {
            runPath();
            runBare();
        }
        if (bare > 0 && handler.count > 0 && pathLast > 0)
            ratios.push_back((bareLast / bare) / (pathLast / handler.count));
    }
    std::sort(ratios.begin(), ratios.end());
    for (AVPacket* p : packets) av_packet_free(&p);
    const double bareFps = bareFrames / bareCpu;
    const double pathFps = pathFrames / pathCpu;
    state.counters["bare_fps_core"] = bareFps;
    state.counters["path_fps_core"] = pathFps;
    state.counters["path_vs_bare"] = pathFps / bareFps;
    state.counters["best_bare_fps_core"] = 1 / bareBest;
    state.counters["best_path_fps_core"] = 1 / pathBest;
    state.counters["best_path_vs_bare"] = bareBest / pathBest;
    state.counters["median_path_vs_bare"] = ratios.empty() ? 0 : ratios[ratios.size() / 2];
    state.counters["path_fps_wall"] = pathFrames / pathWall;
    state.SetItemsProcessed(pathFrames);
}

// Peak resident memory that cameras add while they decode 1080p, with the drop rule at work:
// frames arrive every 2 ms (500 a second), faster than the paced decode thread takes them, so the
// queue keeps reaching 60.
void BM_Memory1080p(benchmark::State& state, uint16_t codec) {
    av_log_set_level(AV_LOG_QUIET);
    const int cameras = static_cast<int>(state.range(0));
    const auto& stream = benchStream(codec, 1920, 1080);
    double perCameraMb = 0, queuePeak = 0;
    for (auto _ : state) {
        CountingHandler handler;
        {
            VideoEngine engine(&handler);  // the engine's own clock and sleeps
            std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
            const long base = statusKb("VmRSS:");
            std::vector<std::thread> feeders;
            std::atomic<size_t> maxQueue{0};
            for (int c = 0; c < cameras; ++c) {
                const std::string id = "cam" + std::to_string(c);
                engine.start(id);
                feeders.emplace_back([&, id] {
                    uint16_t seq = 0;
                    for (int round = 0; round < 3; ++round) {
                        feedCamera(engine, id, stream, codec, 1920, 1080, seq, 0, std::chrono::microseconds(2000),
                                   &maxQueue);
                    }
                    while (engine.processor(id)->queuedFrames() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                });
            }
            for (auto& t : feeders) t.join();
            for (int c = 0; c < cameras; ++c) engine.stop("cam" + std::to_string(c));
            const long peak = statusKb("VmHWM:");
            perCameraMb = (peak - base) / 1024.0 / cameras;
            queuePeak = static_cast<double>(maxQueue.load());
        }
    }
    state.counters["peak_rss_mb_per_camera"] = perCameraMb;
    state.counters["queue_peak_frames"] = queuePeak;
}

}  // namespace

int main(int argc, char** argv) {
    const struct {
        const char* name;
        uint16_t codec;
        int width, height;
    } cases[] = {{"h264/720p", kH264, 1280, 720}, {"h264/1080p", kH264, 1920, 1080},
                 {"h265/720p", kH265, 1280, 720}, {"h265/1080p", kH265, 1920, 1080}};
    for (const auto& c : cases)
        for (bool realWaits : {true, false})
            benchmark::RegisterBenchmark(
                (std::string("BM_LivePath/") + c.name + (realWaits ? "/waits" : "/yields")).c_str(), BM_LivePath,
                c.codec, c.width, c.height, realWaits)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(25);
    for (uint16_t codec : {kH264, kH265})
        benchmark::RegisterBenchmark(codec == kH264 ? "BM_Memory1080p/h264" : "BM_Memory1080p/h265", BM_Memory1080p,
                                     codec)
            ->Arg(1)
            ->Arg(4)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
