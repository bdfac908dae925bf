#pragma once
// One encoded talk frame as handed to a P2P engine.

#include <cstdint>

namespace pbase {

struct P2PTalkFrame {
    uint8_t* data = nullptr;   // owned by whoever builds the frame
    int size = 0;
    uint16_t sequence = 0;
    // Laid out as a camera frame info, little-endian: u16 codec 0x008A, u8 flags (0x11 AAC,
    // 0x02 G.726), u8 0, u16 0, u16 frame counter, u32 0, u32 counter * 20 ms, 8 zero bytes.
    uint8_t frameInfo[24] = {};
};

}  // namespace pbase
