#pragma once
// Looping GIF pictures of bands, made in memory, of any size and frame count, for the tests and
// benchmarks of the advertisement pictures.
#include <QByteArray>
#include <QColor>
#include <QSize>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace omdtest {

// The LZW data of a GIF picture of four colours (the coder of the format's own description: codes
// grow a bit when the table passes a power of two, and the table starts again when full).
inline QByteArray GifLzw(const std::vector<uint8_t>& indices) {
    const int minCodeSize = 2, clearCode = 1 << minCodeSize;
    std::vector<std::array<uint16_t, 4>> next(4096, std::array<uint16_t, 4>{});
    QByteArray out;
    uint32_t bits = 0;
    int held = 0;
    int codeSize = minCodeSize + 1, maxCode = clearCode + 1;
    auto put = [&](int code, int size) {
        bits |= uint32_t(code) << held;
        held += size;
        for (; held >= 8; held -= 8, bits >>= 8) out += char(bits & 0xff);
    };
    put(clearCode, codeSize);
    int current = -1;
    for (const uint8_t value : indices) {
        if (current < 0) {
            current = value;
        } else if (next[size_t(current)][value]) {
            current = next[size_t(current)][value];
        } else {
            put(current, codeSize);
            next[size_t(current)][value] = uint16_t(++maxCode);
            if (maxCode >= (1 << codeSize)) ++codeSize;
            if (maxCode == 4095) {
                put(clearCode, codeSize);
                std::fill(next.begin(), next.end(), std::array<uint16_t, 4>{});
                codeSize = minCodeSize + 1;
                maxCode = clearCode + 1;
            }
            current = value;
        }
    }
    put(current, codeSize);
    put(clearCode, codeSize);
    put(clearCode + 1, minCodeSize + 1);
    if (held > 0) out += char(bits & 0xff);
    return out;
}

// A looping GIF of frames pictures of size, each of bands 16 rows high in four colours of its own,
// each shown for delayCs hundredths of a second.
inline QByteArray BandedGif(QSize size, int frames, int delayCs) {
    std::vector<uint8_t> indices(size_t(size.width()) * size_t(size.height()));
    for (int y = 0; y < size.height(); ++y)
        std::fill_n(indices.begin() + ptrdiff_t(y) * size.width(), size.width(), uint8_t((y / 16) % 4));
    const QByteArray lzw = GifLzw(indices);
    QByteArray gif("GIF89a");
    auto le16 = [&](int v) {
        gif += char(v & 0xff);
        gif += char((v >> 8) & 0xff);
    };
    le16(size.width());
    le16(size.height());
    gif += QByteArray(3, '\0');  // no colour table of the whole picture
    gif += QByteArray("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);  // loop for ever
    for (int f = 0; f < frames; ++f) {
        gif += QByteArray("\x21\xF9\x04\x00", 4);
        le16(delayCs);
        gif += QByteArray(2, '\0');
        gif += char(0x2C);
        le16(0);
        le16(0);
        le16(size.width());
        le16(size.height());
        gif += char(0x81);  // a colour table of four of its own
        for (int c = 0; c < 4; ++c) {
            const QColor colour = QColor::fromHsv((f * 36 + c * 90) % 360, 200, 220);
            gif += char(colour.red());
            gif += char(colour.green());
            gif += char(colour.blue());
        }
        gif += char(2);
        for (int at = 0; at < lzw.size(); at += 255) {
            const int n = std::min(255, int(lzw.size()) - at);
            gif += char(n);
            gif += lzw.mid(at, n);
        }
        gif += char(0);
    }
    gif += char(0x3B);
    return gif;
}

}  // namespace omdtest
