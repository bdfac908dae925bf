#pragma once
// Test pictures of the video widget tests: packed I420 frames of solid colours or four coloured
// quadrants, the RGB each colour converts to, and the largest channel difference of two colours.
#include <QColor>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "camera/render/YuvToRgb.h"
#include "shell/interface/I420Layout.h"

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

// The planes of a packed w x h picture laid out as a decoder's buffer holds them: rows longer
// than the plane is wide and rows below each plane (extraRows below the luma plane, half as many
// below each chroma plane), both filled with `junk`.
inline std::vector<uint8_t> PaddedFrame(const std::vector<uint8_t>& packed, int w, int h, int extraColumns,
                                        int extraRows, I420Layout& layout, uint8_t junk = 0xee) {
    const I420Layout from = I420Layout::Packed(w, h);
    const int rows[3] = {h + extraRows, (h + extraRows) / 2, (h + extraRows) / 2};
    layout = I420Layout();
    layout.stride[0] = w + extraColumns;
    layout.stride[1] = layout.stride[2] = (w + extraColumns) / 2;
    layout.offset[1] = layout.stride[0] * rows[0];
    layout.offset[2] = layout.offset[1] + layout.stride[1] * rows[1];
    std::vector<uint8_t> out(size_t(layout.offset[2]) + size_t(layout.stride[2]) * rows[2], junk);
    for (int p = 0; p < 3; ++p) {
        const int pw = p ? w / 2 : w, ph = p ? h / 2 : h;
        for (int y = 0; y < ph; ++y)
            std::copy_n(packed.data() + from.offset[p] + size_t(y) * pw, pw,
                        out.data() + layout.offset[p] + size_t(y) * layout.stride[p]);
    }
    return out;
}

inline int Diff(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

}  // namespace rendertest
