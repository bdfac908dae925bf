#pragma once
// Test pictures of the video widget tests: packed I420 frames of solid colours or four coloured
// quadrants, the RGB each colour converts to, and the largest channel difference of two colours.
#include <QColor>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "camera/render/YuvToRgb.h"

namespace rendertest {

constexpr QRgb kBackground = qRgb(32, 28, 23);

struct Yuv {
    uint8_t y, u, v;
};
const Yuv kRed{81, 90, 240}, kGreen{145, 54, 34}, kBlue{41, 240, 110}, kWhite{235, 128, 128};

inline QRgb Expected(Yuv c) {
    uint8_t y[4] = {c.y, c.y, c.y, c.y}, out[16] = {};
    ConvertI420ToRGB32(y, &c.u, &c.v, out, 2, 2);
    return qRgb(out[2], out[1], out[0]);
}

// Packed I420 of w x h; each quadrant one colour (top left, top right, bottom left, bottom right).
inline std::vector<uint8_t> QuadFrame(int w, int h, Yuv tl, Yuv tr, Yuv bl, Yuv br) {
    std::vector<uint8_t> f(size_t(w) * h * 3 / 2);
    auto at = [&](int x, int y) -> const Yuv& { return y < h / 2 ? (x < w / 2 ? tl : tr) : (x < w / 2 ? bl : br); };
    uint8_t* U = f.data() + w * h;
    uint8_t* V = U + (w / 2) * (h / 2);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) f[size_t(y) * w + x] = at(x, y).y;
    for (int y = 0; y < h / 2; ++y)
        for (int x = 0; x < w / 2; ++x) {
            U[y * (w / 2) + x] = at(x * 2, y * 2).u;
            V[y * (w / 2) + x] = at(x * 2, y * 2).v;
        }
    return f;
}

inline std::vector<uint8_t> SolidFrame(int w, int h, Yuv c) { return QuadFrame(w, h, c, c, c, c); }

inline int Diff(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

}  // namespace rendertest
