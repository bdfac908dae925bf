#pragma once
// Where the three planes of an 8-bit 4:2:0 picture lie in its bytes.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

// Each plane's offset from the picture's first byte and its row stride, for a picture of
// width x height with chroma planes of (width/2) x (height/2). Rows may be longer than the plane
// is wide, and a plane may be followed by rows the picture does not show (a decoder's padding).
// Packed is what I420 bytes mean without a layout: Y, then U at width*height and V at
// width*height*5/4, rows of width and width/2 bytes.
struct I420Layout {
    int offset[3] = {0, 0, 0};
    int stride[3] = {0, 0, 0};

    static I420Layout Packed(int width, int height) {
        I420Layout l;
        const int64_t wh = static_cast<int64_t>(width) * height;
        l.offset[1] = static_cast<int>(wh);
        l.offset[2] = static_cast<int>(wh * 5 / 4);
        l.stride[0] = width;
        l.stride[1] = l.stride[2] = width / 2;
        return l;
    }

    bool IsPacked(int width, int height) const {
        const I420Layout p = Packed(width, height);
        return std::equal(offset, offset + 3, p.offset) && std::equal(stride, stride + 3, p.stride);
    }

    // The bytes a width x height picture spans in this layout, up to the end of the last row of
    // the plane furthest in; 0 when the layout cannot hold such a picture (a size not positive,
    // an offset below 0, a stride below its plane's width).
    int64_t Extent(int width, int height) const {
        if (width <= 0 || height <= 0) return 0;
        int64_t end = 0;
        for (int p = 0; p < 3; ++p) {
            const int w = p ? width / 2 : width;
            const int h = p ? height / 2 : height;
            if (offset[p] < 0 || stride[p] < w) return 0;
            if (w == 0 || h == 0) continue;
            end = std::max(end, offset[p] + static_cast<int64_t>(stride[p]) * (h - 1) + w);
        }
        return end;
    }

    // Copies the planes of a width x height picture laid out like this into packed I420 (out
    // holds Extent of the packed layout).
    void CopyToPacked(const uint8_t* data, int width, int height, uint8_t* out) const {
        const I420Layout packed = Packed(width, height);
        for (int p = 0; p < 3; ++p) {
            const int w = p ? width / 2 : width;
            const int h = p ? height / 2 : height;
            const uint8_t* src = data + offset[p];
            uint8_t* dst = out + packed.offset[p];
            if (stride[p] == w) {
                std::memcpy(dst, src, static_cast<size_t>(w) * static_cast<size_t>(h));
                continue;
            }
            for (int y = 0; y < h; ++y)
                std::memcpy(dst + static_cast<size_t>(y) * w, src + static_cast<int64_t>(y) * stride[p],
                            static_cast<size_t>(w));
        }
    }
};

// Calls show(bytes, length) with the picture as packed I420: its own bytes when they are packed
// already, else a packed copy; nothing when its planes do not lie within its `length` bytes.
template <class Show>
void WithPackedPicture(const uint8_t* data, uint32_t length, int width, int height, const I420Layout& layout,
                       Show&& show) {
    if (layout.IsPacked(width, height)) {
        show(data, length);
        return;
    }
    const int64_t extent = layout.Extent(width, height);
    if (!data || extent == 0 || extent > length) return;
    std::vector<uint8_t> packed(static_cast<size_t>(I420Layout::Packed(width, height).Extent(width, height)));
    layout.CopyToPacked(data, width, height, packed.data());
    show(packed.data(), static_cast<uint32_t>(packed.size()));
}
