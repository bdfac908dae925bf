/*
 * Holds one audio frame with its own copy of the bytes, and with format fields derived from a
 * camera frame info.
 */
#include "pbase/PBAudioFrame.h"

#include "pbase/PBLog.h"
#include "pbase/video/PBVideoFrame.h"

#include <cstring>

namespace pbase {

namespace {
const int kSampleRates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
constexpr int kRateCount = sizeof kSampleRates / sizeof kSampleRates[0];
}  // namespace

int PBAudioFrame::sampleRateForFlags(uint8_t flags) {
    // Bits 2 and up of the flags select the rate. Example: flags 0x1C gives index 7, 44100 Hz, and
    // flags 0x11 gives index 4, 22050 Hz. Any index from 9 to 63 logs a warning and falls back to
    // 16000.
    const int index = flags >> 2;
    if (index >= kRateCount) {
        PB_LOG(2, 32, "sample rate index %d out of range, using 16000", index);
        return 16000;
    }
    const int rate = kSampleRates[index];
    return rate == 8000 ? 16000 : rate;
}

PBAudioFrame::PBAudioFrame() = default;

PBAudioFrame::PBAudioFrame(const std::string& id, const void* bytes, int count, const frameInfo* info)
    : cameraID(id) {
    setData(bytes, count);
    if (info) {
        seqNumber = info->seqNumber;
        timestamp = info->timestamp;
        timestamp_ms = info->timestamp_ms;
        sampleRate = sampleRateForFlags(info->flags);
        // With a frame info the frame is always treated as two channels; bit 1 of the flags
        // chooses 16 or 8 bits per sample.
        channels = 2;
        bitsPerSample = (info->flags & 0x02) ? 16 : 8;
    }
    PB_LOG(1, 32, "create audioFrame(cameraID:%s,seqNumber:%u)", cameraID.c_str(), static_cast<unsigned>(seqNumber));
}

PBAudioFrame::PBAudioFrame(const PBAudioFrame& o)
    : cameraID(o.cameraID),
      seqNumber(o.seqNumber),
      timestamp(o.timestamp),
      timestamp_ms(o.timestamp_ms),
      sampleRate(o.sampleRate),
      channels(o.channels),
      bitsPerSample(o.bitsPerSample) {
    // The read position is copied only with the bytes; a source without bytes leaves the copy at
    // offset 0.
    if (o.data && o.dataSize > 0) {
        setData(o.data, o.dataSize);
        readOffset = o.readOffset;
    }
}

PBAudioFrame::~PBAudioFrame() {
    PB_LOG(1, 32, "delete audioFrame(cameraID:%s,seqNumber:%u)", cameraID.c_str(), static_cast<unsigned>(seqNumber));
    delete[] data;
}

void PBAudioFrame::setData(const void* bytes, int count) {
    if (!bytes || count <= 0) return;
    // The new copy is made before the old buffer is freed, so bytes may point into this frame's
    // own data.
    auto* copy = new uint8_t[static_cast<size_t>(count)];
    std::memcpy(copy, bytes, static_cast<size_t>(count));
    delete[] data;
    data = copy;
    dataSize = count;
    readOffset = 0;
}

}  // namespace pbase
