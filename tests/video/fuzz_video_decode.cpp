// Random camera frames (header and payload) through a processor's intake and decode passes.
//
// Input: a series of records, each a 24-byte frame header, a 16-bit payload length and the payload.

#include "pbase/video/PBVideoFrame.h"
#include "pbase/video/VideoProcessor.h"

extern "C" {
#include <libavutil/log.h>
}

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

class StillClock : public pbase::VideoClock {
public:
    uint32_t tickMs() override { return now += 7; }
    void sleep(int) override {}
    uint32_t now = 1;
};

class Touch : public pbase::VideoProcessorHandler {
public:
    void onVideoFrameDecoded(pbase::PBVideoFrame* frame) override {
        // The bytes span exactly the planes as the picture's layout places them (packed, or rows
        // of a decoder's buffer with padding), and every byte of every row shown is readable.
        const I420Layout layout = frame->planeLayout();
        if (!frame->videoData || frame->dataSize != layout.Extent(frame->width, frame->height)) __builtin_trap();
        unsigned sum = 0;
        for (int p = 0; p < 3; ++p) {
            const int w = p ? frame->width / 2 : frame->width;
            const int h = p ? frame->height / 2 : frame->height;
            const uint8_t* row = frame->plane(p);
            for (int y = 0; y < h; ++y, row += frame->planeStride(p))
                for (int x = 0; x < w; ++x) sum += row[x];
        }
        sink += sum;
    }
    unsigned sink = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        av_log_set_level(AV_LOG_QUIET);
        return true;
    }();
    (void)quiet;
    Touch touch;
    pbase::VideoPathOptions options;
    options.clock = std::make_shared<StillClock>();
    options.decodeThread = false;
    pbase::VideoProcessor processor("fuzz", &touch, options);
    processor.start();
    size_t pos = 0;
    int records = 0;
    while (pos + sizeof(pbase::frameInfo) + 2 <= size && records++ < 64) {
        pbase::frameInfo info;
        std::memcpy(&info, data + pos, sizeof info);
        pos += sizeof info;
        size_t length = static_cast<size_t>(data[pos]) | static_cast<size_t>(data[pos + 1]) << 8;
        pos += 2;
        if (length > size - pos) length = size - pos;
        // Keep the codec among the ones a camera sends, but let the rest of the header run free.
        if (info.codec_id & 1) info.codec_id = 81;
        auto* frame = new pbase::PBVideoFrame("fuzz", data + pos, static_cast<int>(length), info);
        pos += length;
        processor.processVideoFrame(frame);
        processor.decodeVideo();
    }
    while (processor.queuedFrames() > 0) processor.decodeVideo();
    processor.stop();
    return 0;
}
