// SSE2 kernel: 16 pixels of each of two rows per step.
#include "camera/render/YuvToRgbInternal.h"

#include <emmintrin.h>

namespace yuvrgb {
namespace {

struct ChromaPair {
    __m128i hi0, hi1;  // high 16 bits of the term, one per pixel (pixels 0-7, 8-15)
    __m128i lo0, lo1;  // low 16 bits xor 0x7fff: the signed bound for the carry test
};

// Splits four 32-bit terms (two per register) into per-pixel high and flipped low halves.
inline ChromaPair Split(__m128i a, __m128i b) {
    // Xor with 0x7fff changes only the low half. It turns Cl into the carry bound 65535 - Cl,
    // biased by 0x8000, so a signed compare with the flipped luma low half tests lo16(Y*10773) +
    // Cl >= 65536.
    const __m128i flip = _mm_set1_epi32(0x7fff);
    a = _mm_xor_si128(a, flip);
    b = _mm_xor_si128(b, flip);
    const __m128i hi = _mm_packs_epi32(_mm_srai_epi32(a, 16), _mm_srai_epi32(b, 16));
    // Shifting left and then arithmetically right sign-extends the flipped low half, so the
    // saturating pack keeps it unchanged. The high halves already fit in 16 bits.
    const __m128i lo = _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(a, 16), 16),
                                       _mm_srai_epi32(_mm_slli_epi32(b, 16), 16));
    // Each sample's halves are duplicated into two lanes, one per pixel of its 2-pixel-wide block.
    // a covers samples 0-3 (pixels 0-7) and b covers samples 4-7 (pixels 8-15).
    return {_mm_unpacklo_epi16(hi, hi), _mm_unpackhi_epi16(hi, hi), _mm_unpacklo_epi16(lo, lo),
            _mm_unpackhi_epi16(lo, lo)};
}

struct Chroma {
    ChromaPair b, g, r;
};

// The three terms of one register of four (u, v) pairs.
inline void Terms(__m128i uv, __m128i& b, __m128i& g, __m128i& r) {
    // uv holds (u, v) as 16-bit pairs with u in the low half. Each madd constant holds one
    // multiplier per half, so each term is one madd plus a shift or a masked v.
    const __m128i uLow = _mm_and_si128(uv, _mm_set1_epi32(0xffff));
    const __m128i vHigh = _mm_and_si128(uv, _mm_set1_epi32(static_cast<int>(0xffff0000u)));  // v << 16
    // u*132201 = (u << 17) + u*1129
    b = _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(uv, _mm_set1_epi32(1129)), _mm_slli_epi32(uLow, 17)),
                      _mm_set1_epi32(-128 * 132201 - kLumaBias));
    // -(u*25675 + v*53279) = -u*25675 + v*12257 - (v << 16)
    g = _mm_add_epi32(_mm_sub_epi32(_mm_madd_epi16(uv, _mm_set1_epi32((12257 << 16) | (-25675 & 0xffff))), vHigh),
                      _mm_set1_epi32(128 * (25675 + 53279) - kLumaBias));
    // v*104597 = (v << 17) - v*26475
    r = _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(uv, _mm_set1_epi32(-26475 * 65536)), _mm_add_epi32(vHigh, vHigh)),
                      _mm_set1_epi32(-128 * 104597 - kLumaBias));
}

inline Chroma LoadChroma(const uint8_t* u, const uint8_t* v) {
    const __m128i zero = _mm_setzero_si128();
    // Eight chroma samples serve 16 pixels. LoadChroma is called once per step, and both rows of
    // the pair use its result.
    const __m128i u16 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(u)), zero);
    const __m128i v16 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(v)), zero);
    __m128i b0, g0, r0, b1, g1, r1;
    Terms(_mm_unpacklo_epi16(u16, v16), b0, g0, r0);
    Terms(_mm_unpackhi_epi16(u16, v16), b1, g1, r1);
    return {Split(b0, b1), Split(g0, g1), Split(r0, r1)};
}

// One channel of eight pixels.
inline __m128i Channel(__m128i base, __m128i lox, __m128i hi, __m128i lo) {
    // cmpgt gives -1 where the low halves carry, so subtracting it adds the carry. Example: Cl = 0
    // gives the bound 0x7fff, which no signed lane exceeds, so that block never carries.
    return _mm_sub_epi16(_mm_add_epi16(base, hi), _mm_cmpgt_epi16(lox, lo));
}

template <bool kOpaque>
inline void Row(const uint8_t* y, uint8_t* o, const Chroma& c) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i k = _mm_set1_epi16(kLumaLow);
    const __m128i signBit = _mm_set1_epi16(static_cast<short>(0x8000));
    const __m128i yb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y));
    const __m128i y0 = _mm_unpacklo_epi8(yb, zero);
    const __m128i y1 = _mm_unpackhi_epi8(yb, zero);
    // Y <= 255 keeps Y*10773 below 2^32, so mulhi and mullo give its two exact halves.
    const __m128i base0 = _mm_add_epi16(y0, _mm_mulhi_epu16(y0, k));
    const __m128i base1 = _mm_add_epi16(y1, _mm_mulhi_epu16(y1, k));
    const __m128i lox0 = _mm_xor_si128(_mm_mullo_epi16(y0, k), signBit);
    const __m128i lox1 = _mm_xor_si128(_mm_mullo_epi16(y1, k), signBit);
    // packus saturates each channel to 0..255, the same job the clip table does.
    const __m128i b = _mm_packus_epi16(Channel(base0, lox0, c.b.hi0, c.b.lo0), Channel(base1, lox1, c.b.hi1, c.b.lo1));
    const __m128i g = _mm_packus_epi16(Channel(base0, lox0, c.g.hi0, c.g.lo0), Channel(base1, lox1, c.g.hi1, c.g.lo1));
    const __m128i r = _mm_packus_epi16(Channel(base0, lox0, c.r.hi0, c.r.lo0), Channel(base1, lox1, c.r.hi1, c.r.lo1));
    const __m128i bgLo = _mm_unpacklo_epi8(b, g);
    const __m128i bgHi = _mm_unpackhi_epi8(b, g);
    // Opaque: the fourth byte is 255 and the buffer is only written; otherwise it keeps what the
    // buffer held.
    const __m128i fourth = kOpaque ? _mm_set1_epi8(static_cast<char>(0xff)) : zero;
    const __m128i rLo = _mm_unpacklo_epi8(r, fourth);
    const __m128i rHi = _mm_unpackhi_epi8(r, fourth);
    // Unpacking the b-g byte pairs and the r-fourth byte pairs, then their 16-bit pairs, gives
    // blue, green, red, fourth dwords. px[i] holds pixels 4i to 4i+3.
    const __m128i px[4] = {_mm_unpacklo_epi16(bgLo, rLo), _mm_unpackhi_epi16(bgLo, rLo), _mm_unpacklo_epi16(bgHi, rHi),
                           _mm_unpackhi_epi16(bgHi, rHi)};
    // Outside opaque mode, the buffer's old fourth byte is read and ORed into the zero that the
    // unpack left there, so each 16-byte store reads its destination first.
    const __m128i keep = _mm_set1_epi32(static_cast<int>(0xff000000u));
    for (int i = 0; i < 4; ++i) {
        __m128i* dst = reinterpret_cast<__m128i*>(o + i * 16);
        if (kOpaque)
            _mm_storeu_si128(dst, px[i]);
        else
            _mm_storeu_si128(dst, _mm_or_si128(px[i], _mm_and_si128(_mm_loadu_si128(dst), keep)));
    }
}

template <bool kOpaque>
int ConvertRowPair(const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v, uint8_t* o0, uint8_t* o1,
                   int width) {
    // Example: width 100 gives n = 96, and the caller converts columns 96-99 with the table
    // routine.
    const int n = width & ~15;
    for (int c = 0; c < n; c += 16) {
        // Chroma has half the luma width, so step c reads samples c/2 to c/2+7 of each chroma row.
        const Chroma ch = LoadChroma(u + c / 2, v + c / 2);
        Row<kOpaque>(y0 + c, o0 + c * 4, ch);
        Row<kOpaque>(y1 + c, o1 + c * 4, ch);
    }
    return n;
}

}  // namespace

int ConvertRowPairSse2(const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v, uint8_t* o0,
                       uint8_t* o1, int width) {
    return ConvertRowPair<false>(y0, y1, u, v, o0, o1, width);
}

int ConvertRowPairSse2Opaque(const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v, uint8_t* o0,
                             uint8_t* o1, int width) {
    return ConvertRowPair<true>(y0, y1, u, v, o0, o1, width);
}

}  // namespace yuvrgb
