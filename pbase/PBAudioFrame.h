#pragma once
// One frame of camera audio (received, decoded PCM, or a talk block).

#include <cstdint>
#include <string>

namespace pbase {

struct frameInfo;

class PBAudioFrame {
public:
    PBAudioFrame();
    // Copies the bytes (none when null or count <= 0) and reads the format from the frame info.
    PBAudioFrame(const std::string& cameraID, const void* bytes, int count, const frameInfo* info);
    PBAudioFrame(const PBAudioFrame& other);
    PBAudioFrame& operator=(const PBAudioFrame&) = delete;
    ~PBAudioFrame();

    // Replaces the bytes when bytes is not null and count is positive; the read position returns to 0.
    void setData(const void* bytes, int count);

    // Sample rate for the flags byte of a frame info. An index beyond the rate table, which a
    // camera may send, gives 16000 Hz; 8000 Hz is stored as 16000 Hz.
    static int sampleRateForFlags(uint8_t flags);

    std::string cameraID;
    uint8_t* data = nullptr;
    int readOffset = 0;
    int dataSize = 0;
    uint16_t seqNumber = 0;
    uint32_t timestamp = 0;
    uint32_t timestamp_ms = 0;
    int sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 0;
};

}  // namespace pbase
