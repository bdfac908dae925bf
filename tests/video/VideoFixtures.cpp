/*
 * Makes the test streams and reads their pictures back. encodeStream draws each picture into one
 * reused libavcodec frame, sends it to libx264 or libx265 and drains every packet into an
 * EncodedFrame, one per picture and in order. makeFrame wraps such a record in the header a camera
 * frame carries. On the decoded side, planeMeans averages each plane, and pictureIndex compares
 * the luma mean with lumaLevel to tell which flat picture came out.
 */
#include "tests/video/VideoFixtures.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <cmath>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace video_test {

// Levels go up by 3 from 30 and repeat every 64 pictures: index 0 gives 30, 5 gives 45, 63 gives
// 219, and 64 gives 30 again.
int lumaLevel(int index) { return 30 + (index % 64) * 3; }

namespace {

struct CodecContextDeleter {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};

// Mixes the bits with shifts, xors and multiplies; the same input always gives the same output, so
// a busy stream is drawn the same way each time.
uint32_t noise(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

// Fills every plane of the frame's format, stepping rows by linesize so row padding is left alone.
// Palette formats count as one plane. Chroma sizes round up, so a width of 321 with horizontal
// subsampling gives 161 columns.
void drawPicture(AVFrame* f, int index, bool busy) {
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(f->format));
    const int planes = (desc->flags & AV_PIX_FMT_FLAG_PAL) ? 1 : av_pix_fmt_count_planes(static_cast<AVPixelFormat>(f->format));
    const bool wide = desc->comp[0].depth > 8;
    for (int p = 0; p < planes; ++p) {
        const int w = p == 0 ? f->width : AV_CEIL_RSHIFT(f->width, desc->log2_chroma_w);
        const int h = p == 0 ? f->height : AV_CEIL_RSHIFT(f->height, desc->log2_chroma_h);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                int v;
                if (p == 0) {
                    if (busy) {
                        // Texture that moves right and down, with a bright block moving across.
                        const int sx = x + index * 3, sy = y + index * 2;
                        // Noise per 4 x 4 cell gives 64 to 159, and a 32-pixel checker adds 40 on
                        // alternate squares; the texture shifts 3 pixels right and 2 down per
                        // picture.
                        v = 64 + static_cast<int>(noise(static_cast<uint32_t>((sy / 4) * 4099 + sx / 4)) % 96) +
                            ((sx / 32 + sy / 32) % 2) * 40;
                        // The 64-pixel block's left edge cycles within w - 64, so the block stays
                        // inside the picture; pictures 64 or fewer pixels wide use modulus 1,
                        // which keeps it at column 0.
                        const int bx = (index * 11) % (w > 64 ? w - 64 : 1);
                        if (x >= bx && x < bx + 64 && y >= h / 3 && y < h / 3 + 64) v = 230;
                    } else {
                        // A flat level with a faint moving stripe, so every picture differs.
                        v = lumaLevel(index) + (((x + index * 4) / 16) % 2 ? 2 : -2);
                    }
                } else {
                    v = p == 1 ? kChromaU : kChromaV;
                    if (busy) v += static_cast<int>((x / 8 + y / 8 + index) % 16) - 8;
                }
                // Formats deeper than 8 bits take 16-bit samples scaled by 4, so a chroma value of
                // 90 is stored as 360.
                if (wide) {
                    reinterpret_cast<uint16_t*>(f->data[p] + y * f->linesize[p])[x] = static_cast<uint16_t>(v << 2);
                } else {
                    f->data[p][y * f->linesize[p] + x] = static_cast<uint8_t>(v);
                }
            }
        }
    }
}

// Pulls every packet the encoder has ready and stops at the first nonzero return; the bytes are
// copied because the packet is unreferenced and then reused.
void drain(AVCodecContext* ctx, AVPacket* pkt, std::vector<EncodedFrame>& out) {
    while (avcodec_receive_packet(ctx, pkt) == 0) {
        EncodedFrame e;
        e.data.assign(pkt->data, pkt->data + pkt->size);
        e.key = (pkt->flags & AV_PKT_FLAG_KEY) != 0;
        out.push_back(std::move(e));
        av_packet_unref(pkt);
    }
}

}  // namespace

std::vector<EncodedFrame> encodeStream(const StreamSpec& spec) {
    av_log_set_level(AV_LOG_ERROR);
    const bool hevc = spec.codec == kH265;
    const AVCodec* codec = avcodec_find_encoder_by_name(hevc ? "libx265" : "libx264");
    if (!codec) throw std::runtime_error(hevc ? "no libx265 encoder" : "no libx264 encoder");
    std::unique_ptr<AVCodecContext, CodecContextDeleter> ctx(avcodec_alloc_context3(codec));
    const AVPixelFormat format = av_get_pix_fmt(spec.pixelFormat);
    if (!ctx || format == AV_PIX_FMT_NONE) throw std::runtime_error("cannot set up the encoder");
    ctx->width = spec.width;
    ctx->height = spec.height;
    ctx->time_base = AVRational{1, 25};
    ctx->framerate = AVRational{25, 1};
    ctx->pix_fmt = format;
    // Equal gop and keyint_min with no B-frames keep packets in picture order, one per picture,
    // which the count check at the end relies on.
    ctx->gop_size = spec.gop;
    ctx->keyint_min = spec.gop;
    ctx->max_b_frames = 0;
    ctx->thread_count = spec.encoderThreads;
    // A set bit rate also caps the rate, with a buffer of one second's bits; without one, the crf
    // options below give constant quality.
    if (spec.bitRate > 0) {
        ctx->bit_rate = spec.bitRate;
        ctx->rc_max_rate = spec.bitRate;
        ctx->rc_buffer_size = static_cast<int>(spec.bitRate);
    }
    av_opt_set(ctx->priv_data, "preset", spec.busy && !hevc ? "veryfast" : "ultrafast", 0);
    av_opt_set(ctx->priv_data, "tune", "zerolatency", 0);
    if (hevc) {
        // scenecut=0 here and in the x264 parameters stops key frames outside the gop; with a
        // single thread, x265's pools and frame threads are turned off as well.
        std::string params = std::string("log-level=error:bframes=0:scenecut=0:") +
                             (spec.encoderThreads == 1 ? "pools=none:frame-threads=1:" : "") + "keyint=" +
                             std::to_string(spec.gop) + ":min-keyint=" + std::to_string(spec.gop);
        av_opt_set(ctx->priv_data, "x265-params", params.c_str(), 0);
        if (spec.bitRate == 0) av_opt_set(ctx->priv_data, "crf", "26", 0);
    } else {
        av_opt_set(ctx->priv_data, "x264-params", "scenecut=0:sliced-threads=0", 0);
        if (spec.bitRate == 0) av_opt_set(ctx->priv_data, "crf", "23", 0);
    }
    if (avcodec_open2(ctx.get(), codec, nullptr) < 0) throw std::runtime_error("cannot open the encoder");

    std::unique_ptr<AVFrame, FrameDeleter> frame(av_frame_alloc());
    std::unique_ptr<AVPacket, PacketDeleter> pkt(av_packet_alloc());
    frame->format = format;
    frame->width = spec.width;
    frame->height = spec.height;
    if (av_frame_get_buffer(frame.get(), 0) < 0) throw std::runtime_error("cannot allocate a picture");

    std::vector<EncodedFrame> out;
    for (int i = 0; i < spec.frames; ++i) {
        if (av_frame_make_writable(frame.get()) < 0) throw std::runtime_error("picture not writable");
        drawPicture(frame.get(), i, spec.busy);
        frame->pts = i;
        // Forces an intra picture at each gop start: with gop 4, pictures 0, 4 and 8.
        frame->pict_type = i % spec.gop == 0 ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
        if (avcodec_send_frame(ctx.get(), frame.get()) < 0) throw std::runtime_error("encoding failed");
        drain(ctx.get(), pkt.get(), out);
    }
    // A null frame flushes the encoder, so pictures it still holds come out before the count
    // check.
    avcodec_send_frame(ctx.get(), nullptr);
    drain(ctx.get(), pkt.get(), out);
    if (static_cast<int>(out.size()) != spec.frames) throw std::runtime_error("encoder gave another frame count");
    return out;
}

// Fills the header a receive thread would: flag bit 1 for key frames, 16-bit sizes, and the
// timestamp split so 12345 ms becomes 12 s and 345 ms. The caller owns the returned frame.
pbase::PBVideoFrame* makeFrame(const std::string& cameraID, const EncodedFrame& encoded, uint16_t seq,
                               uint32_t timestampMs, int width, int height, uint16_t codec) {
    pbase::frameInfo info{};
    info.codec_id = codec;
    info.flags = encoded.key ? 1 : 0;
    info.seqNumber = seq;
    info.width = static_cast<uint16_t>(width);
    info.height = static_cast<uint16_t>(height);
    info.timestamp = timestampMs / 1000;
    info.timestamp_ms = timestampMs % 1000;
    return new pbase::PBVideoFrame(cameraID, encoded.data.data(), static_cast<int>(encoded.data.size()), info);
}

// Returns all zeros when the frame has no data or fewer bytes than its layout needs. Rows are read
// through plane and planeStride, so padded decoder buffers average only the shown samples; chroma
// is w/2 by h/2, which is 160 x 120 for a 320 x 240 picture.
PlaneMeans planeMeans(const pbase::PBVideoFrame& frame) {
    PlaneMeans m;
    const int w = frame.width, h = frame.height;
    const int64_t extent = frame.planeLayout().Extent(w, h);
    if (!frame.videoData || extent == 0 || frame.dataSize < extent) return m;
    auto mean = [&](int plane) {
        const int pw = plane ? w / 2 : w, ph = plane ? h / 2 : h;
        uint64_t sum = 0;
        for (int y = 0; y < ph; ++y) {
            const uint8_t* row = frame.plane(plane) + static_cast<ptrdiff_t>(y) * frame.planeStride(plane);
            for (int x = 0; x < pw; ++x) sum += row[x];
        }
        const uint64_t n = static_cast<uint64_t>(pw) * static_cast<uint64_t>(ph);
        return n ? static_cast<double>(sum) / static_cast<double>(n) : 0.0;
    };
    m.y = mean(0);
    m.u = mean(1);
    m.v = mean(2);
    return m;
}

int pictureIndex(const pbase::PBVideoFrame& frame, int frames) {
    const double y = planeMeans(frame).y;
    int best = -1;
    double bestDiff = 1e9;
    for (int i = 0; i < frames; ++i) {
        const double d = std::abs(y - lumaLevel(i));
        if (d < bestDiff) {
            bestDiff = d;
            best = i;
        }
    }
    return bestDiff <= 1.5 ? best : -1;
}

}  // namespace video_test
