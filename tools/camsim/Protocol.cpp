/*
 * Packs and unpacks the simulator's TNP wire structures using fixed-width big- and little-endian
 * byte helpers: the 8-byte TNP header, the 40-byte command header that follows it, and the 24-byte
 * frame information, whose byte order the caller picks. Command payloads arrive and leave in
 * network order, and requestToHost and replyToNetwork reverse chosen fixed fields in place
 * according to the command type. Handlers therefore work on the converted payload between the two
 * calls. authHash and encryptBlocks wrap OpenSSL HMAC-SHA1 with Base64, and AES-128 in ECB mode.
 * The record-time pair converts between time_t and an 8-byte UTC calendar stamp.
 */
#include "tools/camsim/Protocol.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace camsim {

// The readers build their values from unsigned bytes, so no sign extension happens, and the caller
// must make sure every byte exists. For example, be16 of {0x12, 0x34} is 0x1234, and le16 of the
// same bytes is 0x3412.
uint16_t be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint16_t le16(const uint8_t* p) { return uint16_t(p[1] << 8 | p[0]); }
uint32_t le32(const uint8_t* p) { return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]; }
void putBe16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}
void putBe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (24 - 8 * i));
}
void putLe16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void putLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// Bytes 2 and 3 are written as zero, and getTnpHeader never reads them. dataSize is stored
// big-endian at offset 4, so out must have room for all 8 bytes.
void putTnpHeader(uint8_t* out, const TnpHeader& h) {
    out[0] = h.version;
    out[1] = h.ioType;
    out[2] = out[3] = 0;
    putBe32(out + 4, h.dataSize);
}

TnpHeader getTnpHeader(const uint8_t* in) {
    TnpHeader h;
    h.version = in[0];
    h.ioType = in[1];
    h.dataSize = be32(in + 4);
    return h;
}

// Reads type at 0, number at 2, extension-header length at 4 and payload length at 6, all
// big-endian, then the auth text at 8. The payload starts after the 40-byte header plus the
// extension header.
bool parseTnpCommand(const uint8_t* body, size_t size, TnpCommand& out) {
    if (!body || size < kTnpCommandHeader) return false;
    out.type = be16(body);
    out.number = be16(body + 2);
    const size_t exHeader = be16(body + 4);
    const size_t payload = be16(body + 6);
    // Both lengths are at most 0xFFFF, so the sum cannot wrap. For example, exHeader 4 with
    // payload 10 needs a body of at least 54 bytes.
    if (kTnpCommandHeader + exHeader + payload > size) return false;
    const char* auth = reinterpret_cast<const char*>(body + 8);
    // strnlen caps the auth text at 32 bytes, which is bytes 8 to 39. A field without a NUL
    // therefore stops where the 40-byte header ends.
    const size_t authLen = strnlen(auth, 32);
    std::string text(auth, authLen);
    // The text "abc,xyz" gives nonce "abc" and hash "xyz". With no comma, the whole text becomes
    // the nonce and the hash is empty. hasComma lets callers tell that case from an empty hash
    // after a comma.
    auto comma = text.find(',');
    out.hasComma = comma != std::string::npos;
    out.nonce = out.hasComma ? text.substr(0, comma) : text;
    out.hash = out.hasComma ? text.substr(comma + 1) : std::string();
    const uint8_t* p = body + kTnpCommandHeader + exHeader;
    out.payload.assign(p, p + payload);
    return true;
}

// The extension length is written as zero, and the payload-length field is capped at 0xFFFF while
// the whole payload is still copied. The result fills bytes 8 to 11 big-endian, the place where
// requests carry auth text, and bytes 12 to 39 stay zero.
std::vector<uint8_t> buildTnpReply(uint16_t type, uint16_t number, int32_t result, const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> b(kTnpCommandHeader + payload.size(), 0);
    putBe16(&b[0], type);
    putBe16(&b[2], number);
    putBe16(&b[4], 0);
    putBe16(&b[6], uint16_t(std::min<size_t>(payload.size(), 0xFFFF)));
    putBe32(&b[8], uint32_t(result));
    std::copy(payload.begin(), payload.end(), b.begin() + kTnpCommandHeader);
    return b;
}

namespace {

// Both swaps skip any field that would run past the end of the payload, so a short payload is
// converted only as far as it reaches.
void swap16(std::vector<uint8_t>& p, size_t at) {
    if (at + 2 <= p.size()) std::swap(p[at], p[at + 1]);
}
void swap32(std::vector<uint8_t>& p, size_t at) {
    if (at + 4 <= p.size()) {
        std::swap(p[at], p[at + 3]);
        std::swap(p[at + 1], p[at + 2]);
    }
}
bool in(uint16_t v, std::initializer_list<uint16_t> list) { return std::find(list.begin(), list.end(), v) != list.end(); }
bool between(uint16_t v, uint16_t lo, uint16_t hi) { return v >= lo && v <= hi; }

}  // namespace

// Each listed type has a fixed layout of 32-bit and 16-bit fields at the offsets given. Payloads
// of any type not listed, and empty payloads, are left exactly as received.
void requestToHost(uint16_t type, std::vector<uint8_t>& p) {
    if (p.empty()) return;
    if (in(type, {0x01FF, 0x0350, 0x03C0, 0x1304, 0x1305, 0x130A, 0x1315, 0x131F, 0x1331, 0x1333, 0x1335, 0x1339,
                  0x133B, 0x133D, 0x133F, 0x1341, 0x1345, 0x1347, 0x1349, 0x134F, 0x1351, 0x1FFE, 0x4002, 0x4006,
                  0x400B, 0x4010})) {
        swap32(p, 0);
    } else if (in(type, {0x1311, 0x1337, 0x4007, 0x4009, 0x4012, 0x4015})) {
        swap32(p, 0);
        swap32(p, 4);
    } else if (in(type, {0x0318, 0x1321})) {
        swap32(p, 0);
        swap16(p, 4);
        swap16(p, 12);
    } else if (in(type, {0x031A, 0x31AE})) {
        for (size_t at : {0, 4, 8}) swap32(p, at);
        swap16(p, 12);
    } else if (type == 0x1325) {
        for (size_t at : {0, 4, 8, 12, 16, 20}) swap32(p, at);
    } else if (type == 0x132B) {
        // Offset 8 is not in this list, so for this type those four bytes keep their order.
        for (size_t at : {0, 4, 12, 16, 20, 24}) swap32(p, at);
    } else if (type == 0x2346) {
        swap16(p, 4);
    }
}

// Runs on a reply payload after it has been filled. Every count that drives a per-entry loop is
// read before any swap touches it.
void replyToNetwork(uint16_t type, std::vector<uint8_t>& p) {
    if (p.empty()) return;
    if (in(type, {0x0318, 0x0319})) {
        swap32(p, 0);
        swap32(p, 4);
        // Byte 10 is a single byte, so it reads the same in either order. With n = 2 and 12-byte
        // entries, the 16-bit fields at 12, 22, 24 and 34 are reversed.
        const size_t n = p.size() > 10 ? p[10] : 0;
        for (size_t i = 0; i < n; ++i) {
            swap16(p, 12 + 12 * i);
            swap16(p, 12 + 12 * i + 10);
        }
    } else if (in(type, {0x2347, 0x2348})) {
        // Each entry's 16-bit field sits at 12+12i and its 32-bit field at 20+12i. A count larger
        // than the payload only makes the swap helpers skip the missing fields.
        const size_t n = p.size() >= 2 ? le16(p.data()) : 0;  // read in host order, before converting
        swap16(p, 0);
        for (size_t i = 0; i < n; ++i) {
            swap16(p, 12 + 12 * i);
            swap32(p, 12 + 12 * i + 8);
        }
    } else if (in(type, {0x0330, 0x0331, 0x03C0, 0x03C1, 0x1302, 0x1304, 0x1305, 0x130F}) ||
               between(type, 0x130A, 0x130D) || between(type, 0x131F, 0x1322) || between(type, 0x132D, 0x1336) ||
               between(type, 0x133B, 0x1340) || between(type, 0x1345, 0x134A) || between(type, 0x134F, 0x1352)) {
        // For the listed values of byte 8, a second group of four 32-bit fields at 72 to 87 is
        // reversed as well as the group at 32 to 47.
        const bool wide = p.size() > 8 && in(p[8], {2, 3, 14, 16, 20, 21});
        for (size_t at : {32, 36, 40, 44}) swap32(p, at);
        if (wide)
            for (size_t at : {72, 76, 80, 84}) swap32(p, at);
    } else if (between(type, 0x1325, 0x1328)) {
        for (size_t at : {0, 4, 8, 12, 16, 20}) swap32(p, at);
    } else if (between(type, 0x1337, 0x133A) || type == 0x1341 || type == 0x1342) {
        swap32(p, 0);
    } else if (type == 0x1355 || type == 0x1356) {
        for (size_t at : {8, 12, 16, 20, 24, 28}) swap32(p, at);
    } else if (between(type, 0x4000, 0x4003)) {
        swap16(p, 0);
        swap16(p, 2);
    }
}

// The listed requests map to their own codes. Any other request is answered with the next code, so
// 0x1311 gets 0x1312, and 0xFFFF wraps to 0 through the uint16_t cast.
uint16_t replyCodeFor(uint16_t request) {
    switch (request) {
    case 0x1302: return 0x130F;
    case 0x1309: return 0x1310;
    case 0x1304: return 0x130C;
    case 0x1305: return 0x130D;
    case 0x130A: return 0x130B;
    case 0x4006: return 0x400D;
    default: return uint16_t(request + 1);
    }
}

// All 24 bytes are zeroed first, so bytes 16 to 19 always stay zero. The two function pointers
// pick the byte order once for every multi-byte field.
void putFrameInfo(uint8_t* out, const FrameInfo& f, bool bigEndian) {
    std::memset(out, 0, kFrameInfo);
    auto p16 = bigEndian ? putBe16 : putLe16;
    auto p32 = bigEndian ? putBe32 : putLe32;
    p16(out, f.codec);
    out[2] = f.flags;
    out[3] = f.liveFlag;
    out[4] = f.bits;
    out[5] = f.sessionCount;
    p16(out + 6, f.seqNumber);
    p16(out + 8, f.width);
    p16(out + 10, f.height);
    p32(out + 12, f.timestamp);
    p32(out + 20, f.timestampMs);
}

// Mirrors putFrameInfo field by field, and bytes 16 to 19 are not read.
FrameInfo getFrameInfo(const uint8_t* in, bool bigEndian) {
    auto g16 = bigEndian ? be16 : le16;
    auto g32 = bigEndian ? be32 : le32;
    FrameInfo f;
    f.codec = g16(in);
    f.flags = in[2];
    f.liveFlag = in[3];
    f.bits = in[4];
    f.sessionCount = in[5];
    f.seqNumber = g16(in + 6);
    f.width = g16(in + 8);
    f.height = g16(in + 10);
    f.timestamp = g32(in + 12);
    f.timestampMs = g32(in + 20);
    return f;
}

// SHA-1 yields 20 bytes, which Base64 turns into 28 characters, and only the first 15 are kept.
// When HMAC fails, the result is an empty string.
std::string authHash(const std::string& user, const std::string& nonce, const std::string& key) {
    const std::string message = "user=" + user + "&nonce=" + nonce;
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int macLen = 0;
    if (!HMAC(EVP_sha1(), key.data(), int(key.size()), reinterpret_cast<const unsigned char*>(message.data()),
              message.size(), mac, &macLen))
        return {};
    unsigned char text[64];
    int n = EVP_EncodeBlock(text, mac, int(macLen));
    return std::string(reinterpret_cast<char*>(text), size_t(std::min(n, 15)));
}

// Padding is turned off, so each 16-byte block is encrypted on its own into exactly 16 bytes. A
// block is overwritten only when 16 bytes come back. If the context cannot be created or
// initialised, the data is left unchanged.
void encryptBlocks(uint8_t* data, size_t blocks, const std::string& keyText) {
    unsigned char key[16] = {};
    std::memcpy(key, keyText.data(), std::min<size_t>(16, keyText.size()));
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (!ctx) return;
    if (EVP_EncryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr, key, nullptr) == 1) {
        EVP_CIPHER_CTX_set_padding(ctx, 0);
        for (size_t i = 0; i < blocks; ++i) {
            int outLen = 0;
            unsigned char out[32];
            EVP_EncryptUpdate(ctx, out, &outLen, data + 16 * i, 16);
            if (outLen == 16) std::memcpy(data + 16 * i, out, 16);
        }
    }
    EVP_CIPHER_CTX_free(ctx);
}

// The month is 1-based and the year is written in full. For example, t = 0 gives year 1970, month
// 1, day 1, then 0 at byte 4 and 00:00:00.
void putRecordTime(uint8_t* out, time_t t, bool bigEndianYear) {
    std::tm tm{};
    gmtime_r(&t, &tm);
    (bigEndianYear ? putBe16 : putLe16)(out, uint16_t(tm.tm_year + 1900));
    out[2] = uint8_t(tm.tm_mon + 1);
    out[3] = uint8_t(tm.tm_mday);
    out[4] = 0;
    out[5] = uint8_t(tm.tm_hour);
    out[6] = uint8_t(tm.tm_min);
    out[7] = uint8_t(tm.tm_sec);
}

// Years before 1970 and out-of-range fields give -1. Day 31 is accepted for every month and timegm
// normalises it, so 31 February 2023 becomes 3 March.
time_t getRecordTime(const uint8_t* in, bool bigEndianYear) {
    std::tm tm{};
    tm.tm_year = (bigEndianYear ? be16(in) : le16(in)) - 1900;
    tm.tm_mon = in[2] - 1;
    tm.tm_mday = in[3];
    tm.tm_hour = in[5];
    tm.tm_min = in[6];
    tm.tm_sec = in[7];
    if (tm.tm_year < 70 || tm.tm_mon < 0 || tm.tm_mon > 11 || tm.tm_mday < 1 || tm.tm_mday > 31 || tm.tm_hour > 23 ||
        tm.tm_min > 59 || tm.tm_sec > 60)
        return -1;
    return timegm(&tm);
}

}  // namespace camsim
