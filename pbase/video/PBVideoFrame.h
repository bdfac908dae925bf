#pragma once
// The 24-byte header of every camera frame and the engine's video frame.

#include "shell/interface/I420Layout.h"

#include <cstdint>
#include <memory>
#include <string>

namespace pbase {

// Camera frame header in host byte order.
struct frameInfo {
    uint16_t codec_id;      // 78 H.264, 81 H.265 (video); audio codec code
    uint8_t flags;          // video: 1 = I-frame; audio: sound format
    uint8_t liveFlag;       // 0 = live video, else playback from the camera's card
    uint8_t bitField;       // bits 0-3 run mode, bit 4 and 5 pan-tilt end flags, bit 7 kept
    uint8_t sessionCount;   // video session number
    uint16_t seqNumber;
    uint16_t width;
    uint16_t height;
    uint32_t timestamp;     // seconds
    uint8_t extraFlag;
    uint8_t extraValue;
    uint16_t reserved;
    uint32_t timestamp_ms;  // milliseconds
};
static_assert(sizeof(frameInfo) == 24, "frameInfo is 24 bytes");

// One video frame: encoded as received, or the decoded I420 picture after decoding. The planes of
// a decoded picture lie in videoData as its layout says (planeLayout); dataSize then counts the
// bytes they span.
class PBVideoFrame {
public:
    PBVideoFrame(const std::string& cameraID, const void* payload, int length, const frameInfo& info);
    PBVideoFrame(const PBVideoFrame& other);  // copies every field but encodedSize
    PBVideoFrame& operator=(const PBVideoFrame&) = delete;
    ~PBVideoFrame();

    // Frees the old bytes and keeps a copy; a null pointer or a length of 0 or less changes nothing.
    void setVideoData(const void* data, int length);
    // Frees the old bytes and takes these (allocated with new[]); a null pointer or a length of 0
    // or less changes nothing and the caller keeps its bytes.
    bool adoptVideoData(uint8_t* data, int length);
    // Frees the old bytes and points at bytes that `keeper` keeps alive (a decoder's picture
    // buffer, read-only from now on); the frame lets go of the keeper when it drops the bytes.
    // A null pointer, a length of 0 or less or no keeper changes nothing. With a layout, the
    // picture's planes lie in the bytes as it says.
    bool shareVideoData(uint8_t* data, int length, std::shared_ptr<void> keeper);
    bool shareVideoData(uint8_t* data, int length, std::shared_ptr<void> keeper, const I420Layout& layout);
    bool sharesVideoData() const { return m_keeper != nullptr; }
    // What keeps shared bytes alive (null when the frame owns its bytes): whoever keeps a copy
    // of it may keep the bytes instead of copying them.
    const std::shared_ptr<void>& videoDataKeeper() const { return m_keeper; }
    // Hands the bytes (new[]) to the caller; videoData becomes null, dataSize and the layout stay.
    // Shared bytes are handed over as a copy.
    uint8_t* releaseVideoData();

    // Where the decoded picture's planes lie in videoData: packed I420 of width x height unless
    // the bytes came with a layout of their own. Bytes set, adopted or shared without a layout
    // are packed.
    I420Layout planeLayout() const { return m_hasLayout ? m_layout : I420Layout::Packed(width, height); }
    bool hasPackedPlanes() const { return planeLayout().IsPacked(width, height); }
    // The planes (0 Y, 1 U, 2 V) and their row strides; null without bytes.
    const uint8_t* plane(int index) const;
    int planeStride(int index) const { return planeLayout().stride[index]; }

    std::string cameraID;
    uint8_t* videoData = nullptr;
    int dataSize = 0;
    int encodedSize = 0;
    uint16_t seqNumber = 0;
    uint32_t timestamp = 0;
    uint32_t timestamp_ms = 0;
    int width = 0;
    int height = 0;
    int bit7 = 0;
    int runMode = 0;
    int endFlag1 = 0;  // bit 5 of the bit field
    int endFlag0 = 0;  // bit 4 of the bit field
    int extraValue = 0;
    uint8_t sessionCount = 0;
    bool isLive = true;
    bool isIFrame = false;
    bool extraFlag = false;
    uint16_t codec = 0;

private:
    void dropVideoData();

    std::shared_ptr<void> m_keeper;  // set while videoData is shared rather than owned
    bool m_hasLayout = false;
    I420Layout m_layout;
};

}  // namespace pbase
