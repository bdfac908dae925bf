// AVX2 kernel: 32 pixels of each of two rows per step. Same per-pixel arithmetic as the SSE2
// kernel; the chroma terms of blue and red are formed in 16-bit lanes (see BlueRed).
#include "camera/render/YuvToRgbInternal.h"

#include <immintrin.h>

#include <cstdint>
#include <initializer_list>

#define OMD_AVX2 __attribute__((target("avx2")))
// Everything is inlined into the loop: a call would pass the vectors through memory.
#define OMD_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

namespace yuvrgb {
namespace {

// Pixel order inside the kernel: the 32 luma bytes of a row are regrouped by 4-pixel blocks so
// that the final interleave yields the pixels in memory order without crossing 128-bit lanes.
// First half: pixels 0-3, 8-11 | 4-7, 12-15; second half: 16-19, 24-27 | 20-23, 28-31.
// The 16 chroma samples follow suit: 0,1,4,5,8,9,12,13 | 2,3,6,7,10,11,14,15, so that
// duplicating each 16-bit lane (unpacklo for the first half, unpackhi for the second) gives
// one value per pixel.

// Offsets taken off the chroma samples before the 16-bit formulas below (chosen with them).
constexpr int kUOffset = 49;
constexpr int kVOffset = 119;

// The loop's constants live in memory and are used as memory operands: held in registers
// they would crowd out the data (and the compiler would rebuild some of them in the loop).
struct alignas(32) Vec {
    uint8_t b[32];
};

constexpr Vec Bytes(std::initializer_list<int> v) {
    Vec r{};
    int i = 0;
    for (int x : v) r.b[i++] = static_cast<uint8_t>(x);
    for (; i < 32; ++i) r.b[i] = r.b[i - 16];  // a 16-byte list is repeated in the upper lane
    return r;
}
constexpr Vec Splat16(int x) {
    Vec r{};
    for (int i = 0; i < 32; i += 2) {
        r.b[i] = static_cast<uint8_t>(x & 0xff);
        r.b[i + 1] = static_cast<uint8_t>((x >> 8) & 0xff);
    }
    return r;
}
constexpr Vec Splat32(int64_t x) {
    Vec r{};
    for (int i = 0; i < 32; ++i) r.b[i] = static_cast<uint8_t>((x >> (8 * (i % 4))) & 0xff);
    return r;
}

enum : int {
    kUOff, kVOff, kBlueMul, kBlueAdd, kBlueLoMul, kBlueLoAdd, kRedMul, kRedAdd, kRedLoMul, kRedLoAdd,
    kGreenMadd, kHighWords, kGreenAdd, kFlipLow, kDupHi, kDupLo, kLumaMul, kFlipSign, kFourthByte, kOnes, kConstCount
};

alignas(32) constexpr Vec kConst[kConstCount] = {
    Splat16(kUOffset), Splat16(kVOffset), Splat16(16526), Splat16(-178), Splat16(-1129), Splat16(32182),
    Splat16(26149), Splat16(-33), Splat16(26475), Splat16(32396),
    Splat32((12257 << 16) | (-25675 & 0xffff)), Splat32(0xffff0000),
    Splat32(128 * (25675 + 53279) - kLumaBias - 25675 * kUOffset - 53279 * kVOffset), Splat32(0x7fff),
    Bytes({2, 3, 2, 3, 6, 7, 6, 7, 10, 11, 10, 11, 14, 15, 14, 15}),
    Bytes({0, 1, 0, 1, 4, 5, 4, 5, 8, 9, 8, 9, 12, 13, 12, 13}), Splat16(kLumaLow), Splat16(0x8000),
    Splat32(0xff000000), Splat32(0xffffffff)};

// The constants through a pointer the compiler cannot see through: it then reads them from
// memory where registers run short, instead of rebuilding them from immediates in the loop.
class Consts {
public:
    OMD_AVX2 Consts() : p_(kConst) { asm("" : "+r"(p_)); }
    OMD_AVX2 __m256i operator[](int i) const { return _mm256_load_si256(reinterpret_cast<const __m256i*>(p_ + i)); }

private:
    const Vec* p_;
};

// The chroma terms of one channel, one 16-bit lane per pixel or per sample.
struct Term {
    __m256i hi;  // high 16 bits of the term (arithmetic: the term >> 16)
    __m256i lo;  // low 16 bits xor 0x7fff: the signed bound of the carry test
};

// Blue and red depend on one sample each, so their terms for all 16 samples come out of
// 16-bit arithmetic. With u' = u - 49 and v' = v - 119:
//   blue:  hi = mulhi(8u', 16526) - 178,  lo ^ 0x7fff = u' * -1129 + 32182   (mod 65536)
//   red:   hi = mulhi(4v', 26149) - 33,   lo ^ 0x7fff = v' * 26475 + 32396   (mod 65536)
// The low halves are the 32-bit terms' own low halves (linear mod 65536). The high halves
// equal the terms' integer parts for every sample value 0-255; the constants come from a
// search over multipliers and offsets, and the tests compare every (Y, U, V) with the table
// routine.
OMD_AVX2_INLINE void BlueRed(const Consts& k, __m256i u, __m256i v, Term& b, Term& r) {
    b.hi = _mm256_add_epi16(_mm256_mulhi_epi16(_mm256_slli_epi16(u, 3), k[kBlueMul]), k[kBlueAdd]);
    b.lo = _mm256_add_epi16(_mm256_mullo_epi16(u, k[kBlueLoMul]), k[kBlueLoAdd]);
    r.hi = _mm256_add_epi16(_mm256_mulhi_epi16(_mm256_slli_epi16(v, 2), k[kRedMul]), k[kRedAdd]);
    r.lo = _mm256_add_epi16(_mm256_mullo_epi16(v, k[kRedLoMul]), k[kRedLoAdd]);
}

// Green mixes both samples and needs the 32-bit term: uv holds the half's 8 pairs (u', v'),
// -(u*25675 + v*53279) = -u'*25675 + v'*12257 - (v' << 16) + constant. Each 32-bit term is
// then split into its halves, each duplicated for the block's two pixels.
OMD_AVX2_INLINE Term Green(const Consts& k, __m256i uv) {
    __m256i t = _mm256_sub_epi32(_mm256_madd_epi16(uv, k[kGreenMadd]), _mm256_and_si256(uv, k[kHighWords]));
    t = _mm256_xor_si256(_mm256_add_epi32(t, k[kGreenAdd]), k[kFlipLow]);
    return {_mm256_shuffle_epi8(t, k[kDupHi]), _mm256_shuffle_epi8(t, k[kDupLo])};
}

// A term of 16 samples duplicated for the pixels of one half.
OMD_AVX2_INLINE Term FirstHalf(const Term& t) {
    return {_mm256_unpacklo_epi16(t.hi, t.hi), _mm256_unpacklo_epi16(t.lo, t.lo)};
}
OMD_AVX2_INLINE Term SecondHalf(const Term& t) {
    return {_mm256_unpackhi_epi16(t.hi, t.hi), _mm256_unpackhi_epi16(t.lo, t.lo)};
}

// One half of one row's luma: the integer part of Y*76309/65536 and the low 16 bits of
// Y*10773 with the sign bit flipped.
struct Luma {
    __m256i base, lox;
};

OMD_AVX2_INLINE Luma LumaOf(const Consts& k, __m256i y16) {
    return {_mm256_add_epi16(y16, _mm256_mulhi_epu16(y16, k[kLumaMul])),
            _mm256_xor_si256(_mm256_mullo_epi16(y16, k[kLumaMul]), k[kFlipSign])};
}

OMD_AVX2_INLINE __m256i Channel(const Luma& l, const Term& t) {
    return _mm256_sub_epi16(_mm256_add_epi16(l.base, t.hi), _mm256_cmpgt_epi16(l.lox, t.lo));
}

// kOpaque: the fourth byte of each pixel is 255, and the buffer is only written; otherwise it
// keeps what the buffer held (the pixels' own fourth byte is a don't-care). The blend is
// written out: the compiler turns the intrinsic with this mask into a comparison plus a blend.
template <bool kOpaque>
OMD_AVX2_INLINE void Store(__m256i keep, uint8_t* o, __m256i px) {
    __m256i* dst = reinterpret_cast<__m256i*>(o);
    if (!kOpaque) asm("vpblendvb %2, %1, %0, %0" : "+x"(px) : "m"(*dst), "x"(keep));
    _mm256_storeu_si256(dst, px);
}

// One half (16 pixels) of both rows: ya and yb are the two rows' luma of the half as 16-bit
// values, cb, cg and cr the half's chroma terms, one lane per pixel.
template <bool kOpaque>
OMD_AVX2_INLINE void Half(const Consts& k, __m256i ya, __m256i yb, const Term& cb, const Term& cg, const Term& cr,
                          uint8_t* o0, uint8_t* o1) {
    const Luma la = LumaOf(k, ya), lb = LumaOf(k, yb);
    // Packed: row 0's pixels in the low 8 bytes of each lane, row 1's in the high 8.
    const __m256i b = _mm256_packus_epi16(Channel(la, cb), Channel(lb, cb));
    const __m256i g = _mm256_packus_epi16(Channel(la, cg), Channel(lb, cg));
    const __m256i r = _mm256_packus_epi16(Channel(la, cr), Channel(lb, cr));
    // Opaque: 255; otherwise anything, the blend drops it.
    const __m256i fourth = kOpaque ? k[kOnes] : r;
    const __m256i bg0 = _mm256_unpacklo_epi8(b, g);  // row 0: 0-3, 8-11 | 4-7, 12-15
    const __m256i bg1 = _mm256_unpackhi_epi8(b, g);  // row 1
    const __m256i ra0 = _mm256_unpacklo_epi8(r, fourth);
    const __m256i ra1 = _mm256_unpackhi_epi8(r, fourth);
    const __m256i keep = kOpaque ? fourth : k[kFourthByte];
    Store<kOpaque>(keep, o0, _mm256_unpacklo_epi16(bg0, ra0));
    Store<kOpaque>(keep, o0 + 32, _mm256_unpackhi_epi16(bg0, ra0));
    Store<kOpaque>(keep, o1, _mm256_unpacklo_epi16(bg1, ra1));
    Store<kOpaque>(keep, o1 + 32, _mm256_unpackhi_epi16(bg1, ra1));
}

// The pixels kept in place are read before they are written: the two cache lines a step
// writes are asked for this many bytes ahead, as a large picture's rows are not in the cache.
// (A prefetch of an address past the buffer is harmless.)
constexpr uintptr_t kReadAhead = 1024;

OMD_AVX2_INLINE void FetchAhead(const uint8_t* o) {
    const uintptr_t a = reinterpret_cast<uintptr_t>(o) + kReadAhead;
    _mm_prefetch(reinterpret_cast<const char*>(a), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(a + 64), _MM_HINT_T0);
}

template <bool kOpaque>
OMD_AVX2 int ConvertRowPair(const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v, uint8_t* o0,
                            uint8_t* o1, int width) {
    const int n = width & ~31;
    const __m256i order = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    const __m256i zero = _mm256_setzero_si256();
    for (int c = 0; c < n; c += 32) {
        const Consts k;
        const __m256i u16 = _mm256_sub_epi16(
            _mm256_permutevar8x32_epi32(
                _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(u + c / 2))), order),
            k[kUOff]);
        const __m256i v16 = _mm256_sub_epi16(
            _mm256_permutevar8x32_epi32(
                _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v + c / 2))), order),
            k[kVOff]);
        Term tb, tr;
        BlueRed(k, u16, v16, tb, tr);
        if (!kOpaque) {
            FetchAhead(o0 + c * 4);
            FetchAhead(o1 + c * 4);
        }
        const __m256i ya = _mm256_permutevar8x32_epi32(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y0 + c)), order);
        const __m256i yb = _mm256_permutevar8x32_epi32(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y1 + c)), order);
        // Samples 0,1,4,5 | 2,3,6,7 with pixels 0-3, 8-11 | 4-7, 12-15; then the rest.
        Half<kOpaque>(k, _mm256_unpacklo_epi8(ya, zero), _mm256_unpacklo_epi8(yb, zero), FirstHalf(tb),
                      Green(k, _mm256_unpacklo_epi16(u16, v16)), FirstHalf(tr), o0 + c * 4, o1 + c * 4);
        Half<kOpaque>(k, _mm256_unpackhi_epi8(ya, zero), _mm256_unpackhi_epi8(yb, zero), SecondHalf(tb),
                      Green(k, _mm256_unpackhi_epi16(u16, v16)), SecondHalf(tr), o0 + c * 4 + 64, o1 + c * 4 + 64);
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
