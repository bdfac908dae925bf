#include "pbase/PBLog.h"
#include "pbase/media/FFmpegLog.h"
#include "pbase/video/PBVideoFrame.h"
#include "pbase/video/VideoDecoder.h"
#include "pbase/video/StreamCopy.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#if defined(__SANITIZE_ADDRESS__)
#define OMD_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OMD_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef OMD_ADDRESS_SANITIZER
#define OMD_ADDRESS_SANITIZER 0
#endif

namespace pbase {

namespace {
constexpr uint16_t kCodecH265 = 81;

}  // namespace

// Picture buffers carved one after another out of one stretch of address space that asks the
// kernel for 2 MB pages (transparent huge pages, where the system gives them to memory that asks):
// the decoder's reads of its reference pictures and a view's scaling of each new picture then
// walk a handful of page-table entries instead of hundreds (a 720p picture spans 340 pages of 4 KB).
// The stretch is only reserved: the pages the buffers touch are all that is backed, so the memory
// is that of the buffers plus at most one page partly used per stretch. Each buffer keeps its
// stretch; the stretch goes when the decoder and every buffer carved from it have let go.
class FFVideoDecoder::PictureArena {
public:
    static constexpr size_t kPictures = 8;  // buffers a stretch holds; a decoder rarely needs more
    static constexpr size_t kHugePage = size_t(2) << 20;

    // A stretch for kPictures buffers of `bufferSize` bytes, held by the caller; null when no
    // address space could be reserved.
    static PictureArena* create(size_t bufferSize) {
        const size_t slot = (bufferSize + 63) & ~size_t(63);  // FFmpeg's SIMD alignment
        if (slot == 0 || slot > (SIZE_MAX - 2 * kHugePage) / kPictures) return nullptr;
        const size_t size = (slot * kPictures + kHugePage - 1) & ~(kHugePage - 1);
        // One huge page more than used, so that the buffers can start on a huge page's border.
        const size_t reserved = size + kHugePage;
        void* area =
            mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (area == MAP_FAILED) return nullptr;
        auto* begin = static_cast<uint8_t*>(area);
        uint8_t* base = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(begin) + kHugePage - 1) &
                                                   ~uintptr_t(kHugePage - 1));
        // Without huge pages for this memory (switched off, or not built in) the stretch is used
        // with ordinary pages.
        (void)madvise(base, size, MADV_HUGEPAGE);
        return new PictureArena(begin, reserved, base, slot);
    }

    // A buffer of the stretch (decoder thread, through its pool), holding the stretch; null when
    // the stretch is used up.
    AVBufferRef* allocate(size_t bufferSize) {
        if (bufferSize > m_slot || m_next >= kPictures) return nullptr;
        uint8_t* data = m_base + m_next * m_slot;
        m_refs.fetch_add(1);
        AVBufferRef* ref = av_buffer_create(data, bufferSize, &PictureArena::bufferFreed, this, 0);
        if (!ref) {
            release();
            return nullptr;
        }
        ++m_next;
        return ref;
    }

    // Lets go of one hold (the decoder's or a buffer's); the last one unmaps the stretch.
    void release() {
        if (m_refs.fetch_sub(1) == 1) {
            munmap(m_area, m_reserved);
            delete this;
        }
    }

private:
    PictureArena(uint8_t* area, size_t reserved, uint8_t* base, size_t slot)
        : m_area(area), m_reserved(reserved), m_base(base), m_slot(slot) {}
    ~PictureArena() = default;

    // Any thread: a buffer's last reference went.
    static void bufferFreed(void* opaque, uint8_t*) { static_cast<PictureArena*>(opaque)->release(); }

    uint8_t* const m_area;
    const size_t m_reserved;
    uint8_t* const m_base;
    const size_t m_slot;
    size_t m_next = 0;           // decoder thread only
    std::atomic<int> m_refs{1};  // the creator's hold and one per buffer carved
};

const int FFVideoDecoder::kInputPadding = AV_INPUT_BUFFER_PADDING_SIZE;

AVBufferRef* FFVideoDecoder::allocatePictureBuffer(void* opaque, size_t size) {
    auto* self = static_cast<FFVideoDecoder*>(opaque);
#if !OMD_ADDRESS_SANITIZER
    // A used-up stretch leaves its place to a new one (it stays while its buffers live).
    if (self->m_arena) {
        if (AVBufferRef* ref = self->m_arena->allocate(size)) return ref;
        self->m_arena->release();
        self->m_arena = nullptr;
    }
    self->m_arena = PictureArena::create(size);
    if (self->m_arena) {
        if (AVBufferRef* ref = self->m_arena->allocate(size)) return ref;
    }
#else
    (void)self;
#endif
    // AddressSanitizer watches only the allocator's memory: there the buffers come from it.
    return av_buffer_alloc(size);
}

FFVideoDecoder::FFVideoDecoder() = default;

FFVideoDecoder::~FFVideoDecoder() {
    freeFFmpeg();
    av_packet_free(&m_packet);
    av_frame_free(&m_converted);
    sws_freeContext(m_scaler);
    av_buffer_unref(&m_inputBuffer);
    // Buffers still held elsewhere (frames, views) go when they are let go.
    av_buffer_pool_uninit(&m_pool);
    if (m_arena) m_arena->release();
    av_buffer_pool_uninit(&m_copyPool);
}

const char* FFVideoDecoder::decoderName() const { return m_ready && m_decoder ? m_decoder->name : ""; }

void FFVideoDecoder::freeFFmpeg() {
    av_frame_free(&m_picture);
    avcodec_free_context(&m_context);
    m_decoder = nullptr;
}

bool FFVideoDecoder::initFFmpeg() {
    m_ready = false;
    freeFFmpeg();
    useFFmpegLog();
    m_decoder = avcodec_find_decoder(m_codecId == kCodecH265 ? AV_CODEC_ID_HEVC : AV_CODEC_ID_H264);
    if (!m_decoder) {
        PB_LOG(3, 16, "Can not find H264 decoder");
        return false;
    }
    m_context = avcodec_alloc_context3(m_decoder);
    if (!m_context) {
        PB_LOG(3, 16, "Can not create codec context");
        m_decoder = nullptr;
        return false;
    }
    // Every packet gives its picture at once; one decoding thread per camera.
    m_context->flags |= AV_CODEC_FLAG_LOW_DELAY;
    m_context->pix_fmt = AV_PIX_FMT_YUV420P;
    m_context->thread_count = 1;
    // the picture buffers come from our own allocator, which frame threads may not share
    m_context->thread_type = FF_THREAD_SLICE;
    m_context->max_pixels = kMaxPixels;
    m_context->opaque = this;
    m_context->get_buffer2 = &FFVideoDecoder::getPictureBuffer;
    if (avcodec_open2(m_context, m_decoder, nullptr) < 0) {
        PB_LOG(3, 16, "Can not open codec");
        freeFFmpeg();
        return false;
    }
    m_picture = av_frame_alloc();
    if (!m_packet) m_packet = av_packet_alloc();
    if (!m_picture || !m_packet) {
        PB_LOG(3, 16, "Can not allocate frame");
        freeFFmpeg();
        return false;
    }
    ++m_setupCount;
    m_ready = true;
    return true;
}

int FFVideoDecoder::processVideoFrame(PBVideoFrame* frame) {
    if (!frame) return -1;
    if (frame->width != m_width || frame->height != m_height || frame->codec != m_codecId) {
        m_codecId = frame->codec;
        if (m_width != 0 && m_height != 0) initFFmpeg();
        m_width = frame->width;
        m_height = frame->height;
        PB_LOG(1, 16, "Video Frame Width Or Height Change,seqNumber:%d,isIFrame:%d", frame->seqNumber,
               frame->isIFrame ? 1 : 0);
    }
    if (!m_ready && !initFFmpeg()) return -1;
    if (!frame->videoData || frame->dataSize <= 0) {
        PB_LOG(2, 16, "videoFrame->videoData == NULL");
        return -1;
    }

    // The packet is read from our own buffer with zeroed padding after the data. The capacity only
    // grows; a buffer FFmpeg still holds is left to it and a new one taken.
    if (frame->dataSize > INT32_MAX - kInputPadding) return -1;
    const size_t needed = static_cast<size_t>(frame->dataSize) + static_cast<size_t>(kInputPadding);
    if (needed > static_cast<size_t>(m_inputCapacity) || !m_inputBuffer || !av_buffer_is_writable(m_inputBuffer)) {
        av_buffer_unref(&m_inputBuffer);
        const size_t capacity = std::max(needed, static_cast<size_t>(m_inputCapacity));
        m_inputBuffer = av_buffer_alloc(capacity);
        if (!m_inputBuffer) {
            m_inputCapacity = 0;
            return -1;
        }
        m_inputCapacity = static_cast<int>(capacity);
    }
    std::memcpy(m_inputBuffer->data, frame->videoData, static_cast<size_t>(frame->dataSize));
    std::memset(m_inputBuffer->data + frame->dataSize, 0, static_cast<size_t>(kInputPadding));
    m_packet->buf = av_buffer_ref(m_inputBuffer);
    if (!m_packet->buf) return -1;
    m_packet->data = m_inputBuffer->data;
    m_packet->size = frame->dataSize;

    int rc = avcodec_send_packet(m_context, m_packet);
    if (rc == AVERROR(EAGAIN)) {
        // A picture of an earlier packet is still waiting: it is stale now, take it out of the way.
        avcodec_receive_frame(m_context, m_picture);
        av_frame_unref(m_picture);
        rc = avcodec_send_packet(m_context, m_packet);
    }
    av_packet_unref(m_packet);
    if (rc >= 0) rc = avcodec_receive_frame(m_context, m_picture);
    if (rc < 0) {
        PB_LOG(2, 16, "Decode Video Frame ==> errCode:%d,seqNumber:%d,isIFrame:%d", rc, frame->seqNumber,
               frame->isIFrame ? 1 : 0);
        return -1;
    }
    const bool packed = sharePicture(frame) || packPicture(frame);
    av_frame_unref(m_picture);
    return packed ? 0 : -1;
}

int FFVideoDecoder::getPictureBuffer(AVCodecContext* context, AVFrame* picture, int flags) {
    auto* self = static_cast<FFVideoDecoder*>(context->opaque);
    if (self && self->pictureBuffer(context, picture)) return 0;
    return avcodec_default_get_buffer2(context, picture, flags);
}

bool FFVideoDecoder::pictureBuffer(AVCodecContext* context, AVFrame* picture) {
    if (picture->format != AV_PIX_FMT_YUV420P && picture->format != AV_PIX_FMT_YUVJ420P) return false;
    // The size asked for is the coded one: the decoder writes whole blocks, which may reach below
    // and right of the picture it shows (1080 lines are coded as 1088), and later pictures read
    // those rows as reference. Every plane keeps its coded rows.
    const int w = picture->width;
    const int h = picture->height;
    if (w <= 0 || h <= 0 || static_cast<int64_t>(w) * h > kMaxPixels) return false;
    // Rows of whole steps of FFmpeg's stride alignment on every plane (at least 64 bytes, the
    // widest SIMD stores), chroma rows half as long as luma rows; then every plane starts on such a
    // step too. Rows are as long as the picture is wide wherever that allows.
    int alignedWidth = w, alignedHeight = h;
    int linesizeAlign[AV_NUM_DATA_POINTERS] = {};
    avcodec_align_dimensions2(context, &alignedWidth, &alignedHeight, linesizeAlign);
    int step = 64;
    for (int i = 0; i < 3; ++i) step = std::max(step, linesizeAlign[i]);
    // A picture coded at the size it is shown whose rows cannot be as long as it is wide (small
    // ones, 320 x 240) is copied packed instead: the copy costs little, and the frame then holds
    // width*height*3/2 bytes like every packed picture.
    const bool codedBeyond = w > context->width || h > context->height;
    if (!codedBeyond && w % (2 * step) != 0) return false;
    const int64_t lumaStride = (static_cast<int64_t>(w) + 2 * step - 1) / (2 * step) * (2 * step);
    const int64_t chromaStride = lumaStride / 2;
    const int64_t chromaRows = (h + 1) / 2;
    const int64_t uOffset = lumaStride * h;
    const int64_t vOffset = uOffset + chromaStride * chromaRows;
    // A few rows and bytes beyond the last plane: some motion compensation reads a row too many.
    const int64_t size = vOffset + chromaStride * chromaRows + 4 * lumaStride + 256;
    if (size > INT32_MAX) return false;
    if (!m_pool || m_poolBufferSize != static_cast<size_t>(size)) {
        av_buffer_pool_uninit(&m_pool);
        // Buffers of another size come from a stretch of their own.
        if (m_arena) m_arena->release();
        m_arena = nullptr;
        m_pool = av_buffer_pool_init2(static_cast<size_t>(size), this, &FFVideoDecoder::allocatePictureBuffer, nullptr);
        m_poolBufferSize = m_pool ? static_cast<size_t>(size) : 0;
        if (!m_pool) return false;
    }
    AVBufferRef* buffer = av_buffer_pool_get(m_pool);
    if (!buffer) return false;
    picture->buf[0] = buffer;
    picture->data[0] = buffer->data;
    picture->data[1] = buffer->data + uOffset;
    picture->data[2] = buffer->data + vOffset;
    picture->linesize[0] = static_cast<int>(lumaStride);
    picture->linesize[1] = static_cast<int>(chromaStride);
    picture->linesize[2] = static_cast<int>(chromaStride);
    picture->extended_data = picture->data;
    return true;
}

bool FFVideoDecoder::sharePicture(PBVideoFrame* frame) {
    const AVFrame* p = m_picture;
    const int w = p->width;
    const int h = p->height;
    if (!m_pool || !p->buf[0] || p->buf[1] || w <= 0 || h <= 0 || (w | h) & 1) return false;
    if (p->format != AV_PIX_FMT_YUV420P && p->format != AV_PIX_FMT_YUVJ420P) return false;
    // One of our buffers; the picture (cropped to what is shown) lies in it as its planes say.
    const AVBufferRef* buffer = p->buf[0];
    if (static_cast<size_t>(buffer->size) != m_poolBufferSize) return false;
    const uint8_t* begin = buffer->data;
    const uint8_t* end = begin + buffer->size;
    const uint8_t* base = p->data[0];
    if (base < begin || base >= end) return false;
    I420Layout layout;
    for (int i = 0; i < 3; ++i) {
        if (p->data[i] < base || p->data[i] >= end || p->linesize[i] <= 0) return false;
        layout.offset[i] = static_cast<int>(p->data[i] - base);
        layout.stride[i] = p->linesize[i];
    }
    const int64_t extent = layout.Extent(w, h);
    if (extent <= 0 || extent > end - base) return false;
    AVBufferRef* ref = av_buffer_ref(p->buf[0]);
    if (!ref) return false;
    std::shared_ptr<void> keeper(ref, [](void* r) {
        auto* b = static_cast<AVBufferRef*>(r);
        av_buffer_unref(&b);
    });
    frame->encodedSize = frame->dataSize;
    if (!frame->shareVideoData(p->data[0], static_cast<int>(extent), std::move(keeper), layout)) return false;
    frame->width = w;
    frame->height = h;
    return true;
}

bool FFVideoDecoder::packPicture(PBVideoFrame* frame) {
    const AVFrame* src = m_picture;
    const int w = src->width;
    const int h = src->height;
    if (w <= 0 || h <= 0 || static_cast<int64_t>(w) * h > kMaxPixels) return false;

    if (src->format != AV_PIX_FMT_YUV420P && src->format != AV_PIX_FMT_YUVJ420P) {
        m_scaler = sws_getCachedContext(m_scaler, w, h, static_cast<AVPixelFormat>(src->format), w, h,
                                        AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!m_scaler) {
            PB_LOG(2, 16, "no conversion from pixel format %d", src->format);
            return false;
        }
        // Sample values pass as they are (like the 4:2:0 copy below): no range expansion, which
        // would otherwise brighten or darken monochrome pictures.
        int* invTable = nullptr;
        int* table = nullptr;
        int srcRange = 0, dstRange = 0, brightness = 0, contrast = 0, saturation = 0;
        if (sws_getColorspaceDetails(m_scaler, &invTable, &srcRange, &table, &dstRange, &brightness, &contrast,
                                     &saturation) >= 0)
            sws_setColorspaceDetails(m_scaler, invTable, 0, table, 0, brightness, contrast, saturation);
        if (!m_converted || m_converted->width != w || m_converted->height != h) {
            av_frame_free(&m_converted);
            m_converted = av_frame_alloc();
            if (!m_converted) return false;
            m_converted->format = AV_PIX_FMT_YUV420P;
            m_converted->width = w;
            m_converted->height = h;
            if (av_frame_get_buffer(m_converted, 0) < 0) {
                av_frame_free(&m_converted);
                return false;
            }
        }
        if (sws_scale(m_scaler, src->data, src->linesize, 0, h, m_converted->data, m_converted->linesize) != h)
            return false;
        src = m_converted;
    }

    const int cw = w / 2;
    const int ch = h / 2;
    const size_t ySize = static_cast<size_t>(w) * static_cast<size_t>(h);
    const size_t cSize = static_cast<size_t>(cw) * static_cast<size_t>(ch);
    const size_t total = ySize + 2 * cSize;
    // Into a buffer of our own, which the frame shares too: whoever keeps the picture (a view)
    // keeps the buffer rather than another copy. Buffers come back to the pool when let go, so
    // no fresh pages are faulted in for every picture.
    if (!m_copyPool || m_copyBufferSize != total) {
        av_buffer_pool_uninit(&m_copyPool);
        m_copyPool = av_buffer_pool_init(total, nullptr);
        m_copyBufferSize = m_copyPool ? total : 0;
        if (!m_copyPool) return false;
    }
    AVBufferRef* buffer = av_buffer_pool_get(m_copyPool);
    if (!buffer) return false;
    std::shared_ptr<void> keeper(buffer, [](void* r) {
        auto* b = static_cast<AVBufferRef*>(r);
        av_buffer_unref(&b);
    });
    uint8_t* out = buffer->data;
    // Row by row at each plane's stride (at most the plane's width of each row); a plane without
    // row padding goes in one piece. The copy is not read again on this thread, so it bypasses
    // the cache.
    uint8_t* dst = out;
    const int widths[3] = {w, cw, cw};
    const int heights[3] = {h, ch, ch};
    for (int plane = 0; plane < 3; ++plane) {
        const int pw = widths[plane], ph = heights[plane], stride = src->linesize[plane];
        const size_t planeSize = static_cast<size_t>(pw) * static_cast<size_t>(ph);
        if (stride == pw) {
            StreamCopy(dst, src->data[plane], planeSize);
        } else {
            for (int y = 0; y < ph; ++y)
                StreamCopy(dst + static_cast<size_t>(y) * pw, src->data[plane] + static_cast<ptrdiff_t>(y) * stride,
                           static_cast<size_t>(pw));
        }
        dst += planeSize;
    }
    StreamCopyDone();
    ++m_copiedCount;

    I420Layout layout;
    layout.offset[1] = static_cast<int>(ySize);
    layout.offset[2] = static_cast<int>(ySize + cSize);
    layout.stride[0] = w;
    layout.stride[1] = layout.stride[2] = cw;
    frame->encodedSize = frame->dataSize;
    if (!frame->shareVideoData(out, static_cast<int>(total), std::move(keeper), layout)) return false;
    frame->width = w;
    frame->height = h;
    return true;
}

}  // namespace pbase
