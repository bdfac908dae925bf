// Talk encoding cost: one 20 ms microphone block to G.726 (160 samples at 8 kHz) and to AAC
// (16 kHz: the encoder takes 1024-sample blocks of 64 ms; the cost per 20 ms is the block's
// time * 20 / 64), plus decoding one camera AAC frame.
#include "pbase/audio/AudioCodec.h"
#include "tests/sound/SoundTestSupport.h"

#include <benchmark/benchmark.h>

using namespace pbase;

static void BM_G726Encode20ms(benchmark::State& state) {
    const auto pcm = soundtest::tone(440, 8000, 8000, 8000);
    G726Encoder enc;
    uint8_t out[64];
    size_t at = 0;
    for (auto _ : state) {
        int n = sizeof out;
        enc.process(pcm.data() + at, 320, out, &n);
        benchmark::DoNotOptimize(n);
        at = (at + 160) % (pcm.size() - 160);
    }
}
BENCHMARK(BM_G726Encode20ms);

static void BM_AacEncode64msBlock(benchmark::State& state) {
    av_log_set_level(AV_LOG_ERROR);
    const auto pcm = soundtest::tone(440, 16000, 16000 * 4, 8000);
    AACEncoder enc;
    uint8_t out[2048];
    size_t at = 0;
    for (auto _ : state) {
        int n = sizeof out;
        enc.process(pcm.data() + at, 2048, out, &n);
        benchmark::DoNotOptimize(n);
        at = (at + 1024) % (pcm.size() - 1024);
    }
}
BENCHMARK(BM_AacEncode64msBlock);

static void BM_AacDecodeCameraFrame(benchmark::State& state) {
    av_log_set_level(AV_LOG_ERROR);
    const auto frames = soundtest::aacFrames(440, 16000, 1, 64);
    AACDecoder dec;
    dec.open();
    uint8_t out[10000];
    size_t i = 0;
    for (auto _ : state) {
        int n = sizeof out;
        dec.process(frames[i].data(), int(frames[i].size()), out, &n);
        benchmark::DoNotOptimize(n);
        i = (i + 1) % frames.size();
    }
}
BENCHMARK(BM_AacDecodeCameraFrame);

BENCHMARK_MAIN();
