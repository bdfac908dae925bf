// Camera-side wire helpers of the simulator: TNP framing, command payload byte order, frame
// information, authentication and payload encryption. Written from the wire descriptions only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace camsim {

constexpr size_t kTnpHeader = 8;
constexpr size_t kTnpCommandHeader = 40;  // after the TNP header
constexpr size_t kFrameInfo = 24;

enum : uint16_t {
    kCodecH264 = 78,
    kCodecH265 = 81,
    kCodecAac = 0x88,   // camera audio codes chosen by this simulator
    kCodecG726 = 0x8F,
};

struct TnpHeader {
    uint8_t version = 2;
    uint8_t ioType = 0;
    uint32_t dataSize = 0;
};

void putTnpHeader(uint8_t* out, const TnpHeader& h);
TnpHeader getTnpHeader(const uint8_t* in);

// A command from the client (channel 0 body after the TNP header).
struct TnpCommand {
    uint16_t type = 0;
    uint16_t number = 0;
    std::string nonce;
    std::string hash;
    bool hasComma = false;
    std::vector<uint8_t> payload;  // as on the wire (network order)
};
// False when the body is too short or its sizes do not fit.
bool parseTnpCommand(const uint8_t* body, size_t size, TnpCommand& out);
// A reply body: 40-byte command header with the result, then the payload (already in network order).
std::vector<uint8_t> buildTnpReply(uint16_t type, uint16_t number, int32_t result, const std::vector<uint8_t>& payload);

// Byte order of command payloads on the TNP wire. requestToHost converts a request payload
// received from the client; replyToNetwork converts a reply built in host order.
void requestToHost(uint16_t type, std::vector<uint8_t>& payload);
void replyToNetwork(uint16_t type, std::vector<uint8_t>& payload);

// The reply code the cameras answer a request with.
uint16_t replyCodeFor(uint16_t request);

// 24-byte frame information.
struct FrameInfo {
    uint16_t codec = 0;
    uint8_t flags = 0;      // video: 1 = key frame; audio: rate index << 2 | 2 (16 bit) | channels-1
    uint8_t liveFlag = 0;   // 0 live, 1 playback
    uint8_t bits = 0;       // bits 0-3 run mode, bits 4/5 pan-tilt end flags
    uint8_t sessionCount = 0;
    uint16_t seqNumber = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint32_t timestamp = 0;
    uint32_t timestampMs = 0;
};
void putFrameInfo(uint8_t* out, const FrameInfo& f, bool bigEndian);
FrameInfo getFrameInfo(const uint8_t* in, bool bigEndian);

// Base64(HMAC-SHA1(key, "user=" + user + "&nonce=" + nonce)), first 15 characters.
std::string authHash(const std::string& user, const std::string& nonce, const std::string& key);
// Encrypts the 16-byte blocks in place (AES-128, each block on its own) with the key text's
// first 16 bytes (zero-filled when shorter).
void encryptBlocks(uint8_t* data, size_t blocks, const std::string& keyText);
// The payload key: the password followed by "0".
inline std::string payloadKey(const std::string& password) { return password + "0"; }

// 8-byte record time: u16 year, month, day, 0, hour, minute, second (UTC). The year is written
// big-endian or little-endian as asked.
void putRecordTime(uint8_t* out, time_t t, bool bigEndianYear);
// Reads a record time; returns -1 when the fields are no valid date.
time_t getRecordTime(const uint8_t* in, bool bigEndianYear);

uint16_t be16(const uint8_t* p);
uint32_t be32(const uint8_t* p);
uint16_t le16(const uint8_t* p);
uint32_t le32(const uint8_t* p);
void putBe16(uint8_t* p, uint16_t v);
void putBe32(uint8_t* p, uint32_t v);
void putLe16(uint8_t* p, uint16_t v);
void putLe32(uint8_t* p, uint32_t v);

}  // namespace camsim
