// I420 to 32-bit RGB at common camera sizes: our routine (each path; keeping the fourth byte and
// writing it as 255) against libyuv's I420ToARGB and swscale, in one run. Run pinned to one core for comparable figures:
//   taskset -c 2 build/bench/render/bench_yuv_to_rgb
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

extern "C" {
#include <libswscale/swscale.h>
}
#include <libyuv/convert_argb.h>
#include <libyuv/scale.h>

#include "camera/render/YuvToRgb.h"

namespace {

struct Frame {
    int w, h;
    std::vector<uint8_t> yuv, out;
    Frame(int w_, int h_) : w(w_), h(h_), yuv(size_t(w_) * h_ * 3 / 2), out(size_t(w_) * h_ * 4) {
        std::mt19937 rng(w_ * 31 + h_);
        // A smooth picture with noise, as a decoder would give.
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c) yuv[size_t(r) * w + c] = uint8_t(16 + (r + c) % 220 + rng() % 8);
        for (size_t i = size_t(w) * h; i < yuv.size(); ++i) yuv[i] = uint8_t(64 + rng() % 128);
    }
    const uint8_t* Y() const { return yuv.data(); }
    const uint8_t* U() const { return yuv.data() + size_t(w) * h; }
    const uint8_t* V() const { return yuv.data() + size_t(w) * h * 5 / 4; }
};

const int kSizes[][2] = {{640, 360}, {1280, 720}, {1920, 1080}, {2560, 1440}};

// Share of pixels whose blue, green or red differs from the table routine's.
double DifferingShare(const Frame& f) {
    std::vector<uint8_t> ref(f.out.size(), 0);
    ConvertI420ToRGB32With(YuvToRgbPath::Table, f.Y(), f.U(), f.V(), ref.data(), f.w, f.h);
    size_t n = 0;
    for (size_t i = 0; i < ref.size(); i += 4) n += std::memcmp(&ref[i], &f.out[i], 3) != 0;
    return double(n) / (ref.size() / 4);
}

void SetRate(benchmark::State& state, const Frame& f) {
    state.SetItemsProcessed(state.iterations() * int64_t(f.w) * f.h);
}

void BM_Ours(benchmark::State& state, YuvToRgbPath path) {
    if (!IsYuvToRgbPathSupported(path)) {
        state.SkipWithError("path not supported on this CPU");
        return;
    }
    Frame f(int(state.range(0)), int(state.range(1)));
    // Byte-identical to the table routine, or the figure is worthless.
    std::vector<uint8_t> ref(f.out.size(), 0);
    std::fill(f.out.begin(), f.out.end(), 0);
    ConvertI420ToRGB32With(YuvToRgbPath::Table, f.Y(), f.U(), f.V(), ref.data(), f.w, f.h);
    ConvertI420ToRGB32With(path, f.Y(), f.U(), f.V(), f.out.data(), f.w, f.h);
    if (ref != f.out) {
        state.SkipWithError("output differs from the table routine");
        return;
    }
    for (auto _ : state) {
        ConvertI420ToRGB32With(path, f.Y(), f.U(), f.V(), f.out.data(), f.w, f.h);
        benchmark::DoNotOptimize(f.out.data());
        benchmark::ClobberMemory();
    }
    SetRate(state, f);
}

// 255 in the fourth byte, whole pixels stored (libyuv's I420ToARGB writes alpha 255 as well):
// byte-identical to the table routine run on a buffer that holds 255 there.
void BM_OursOpaque(benchmark::State& state, YuvToRgbPath path) {
    if (!IsYuvToRgbPathSupported(path)) {
        state.SkipWithError("path not supported on this CPU");
        return;
    }
    Frame f(int(state.range(0)), int(state.range(1)));
    std::vector<uint8_t> ref(f.out.size(), 0xff);
    std::fill(f.out.begin(), f.out.end(), 0);
    ConvertI420ToRGB32With(YuvToRgbPath::Table, f.Y(), f.U(), f.V(), ref.data(), f.w, f.h);
    ConvertI420ToOpaqueRGB32With(path, f.Y(), f.U(), f.V(), f.out.data(), f.w, f.h);
    if (ref != f.out) {
        state.SkipWithError("output differs from the table routine");
        return;
    }
    for (auto _ : state) {
        ConvertI420ToOpaqueRGB32With(path, f.Y(), f.U(), f.V(), f.out.data(), f.w, f.h);
        benchmark::DoNotOptimize(f.out.data());
        benchmark::ClobberMemory();
    }
    SetRate(state, f);
}

void BM_Libyuv(benchmark::State& state) {
    Frame f(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        libyuv::I420ToARGB(f.Y(), f.w, f.U(), f.w / 2, f.V(), f.w / 2, f.out.data(), f.w * 4, f.w, f.h);
        benchmark::DoNotOptimize(f.out.data());
        benchmark::ClobberMemory();
    }
    SetRate(state, f);
    state.counters["differing"] = DifferingShare(f);
}

void BM_Swscale(benchmark::State& state) {
    Frame f(int(state.range(0)), int(state.range(1)));
    SwsContext* sws = sws_getContext(f.w, f.h, AV_PIX_FMT_YUV420P, f.w, f.h, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr,
                                     nullptr, nullptr);
    if (!sws) {
        state.SkipWithError("sws_getContext failed");
        return;
    }
    const uint8_t* src[3] = {f.Y(), f.U(), f.V()};
    const int srcStride[3] = {f.w, f.w / 2, f.w / 2};
    uint8_t* dst[1] = {f.out.data()};
    const int dstStride[1] = {f.w * 4};
    for (auto _ : state) {
        sws_scale(sws, src, srcStride, 0, f.h, dst, dstStride);
        benchmark::DoNotOptimize(f.out.data());
        benchmark::ClobberMemory();
    }
    sws_freeContext(sws);
    SetRate(state, f);
    state.counters["differing"] = DifferingShare(f);
}

// A 720p picture scaled to a cell of the 3 x 3 grid (478 x 268), bilinear: our scaling (the
// AVX-512 scaler where the CPU has it) against libyuv's I420Scale, which gives the same bytes.
// `frames` source pictures taken in turn: 1 keeps the source in the cache, 8 (11 MB) mostly not,
// as after a decoder has written the picture and moved on.
void BM_ScaleCell(benchmark::State& state, bool ours) {
    const int W = 1280, H = 720, w = 478, h = 268;
    std::vector<Frame> frames;
    for (int i = 0; i < state.range(0); ++i) frames.emplace_back(W + 2 * i, H);  // other noise each
    std::vector<uint8_t> out(ScaledI420Bytes(w, h)), check(out.size());
    const size_t wh = size_t(w) * h;
    auto libyuvScale = [&](const Frame& f, uint8_t* o) {
        libyuv::I420Scale(f.Y(), f.w, f.U(), f.w / 2, f.V(), f.w / 2, W, H, o, w, o + wh, w / 2, o + wh * 5 / 4,
                          w / 2, w, h, libyuv::kFilterBilinear);
    };
    ScaleI420(frames[0].Y(), frames[0].w, frames[0].U(), frames[0].w / 2, frames[0].V(), frames[0].w / 2, W, H,
              out.data(), w, h);
    libyuvScale(frames[0], check.data());
    if (out != check) {
        state.SkipWithError("our scaling differs from libyuv's");
        return;
    }
    size_t next = 0;
    for (auto _ : state) {
        const Frame& f = frames[next];
        next = (next + 1) % frames.size();
        if (ours) ScaleI420(f.Y(), f.w, f.U(), f.w / 2, f.V(), f.w / 2, W, H, out.data(), w, h);
        else libyuvScale(f, out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.counters["avx512_scaler"] = CpuHasAvx512Vbmi() ? 1 : 0;
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (const auto& s : kSizes) b->Args({s[0], s[1]});
    b->Unit(benchmark::kMicrosecond);
}

}  // namespace

BENCHMARK_CAPTURE(BM_Ours, table, YuvToRgbPath::Table)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Ours, sse2, YuvToRgbPath::Sse2)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Ours, avx2, YuvToRgbPath::Avx2)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Ours, avx512, YuvToRgbPath::Avx512)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_OursOpaque, table, YuvToRgbPath::Table)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_OursOpaque, sse2, YuvToRgbPath::Sse2)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_OursOpaque, avx2, YuvToRgbPath::Avx2)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_OursOpaque, avx512, YuvToRgbPath::Avx512)->Apply(Sizes);
BENCHMARK(BM_Libyuv)->Apply(Sizes);
BENCHMARK(BM_Swscale)->Apply(Sizes);

BENCHMARK_CAPTURE(BM_ScaleCell, ours, true)->Arg(1)->Arg(8)->Arg(40)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ScaleCell, libyuv, false)->Arg(1)->Arg(8)->Arg(40)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
