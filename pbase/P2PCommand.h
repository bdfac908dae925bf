#pragma once
// A camera command (request or reply), shared by reference count.

#include "pbase/PBObject.h"

#include <atomic>
#include <cstdint>
#include <ctime>

namespace pbase {

class P2PCommand : public PBObject {
public:
    // A zero-filled payload of size bytes (none when size <= 0); reference count 1.
    P2PCommand(int type, int size);
    // A copy of the bytes (none when bytes is null or size <= 0); reference count 1.
    P2PCommand(int type, const void* bytes, int size);
    P2PCommand(const P2PCommand&) = delete;
    P2PCommand& operator=(const P2PCommand&) = delete;

    void addRef();
    // Destroys the command when the count falls to 0 or below.
    void release();
    int refCount() const { return m_refCount.load(); }

    int type() const { return m_type; }
    uint8_t* data() const { return m_data; }
    int size() const { return m_size; }

    // Writes a little-endian int32 at a byte offset inside the payload.
    void putInt32(int offset, int32_t value);

protected:
    ~P2PCommand() override;

private:
    std::atomic<int> m_refCount{1};
    int m_type;
    uint8_t* m_data = nullptr;
    int m_size = 0;
};

// UTC calendar fields of t in 8 bytes: u16 year (LE), month 1-12, day, 0, hour, minute, second.
void packRecordTime(time_t t, uint8_t out[8]);

}  // namespace pbase
