// AVX2 kernel: 32 pixels of each of two rows per step. Same arithmetic as the SSE2
// kernel.
#include "camera/render/YuvToRgbInternal.h"

#include <immintrin.h>

#define OMD_AVX2 __attribute__((target("avx2")))

namespace yuvrgb {
namespace {

// Pixel order inside the kernel: the 32 luma bytes of a row are regrouped by 4-pixel blocks so
// that the final interleave yields the pixels in memory order without crossing 128-bit lanes.
// First half: pixels 0-3, 8-11 | 4-7, 12-15; second half: 16-19, 24-27 | 20-23, 28-31.
// Each half is done for both rows at once with the half's chroma terms, computed just before,
// so that everything a half needs stays in the 16 registers.

// The chroma terms of one channel for one half, per pixel.
struct Term {
    __m256i hi;  // high 16 bits of the term
    __m256i lo;  // low 16 bits xor 0x7fff: the signed bound of the carry test
};

OMD_AVX2 inline Term Split(__m256i t) {
    const __m256i dupHi = _mm256_setr_epi8(2, 3, 2, 3, 6, 7, 6, 7, 10, 11, 10, 11, 14, 15, 14, 15, 2, 3, 2, 3, 6, 7,
                                           6, 7, 10, 11, 10, 11, 14, 15, 14, 15);
    const __m256i dupLo = _mm256_setr_epi8(0, 1, 0, 1, 4, 5, 4, 5, 8, 9, 8, 9, 12, 13, 12, 13, 0, 1, 0, 1, 4, 5, 4,
                                           5, 8, 9, 8, 9, 12, 13, 12, 13);
    t = _mm256_xor_si256(t, _mm256_set1_epi32(0x7fff));
    return {_mm256_shuffle_epi8(t, dupHi), _mm256_shuffle_epi8(t, dupLo)};
}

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

// One half of one row's luma: the integer part of Y*76309/65536 and the low 16 bits of
// Y*10773 with the sign bit flipped.
struct Luma {
    __m256i base, lox;
};

OMD_AVX2 inline Luma LumaOf(__m256i y16) {
    const __m256i k = _mm256_set1_epi16(kLumaLow);
    return {_mm256_add_epi16(y16, _mm256_mulhi_epu16(y16, k)),
            _mm256_xor_si256(_mm256_mullo_epi16(y16, k), _mm256_set1_epi16(static_cast<short>(0x8000)))};
}

OMD_AVX2 inline __m256i Channel(const Luma& l, const Term& t) {
    return _mm256_sub_epi16(_mm256_add_epi16(l.base, t.hi), _mm256_cmpgt_epi16(l.lox, t.lo));
}

// kOpaque: the fourth byte of each pixel is 255, and the buffer is only written; otherwise it
// keeps what the buffer held.
template <bool kOpaque>
OMD_AVX2 inline void Store(uint8_t* o, __m256i px) {
    __m256i* dst = reinterpret_cast<__m256i*>(o);
    if (kOpaque) {
        _mm256_storeu_si256(dst, px);
    } else {
        // The pixels' own fourth byte is 0: the buffer's is kept.
        const __m256i keep = _mm256_set1_epi32(static_cast<int>(0xff000000u));
        _mm256_storeu_si256(dst, _mm256_or_si256(_mm256_and_si256(_mm256_loadu_si256(dst), keep), px));
    }
}

// One half (16 pixels) of both rows: uv holds the half's 8 chroma sample pairs, ya and yb the
// two rows' luma of the half as 16-bit values.
template <bool kOpaque>
OMD_AVX2 inline void Half(__m256i uv, __m256i ya, __m256i yb, uint8_t* o0, uint8_t* o1) {
    __m256i tb, tg, tr;
    Terms(uv, tb, tg, tr);
    const Luma la = LumaOf(ya), lb = LumaOf(yb);
    // Packed: row 0's pixels in the low 8 bytes of each lane, row 1's in the high 8.
    const Term cb = Split(tb);
    const __m256i b = _mm256_packus_epi16(Channel(la, cb), Channel(lb, cb));
    const Term cg = Split(tg);
    const __m256i g = _mm256_packus_epi16(Channel(la, cg), Channel(lb, cg));
    const Term cr = Split(tr);
    const __m256i r = _mm256_packus_epi16(Channel(la, cr), Channel(lb, cr));
    const __m256i fourth = kOpaque ? _mm256_set1_epi8(static_cast<char>(0xff)) : _mm256_setzero_si256();
    const __m256i bg0 = _mm256_unpacklo_epi8(b, g);  // row 0: 0-3, 8-11 | 4-7, 12-15
    const __m256i bg1 = _mm256_unpackhi_epi8(b, g);  // row 1
    const __m256i ra0 = _mm256_unpacklo_epi8(r, fourth);
    const __m256i ra1 = _mm256_unpackhi_epi8(r, fourth);
    Store<kOpaque>(o0, _mm256_unpacklo_epi16(bg0, ra0));
    Store<kOpaque>(o0 + 32, _mm256_unpackhi_epi16(bg0, ra0));
    Store<kOpaque>(o1, _mm256_unpacklo_epi16(bg1, ra1));
    Store<kOpaque>(o1 + 32, _mm256_unpackhi_epi16(bg1, ra1));
}

template <bool kOpaque>
OMD_AVX2 int ConvertRowPair(const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v, uint8_t* o0,
                            uint8_t* o1, int width) {
    const int n = width & ~31;
    const __m256i order = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    const __m256i zero = _mm256_setzero_si256();
    for (int c = 0; c < n; c += 32) {
        // Sample pairs regrouped to 0,1,4,5,8,9,12,13 | 2,3,6,7,10,11,14,15.
        const __m256i u16 = _mm256_permutevar8x32_epi32(
            _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(u + c / 2))), order);
        const __m256i v16 = _mm256_permutevar8x32_epi32(
            _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v + c / 2))), order);
        const __m256i ya = _mm256_permutevar8x32_epi32(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y0 + c)), order);
        const __m256i yb = _mm256_permutevar8x32_epi32(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y1 + c)), order);
        // Samples 0,1,4,5 | 2,3,6,7 with pixels 0-3, 8-11 | 4-7, 12-15; then the rest.
        Half<kOpaque>(_mm256_unpacklo_epi16(u16, v16), _mm256_unpacklo_epi8(ya, zero), _mm256_unpacklo_epi8(yb, zero),
                      o0 + c * 4, o1 + c * 4);
        Half<kOpaque>(_mm256_unpackhi_epi16(u16, v16), _mm256_unpackhi_epi8(ya, zero), _mm256_unpackhi_epi8(yb, zero),
                      o0 + c * 4 + 64, o1 + c * 4 + 64);
    }
    return n;
}

}  // namespace

OMD_AVX2 int ConvertRowPairAvx2(const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v,
                                uint8_t* o0, uint8_t* o1, int width) {
    return ConvertRowPair<false>(y0, y1, u, v, o0, o1, width);
}

OMD_AVX2 int ConvertRowPairAvx2Opaque(const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v,
                                      uint8_t* o0, uint8_t* o1, int width) {
    return ConvertRowPair<true>(y0, y1, u, v, o0, o1, width);
}

}  // namespace yuvrgb
