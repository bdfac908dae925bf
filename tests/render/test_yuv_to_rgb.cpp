// I420 to RGB32: the edge values, the exact integer formula on every (Y, U, V) triple
// for the table routine, and byte equality of every vectorised path with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <cstring>
#include <random>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "camera/render/YuvToRgb.h"

#include <libyuv/scale.h>

namespace {

struct Bgr {
    int b, g, r;
};

// One 2 x 2 block of a single colour, converted by the default path.
Bgr ConvertOne(int Y, int U, int V, YuvToRgbPath path = BestYuvToRgbPath()) {
    uint8_t y[4] = {uint8_t(Y), uint8_t(Y), uint8_t(Y), uint8_t(Y)};
    uint8_t u = uint8_t(U), v = uint8_t(V);
    uint8_t out[16];
    std::memset(out, 0x5a, sizeof out);
    ConvertI420ToRGB32With(path, y, &u, &v, out, 2, 2);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(out[i * 4 + 3], 0x5a) << "fourth byte written";
        EXPECT_EQ(std::memcmp(out, out + i * 4, 3), 0);
    }
    return {out[0], out[1], out[2]};
}

int Clip(int s) { return s < 0 ? 0 : (s > 255 ? 255 : s); }

// The fixed-point formula written out, without tables.
Bgr Formula(int Y, int U, int V) {
    const int L = (Y - 16) * 76309;
    const int b = (L + (U - 128) * 132201) >> 16;
    const int g = (L - ((U - 128) * 25675 + (V - 128) * 53279)) >> 16;
    const int r = (L + (V - 128) * 104597) >> 16;
    return {Clip(b), Clip(g), Clip(r)};
}

std::vector<YuvToRgbPath> FastPaths() {
    std::vector<YuvToRgbPath> paths;
    for (YuvToRgbPath p : {YuvToRgbPath::Sse2, YuvToRgbPath::Avx2, YuvToRgbPath::Avx512})
        if (IsYuvToRgbPathSupported(p)) paths.push_back(p);
    return paths;
}

TEST(YuvToRgb, TablesHoldTheFixedPointValues) {
    const YuvToRgbTables& t = GetYuvToRgbTables();
    EXPECT_EQ(t.vToRed[0], -128 * 104597);
    EXPECT_EQ(t.uToBlue[255], 127 * 132201);
    EXPECT_EQ(t.uToGreen[128], 0);
    EXPECT_EQ(t.vToGreen[1], -127 * 53279);
    EXPECT_EQ(t.luma[16], 0);
    EXPECT_EQ(t.luma[0], -16 * 76309);
    EXPECT_EQ(t.clip[383], 0);
    EXPECT_EQ(t.clip[384], 0);
    EXPECT_EQ(t.clip[639], 255);
    EXPECT_EQ(t.clip[500], 116);
    EXPECT_EQ(t.clip[1023], 255);
}

TEST(YuvToRgb, EdgeValues) {
    struct Case {
        int y, u, v;
        Bgr want;
    } cases[] = {
        {16, 128, 128, {0, 0, 0}},         {235, 128, 128, {254, 254, 254}}, {255, 128, 128, {255, 255, 255}},
        {128, 128, 128, {130, 130, 130}},  {0, 128, 128, {0, 0, 0}},         {81, 90, 240, {0, 0, 254}},
        {255, 255, 255, {255, 125, 255}},
    };
    std::vector<YuvToRgbPath> paths = FastPaths();
    paths.push_back(YuvToRgbPath::Table);
    for (YuvToRgbPath p : paths) {
        for (const Case& c : cases) {
            const Bgr got = ConvertOne(c.y, c.u, c.v, p);
            EXPECT_EQ(got.b, c.want.b) << c.y << "," << c.u << "," << c.v << " path " << int(p);
            EXPECT_EQ(got.g, c.want.g) << c.y << "," << c.u << "," << c.v << " path " << int(p);
            EXPECT_EQ(got.r, c.want.r) << c.y << "," << c.u << "," << c.v << " path " << int(p);
        }
    }
}

// A picture 512 x 128 per U value: block column = V, block row k holds Y = 4k..4k+3.
// 256 such pictures hold every (Y, U, V) triple once.
class AllTriples : public ::testing::Test {
protected:
    static constexpr int W = 512, H = 128;
    std::vector<uint8_t> y = std::vector<uint8_t>(W * H), u = std::vector<uint8_t>(W * H / 4),
                         v = std::vector<uint8_t>(W * H / 4);
    void Fill(int U) {
        for (int br = 0; br < H / 2; ++br)
            for (int bc = 0; bc < W / 2; ++bc) {
                const int base = br * 4;
                y[(2 * br) * W + 2 * bc] = uint8_t(base);
                y[(2 * br) * W + 2 * bc + 1] = uint8_t(base + 1);
                y[(2 * br + 1) * W + 2 * bc] = uint8_t(base + 2);
                y[(2 * br + 1) * W + 2 * bc + 1] = uint8_t(base + 3);
                u[br * (W / 2) + bc] = uint8_t(U);
                v[br * (W / 2) + bc] = uint8_t(bc);
            }
    }
};

TEST_F(AllTriples, TableRoutineMatchesTheFormula) {
    std::vector<uint8_t> out(W * H * 4, 0xc3);
    for (int U = 0; U < 256; ++U) {
        Fill(U);
        ConvertI420ToRGB32With(YuvToRgbPath::Table, y.data(), u.data(), v.data(), out.data(), W, H);
        for (int row = 0; row < H; ++row)
            for (int col = 0; col < W; ++col) {
                const uint8_t* px = &out[(row * W + col) * 4];
                const Bgr want = Formula(y[row * W + col], U, col / 2);
                if (px[0] != want.b || px[1] != want.g || px[2] != want.r || px[3] != 0xc3) {
                    FAIL() << "Y " << int(y[row * W + col]) << " U " << U << " V " << col / 2;
                }
            }
    }
}

// The opaque conversion (every path, the table's too) gives what the table routine leaves in a
// buffer holding 255 in each fourth byte, whatever the buffer held before.
TEST_F(AllTriples, FastPathsEqualTheTableRoutine) {
    const auto paths = FastPaths();
    if (paths.empty()) { GTEST_SKIP() << "no vectorised path on this CPU"; }
    std::vector<uint8_t> want(W * H * 4), got(W * H * 4), opaque(W * H * 4);
    for (int U = 0; U < 256; ++U) {
        Fill(U);
        std::fill(want.begin(), want.end(), uint8_t(U ^ 0x3c));
        ConvertI420ToRGB32With(YuvToRgbPath::Table, y.data(), u.data(), v.data(), want.data(), W, H);
        std::fill(opaque.begin(), opaque.end(), uint8_t(0xff));
        ConvertI420ToRGB32With(YuvToRgbPath::Table, y.data(), u.data(), v.data(), opaque.data(), W, H);
        for (YuvToRgbPath p : paths) {
            std::fill(got.begin(), got.end(), uint8_t(U ^ 0x3c));
            ConvertI420ToRGB32With(p, y.data(), u.data(), v.data(), got.data(), W, H);
            ASSERT_EQ(std::memcmp(want.data(), got.data(), want.size()), 0) << "U " << U << " path " << int(p);
        }
        auto all = paths;
        all.push_back(YuvToRgbPath::Table);
        for (YuvToRgbPath p : all) {
            std::fill(got.begin(), got.end(), uint8_t(U ^ 0x3c));
            ConvertI420ToOpaqueRGB32With(p, y.data(), u.data(), v.data(), got.data(), W, H);
            ASSERT_EQ(std::memcmp(opaque.data(), got.data(), opaque.size()), 0) << "U " << U << " opaque path " << int(p);
        }
    }
}

// Widths that leave a remainder for the table routine after the vector steps, odd
// sizes (the last column or row stays untouched, nothing is written past the buffer).
TEST(YuvToRgb, RemaindersAndOddSizes) {
    std::mt19937 rng(7);
    const int sizes[][2] = {{2, 2}, {6, 4}, {18, 2}, {34, 6}, {62, 4}, {66, 8}, {98, 2}, {130, 4}, {642, 6}, {1282, 4}, {5, 3}, {33, 7}, {1, 9}};
    for (const auto& s : sizes) {
        const int w = s[0], h = s[1];
        std::vector<uint8_t> in(w * h + 2 * (w / 2) * (h / 2) + 1);
        for (auto& b : in) b = uint8_t(rng());
        const uint8_t* Y = in.data();
        const uint8_t* U = Y + w * h;
        const uint8_t* V = U + (w / 2) * (h / 2);
        const size_t n = size_t(w) * h * 4;
        std::vector<uint8_t> want(n + 64, 0xee);
        ConvertI420ToRGB32With(YuvToRgbPath::Table, Y, U, V, want.data(), w, h);
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c) {
                const uint8_t* px = &want[(r * w + c) * 4];
                if (r >= (h & ~1) || c >= (w & ~1)) {
                    EXPECT_EQ(px[0], 0xee) << w << "x" << h;
                    continue;
                }
                const Bgr f = Formula(Y[r * w + c], U[(r / 2) * (w / 2) + c / 2], V[(r / 2) * (w / 2) + c / 2]);
                EXPECT_TRUE(px[0] == f.b && px[1] == f.g && px[2] == f.r) << w << "x" << h << " at " << c << "," << r;
            }
        for (size_t i = n; i < want.size(); ++i) ASSERT_EQ(want[i], 0xee) << "written past the end";
        for (YuvToRgbPath p : FastPaths()) {
            std::vector<uint8_t> got(n + 64, 0xee);
            ConvertI420ToRGB32With(p, Y, U, V, got.data(), w, h);
            EXPECT_EQ(got, want) << w << "x" << h << " path " << int(p);
        }
        // Planes whose rows lie further apart (a decoder's buffer) give the same bytes.
        {
            const int ys = w + 13, cs = w / 2 + 7;
            std::vector<uint8_t> spread(size_t(ys) * h + 2 * size_t(cs) * (h / 2) + 1, 0x55);
            uint8_t* sy = spread.data();
            uint8_t* su = sy + size_t(ys) * h;
            uint8_t* sv = su + size_t(cs) * (h / 2);
            for (int r = 0; r < h; ++r) std::copy_n(Y + r * w, w, sy + size_t(r) * ys);
            for (int r = 0; r < h / 2; ++r) {
                std::copy_n(U + r * (w / 2), w / 2, su + size_t(r) * cs);
                std::copy_n(V + r * (w / 2), w / 2, sv + size_t(r) * cs);
            }
            std::vector<uint8_t> got(n + 64, 0xee);
            ConvertI420ToRGB32(sy, ys, su, cs, sv, cs, got.data(), w, h);
            EXPECT_EQ(got, want) << w << "x" << h << " strided";
            if (w >= 2 && h >= 2) {
                std::vector<uint8_t> scratch, a(size_t(w / 2 + 2) * (h / 2 + 2) * 4), b(a.size());
                ConvertI420ToRGB32Scaled(Y, U, V, w, h, a.data(), w / 2 + 2, h / 2 + 2, scratch);
                ConvertI420ToRGB32Scaled(sy, ys, su, cs, sv, cs, w, h, b.data(), w / 2 + 2, h / 2 + 2, scratch);
                EXPECT_EQ(a, b) << w << "x" << h << " strided, scaled";
            }
        }
        // Opaque: the same pixels with 255 in the fourth byte; the pixels left out stay as well.
        std::vector<uint8_t> opaque(n + 64, 0xee);
        for (int r = 0; r < (h & ~1); ++r)
            for (int c = 0; c < (w & ~1); ++c) opaque[(size_t(r) * w + c) * 4 + 3] = 0xff;
        ConvertI420ToRGB32With(YuvToRgbPath::Table, Y, U, V, opaque.data(), w, h);
        auto all = FastPaths();
        all.push_back(YuvToRgbPath::Table);
        for (YuvToRgbPath p : all) {
            std::vector<uint8_t> got(n + 64, 0xee);
            ConvertI420ToOpaqueRGB32With(p, Y, U, V, got.data(), w, h);
            EXPECT_EQ(got, opaque) << w << "x" << h << " opaque path " << int(p);
        }
    }
}

// Converting into a part of a bigger picture: the pixels of the even-sized conversion inside
// the part, odd last columns and rows included, and not a byte written around it; the same with
// the output written past the caches, the part starting at several places within a cache line.
TEST(YuvToRgb, PartOfABiggerPicture) {
    std::mt19937 rng(13);
    const int sizes[][2] = {{2, 2}, {1, 1}, {3, 2}, {2, 3}, {5, 3}, {33, 7}, {98, 4}, {477, 267}, {478, 268}};
    for (const auto& s : sizes) {
        const int w = s[0], h = s[1];
        const int ew = (w + 1) & ~1, eh = (h + 1) & ~1;
        std::vector<uint8_t> in(size_t(ew) * eh * 3 / 2);
        for (auto& b : in) b = uint8_t(rng());
        const uint8_t* Y = in.data();
        const uint8_t* U = Y + ew * eh;
        const uint8_t* V = U + (ew / 2) * (eh / 2);
        std::vector<uint8_t> whole(size_t(ew) * eh * 4);
        ConvertI420ToOpaqueRGB32With(YuvToRgbPath::Table, Y, U, V, whole.data(), ew, eh);
        for (const bool bypass : {false, true}) {
            for (const int x0 : {3, 16, 21}) {
                // The part at column x0, row 5 of a picture 23 pixels wider and 9 rows taller.
                const int bw = w + 23, bh = h + 9, y0 = 5;
                std::vector<uint8_t> big(size_t(bw) * bh * 4, 0xee);
                ConvertI420ToOpaqueRGB32Into(Y, ew, U, ew / 2, V, ew / 2, big.data() + (size_t(y0) * bw + x0) * 4,
                                             ptrdiff_t(bw) * 4, w, h, bypass);
                for (int r = 0; r < bh; ++r)
                    for (int c = 0; c < bw; ++c) {
                        const uint8_t* px = &big[(size_t(r) * bw + c) * 4];
                        const bool inside = r >= y0 && r < y0 + h && c >= x0 && c < x0 + w;
                        if (!inside) {
                            ASSERT_TRUE(px[0] == 0xee && px[1] == 0xee && px[2] == 0xee && px[3] == 0xee)
                                << w << "x" << h << " bypass " << bypass << " at column " << x0
                                << ": written at " << c << "," << r;
                            continue;
                        }
                        const uint8_t* want = &whole[(size_t(r - y0) * ew + (c - x0)) * 4];
                        ASSERT_EQ(std::memcmp(px, want, 4), 0)
                            << w << "x" << h << " bypass " << bypass << " at column " << x0 << ": pixel "
                            << c - x0 << "," << r - y0;
                    }
            }
        }
    }
}

// The vector steps load and store at any byte address: planes and output shifted off every
// alignment give the table routine's bytes on every path, and the bytes around the output stay.
TEST(YuvToRgb, UnalignedPlanesAndOutput) {
    std::mt19937 rng(11);
    const int w = 98, h = 4;  // three vector steps and a remainder
    const size_t n = size_t(w) * h * 4;
    for (int shift : {1, 3, 8, 17, 33}) {
        std::vector<uint8_t> in(size_t(w) * h * 3 / 2 + 64);
        for (auto& b : in) b = uint8_t(rng());
        const uint8_t* Y = in.data() + shift;
        const uint8_t* U = Y + w * h;
        const uint8_t* V = U + (w / 2) * (h / 2);
        std::vector<uint8_t> want(n + 128), opaque(n + 128), got(n + 128);
        for (size_t i = 0; i < want.size(); ++i) want[i] = uint8_t(i * 7 + shift);
        opaque = want;
        for (size_t i = 3; i < n; i += 4) opaque[shift + i] = 0xff;
        ConvertI420ToRGB32With(YuvToRgbPath::Table, Y, U, V, want.data() + shift, w, h);
        ConvertI420ToRGB32With(YuvToRgbPath::Table, Y, U, V, opaque.data() + shift, w, h);
        for (YuvToRgbPath p : FastPaths()) {
            for (size_t i = 0; i < got.size(); ++i) got[i] = uint8_t(i * 7 + shift);
            ConvertI420ToRGB32With(p, Y, U, V, got.data() + shift, w, h);
            EXPECT_EQ(got, want) << "shift " << shift << " path " << int(p);
            for (size_t i = 0; i < got.size(); ++i) got[i] = uint8_t(i * 7 + shift);
            ConvertI420ToOpaqueRGB32With(p, Y, U, V, got.data() + shift, w, h);
            EXPECT_EQ(got, opaque) << "shift " << shift << " opaque path " << int(p);
        }
    }
}

TEST(YuvToRgb, DefaultPathIsTheBestSupported) {
    EXPECT_TRUE(IsYuvToRgbPathSupported(BestYuvToRgbPath()));
    std::vector<uint8_t> yuv(64 * 4 * 3 / 2, 99), a(64 * 4 * 4, 1), b(64 * 4 * 4, 1);
    for (size_t i = 0; i < yuv.size(); ++i) yuv[i] = uint8_t(i * 37);
    ConvertI420ToRGB32(yuv.data(), yuv.data() + 256, yuv.data() + 320, a.data(), 64, 4);
    ConvertI420ToRGB32With(YuvToRgbPath::Table, yuv.data(), yuv.data() + 256, yuv.data() + 320, b.data(), 64, 4);
    EXPECT_EQ(a, b);
}

// Shown at another size: the planes are scaled first and the result converted exactly, so a
// flat colour stays exactly that colour, quadrants stay where they were, and at the picture's
// own size the output is the plain conversion (opaque: 255 in each fourth byte).
TEST(YuvToRgb, ScaledConversion) {
    const int W = 64, H = 36;
    std::vector<uint8_t> f(size_t(W) * H * 3 / 2);
    // Left half (Y 81, U 90, V 240), right half (Y 145, U 54, V 34).
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) f[size_t(y) * W + x] = x < W / 2 ? 81 : 145;
    for (int y = 0; y < H / 2; ++y)
        for (int x = 0; x < W / 2; ++x) {
            f[size_t(W) * H + size_t(y) * (W / 2) + x] = x < W / 4 ? 90 : 54;
            f[size_t(W) * H * 5 / 4 + size_t(y) * (W / 2) + x] = x < W / 4 ? 240 : 34;
        }
    const uint8_t* Y = f.data();
    const uint8_t* U = Y + W * H;
    const uint8_t* V = Y + W * H * 5 / 4;
    std::vector<uint8_t> scratch;
    std::vector<uint8_t> same(size_t(W) * H * 4, 0), exact(size_t(W) * H * 4, 0xff);
    ConvertI420ToRGB32Scaled(Y, U, V, W, H, same.data(), W, H, scratch);
    ConvertI420ToRGB32(Y, U, V, exact.data(), W, H);
    EXPECT_EQ(same, exact);  // opaque pixels

    const Bgr left = Formula(81, 90, 240), right = Formula(145, 54, 34);
    auto at = [](const std::vector<uint8_t>& px, int w, int x, int y) {
        const uint8_t* p = &px[(size_t(y) * w + x) * 4];
        return Bgr{p[0], p[1], p[2]};
    };
    auto same3 = [](Bgr a, Bgr b) { return a.b == b.b && a.g == b.g && a.r == b.r; };
    for (auto size : {std::pair<int, int>{32, 18}, {22, 12}, {128, 72}, {100, 40}}) {
        const int w = size.first, h = size.second;
        std::vector<uint8_t> out(size_t(w) * h * 4, 0);
        ConvertI420ToRGB32Scaled(Y, U, V, W, H, out.data(), w, h, scratch);
        SCOPED_TRACE(w);
        for (size_t i = 3; i < out.size(); i += 4) ASSERT_EQ(out[i], 0xff);
        for (int y = 0; y < h; ++y) {
            EXPECT_TRUE(same3(at(out, w, 1, y), left));
            EXPECT_TRUE(same3(at(out, w, w / 4, y), left));
            EXPECT_TRUE(same3(at(out, w, w * 3 / 4, y), right));
            EXPECT_TRUE(same3(at(out, w, w - 2, y), right));
        }
    }
}

// A camera's picture of W x H: soft shapes, fine texture and a little noise in the luma, slow
// colour gradients in the chroma.
std::vector<uint8_t> CameraLikePicture(int W, int H) {
    std::vector<uint8_t> f(size_t(W) * H + 2 * size_t(W / 2) * (H / 2));
    uint32_t seed = 12345;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const double v = 120 + 55 * std::sin(x * 0.021 + y * 0.013) * std::cos(y * 0.017 - x * 0.004) +
                             20 * std::sin(x * 0.13) * std::sin(y * 0.11) + int(seed >> 28) - 8;
            f[size_t(y) * W + x] = uint8_t(std::clamp(int(v), 16, 235));
        }
    uint8_t* u = f.data() + size_t(W) * H;
    uint8_t* v = u + size_t(W / 2) * (H / 2);
    for (int y = 0; y < H / 2; ++y)
        for (int x = 0; x < W / 2; ++x) {
            u[size_t(y) * (W / 2) + x] = uint8_t(100 + 50 * x / std::max(1, W / 2));
            v[size_t(y) * (W / 2) + x] = uint8_t(150 - 50 * y / std::max(1, H / 2) + 10 * std::sin(x * 0.05));
        }
    return f;
}

// Pictures shown at another size are scaled in two places: by the painting itself
// (ConvertI420ToRGB32Scaled), or by the decoder thread ahead of it (ScaleI420, then the exact
// conversion). Both give exactly what bilinear scaling of the planes (libyuv's kFilterBilinear of
// the even part) and the exact conversion gave before: no pixel moves by a single level, at cell
// sizes of a grid, odd sizes, tiny cells and larger than the picture.
TEST(YuvToRgb, ShownPicturesAreExactlyBilinearScaling) {
    const struct {
        int W, H;
    } sources[] = {{1280, 720}, {640, 360}, {1281, 721}, {64, 36}};
    const struct {
        int w, h;
    } sizes[] = {{478, 268}, {638, 358}, {318, 178}, {477, 267}, {479, 269}, {101, 57}, {33, 19}, {6, 4}, {3, 3}, {2, 2},
                 {1920, 1080}};
    std::vector<uint8_t> scratch, planes;
    for (const auto& src : sources) {
        const std::vector<uint8_t> f = CameraLikePicture(src.W, src.H);
        const uint8_t* Y = f.data();
        const uint8_t* U = Y + size_t(src.W) * src.H;
        const uint8_t* V = U + size_t(src.W / 2) * (src.H / 2);
        for (const auto& size : sizes) {
            const int w = size.w, h = size.h;
            SCOPED_TRACE(std::to_string(src.W) + "x" + std::to_string(src.H) + " -> " + std::to_string(w) + "x" +
                         std::to_string(h));
            const size_t wh = size_t(w) * h;
            const int cw = w / 2;
            planes.assign(wh * 5 / 4 + size_t(cw) * (h / 2), 0);
            libyuv::I420Scale(Y, src.W, U, src.W / 2, V, src.W / 2, src.W & ~1, src.H & ~1, planes.data(), w,
                              planes.data() + wh, cw, planes.data() + wh * 5 / 4, cw, w & ~1, h & ~1,
                              libyuv::kFilterBilinear);
            std::vector<uint8_t> want(wh * 4, 0), got(wh * 4, 0);
            ConvertI420ToOpaqueRGB32(planes.data(), planes.data() + wh, planes.data() + wh * 5 / 4, want.data(), w, h);
            ConvertI420ToRGB32Scaled(Y, src.W, U, src.W / 2, V, src.W / 2, src.W, src.H, got.data(), w, h, scratch);
            EXPECT_EQ(got, want);
            if ((w | h) & 1) {
                EXPECT_EQ(ScaledI420Bytes(w, h), 0u);
                EXPECT_FALSE(ScaleI420(Y, src.W, U, src.W / 2, V, src.W / 2, src.W, src.H, planes.data(), w, h));
                continue;
            }
            std::vector<uint8_t> ahead(ScaledI420Bytes(w, h), 0), converted(wh * 4, 0);
            ASSERT_TRUE(ScaleI420(Y, src.W, U, src.W / 2, V, src.W / 2, src.W, src.H, ahead.data(), w, h));
            ConvertI420ToOpaqueRGB32(ahead.data(), ahead.data() + wh, ahead.data() + wh * 5 / 4, converted.data(), w, h);
            EXPECT_EQ(converted, want);
        }
    }
}

// A plane scaled down is libyuv's bilinear scaling to the byte, also where the AVX-512 scaler
// does the work: noise (every rounding shows), sizes of grid cells, ratios from barely smaller
// to forty times, blocks cut short at the row's end, widths below one block, strides wider than
// the rows, and random sizes.
TEST(YuvToRgb, ScaledPlanesAreLibyuvBilinearToTheByte) {
    if (!CpuHasAvx512Vbmi()) GTEST_SKIP() << "no AVX-512 VBMI here: the planes are libyuv's own";
    struct Case {
        int sw, sh, dw, dh;
    };
    std::vector<Case> cases = {{1280, 720, 478, 268}, {640, 360, 239, 134}, {1280, 720, 318, 178},
                               {640, 360, 159, 89},   {1920, 1080, 318, 178}, {1280, 720, 1279, 719},
                               {1281, 721, 1000, 500}, {4000, 3000, 100, 70}, {200, 5, 199, 4},
                               {64, 36, 33, 19},       {3, 3, 2, 2},          {2, 2, 1, 1},
                               {130, 9, 1, 1},         {129, 20, 127, 19},    {33, 40, 32, 39}};
    std::mt19937 rng(7);
    while (cases.size() < 300) {
        const int sw = 2 + int(rng() % 700), sh = 2 + int(rng() % 300);
        const Case c{sw, sh, 1 + int(rng() % (sw - 1)), 1 + int(rng() % (sh - 1))};
        if (IsGeneralBilinearDown(c.sw, c.sh, c.dw, c.dh)) cases.push_back(c);
    }
    std::vector<uint8_t> src, want, got;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sw) + "x" + std::to_string(c.sh) + " -> " + std::to_string(c.dw) + "x" +
                     std::to_string(c.dh));
        const int stride = c.sw + int(rng() % 3) * 16, dstStride = c.dw + 5;
        src.resize(size_t(stride) * c.sh);
        for (auto& b : src) b = uint8_t(rng());
        want.assign(size_t(dstStride) * c.dh, 0x5a);
        got = want;
        libyuv::ScalePlane(src.data(), stride, c.sw, c.sh, want.data(), dstStride, c.dw, c.dh, libyuv::kFilterBilinear);
        ScalePlaneBilinear(src.data(), stride, c.sw, c.sh, got.data(), dstStride, c.dw, c.dh);
        ASSERT_EQ(got, want) << "first difference at byte "
                             << std::mismatch(got.begin(), got.end(), want.begin()).first - got.begin();
    }
}

// The scaler reads no byte after the source plane and writes none after the destination: both
// end right before a page that may not be touched.
TEST(YuvToRgb, ScaledPlaneStaysWithinItsPlanes) {
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    struct Guarded {
        uint8_t* base = nullptr;
        size_t page, length;
        uint8_t* End(size_t bytes) const { return base + length - page - bytes; }
        Guarded(size_t bytes, size_t pageSize) : page(pageSize), length((bytes + page - 1) / page * page + page) {
            void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            base = p == MAP_FAILED ? nullptr : static_cast<uint8_t*>(p);
            if (base) mprotect(base + length - page, page, PROT_NONE);
        }
        ~Guarded() {
            if (base) munmap(base, length);
        }
    };
    const struct {
        int sw, sh, dw, dh;
    } cases[] = {{1280, 720, 478, 268}, {101, 7, 37, 3}, {640, 360, 239, 134}, {70, 3, 69, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.sw) + " -> " + std::to_string(c.dw));
        const size_t srcBytes = size_t(c.sw) * c.sh, dstBytes = size_t(c.dw) * c.dh;
        Guarded srcMap(srcBytes, page), dstMap(dstBytes, page);
        ASSERT_TRUE(srcMap.base && dstMap.base);
        uint8_t* src = srcMap.End(srcBytes);
        uint8_t* dst = dstMap.End(dstBytes);
        for (size_t i = 0; i < srcBytes; ++i) src[i] = uint8_t(i * 7 + i / size_t(c.sw));
        std::vector<uint8_t> want(dstBytes);
        libyuv::ScalePlane(src, c.sw, c.sw, c.sh, want.data(), c.dw, c.dw, c.dh, libyuv::kFilterBilinear);
        ScalePlaneBilinear(src, c.sw, c.sw, c.sh, dst, c.dw, c.dw, c.dh);
        EXPECT_TRUE(std::equal(want.begin(), want.end(), dst));
    }
}

}  // namespace
