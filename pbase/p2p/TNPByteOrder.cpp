/*
 * Converts TNP wire data between host order and big-endian network order.
 * convertTNPPayloadByteOrder picks a request table (before sending) or a reply table (after
 * receiving), and the table names, per command code, the byte offsets of the 16- and 32-bit fields
 * to swap. Some replies carry a count followed by 12-byte records, so their swap offsets are
 * computed from the payload itself. Frame information is handled apart by frameInfoFromNetwork and
 * frameInfoBytesToNetwork, and every field access goes through the size-checked swap helpers or
 * the raw BE readers and writers.
 */
#include "pbase/p2p/TNPByteOrder.h"

#include "pbase/video/PBVideoFrame.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace pbase {

// Builds the value from the bytes, so the result does not depend on host order: bytes 01 02 read
// as 0x0102 = 258.
uint16_t readBE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint32_t readBE32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
           p[3];
}
void writeBE16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}
void writeBE32(uint8_t* p, uint32_t v) {
    // Byte i takes bits 31..24, then 23..16 and so on, so 0x01020304 is written as 01 02 03 04.
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

namespace {

// One field between host and network order; nothing when it does not fit.
void swap16(uint8_t* p, int size, int at, bool toHost) {
    // Skips a field that starts before the payload or runs past its end: with size 12, offset 11
    // is skipped (11 + 2 > 12) but offset 10 is swapped.
    if (at < 0 || at + 2 > size) return;
    uint16_t v;
    // To host, the big-endian bytes are read and stored back in native layout. To network, the
    // native value is read and written out big-endian.
    if (toHost) {
        v = readBE16(p + at);
        std::memcpy(p + at, &v, 2);
    } else {
        std::memcpy(&v, p + at, 2);
        writeBE16(p + at, v);
    }
}

void swap32(uint8_t* p, int size, int at, bool toHost) {
    if (at < 0 || at + 4 > size) return;
    uint32_t v;
    if (toHost) {
        v = readBE32(p + at);
        std::memcpy(p + at, &v, 4);
    } else {
        std::memcpy(&v, p + at, 4);
        writeBE32(p + at, v);
    }
}

bool listed(int v, std::initializer_list<int> codes) { return std::find(codes.begin(), codes.end(), v) != codes.end(); }
bool within(int v, int lo, int hi) { return v >= lo && v <= hi; }

// The offsets are byte positions inside the payload. A code matching none of the lists is sent
// unchanged, and an offset past the payload's end is skipped by swap16/swap32.
void requestToNetwork(int type, uint8_t* p, int n) {
    auto s32 = [&](std::initializer_list<int> at) {
        for (int a : at) swap32(p, n, a, false);
    };
    auto s16 = [&](std::initializer_list<int> at) {
        for (int a : at) swap16(p, n, a, false);
    };
    if (listed(type, {0x01FF, 0x0350, 0x03C0, 0x1304, 0x1305, 0x130A, 0x1315, 0x131F, 0x1331, 0x1333, 0x1335,
                      0x1339, 0x133B, 0x133D, 0x133F, 0x1341, 0x1345, 0x1347, 0x1349, 0x134F, 0x1351, 0x1FFE,
                      0x4002, 0x4006, 0x400B, 0x4010})) {
        s32({0});
    } else if (listed(type, {0x1311, 0x1337, 0x4007, 0x4009, 0x4012, 0x4015})) {
        s32({0, 4});
    } else if (listed(type, {0x0318, 0x1321})) {
        s32({0});
        s16({4, 12});
    } else if (listed(type, {0x031A, 0x31AE})) {
        s32({0, 4, 8});
        s16({12});
    } else if (type == 0x1325) {
        s32({0, 4, 8, 12, 16, 20});
    } else if (type == 0x132B) {
        s32({0, 4, 12, 16, 20, 24});
    } else if (type == 0x2346) {
        s16({4});
    }
}

void replyToHost(int type, uint8_t* p, int n) {
    auto s32 = [&](std::initializer_list<int> at) {
        for (int a : at) swap32(p, n, a, true);
    };
    auto s16 = [&](std::initializer_list<int> at) {
        for (int a : at) swap16(p, n, a, true);
    };
    // These replies hold a record count in byte 10 and 12-byte records from offset 12. With a
    // count of 2, the records start at 12 and 24. The loop stops at the first record that starts
    // past the payload, even when the count claims more.
    if (type == 0x0318 || type == 0x0319) {
        s32({0, 4});
        const int count = n > 10 ? p[10] : 0;
        for (int i = 0; i < count; ++i) {
            const int at = 12 + 12 * i;
            if (at >= n) break;
            swap16(p, n, at, true);
            swap16(p, n, at + 10, true);
        }
    } else if (type == 0x2347 || type == 0x2348) {
        // The count sits in the first two bytes, big-endian, so it is converted before it is read.
        // Otherwise a count of 1 would read as 256 on a little-endian host.
        if (n < 2) return;
        swap16(p, n, 0, true);
        uint16_t count;
        std::memcpy(&count, p, 2);
        for (int i = 0; i < count; ++i) {
            const int at = 12 + 12 * i;
            if (at >= n) break;
            swap16(p, n, at, true);
            swap32(p, n, at + 8, true);
        }
    } else if (listed(type, {0x0330, 0x0331, 0x03C0, 0x03C1, 0x1302, 0x1304, 0x1305, 0x130F}) ||
               within(type, 0x130A, 0x130D) || within(type, 0x131F, 0x1322) || within(type, 0x132D, 0x1336) ||
               within(type, 0x133B, 0x1340) || within(type, 0x1345, 0x134A) || within(type, 0x134F, 0x1352)) {
        s32({32, 36, 40, 44});
        // Byte 8 is a single byte and is not swapped in this branch, so it can be read either
        // before or after conversion. It selects whether a second block of four 32-bit fields
        // follows.
        if (n > 8 && listed(p[8], {2, 3, 14, 16, 20, 21})) s32({72, 76, 80, 84});
    } else if (within(type, 0x1325, 0x1328)) {
        s32({0, 4, 8, 12, 16, 20});
    } else if (within(type, 0x1337, 0x133A) || type == 0x1341 || type == 0x1342) {
        s32({0});
    } else if (type == 0x1355 || type == 0x1356) {
        s32({8, 12, 16, 20, 24, 28});
    } else if (within(type, 0x4000, 0x4003)) {
        s16({0, 2});
    }
}

}  // namespace

void convertTNPPayloadByteOrder(int commandType, uint8_t* payload, int size, bool toHost) {
    // A null or empty payload is left alone, so both tables may assume at least one byte.
    if (!payload || size <= 0) return;
    if (toHost) replyToHost(commandType, payload, size);
    else requestToNetwork(commandType, payload, size);
}

frameInfo frameInfoFromNetwork(const uint8_t* b) {
    frameInfo info;
    // All 24 bytes are copied first, so the bytes at offsets 2-5 and 16-19, which no line below
    // rewrites, keep their wire values. Only the big-endian fields are then replaced with decoded
    // values.
    std::memcpy(&info, b, sizeof info);
    info.codec_id = readBE16(b);
    info.seqNumber = readBE16(b + 6);
    info.width = readBE16(b + 8);
    info.height = readBE16(b + 10);
    info.timestamp = readBE32(b + 12);
    info.timestamp_ms = readBE32(b + 20);
    return info;
}

void frameInfoBytesToNetwork(uint8_t* b) {
    // Each field is read little-endian from its own bytes and rewritten big-endian in place: bytes
    // 34 12 at offset 0 become 12 34. Reading and writing the same bytes is fine because the value
    // is built before the write.
    for (int at : {0, 6, 8, 10}) writeBE16(b + at, static_cast<uint16_t>(b[at] | b[at + 1] << 8));
    for (int at : {12, 20})
        writeBE32(b + at, static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
                              static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24);
}

}  // namespace pbase
