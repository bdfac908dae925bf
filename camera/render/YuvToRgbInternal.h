#pragma once
#include <cstdint>

// Row-pair kernels of the vectorised paths. Each converts the columns [0, n) of two rows
// that share one chroma row, where n is the largest multiple of the kernel's step not
// above width, and returns n; the caller finishes the row pair with the table routine.
//
// How they stay exact: a channel is floor((Y*76309 + C) / 65536), where C is the
// block's chroma term with the luma offset -16*76309 folded in. Split
// Y*76309 = Y*65536 + Y*10773 and C = Ch*65536 + Cl with 0 <= Cl < 65536; then
//   channel = Y + Ch + hi16(Y*10773) + (lo16(Y*10773) + Cl >= 65536)
// and every term fits a 16-bit lane. Saturating the result to 0..255 is the clip table.
namespace yuvrgb {

constexpr int kLumaLow = 76309 - 65536;  // 10773
constexpr int kLumaBias = 16 * 76309;

// The chroma term of one 2 x 2 block for each channel, offset included.
inline int ChromaBlue(int u) { return (u - 128) * 132201 - kLumaBias; }
inline int ChromaGreen(int u, int v) { return -((u - 128) * 25675 + (v - 128) * 53279) - kLumaBias; }
inline int ChromaRed(int v) { return (v - 128) * 104597 - kLumaBias; }

int ConvertRowPairSse2(const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v, uint8_t* o0,
                       uint8_t* o1, int width);
int ConvertRowPairAvx2(const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v, uint8_t* o0,
                       uint8_t* o1, int width);
int ConvertRowPairAvx512(const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v, uint8_t* o0,
                         uint8_t* o1, int width);
// The same, writing 255 into the fourth byte of each pixel (whole stores, nothing read back).
int ConvertRowPairSse2Opaque(const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v, uint8_t* o0,
                             uint8_t* o1, int width);
int ConvertRowPairAvx2Opaque(const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v, uint8_t* o0,
                             uint8_t* o1, int width);
int ConvertRowPairAvx512Opaque(const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v,
                               uint8_t* o0, uint8_t* o1, int width);

// Asks for a row's bytes to be brought into this core's caches ahead of their use (planes that
// another core has just written).
inline void PrefetchRow(const uint8_t* row, int bytes) {
#if defined(__GNUC__)
    for (int i = 0; i < bytes; i += 64) __builtin_prefetch(row + i);
#else
    (void)row;
    (void)bytes;
#endif
}

// One plane scaled down, bilinear: byte for byte what libyuv's ScalePlane gives with
// kFilterBilinear where it takes its general path (IsGeneralBilinearDown). Needs AVX-512 F, BW
// and VBMI. Reads the source rows' bytes [0, srcWidth) only and writes dstWidth bytes a row.
void ScalePlaneDownAvx512(const uint8_t* src, int srcStride, int srcWidth, int srcHeight, uint8_t* dst, int dstStride,
                          int dstWidth, int dstHeight);

}  // namespace yuvrgb
