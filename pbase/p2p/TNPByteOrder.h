#pragma once
// Byte order of the TNP wire: command payloads by command code, frame information, and the
// big-endian fields of the TNP and command headers. Every access stays inside the given size.

#include <cstdint>

namespace pbase {

struct frameInfo;

// Converts a command payload in place: toHost false before sending (the request table), true
// after receiving (the reply table). Fields that do not lie wholly inside the payload and codes
// that no table lists are left as they are.
void convertTNPPayloadByteOrder(int commandType, uint8_t* payload, int size, bool toHost);

// The 24 bytes of a frame information as the camera sends them (big-endian) into host order.
frameInfo frameInfoFromNetwork(const uint8_t* bytes);
// 24 bytes of frame information laid out little-endian (a talk frame's), rewritten in place big-endian.
void frameInfoBytesToNetwork(uint8_t* bytes);

uint16_t readBE16(const uint8_t* p);
uint32_t readBE32(const uint8_t* p);
void writeBE16(uint8_t* p, uint16_t v);
void writeBE32(uint8_t* p, uint32_t v);

}  // namespace pbase
