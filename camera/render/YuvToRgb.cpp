#include "camera/render/YuvToRgb.h"

#include <cstddef>
#include <cstring>

#include <libyuv/scale.h>

#include "camera/render/YuvToRgbInternal.h"
#include "pbase/video/StreamCopy.h"

namespace {

struct TableHolder {
    YuvToRgbTables t;
    TableHolder() {
        for (int i = 0; i < 256; ++i) {
            t.vToRed[i] = (i - 128) * 104597;
            t.uToBlue[i] = (i - 128) * 132201;
            t.uToGreen[i] = (i - 128) * 25675;
            t.vToGreen[i] = (i - 128) * 53279;
            t.luma[i] = (i - 16) * 76309;
        }
        for (int i = 0; i < 1024; ++i) t.clip[i] = static_cast<uint8_t>(i < 384 ? 0 : (i < 640 ? i - 384 : 255));
    }
};

// Built on first use; the language guarantees one builder and a finished table for
// every thread that reaches it.
const YuvToRgbTables& Tables() {
    static const TableHolder holder;
    return holder.t;
}

// Columns [c0, width & ~1) of the row pair (y0, y1); u and v point at the row's first
// chroma sample. Opaque: the fourth byte of each pixel becomes 255.
void ConvertRowPairTable(const YuvToRgbTables& t, const uint8_t* y0, const uint8_t* y1, const uint8_t* u,
                         const uint8_t* v, uint8_t* o0, uint8_t* o1, int c0, int width, bool opaque) {
    const uint8_t* clip = t.clip + 384;
    for (int c = c0; c + 1 < width; c += 2) {
        const int U = u[c / 2];
        const int V = v[c / 2];
        const int rp = t.vToRed[V];
        const int bp = t.uToBlue[U];
        const int gp = t.uToGreen[U] + t.vToGreen[V];
        const uint8_t* ys[4] = {y0 + c, y1 + c, y0 + c + 1, y1 + c + 1};
        uint8_t* os[4] = {o0 + c * 4, o1 + c * 4, o0 + c * 4 + 4, o1 + c * 4 + 4};
        for (int k = 0; k < 4; ++k) {
            const int L = t.luma[*ys[k]];
            os[k][0] = clip[(L + bp) >> 16];
            os[k][1] = clip[(L - gp) >> 16];
            os[k][2] = clip[(L + rp) >> 16];
            if (opaque) os[k][3] = 0xff;
        }
    }
}

using RowPairKernel = int (*)(const uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, uint8_t*, uint8_t*,
                              int);


// Output rows lie outStride bytes apart. bypass: the output is written past the caches, each row
// pair converted into a buffer of this thread's first (it stays in the first-level cache) and
// copied out from there; the bytes are the same.
void Convert(YuvToRgbPath path, bool opaque, const uint8_t* y, int yStride, const uint8_t* u, int uStride,
             const uint8_t* v, int vStride, uint8_t* out, ptrdiff_t outStride, int width, int height,
             bool bypass = false) {
    if (!y || !u || !v || !out || width < 2 || height < 2) return;
    uint8_t* aside = nullptr;
    size_t rowBytes = 0;
    if (bypass) {
        thread_local std::vector<uint8_t> rowPair;
        rowBytes = (static_cast<size_t>(width) * 4 + 63) & ~size_t(63);
        if (rowPair.size() < 2 * rowBytes + 64) rowPair.resize(2 * rowBytes + 64);
        aside = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(rowPair.data()) + 63) & ~uintptr_t(63));
    }
    const YuvToRgbTables& t = Tables();
    RowPairKernel kernel = nullptr, narrower = nullptr, last = nullptr;
    int lastStep = 0;  // the columns `last` converts in one step
    switch (path) {
    case YuvToRgbPath::Table: break;
    case YuvToRgbPath::Sse2:
        kernel = last = opaque ? yuvrgb::ConvertRowPairSse2Opaque : yuvrgb::ConvertRowPairSse2;
        lastStep = 16;
        break;
    case YuvToRgbPath::Avx2:
        kernel = last = opaque ? yuvrgb::ConvertRowPairAvx2Opaque : yuvrgb::ConvertRowPairAvx2;
        lastStep = 32;
        break;
    case YuvToRgbPath::Avx512:
        kernel = opaque ? yuvrgb::ConvertRowPairAvx512Opaque : yuvrgb::ConvertRowPairAvx512;
        narrower = last = opaque ? yuvrgb::ConvertRowPairAvx2Opaque : yuvrgb::ConvertRowPairAvx2;
        lastStep = 32;
        break;
    }
    const int even = width & ~1;
    for (int r = 0; r + 1 < height; r += 2) {
        const uint8_t* y0 = y + static_cast<ptrdiff_t>(r) * yStride;
        const uint8_t* y1 = y0 + yStride;
        const uint8_t* ur = u + static_cast<ptrdiff_t>(r / 2) * uStride;
        const uint8_t* vr = v + static_cast<ptrdiff_t>(r / 2) * vStride;
        uint8_t* const d0 = out + r * outStride;
        uint8_t* const d1 = d0 + outStride;
        uint8_t* o0 = bypass ? aside : d0;
        uint8_t* o1 = bypass ? aside + rowBytes : d1;
        // The next row pair's planes are fetched while this one is converted: planes a decoder
        // or scaler has just written on another core are not in this one's caches.
        if (r + 3 < height) {
            yuvrgb::PrefetchRow(y1 + yStride, width);
            yuvrgb::PrefetchRow(y1 + 2 * static_cast<ptrdiff_t>(yStride), width);
            yuvrgb::PrefetchRow(ur + uStride, width / 2);
            yuvrgb::PrefetchRow(vr + vStride, width / 2);
        }
        int done = kernel ? kernel(y0, y1, ur, vr, o0, o1, width) : 0;
        // What the wide kernel leaves, a narrower one may still take.
        if (narrower && width - done >= 32)
            done += narrower(y0 + done, y1 + done, ur + done / 2, vr + done / 2, o0 + done * 4, o1 + done * 4,
                             width - done);
        // The last columns: one more step that ends at the row's last pair, over columns partly
        // converted already (the same bytes again), instead of the slower table routine.
        if (last && done < even && even >= lastStep) {
            const int start = even - lastStep;
            last(y0 + start, y1 + start, ur + start / 2, vr + start / 2, o0 + start * 4, o1 + start * 4, lastStep);
            done = even;
        }
        ConvertRowPairTable(t, y0, y1, ur, vr, o0, o1, done, width, opaque);
        if (bypass) {
            pbase::StreamCopy(d0, o0, static_cast<size_t>(even) * 4);
            pbase::StreamCopy(d1, o1, static_cast<size_t>(even) * 4);
        }
    }
    if (bypass) pbase::StreamCopyDone();
}

bool CpuHasAvx2() {
#if defined(__x86_64__) || defined(__i386__)
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

bool CpuHasAvx512() {
#if defined(__x86_64__) || defined(__i386__)
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && CpuHasAvx2();
#else
    return false;
#endif
}

bool CpuHasSse2() {
#if defined(__x86_64__) || defined(__i386__)
    return __builtin_cpu_supports("sse2");
#else
    return false;
#endif
}

}  // namespace

void BuildYuvToRgbTables() { (void)Tables(); }

const YuvToRgbTables& GetYuvToRgbTables() { return Tables(); }

bool IsYuvToRgbPathSupported(YuvToRgbPath path) {
    switch (path) {
    case YuvToRgbPath::Table: return true;
    case YuvToRgbPath::Sse2: return CpuHasSse2();
    case YuvToRgbPath::Avx2: return CpuHasAvx2();
    case YuvToRgbPath::Avx512: return CpuHasAvx512();
    }
    return false;
}

YuvToRgbPath BestYuvToRgbPath() {
    static const YuvToRgbPath best = CpuHasAvx512() ? YuvToRgbPath::Avx512
                                     : CpuHasAvx2() ? YuvToRgbPath::Avx2
                                     : CpuHasSse2() ? YuvToRgbPath::Sse2
                                                    : YuvToRgbPath::Table;
    return best;
}

void ConvertI420ToRGB32With(YuvToRgbPath path, const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* out,
                            int width, int height) {
    BuildYuvToRgbTables();
    if (!IsYuvToRgbPathSupported(path)) path = YuvToRgbPath::Table;
    Convert(path, false, y, width, u, width / 2, v, width / 2, out, ptrdiff_t(width) * 4, width, height);
}

void ConvertI420ToRGB32(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* out, int width,
                        int height) {
    ConvertI420ToRGB32With(BestYuvToRgbPath(), y, u, v, out, width, height);
}

void ConvertI420ToRGB32(const uint8_t* y, int yStride, const uint8_t* u, int uStride, const uint8_t* v, int vStride,
                        uint8_t* out, int width, int height) {
    BuildYuvToRgbTables();
    Convert(BestYuvToRgbPath(), false, y, yStride, u, uStride, v, vStride, out, ptrdiff_t(width) * 4, width, height);
}

void ConvertI420ToOpaqueRGB32With(YuvToRgbPath path, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                                  uint8_t* out, int width, int height) {
    BuildYuvToRgbTables();
    if (!IsYuvToRgbPathSupported(path)) path = YuvToRgbPath::Table;
    Convert(path, true, y, width, u, width / 2, v, width / 2, out, ptrdiff_t(width) * 4, width, height);
}

void ConvertI420ToOpaqueRGB32(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* out, int width,
                              int height) {
    ConvertI420ToOpaqueRGB32With(BestYuvToRgbPath(), y, u, v, out, width, height);
}

void ConvertI420ToOpaqueRGB32Into(const uint8_t* y, int yStride, const uint8_t* u, int uStride, const uint8_t* v,
                                  int vStride, uint8_t* out, ptrdiff_t outStride, int width, int height,
                                  bool bypassCache) {
    if (!y || !u || !v || !out || width < 1 || height < 1) return;
    BuildYuvToRgbTables();
    const YuvToRgbPath path = BestYuvToRgbPath();
    const int ew = width & ~1, eh = height & ~1;
    if (ew >= 2 && eh >= 2) Convert(path, true, y, yStride, u, uStride, v, vStride, out, outStride, ew, eh, bypassCache);
    // An odd last column or row: its 2 x 2 blocks are converted aside and the pixels inside the
    // area copied, so that nothing beyond it is written.
    uint8_t pair[2 * 2 * 4];
    if (width & 1) {
        for (int r = 0; r < eh; r += 2) {
            Convert(YuvToRgbPath::Table, true, y + ptrdiff_t(r) * yStride + ew, yStride,
                    u + ptrdiff_t(r / 2) * uStride + ew / 2, uStride, v + ptrdiff_t(r / 2) * vStride + ew / 2, vStride,
                    pair, 8, 2, 2);
            std::memcpy(out + r * outStride + ew * 4, pair, 4);
            std::memcpy(out + (r + 1) * outStride + ew * 4, pair + 8, 4);
        }
    }
    if (height & 1) {
        const int blocks = (width + 1) & ~1;
        std::vector<uint8_t> rows(size_t(blocks) * 8);
        Convert(path, true, y + ptrdiff_t(eh) * yStride, yStride, u + ptrdiff_t(eh / 2) * uStride, uStride,
                v + ptrdiff_t(eh / 2) * vStride, vStride, rows.data(), ptrdiff_t(blocks) * 4, blocks, 2);
        std::memcpy(out + eh * outStride, rows.data(), size_t(width) * 4);
    }
}

void ConvertI420ToRGB32Scaled(const uint8_t* y, const uint8_t* u, const uint8_t* v, int width, int height,
                              uint8_t* out, int outWidth, int outHeight, std::vector<uint8_t>& scratch) {
    ConvertI420ToRGB32Scaled(y, width, u, width / 2, v, width / 2, width, height, out, outWidth, outHeight, scratch);
}

size_t ScaledI420Bytes(int outWidth, int outHeight) {
    if (outWidth < 2 || outHeight < 2 || (outWidth | outHeight) & 1) return 0;
    return static_cast<size_t>(outWidth) * outHeight * 3 / 2;
}

bool CpuHasAvx512Vbmi() {
#if defined(__x86_64__) || defined(__i386__)
    return CpuHasAvx512() && __builtin_cpu_supports("avx512vbmi");
#else
    return false;
#endif
}

bool IsGeneralBilinearDown(int srcWidth, int srcHeight, int dstWidth, int dstHeight) {
    if (dstWidth < 1 || dstHeight < 1 || srcWidth < 2 || srcHeight < 2 || srcWidth >= 32768 || srcHeight >= 32768 ||
        dstWidth >= srcWidth || dstHeight >= srcHeight)
        return false;
    // libyuv's own kernels for 3/4, 1/2, 3/8 and 1/4 (whatever the other side), and its row
    // blending left out at 1/3 of the height.
    if (4 * dstWidth == 3 * srcWidth || 2 * dstWidth == srcWidth || 8 * dstWidth == 3 * srcWidth ||
        4 * dstWidth == srcWidth)
        return false;
    if (4 * dstHeight == 3 * srcHeight || 2 * dstHeight == srcHeight || 8 * dstHeight == 3 * srcHeight ||
        4 * dstHeight == srcHeight || 3 * dstHeight == srcHeight)
        return false;
    return true;
}

void ScalePlaneBilinear(const uint8_t* src, int srcStride, int srcWidth, int srcHeight, uint8_t* dst, int dstStride,
                        int dstWidth, int dstHeight) {
    static const bool fast = CpuHasAvx512Vbmi();
    if (fast && IsGeneralBilinearDown(srcWidth, srcHeight, dstWidth, dstHeight)) {
        yuvrgb::ScalePlaneDownAvx512(src, srcStride, srcWidth, srcHeight, dst, dstStride, dstWidth, dstHeight);
        return;
    }
    libyuv::ScalePlane(src, srcStride, srcWidth, srcHeight, dst, dstStride, dstWidth, dstHeight,
                       libyuv::kFilterBilinear);
}

namespace {
// The planes scaled (bilinear) into `out`, packed: Y rows outWidth apart, then U at
// outWidth*outHeight and V at outWidth*outHeight*5/4, their rows outWidth/2 apart. An odd size
// leaves its last column or row unwritten: the 2 x 2 blocks of the conversion do not reach it.
void ScalePacked(const uint8_t* y, int yStride, const uint8_t* u, int uStride, const uint8_t* v, int vStride,
                 int width, int height, uint8_t* out, int outWidth, int outHeight) {
    const size_t wh = static_cast<size_t>(outWidth) * outHeight;
    const int cw = outWidth / 2;
    uint8_t* sy = out;
    uint8_t* su = sy + wh;
    uint8_t* sv = sy + wh * 5 / 4;
    // The source without a last odd column or row, so that no chroma sample is read that the
    // picture does not have.
    const int w = width & ~1, h = height & ~1, ow = outWidth & ~1, oh = outHeight & ~1;
    ScalePlaneBilinear(y, yStride, w, h, sy, outWidth, ow, oh);
    ScalePlaneBilinear(u, uStride, w / 2, h / 2, su, cw, ow / 2, oh / 2);
    ScalePlaneBilinear(v, vStride, w / 2, h / 2, sv, cw, ow / 2, oh / 2);
}
}  // namespace

bool ScaleI420(const uint8_t* y, int yStride, const uint8_t* u, int uStride, const uint8_t* v, int vStride, int width,
               int height, uint8_t* out, int outWidth, int outHeight) {
    if (!y || !u || !v || !out || width < 2 || height < 2 || outWidth < 2 || outHeight < 2 || (outWidth | outHeight) & 1)
        return false;
    ScalePacked(y, yStride, u, uStride, v, vStride, width, height, out, outWidth, outHeight);
    return true;
}

void ConvertI420ToRGB32Scaled(const uint8_t* y, int yStride, const uint8_t* u, int uStride, const uint8_t* v,
                              int vStride, int width, int height, uint8_t* out, int outWidth, int outHeight,
                              std::vector<uint8_t>& scratch) {
    if (!y || !u || !v || !out || width < 2 || height < 2 || outWidth < 2 || outHeight < 2) return;
    if (outWidth == width && outHeight == height) {
        BuildYuvToRgbTables();
        Convert(BestYuvToRgbPath(), true, y, yStride, u, uStride, v, vStride, out, ptrdiff_t(width) * 4, width, height);
        return;
    }
    const size_t wh = static_cast<size_t>(outWidth) * outHeight;
    const size_t chroma = static_cast<size_t>(outWidth / 2) * (outHeight / 2);
    scratch.resize(wh * 5 / 4 + chroma);
    ScalePacked(y, yStride, u, uStride, v, vStride, width, height, scratch.data(), outWidth, outHeight);
    ConvertI420ToOpaqueRGB32(scratch.data(), scratch.data() + wh, scratch.data() + wh * 5 / 4, out, outWidth,
                             outHeight);
}
