// AVX-512 (F and BW) kernel: 64 pixels of each of two rows per step. Same arithmetic as
// the AVX2 kernel; byte-masked stores leave the fourth byte of each pixel alone.
#include "camera/render/YuvToRgbInternal.h"

#include <immintrin.h>

// GCC 12's AVX-512 header starts some intrinsics from a deliberately uninitialised value and
// then warns about it once they are inlined here (GCC bug 105593); nothing of ours is unset.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#define OMD_AVX512 __attribute__((target("avx512f,avx512bw")))

namespace yuvrgb {
namespace {

// Luma is regrouped by 4-pixel blocks (a 4 x 4 transpose of the 128-bit lanes' dwords) so
// that in-lane unpacking ends with the pixels in memory order; chroma pairs follow suit.
OMD_AVX512 inline __m512i Regroup(__m512i x) {
    return _mm512_permutexvar_epi32(_mm512_setr_epi32(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15), x);
}

struct ChromaPair {
    __m512i hi0, hi1;  // high 16 bits of the term per pixel
    __m512i lo0, lo1;  // 65535 minus the low 16 bits: above it, the low halves carry
};

OMD_AVX512 inline ChromaPair Split(__m512i a, __m512i b) {
    const __m512i flip = _mm512_set1_epi32(0xffff);
    const __m512i dupHi = _mm512_broadcast_i32x4(_mm_setr_epi8(2, 3, 2, 3, 6, 7, 6, 7, 10, 11, 10, 11, 14, 15, 14, 15));
    const __m512i dupLo = _mm512_broadcast_i32x4(_mm_setr_epi8(0, 1, 0, 1, 4, 5, 4, 5, 8, 9, 8, 9, 12, 13, 12, 13));
    a = _mm512_xor_si512(a, flip);
    b = _mm512_xor_si512(b, flip);
    return {_mm512_shuffle_epi8(a, dupHi), _mm512_shuffle_epi8(b, dupHi), _mm512_shuffle_epi8(a, dupLo),
            _mm512_shuffle_epi8(b, dupLo)};
}

struct Chroma {
    ChromaPair b, g, r;
};

OMD_AVX512 inline void Terms(__m512i uv, __m512i& b, __m512i& g, __m512i& r) {
    const __m512i vHigh = _mm512_and_si512(uv, _mm512_set1_epi32(static_cast<int>(0xffff0000u)));
    b = _mm512_add_epi32(_mm512_add_epi32(_mm512_madd_epi16(uv, _mm512_set1_epi32(1129)), _mm512_slli_epi32(uv, 17)),
                         _mm512_set1_epi32(-128 * 132201 - kLumaBias));
    g = _mm512_add_epi32(
        _mm512_sub_epi32(_mm512_madd_epi16(uv, _mm512_set1_epi32((12257 << 16) | (-25675 & 0xffff))), vHigh),
        _mm512_set1_epi32(128 * (25675 + 53279) - kLumaBias));
    r = _mm512_add_epi32(_mm512_add_epi32(_mm512_madd_epi16(uv, _mm512_set1_epi32(-26475 * 65536)),
                                          _mm512_add_epi32(vHigh, vHigh)),
                         _mm512_set1_epi32(-128 * 104597 - kLumaBias));
}

OMD_AVX512 inline Chroma LoadChroma(const uint8_t* u, const uint8_t* v) {
    const __m512i u16 = Regroup(_mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(u))));
    const __m512i v16 = Regroup(_mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(v))));
    __m512i b0, g0, r0, b1, g1, r1;
    Terms(_mm512_unpacklo_epi16(u16, v16), b0, g0, r0);
    Terms(_mm512_unpackhi_epi16(u16, v16), b1, g1, r1);
    return {Split(b0, b1), Split(g0, g1), Split(r0, r1)};
}

OMD_AVX512 inline __m512i Channel(__m512i base, __m512i lo, __m512i hi, __m512i bound) {
    const __m512i t = _mm512_add_epi16(base, hi);
    return _mm512_mask_add_epi16(t, _mm512_cmpgt_epu16_mask(lo, bound), t, _mm512_set1_epi16(1));
}

// kOpaque: the fourth byte of each pixel is 255 (whole stores); otherwise it is left alone.
template <bool kOpaque>
OMD_AVX512 inline void Row(const uint8_t* y, uint8_t* o, const Chroma& c) {
    const __m512i zero = _mm512_setzero_si512();
    const __m512i k = _mm512_set1_epi16(kLumaLow);
    const __m512i yb = Regroup(_mm512_loadu_si512(y));
    const __m512i y0 = _mm512_unpacklo_epi8(yb, zero);
    const __m512i y1 = _mm512_unpackhi_epi8(yb, zero);
    const __m512i base0 = _mm512_add_epi16(y0, _mm512_mulhi_epu16(y0, k));
    const __m512i base1 = _mm512_add_epi16(y1, _mm512_mulhi_epu16(y1, k));
    const __m512i lo0 = _mm512_mullo_epi16(y0, k);
    const __m512i lo1 = _mm512_mullo_epi16(y1, k);
    const __m512i b =
        _mm512_packus_epi16(Channel(base0, lo0, c.b.hi0, c.b.lo0), Channel(base1, lo1, c.b.hi1, c.b.lo1));
    const __m512i g =
        _mm512_packus_epi16(Channel(base0, lo0, c.g.hi0, c.g.lo0), Channel(base1, lo1, c.g.hi1, c.g.lo1));
    const __m512i r =
        _mm512_packus_epi16(Channel(base0, lo0, c.r.hi0, c.r.lo0), Channel(base1, lo1, c.r.hi1, c.r.lo1));
    const __m512i bgLo = _mm512_unpacklo_epi8(b, g);
    const __m512i bgHi = _mm512_unpackhi_epi8(b, g);
    // Kept: the copy of r lands in the fourth byte, never stored.
    const __m512i fourth = kOpaque ? _mm512_set1_epi8(static_cast<char>(0xff)) : r;
    const __m512i rLo = _mm512_unpacklo_epi8(r, fourth);
    const __m512i rHi = _mm512_unpackhi_epi8(r, fourth);
    const __mmask64 write = kOpaque ? ~0ull : 0x7777777777777777ull;
    _mm512_mask_storeu_epi8(o, write, _mm512_unpacklo_epi16(bgLo, rLo));
    _mm512_mask_storeu_epi8(o + 64, write, _mm512_unpackhi_epi16(bgLo, rLo));
    _mm512_mask_storeu_epi8(o + 128, write, _mm512_unpacklo_epi16(bgHi, rHi));
    _mm512_mask_storeu_epi8(o + 192, write, _mm512_unpackhi_epi16(bgHi, rHi));
}

template <bool kOpaque>
OMD_AVX512 int ConvertRowPair(const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v, uint8_t* o0,
                              uint8_t* o1, int width) {
    const int n = width & ~63;
    for (int c = 0; c < n; c += 64) {
        const Chroma ch = LoadChroma(u + c / 2, v + c / 2);
        Row<kOpaque>(y0 + c, o0 + c * 4, ch);
        Row<kOpaque>(y1 + c, o1 + c * 4, ch);
    }
    return n;
}

}  // namespace

OMD_AVX512 int ConvertRowPairAvx512(const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v,
                                    uint8_t* o0, uint8_t* o1, int width) {
    return ConvertRowPair<false>(y0, y1, u, v, o0, o1, width);
}

OMD_AVX512 int ConvertRowPairAvx512Opaque(const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v,
                                          uint8_t* o0, uint8_t* o1, int width) {
    return ConvertRowPair<true>(y0, y1, u, v, o0, o1, width);
}

}  // namespace yuvrgb
