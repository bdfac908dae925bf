#pragma once
// Decoders of the live video path.

#include "pbase/PBObject.h"

#include <cstddef>
#include <cstdint>

struct AVCodec;
struct AVBufferPool;
struct AVBufferRef;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace pbase {

class PBVideoFrame;

class VideoDecoder : public PBObject {
public:
    ~VideoDecoder() override = default;
    // Decodes the frame's encoded bytes in place; 0 when the frame now holds a decoded picture.
    virtual int processVideoFrame(PBVideoFrame* frame) = 0;
};

// H.264 / H.265 decoding with FFmpeg into I420 (Y, then U, then V). Decoded frames share pooled
// buffers of the decoder's (PBVideoFrame::shareVideoData), which stay valid after the decoder is
// gone, and carry where the planes lie in them (PBVideoFrame::planeLayout). 8-bit 4:2:0 pictures
// of even sizes are decoded straight into such buffers: where the stream codes rows or columns
// beyond the picture shown (1080 lines coded as 1088) every plane keeps them, rows as long as the
// picture is wide where FFmpeg's alignment allows; where nothing is coded beyond it and the
// alignment allows such rows, the planes are packed. Other pictures (small ones whose rows do not
// suit the alignment, other samplings) are converted or copied into packed buffers. The buffers
// decoded into are carved out of stretches of memory that ask the system for 2 MB pages (fewer
// page-table walks for the decoder's and the views' reads), backed only where used.
class FFVideoDecoder : public VideoDecoder {
public:
    // Decoded pictures larger than this many pixels are refused (a malformed stream cannot make
    // the decoder allocate gigabytes); 8192 x 4320.
    static constexpr int64_t kMaxPixels = 8192LL * 4320LL;
    // Zero bytes kept after the encoded data, as FFmpeg's bitstream readers expect.
    static const int kInputPadding;

    FFVideoDecoder();
    ~FFVideoDecoder() override;
    FFVideoDecoder(const FFVideoDecoder&) = delete;
    FFVideoDecoder& operator=(const FFVideoDecoder&) = delete;

    int processVideoFrame(PBVideoFrame* frame) override;

    // The frames the decoder is set up for, and how many times FFmpeg was set up.
    int width() const { return m_width; }
    int height() const { return m_height; }
    uint16_t codec() const { return m_codecId; }
    bool isReady() const { return m_ready; }
    int setupCount() const { return m_setupCount; }
    // Pictures copied out of FFmpeg's own buffers (the rest were decoded in place).
    int copiedCount() const { return m_copiedCount; }
    // The FFmpeg decoder in use ("h264", "hevc"), or "" when not set up.
    const char* decoderName() const;

private:
    bool initFFmpeg();
    void freeFFmpeg();
    bool packPicture(PBVideoFrame* frame);
    // The picture lies in one of our buffers: the frame shares it with the planes' layout.
    bool sharePicture(PBVideoFrame* frame);
    static int getPictureBuffer(AVCodecContext* context, AVFrame* picture, int flags);
    // The pool's maker of picture buffers (decoder thread): carved from m_arena, aligned for SIMD.
    static AVBufferRef* allocatePictureBuffer(void* opaque, size_t size);
    bool pictureBuffer(AVCodecContext* context, AVFrame* picture);

    const AVCodec* m_decoder = nullptr;
    AVCodecContext* m_context = nullptr;
    AVFrame* m_picture = nullptr;
    AVPacket* m_packet = nullptr;
    bool m_ready = false;
    // The input buffer is reference-counted so that FFmpeg takes the packet without copying it.
    AVBufferRef* m_inputBuffer = nullptr;
    int m_inputCapacity = 0;
    int m_width = 0;
    int m_height = 0;
    uint16_t m_codecId = 0;

    // Pictures not in 8-bit 4:2:0 (monochrome, 4:2:2, 4:4:4, 10-bit) are converted first.
    SwsContext* m_scaler = nullptr;
    AVFrame* m_converted = nullptr;
    int m_setupCount = 0;
    // Picture buffers of one size; pictures the decoder keeps as references and the one a frame
    // shares hold theirs until they let go.
    AVBufferPool* m_pool = nullptr;
    size_t m_poolBufferSize = 0;
    // Where the pool's buffers are carved from (held by the decoder while it carves from it).
    class PictureArena;
    PictureArena* m_arena = nullptr;
    int m_copiedCount = 0;
    // Buffers of copied pictures.
    AVBufferPool* m_copyPool = nullptr;
    size_t m_copyBufferSize = 0;
};

}  // namespace pbase
