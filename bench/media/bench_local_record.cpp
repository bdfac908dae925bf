// Local recording: the CPU one 1080p/30 camera costs while it is recorded with its sound,
// against the same camera live without a recording, in one run; and the recorder's backlog when
// the disk is slower than the camera.
#include "bench/BenchSupport.h"
#include "pbase/PBAudioFrame.h"
#include "pbase/VideoEngineHandler.h"
#include "pbase/media/PBMediaLocalRecord.h"
#include "pbase/video/PBVideoFrame.h"
#include "pbase/video/VideoEngine.h"
#include "tests/pbase/LocalRecordSupport.h"
#include "tests/video/VideoFixtures.h"

extern "C" {
#include <libavutil/log.h>
}

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace pbase;
using video_test::EncodedFrame;

namespace {

const std::string kCam = "bench-rec";
constexpr int kFps = 30;

const std::vector<EncodedFrame>& stream1080p() {
    static const std::vector<EncodedFrame> frames = [] {
        video_test::StreamSpec spec;
        spec.width = 1920;
        spec.height = 1080;
        spec.frames = 60;
        spec.gop = 30;
        spec.busy = true;
        spec.bitRate = 2000000;
        spec.encoderThreads = 0;
        return video_test::encodeStream(spec);
    }();
    return frames;
}

// A second of the camera's sound: a tone as ADTS AAC frames of 1024 samples at 16 kHz.
const std::vector<std::vector<uint8_t>>& aacSecond() {
    static const std::vector<std::vector<uint8_t>> frames = localrecord_test::aacToneFrames(16);
    return frames;
}

class NullHandler : public VideoEngineHandler {
public:
    void onVideoFrameReadyForRender(PBVideoFrame* frame) override { benchmark::DoNotOptimize(frame->videoData); }
};

// Runs the camera in real time for the given seconds: video at 30 fps into the live path (and
// the recording, when one runs), sound every 64 ms into the recorder as the voice engine hands it.
void runCamera(VideoEngine& engine, PBMediaLocalRecordManagerImpl* recorder, double seconds, uint16_t& seq) {
    const auto& video = stream1080p();
    const auto& audio = aacSecond();
    const auto start = std::chrono::steady_clock::now();
    const int frames = int(seconds * kFps);
    size_t audioIndex = 0;
    int64_t audioMs = 0;
    for (int i = 0; i < frames; ++i) {
        const int64_t nowMs = int64_t(i) * 1000 / kFps;
        const EncodedFrame& e = video[size_t(i) % video.size()];
        engine.processVideoFrame(video_test::makeFrame(kCam, e, ++seq, uint32_t(nowMs), 1920, 1080, video_test::kH264));
        while (recorder && audioMs <= nowMs) {
            const auto& a = audio[audioIndex++ % audio.size()];
            PBAudioFrame frame;
            frame.cameraID = kCam;
            frame.setData(a.data(), int(a.size()));
            frame.timestamp = uint32_t(audioMs / 1000);
            frame.timestamp_ms = uint32_t(audioMs % 1000);
            recorder->inputAudioFrame(kCam, &frame);
            audioMs += 64;
        }
        std::this_thread::sleep_until(start + std::chrono::microseconds(int64_t(i + 1) * 1000000 / kFps));
    }
}

void BM_RecordingCpuRatio1080p30(benchmark::State& state) {
    av_log_set_level(AV_LOG_QUIET);
    stream1080p();
    aacSecond();
    const std::string file = "/tmp/bench_local_record_" + std::to_string(getpid()) + ".mp4";
    NullHandler handler;
    PBMediaLocalRecordManagerImpl recorder;
    VideoEngine engine(&handler);
    engine.setRecordInput(&recorder);
    engine.start(kCam);
    uint16_t seq = 0;
    double liveCpu = 0, recordCpu = 0;
    for (auto _ : state) {
        // The halves alternate so that other work on the machine falls on both.
        double c0 = omdbench::cpuSeconds();
        runCamera(engine, nullptr, 4, seq);
        liveCpu += omdbench::cpuSeconds() - c0;

        recorder.startLocalRecord(kCam, file.c_str(), nullptr);
        engine.setRecording(kCam, true);
        c0 = omdbench::cpuSeconds();
        runCamera(engine, &recorder, 4, seq);
        recordCpu += omdbench::cpuSeconds() - c0;
        engine.setRecording(kCam, false);
        recorder.stopLocalRecord(kCam);
    }
    engine.stop(kCam);
    std::remove(file.c_str());
    state.counters["live_cpu_s"] = liveCpu;
    state.counters["recording_cpu_s"] = recordCpu;
    state.counters["recording_vs_live"] = recordCpu / liveCpu;  // goal: at most 1.05
}
BENCHMARK(BM_RecordingCpuRatio1080p30)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();

// A disk that takes 400 ms for every 64 kB (160 kB/s, below the camera's 250 kB/s): the queue stays within its cap and the file resumes
// at key frames.
void BM_RecordingBacklogSlowDisk(benchmark::State& state) {
    av_log_set_level(AV_LOG_QUIET);
    const auto& video = stream1080p();
    const std::string file = "/tmp/bench_local_record_slow_" + std::to_string(getpid()) + ".mp4";
    LocalRecordOptions options;
    options.maxVideoFrames = 60;  // two seconds of this camera
    options.afterWrite = [](size_t) { std::this_thread::sleep_for(std::chrono::milliseconds(400)); };
    size_t peak = 0;
    uint64_t dropped = 0;
    for (auto _ : state) {
        PBMediaLocalRecordManagerImpl manager(options);
        manager.startLocalRecord(kCam, file.c_str(), nullptr);
        PBMediaLocalRecord* recorder = manager.acquire(kCam);
        const auto start = std::chrono::steady_clock::now();
        uint16_t seq = 0;
        for (int i = 0; i < 10 * kFps; ++i) {
            std::unique_ptr<PBVideoFrame> frame(video_test::makeFrame(kCam, video[size_t(i) % video.size()], ++seq,
                                                                      uint32_t(i * 1000 / kFps), 1920, 1080,
                                                                      video_test::kH264));
            manager.inputVideoFrame(kCam, frame.get());
            peak = std::max(peak, recorder->queuedVideoFrames());
            std::this_thread::sleep_until(start + std::chrono::microseconds(int64_t(i + 1) * 1000000 / kFps));
        }
        dropped = recorder->droppedFrames();
        recorder->release();
        manager.stopLocalRecord(kCam);
    }
    std::remove(file.c_str());
    state.counters["queue_peak_frames"] = double(peak);
    state.counters["queue_cap_frames"] = double(options.maxVideoFrames);
    state.counters["dropped_frames"] = double(dropped);
}
BENCHMARK(BM_RecordingBacklogSlowDisk)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
