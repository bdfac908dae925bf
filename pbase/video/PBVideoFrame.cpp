/*
 * Keeps track of who owns a frame's bytes. videoData is either a new[] array the frame owns, or
 * bytes kept alive by m_keeper, whose presence marks the shared case. dropVideoData is the one
 * place that frees either kind. Every setter passes through it and clears the layout, which only
 * the layout overload of shareVideoData sets again. The copy constructor deep-copies the bytes, so
 * a copy of a shared frame owns a private array.
 */
#include "pbase/video/PBVideoFrame.h"

#include <cstring>

namespace pbase {

PBVideoFrame::PBVideoFrame(const std::string& id, const void* payload, int length, const frameInfo& info)
    : cameraID(id) {
    // With a null payload or a length of 0 or less, videoData stays null and dataSize stays 0.
    setVideoData(payload, length);
    seqNumber = info.seqNumber;
    timestamp = info.timestamp;
    timestamp_ms = info.timestamp_ms;
    width = info.width;
    height = info.height;
    // Example: bitField 0x35 (0011 0101) gives runMode 5, endFlag0 1, endFlag1 1 and bit7 0.
    bit7 = (info.bitField >> 7) & 1;
    runMode = info.bitField & 0x0F;
    endFlag1 = (info.bitField >> 5) & 1;
    endFlag0 = (info.bitField >> 4) & 1;
    extraValue = info.extraValue;
    sessionCount = info.sessionCount;
    isLive = info.liveFlag == 0;
    isIFrame = info.flags == 1;
    extraFlag = info.extraFlag != 0;
    codec = info.codec_id;
}

// encodedSize is not listed, so a copy starts with 0.
PBVideoFrame::PBVideoFrame(const PBVideoFrame& o)
    : cameraID(o.cameraID),
      seqNumber(o.seqNumber),
      timestamp(o.timestamp),
      timestamp_ms(o.timestamp_ms),
      width(o.width),
      height(o.height),
      bit7(o.bit7),
      runMode(o.runMode),
      endFlag1(o.endFlag1),
      endFlag0(o.endFlag0),
      extraValue(o.extraValue),
      sessionCount(o.sessionCount),
      isLive(o.isLive),
      isIFrame(o.isIFrame),
      extraFlag(o.extraFlag),
      codec(o.codec) {
    setVideoData(o.videoData, o.dataSize);
    // This is restored after setVideoData, which clears it: the copied bytes keep the original
    // plane layout.
    m_hasLayout = o.m_hasLayout;
    m_layout = o.m_layout;
}

PBVideoFrame::~PBVideoFrame() { dropVideoData(); }

// Resetting the keeper may free a decoder buffer if this was its last holder. dataSize is left as
// it was.
void PBVideoFrame::dropVideoData() {
    if (m_keeper)
        m_keeper.reset();
    else
        delete[] videoData;
    videoData = nullptr;
}

void PBVideoFrame::setVideoData(const void* data, int length) {
    if (!data || length <= 0) return;
    // The copy is made before the old bytes are dropped, so passing the frame's own videoData is
    // allowed.
    auto* copy = new uint8_t[static_cast<size_t>(length)];
    std::memcpy(copy, data, static_cast<size_t>(length));
    dropVideoData();
    videoData = copy;
    dataSize = length;
    m_hasLayout = false;
}

bool PBVideoFrame::adoptVideoData(uint8_t* data, int length) {
    if (!data || length <= 0) return false;
    if (data == videoData && m_keeper) return false;  // shared bytes are not the caller's to give
    // Re-adopting the owned array skips the drop, which would otherwise delete[] the bytes being
    // kept.
    if (data != videoData) dropVideoData();
    videoData = data;
    dataSize = length;
    m_hasLayout = false;
    return true;
}

bool PBVideoFrame::shareVideoData(uint8_t* data, int length, std::shared_ptr<void> keeper) {
    if (!data || length <= 0 || !keeper) return false;
    // Dropping owned bytes would delete[] the very array that is about to be shared.
    if (data == videoData && !m_keeper) return false;  // the frame's own bytes stay its own
    dropVideoData();
    m_keeper = std::move(keeper);
    videoData = data;
    dataSize = length;
    m_hasLayout = false;
    return true;
}

bool PBVideoFrame::shareVideoData(uint8_t* data, int length, std::shared_ptr<void> keeper, const I420Layout& layout) {
    if (!shareVideoData(data, length, std::move(keeper))) return false;
    m_hasLayout = true;
    m_layout = layout;
    return true;
}

const uint8_t* PBVideoFrame::plane(int index) const {
    return videoData ? videoData + planeLayout().offset[index] : nullptr;
}

uint8_t* PBVideoFrame::releaseVideoData() {
    uint8_t* data = videoData;
    if (m_keeper && data) {
        // Shared bytes are copied into new[], so the caller always receives memory it can
        // delete[].
        data = new uint8_t[static_cast<size_t>(dataSize)];
        std::memcpy(data, videoData, static_cast<size_t>(dataSize));
        m_keeper.reset();
    }
    videoData = nullptr;
    return data;
}

}  // namespace pbase
