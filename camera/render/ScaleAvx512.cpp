// Bilinear scaling of one plane to a smaller size with AVX-512 (F, BW and VBMI).
//
// The arithmetic is libyuv's for a general downscale (ScalePlane with kFilterBilinear): source
// positions x = dx/2 - 0.5 + i*dx in 16.16 fixed point, dx = (srcWidth << 16) / dstWidth (the
// same for rows); each output row blends two source rows with the 8-bit fraction f,
// (a*(256-f) + b*f + 128) >> 8, and each output pixel blends two neighbours of that row with
// the 7-bit fraction g, (a*(128-g) + b*g + 64) >> 7. libyuv blends whole source rows before
// picking columns; here the columns of both rows are picked first (vpermi2b over 128 loaded
// bytes) and only they are blended, which gives the same bytes and reads a row once.
#include "camera/render/YuvToRgbInternal.h"

#include <immintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#define OMD_AVX512_VBMI __attribute__((target("avx512f,avx512bw,avx512vbmi")))

namespace yuvrgb {
namespace {

// Up to 32 output pixels of a row whose source pixels lie within 128 bytes from `base`.
struct ColumnBlock {
    // Per byte of the picked vector: which of the 128 loaded bytes. Lane L (16 bytes) holds the
    // neighbour pairs of outputs 4L..4L+3 in its low half and 16+4L..16+4L+3 in its high half,
    // so that in-lane unpacking leaves outputs 0-15 and 16-31 in order.
    alignas(64) uint8_t index[64];
    // Per output k, words 2k and 2k+1: 128 - g and g.
    alignas(64) int16_t weight[64];
    int first = 0;  // the block's first output pixel
    int base = 0;   // the first source byte loaded
    __mmask64 loadLow = 0, loadHigh = 0;  // the loaded bytes that lie within the row
    __mmask16 storeLow = 0, storeHigh = 0;
};

// The column blocks of a row, the same for every row of the plane.
void BuildColumns(std::vector<ColumnBlock>& blocks, int srcWidth, int dstWidth) {
    const int dx = static_cast<int>((static_cast<int64_t>(srcWidth) << 16) / dstWidth);
    const int x0 = (dx >> 1) - 32768;
    blocks.clear();
    for (int k = 0; k < dstWidth;) {
        ColumnBlock b;
        b.first = k;
        b.base = (x0 + k * dx) >> 16;
        int count = 0;
        int xi[32];
        int g[32];
        while (count < 32 && k + count < dstWidth) {
            const int x = x0 + (k + count) * dx;
            if ((x >> 16) + 1 - b.base >= 128) break;
            xi[count] = (x >> 16) - b.base;
            g[count] = (x >> 9) & 0x7f;
            ++count;
        }
        for (int p = 0; p < 64; ++p) {
            const int lane = p / 16, j = p % 16;
            const int out = j < 8 ? 4 * lane + j / 2 : 16 + 4 * lane + (j - 8) / 2;
            b.index[p] = static_cast<uint8_t>(out < count ? xi[out] + (j & 1) : 0);
        }
        for (int out = 0; out < 32; ++out) {
            b.weight[2 * out] = static_cast<int16_t>(out < count ? 128 - g[out] : 0);
            b.weight[2 * out + 1] = static_cast<int16_t>(out < count ? g[out] : 0);
        }
        const int avail = srcWidth - b.base;  // at least 2: every pair lies in the row
        b.loadLow = avail >= 64 ? ~__mmask64(0) : (__mmask64(1) << avail) - 1;
        b.loadHigh = avail >= 128 ? ~__mmask64(0) : avail > 64 ? (__mmask64(1) << (avail - 64)) - 1 : 0;
        b.storeLow = static_cast<__mmask16>(count >= 16 ? 0xffff : (1u << count) - 1);
        b.storeHigh = static_cast<__mmask16>(count > 16 ? (1u << (count - 16)) - 1 : 0);
        blocks.push_back(b);
        k += count;
    }
}

OMD_AVX512_VBMI inline __m512i Pick(const ColumnBlock& b, __m512i index, const uint8_t* row) {
    const __m512i low = _mm512_maskz_loadu_epi8(b.loadLow, row + b.base);
    const __m512i high = _mm512_maskz_loadu_epi8(b.loadHigh, row + b.base + 64);
    return _mm512_permutex2var_epi8(low, index, high);
}

// One output row from source rows r0 and r1 blended with fraction f (1..255; 0 is given as
// r1 == r0 and f = 128, which yields r0).
OMD_AVX512_VBMI void ScaleRow(const std::vector<ColumnBlock>& blocks, const uint8_t* r0, const uint8_t* r1, int f,
                              uint8_t* dst) {
    const __m512i rowWeights = _mm512_set1_epi16(static_cast<int16_t>((f << 8) | (256 - f)));
    const __m512i flip = _mm512_set1_epi8(static_cast<char>(0x80));
    const __m512i rowRound = _mm512_set1_epi16(static_cast<int16_t>(0x8080));  // undoes the flip, adds 128
    const __m512i columnRound = _mm512_set1_epi32(64);
    for (const ColumnBlock& b : blocks) {
        const __m512i index = _mm512_load_si512(b.index);
        // Signed pixels for the unsigned-by-signed multiply: (a-128)*(256-f) + (b-128)*f.
        const __m512i top = _mm512_xor_si512(Pick(b, index, r0), flip);
        const __m512i bottom = _mm512_xor_si512(Pick(b, index, r1), flip);
        __m512i low = _mm512_maddubs_epi16(rowWeights, _mm512_unpacklo_epi8(top, bottom));
        __m512i high = _mm512_maddubs_epi16(rowWeights, _mm512_unpackhi_epi8(top, bottom));
        low = _mm512_srli_epi16(_mm512_add_epi16(low, rowRound), 8);
        high = _mm512_srli_epi16(_mm512_add_epi16(high, rowRound), 8);
        low = _mm512_srli_epi32(_mm512_add_epi32(_mm512_madd_epi16(low, _mm512_load_si512(b.weight)), columnRound), 7);
        high = _mm512_srli_epi32(
            _mm512_add_epi32(_mm512_madd_epi16(high, _mm512_load_si512(b.weight + 32)), columnRound), 7);
        _mm512_mask_cvtepi32_storeu_epi8(dst + b.first, b.storeLow, low);
        _mm512_mask_cvtepi32_storeu_epi8(dst + b.first + 16, b.storeHigh, high);
    }
}

constexpr int kPrefetchRows = 2;

// The column blocks of the last two widths scaled on this thread (a picture's luma and chroma
// planes): built once, not for every picture.
const std::vector<ColumnBlock>& Columns(int srcWidth, int dstWidth) {
    struct Entry {
        int srcWidth = 0, dstWidth = 0;
        std::vector<ColumnBlock> blocks;
    };
    thread_local Entry entries[2];
    thread_local int older = 0;
    for (Entry& e : entries)
        if (e.srcWidth == srcWidth && e.dstWidth == dstWidth) return e.blocks;
    Entry& e = entries[older];
    older ^= 1;
    BuildColumns(e.blocks, srcWidth, dstWidth);
    e.srcWidth = srcWidth;
    e.dstWidth = dstWidth;
    return e.blocks;
}

}  // namespace

OMD_AVX512_VBMI void ScalePlaneDownAvx512(const uint8_t* src, int srcStride, int srcWidth, int srcHeight,
                                          uint8_t* dst, int dstStride, int dstWidth, int dstHeight) {
    const std::vector<ColumnBlock>& blocks = Columns(srcWidth, dstWidth);
    const int dy = static_cast<int>((static_cast<int64_t>(srcHeight) << 16) / dstHeight);
    const int maxY = (srcHeight - 1) << 16;
    int y = (dy >> 1) - 32768;
    for (int row = 0; row < dstHeight; ++row, y += dy) {
        if (y > maxY) y = maxY;
        // The source rows of a later output row are fetched while this one is made: a picture a
        // decoder has just written lies mostly outside this core's caches.
        const int ahead = std::min(y + kPrefetchRows * dy, maxY) >> 16;
        PrefetchRow(src + static_cast<std::ptrdiff_t>(ahead) * srcStride, srcWidth);
        if (ahead + 1 < srcHeight) PrefetchRow(src + static_cast<std::ptrdiff_t>(ahead + 1) * srcStride, srcWidth);
        const uint8_t* r0 = src + static_cast<std::ptrdiff_t>(y >> 16) * srcStride;
        const int f = (y >> 8) & 255;
        ScaleRow(blocks, r0, f ? r0 + srcStride : r0, f ? f : 128, dst + static_cast<std::ptrdiff_t>(row) * dstStride);
    }
}

}  // namespace yuvrgb
