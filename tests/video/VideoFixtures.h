#pragma once
// Camera-like H.264 / H.265 streams encoded with libavcodec at test time, and frames made of them.

#include "pbase/video/PBVideoFrame.h"

#include <cstdint>
#include <string>
#include <vector>

namespace video_test {

constexpr uint16_t kH264 = 78;
constexpr uint16_t kH265 = 81;

struct StreamSpec {
    uint16_t codec = kH264;
    int width = 320;
    int height = 240;
    int frames = 30;
    int gop = 10;                // a key frame every gop frames
    const char* pixelFormat = "yuv420p";
    bool busy = false;           // textured moving picture (benchmarks) instead of flat levels
    int64_t bitRate = 0;         // 0: constant quality
    int encoderThreads = 1;      // 0: as many as the encoder likes (large benchmark streams)
};

struct EncodedFrame {
    std::vector<uint8_t> data;
    bool key = false;
};

// Encodes spec.frames pictures; throws std::runtime_error when the encoder is missing or fails.
std::vector<EncodedFrame> encodeStream(const StreamSpec& spec);

// The mean luma and chroma that flat picture number i carries (identifies decoded pictures).
int lumaLevel(int index);
constexpr int kChromaU = 90;
constexpr int kChromaV = 160;

// A frame as a receive thread makes it.
pbase::PBVideoFrame* makeFrame(const std::string& cameraID, const EncodedFrame& encoded, uint16_t seq,
                               uint32_t timestampMs, int width, int height, uint16_t codec);

// Means of the Y, U and V planes of a decoded picture (read through its plane layout).
struct PlaneMeans {
    double y = 0, u = 0, v = 0;
};
PlaneMeans planeMeans(const pbase::PBVideoFrame& frame);

// Picture number whose level is nearest to the mean luma.
int pictureIndex(const pbase::PBVideoFrame& frame, int frames);

}  // namespace video_test
