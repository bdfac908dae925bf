// AVX2 kernel: 32 pixels of each of two rows per step. Same arithmetic as the SSE2
// kernel.
#include "camera/render/YuvToRgbInternal.h"

#include <immintrin.h>

#define OMD_AVX2 __attribute__((target("avx2")))

namespace yuvrgb {
namespace {

// Pixel order inside the kernel: the 32 luma bytes are regrouped by 4-pixel blocks so that
// the final interleave yields the pixels in memory order without crossing 128-bit lanes.
// First half: pixels 0-3, 8-11 | 4-7, 12-15; second half: 16-19, 24-27 | 20-23, 28-31.
struct ChromaPair {
    __m256i hi0, hi1;  // high 16 bits of the term per pixel, first and second half
    __m256i lo0, lo1;  // low 16 bits xor 0x7fff: the signed bound of the carry test
};

OMD_AVX2 inline ChromaPair Split(__m256i a, __m256i b) {
    const __m256i flip = _mm256_set1_epi32(0x7fff);
    const __m256i dupHi = _mm256_setr_epi8(2, 3, 2, 3, 6, 7, 6, 7, 10, 11, 10, 11, 14, 15, 14, 15, 2, 3, 2, 3, 6, 7,
                                           6, 7, 10, 11, 10, 11, 14, 15, 14, 15);
    const __m256i dupLo = _mm256_setr_epi8(0, 1, 0, 1, 4, 5, 4, 5, 8, 9, 8, 9, 12, 13, 12, 13, 0, 1, 0, 1, 4, 5, 4,
                                           5, 8, 9, 8, 9, 12, 13, 12, 13);
    a = _mm256_xor_si256(a, flip);
    b = _mm256_xor_si256(b, flip);
    return {_mm256_shuffle_epi8(a, dupHi), _mm256_shuffle_epi8(b, dupHi), _mm256_shuffle_epi8(a, dupLo),
            _mm256_shuffle_epi8(b, dupLo)};
}

struct Chroma {
    ChromaPair b, g, r;
};

OMD_AVX2 inline void Terms(__m256i uv, __m256i& b, __m256i& g, __m256i& r) {
    const __m256i vHigh = _mm256_and_si256(uv, _mm256_set1_epi32(static_cast<int>(0xffff0000u)));  // v << 16
    // u*132201 = (u << 17) + u*1129; shifting the pair by 17 drops v.
    b = _mm256_add_epi32(
        _mm256_add_epi32(_mm256_madd_epi16(uv, _mm256_set1_epi32(1129)), _mm256_slli_epi32(uv, 17)),
        _mm256_set1_epi32(-128 * 132201 - kLumaBias));
    // -(u*25675 + v*53279) = -u*25675 + v*12257 - (v << 16)
    g = _mm256_add_epi32(
        _mm256_sub_epi32(_mm256_madd_epi16(uv, _mm256_set1_epi32((12257 << 16) | (-25675 & 0xffff))), vHigh),
        _mm256_set1_epi32(128 * (25675 + 53279) - kLumaBias));
    // v*104597 = (v << 17) - v*26475
    r = _mm256_add_epi32(_mm256_add_epi32(_mm256_madd_epi16(uv, _mm256_set1_epi32(-26475 * 65536)),
                                          _mm256_add_epi32(vHigh, vHigh)),
                         _mm256_set1_epi32(-128 * 104597 - kLumaBias));
}

OMD_AVX2 inline Chroma LoadChroma(const uint8_t* u, const uint8_t* v) {
    const __m256i order = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    // Sample pairs regrouped to 0,1,4,5,8,9,12,13 | 2,3,6,7,10,11,14,15.
    const __m256i u16 = _mm256_permutevar8x32_epi32(
        _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(u))), order);
    const __m256i v16 = _mm256_permutevar8x32_epi32(
        _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v))), order);
    __m256i b0, g0, r0, b1, g1, r1;
    Terms(_mm256_unpacklo_epi16(u16, v16), b0, g0, r0);  // samples 0,1,4,5 | 2,3,6,7
    Terms(_mm256_unpackhi_epi16(u16, v16), b1, g1, r1);  // samples 8,9,12,13 | 10,11,14,15
    return {Split(b0, b1), Split(g0, g1), Split(r0, r1)};
}

OMD_AVX2 inline __m256i Channel(__m256i base, __m256i lox, __m256i hi, __m256i lo) {
    return _mm256_sub_epi16(_mm256_add_epi16(base, hi), _mm256_cmpgt_epi16(lox, lo));
}

OMD_AVX2 inline void Row(const uint8_t* y, uint8_t* o, const Chroma& c) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i k = _mm256_set1_epi16(kLumaLow);
    const __m256i signBit = _mm256_set1_epi16(static_cast<short>(0x8000));
    const __m256i yb = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(y)),
                                                   _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7));
    const __m256i y0 = _mm256_unpacklo_epi8(yb, zero);  // 0-3, 8-11 | 4-7, 12-15
    const __m256i y1 = _mm256_unpackhi_epi8(yb, zero);  // 16-19, 24-27 | 20-23, 28-31
    const __m256i base0 = _mm256_add_epi16(y0, _mm256_mulhi_epu16(y0, k));
    const __m256i base1 = _mm256_add_epi16(y1, _mm256_mulhi_epu16(y1, k));
    const __m256i lox0 = _mm256_xor_si256(_mm256_mullo_epi16(y0, k), signBit);
    const __m256i lox1 = _mm256_xor_si256(_mm256_mullo_epi16(y1, k), signBit);
    const __m256i b =
        _mm256_packus_epi16(Channel(base0, lox0, c.b.hi0, c.b.lo0), Channel(base1, lox1, c.b.hi1, c.b.lo1));
    const __m256i g =
        _mm256_packus_epi16(Channel(base0, lox0, c.g.hi0, c.g.lo0), Channel(base1, lox1, c.g.hi1, c.g.lo1));
    const __m256i r =
        _mm256_packus_epi16(Channel(base0, lox0, c.r.hi0, c.r.lo0), Channel(base1, lox1, c.r.hi1, c.r.lo1));
    const __m256i bgLo = _mm256_unpacklo_epi8(b, g);  // 0-3, 8-11 | 4-7, 12-15
    const __m256i bgHi = _mm256_unpackhi_epi8(b, g);  // 16-19, 24-27 | 20-23, 28-31
    const __m256i rLo = _mm256_unpacklo_epi8(r, zero);
    const __m256i rHi = _mm256_unpackhi_epi8(r, zero);
    const __m256i px[4] = {_mm256_unpacklo_epi16(bgLo, rLo), _mm256_unpackhi_epi16(bgLo, rLo),
                           _mm256_unpacklo_epi16(bgHi, rHi), _mm256_unpackhi_epi16(bgHi, rHi)};
    // The fourth byte of each pixel keeps what the buffer held (the pixels' own fourth byte is 0).
    const __m256i keep = _mm256_set1_epi32(static_cast<int>(0xff000000u));
    for (int i = 0; i < 4; ++i) {
        __m256i* dst = reinterpret_cast<__m256i*>(o + i * 32);
        _mm256_storeu_si256(dst, _mm256_or_si256(_mm256_and_si256(_mm256_loadu_si256(dst), keep), px[i]));
    }
}

}  // namespace

OMD_AVX2 int ConvertRowPairAvx2(const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v,
                                uint8_t* o0, uint8_t* o1, int width) {
    const int n = width & ~31;
    for (int c = 0; c < n; c += 32) {
        const Chroma ch = LoadChroma(u + c / 2, v + c / 2);
        Row(y0 + c, o0 + c * 4, ch);
        Row(y1 + c, o1 + c * 4, ch);
    }
    return n;
}

}  // namespace yuvrgb
