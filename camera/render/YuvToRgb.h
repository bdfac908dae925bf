#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// I420 (BT.601, studio range) to 32-bit pixels, table driven, 16.16 fixed point.
//
// Output pixels are blue, green, red, then a fourth byte that is never written
// (QImage::Format_RGB32 on a little-endian machine). Every caller gets the same
// bytes: the vectorised paths compute exactly what the table routine computes.
//
// y: width*height luma bytes (rows of width bytes); u, v: (width/2)*(height/2)
// chroma bytes each (rows of width/2 bytes); out: width*height*4 bytes (rows of
// width*4 bytes). The picture is handled in 2 x 2 blocks: with an odd width or
// height the last column or row is left as it is (never written past).

// Builds the process-wide tables once; later calls return at once.
void BuildYuvToRgbTables();

void ConvertI420ToRGB32(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* out, int width,
                        int height);
// The same with planes whose rows lie the given strides apart (at least the plane's width); the
// output rows are still width*4 bytes. Same bytes as the packed form for the same samples.
void ConvertI420ToRGB32(const uint8_t* y, int yStride, const uint8_t* u, int uStride, const uint8_t* v, int vStride,
                        uint8_t* out, int width, int height);

// As ConvertI420ToRGB32, with 255 in the fourth byte of every pixel converted: the bytes of an
// opaque QImage::Format_RGB32 picture, and what ConvertI420ToRGB32 leaves in a buffer that holds
// 255 there. Nothing is read from out (the vectorised paths store whole pixels).
void ConvertI420ToOpaqueRGB32(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* out, int width,
                              int height);

// Converts width x height pixels into a part of a bigger 32-bit picture whose rows lie outStride
// bytes apart, with the bytes ConvertI420ToOpaqueRGB32 gives those pixels. The planes hold the
// picture at even sizes: ((width + 1) & ~1) x ((height + 1) & ~1) samples, chroma in 2 x 2
// blocks. An odd width or height gets its last column or row from the blocks it starts; nothing
// outside the width x height pixels is written. bypassCache: the pixels are written past the
// caches (same bytes), for a picture this thread does not read again soon, such as a window's
// backing store that is only handed on to the display: its lines need not be fetched before
// they are overwritten, nor push other data out of the caches.
void ConvertI420ToOpaqueRGB32Into(const uint8_t* y, int yStride, const uint8_t* u, int uStride, const uint8_t* v,
                                  int vStride, uint8_t* out, ptrdiff_t outStride, int width, int height,
                                  bool bypassCache = false);

// A picture shown at another size: the planes (laid out as ConvertI420ToRGB32 takes them) are
// scaled to outWidth x outHeight (bilinear) and the result converted by ConvertI420ToOpaqueRGB32,
// so that only the pixels shown are converted. At the picture's own size it is
// ConvertI420ToOpaqueRGB32.
// out: outWidth*outHeight*4 bytes; scratch keeps the scaled planes between calls. Odd sizes
// lose their last column or row to the 2 x 2 blocks, as in ConvertI420ToRGB32.
void ConvertI420ToRGB32Scaled(const uint8_t* y, const uint8_t* u, const uint8_t* v, int width, int height,
                              uint8_t* out, int outWidth, int outHeight, std::vector<uint8_t>& scratch);
// The same with planes whose rows lie the given strides apart.
void ConvertI420ToRGB32Scaled(const uint8_t* y, int yStride, const uint8_t* u, int uStride, const uint8_t* v,
                              int vStride, int width, int height, uint8_t* out, int outWidth, int outHeight,
                              std::vector<uint8_t>& scratch);

// The scaling step of ConvertI420ToRGB32Scaled alone: the planes scaled to outWidth x outHeight
// (both even, at least 2) into `out`, packed (Y, then U at outWidth*outHeight, V at
// outWidth*outHeight*5/4), ScaledI420Bytes(outWidth, outHeight) bytes. Converting them with
// ConvertI420ToOpaqueRGB32 gives the bytes of ConvertI420ToRGB32Scaled. False, and nothing
// written, for sizes it does not take.
size_t ScaledI420Bytes(int outWidth, int outHeight);
bool ScaleI420(const uint8_t* y, int yStride, const uint8_t* u, int uStride, const uint8_t* v, int vStride, int width,
               int height, uint8_t* out, int outWidth, int outHeight);

// One plane (rows srcStride apart) scaled to dstWidth x dstHeight, bilinear: libyuv's
// ScalePlane with kFilterBilinear, done by the AVX-512 scaler where the CPU has it and the sizes
// are a general downscale for libyuv (same bytes).
void ScalePlaneBilinear(const uint8_t* src, int srcStride, int srcWidth, int srcHeight, uint8_t* dst, int dstStride,
                        int dstWidth, int dstHeight);
// The sizes libyuv scales down bilinearly by its general path (not one of its special ratios).
bool IsGeneralBilinearDown(int srcWidth, int srcHeight, int dstWidth, int dstHeight);
bool CpuHasAvx512Vbmi();

// Which implementation does the work. The default picks the fastest one the CPU runs;
// tests and benchmarks name one.
enum class YuvToRgbPath { Table, Sse2, Avx2, Avx512 };
bool IsYuvToRgbPathSupported(YuvToRgbPath path);
YuvToRgbPath BestYuvToRgbPath();
void ConvertI420ToRGB32With(YuvToRgbPath path, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                            uint8_t* out, int width, int height);
void ConvertI420ToOpaqueRGB32With(YuvToRgbPath path, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                                  uint8_t* out, int width, int height);

// The tables, for code that converts single samples the same way.
struct YuvToRgbTables {
    int vToRed[256];
    int uToBlue[256];
    int uToGreen[256];
    int vToGreen[256];
    int luma[256];
    uint8_t clip[1024];  // a shifted value s is looked up at s + 384
};
const YuvToRgbTables& GetYuvToRgbTables();
