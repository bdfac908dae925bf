/*
 * Holds a command type and an owned byte payload behind an atomic reference count, and release
 * frees the command when the count runs out. putInt32 and packRecordTime write fixed little-endian
 * layouts into byte buffers.
 */
#include "pbase/P2PCommand.h"

#include <cstring>

namespace pbase {

P2PCommand::P2PCommand(int type, int size) : m_type(type) {
    if (size > 0) {
        m_data = new uint8_t[static_cast<size_t>(size)]();
        m_size = size;
    }
}

P2PCommand::P2PCommand(int type, const void* bytes, int size) : m_type(type) {
    if (bytes && size > 0) {
        m_data = new uint8_t[static_cast<size_t>(size)];
        std::memcpy(m_data, bytes, static_cast<size_t>(size));
        m_size = size;
    }
}

P2PCommand::~P2PCommand() { delete[] m_data; }

void P2PCommand::addRef() { m_refCount.fetch_add(1); }

void P2PCommand::release() {
    // fetch_sub returns the old count, so subtracting 1 gives the new one; only the caller that
    // brings it to zero or below deletes the object.
    if (m_refCount.fetch_sub(1) - 1 <= 0) delete this;
}

void P2PCommand::putInt32(int offset, int32_t value) {
    // Writes that would reach past the payload are ignored. Example: 0x12345678 at offset 2 stores
    // 78 56 34 12 into bytes 2 to 5.
    if (offset < 0 || offset + 4 > m_size) return;
    const uint32_t v = static_cast<uint32_t>(value);
    m_data[offset] = static_cast<uint8_t>(v);
    m_data[offset + 1] = static_cast<uint8_t>(v >> 8);
    m_data[offset + 2] = static_cast<uint8_t>(v >> 16);
    m_data[offset + 3] = static_cast<uint8_t>(v >> 24);
}

void packRecordTime(time_t t, uint8_t out[8]) {
    struct tm utc {};
    gmtime_r(&t, &utc);
    const int year = utc.tm_year + 1900;
    // The year goes low byte first, then high byte.
    out[0] = static_cast<uint8_t>(year & 0xFF);
    out[1] = static_cast<uint8_t>((year >> 8) & 0xFF);
    out[2] = static_cast<uint8_t>(utc.tm_mon + 1);
    out[3] = static_cast<uint8_t>(utc.tm_mday);
    out[4] = 0;
    out[5] = static_cast<uint8_t>(utc.tm_hour);
    out[6] = static_cast<uint8_t>(utc.tm_min);
    out[7] = static_cast<uint8_t>(utc.tm_sec);
}

}  // namespace pbase
