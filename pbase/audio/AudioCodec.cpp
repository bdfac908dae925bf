/*
 * Provides the audio codecs behind one process(in, inLength, out, outLength) call: a plain copy,
 * AAC decoding through the neaacdec library, AAC encoding through FFmpeg with each packet wrapped
 * in ADTS into the caller's buffer, and G.726 encoding. For the AAC decoder and encoder,
 * *outLength is the output capacity on entry. For all four codecs, *outLength holds the bytes
 * produced on return, with 0 meaning nothing came out. The decoder and both encoders open
 * themselves on their first process call and keep state between calls, so each object follows one
 * stream in order.
 */
#include "pbase/audio/AudioCodec.h"

#include "pbase/PBLog.h"
#include "pbase/media/FFmpegLog.h"

#include <neaacdec.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
}

#include <cstdlib>
#include <cstring>

namespace pbase {

// Copies inLength bytes unchanged. The incoming *outLength is not read as a capacity, so out must
// hold at least inLength bytes.
void AudioCodec::process(const void* in, int inLength, void* out, int* outLength) {
    if (!in || !out || !outLength) return;
    if (inLength > 0) std::memcpy(out, in, static_cast<size_t>(inLength));
    *outLength = inLength;
}

// ---- AAC decoding ----

AACDecoder::AACDecoder() : m_frameInfo(new NeAACDecFrameInfo()) {}

// Releases the decoder handle through close, then frees the frame-info block allocated in the
// constructor.
AACDecoder::~AACDecoder() {
    close();
    delete m_frameInfo;
}

// A handle that is already open is kept. The call returns -1 only when the library cannot create
// one.
int AACDecoder::open() {
    if (!m_handle) m_handle = NeAACDecOpen();
    return m_handle ? 0 : -1;
}

void AACDecoder::close() {
    if (m_handle) NeAACDecClose(static_cast<NeAACDecHandle>(m_handle));
    m_handle = nullptr;
    // Clearing this makes the next process call look for a stream start again before decoding
    // anything.
    m_initialised = false;
}

void AACDecoder::process(const void* in, int inLength, void* out, int* outLength) {
    if (!outLength) return;
    const int capacity = *outLength;
    if (!in || !out || inLength <= 0 || capacity <= 0) {
        *outLength = 0;
        return;
    }
    if (!m_handle) open();
    if (!m_handle) return;
    // The library takes non-const buffer pointers.
    auto* buffer = static_cast<unsigned char*>(const_cast<void*>(in));
    if (!m_initialised) {
        // Initialised from a real stream start only: from anything else the library falls
        // back to a raw stream of its default format and would reject every later frame.
        const bool adts = inLength >= 7 && buffer[0] == 0xFF && (buffer[1] & 0xF6) == 0xF0;
        const bool adif = inLength >= 4 && std::memcmp(buffer, "ADIF", 4) == 0;
        if (!adts && !adif) {
            PB_LOG(2, 32, "AAC stream start not recognised, waiting for the next frame");
            *outLength = 0;
            return;
        }
        unsigned long rate = 0;
        unsigned char channels = 0;
        // The rate and channels reported here are not kept. m_outRate and m_outChannels are taken
        // from each decoded frame instead.
        const long rc = NeAACDecInit(static_cast<NeAACDecHandle>(m_handle), buffer,
                                     static_cast<unsigned long>(inLength), &rate, &channels);
        if (rc < 0) {
            // A damaged first buffer would leave the decoder unusable for the whole listen:
            // start again with a fresh decoder at the next buffer.
            PB_LOG(2, 32, "AAC stream start not recognised (%ld), waiting for the next frame", rc);
            close();
            *outLength = 0;
            return;
        }
        m_initialised = true;
    }
    // Cleared before each call, so error and samples describe only this frame.
    std::memset(m_frameInfo, 0, sizeof *m_frameInfo);
    NeAACDecDecode2(static_cast<NeAACDecHandle>(m_handle), m_frameInfo, buffer, static_cast<unsigned long>(inLength),
                    &out, static_cast<unsigned long>(capacity));
    // An error or empty frame yields 0 bytes but leaves the decoder initialised, so a single bad
    // frame does not force another search for a stream start.
    if (m_frameInfo->error != 0 || m_frameInfo->samples == 0) {
        *outLength = 0;
        return;
    }
    // samples counts all channels, at two bytes each. For example, 1024 samples per channel in
    // stereo gives 2048 samples and 4096 bytes; if the capacity were 4000, *outLength would be 0.
    const unsigned long bytes = m_frameInfo->samples * 2;
    *outLength = bytes <= static_cast<unsigned long>(capacity) ? static_cast<int>(bytes) : 0;
    // These are updated only after a frame that decoded, so they are worth reading only after a
    // non-zero *outLength.
    m_outRate = static_cast<int>(m_frameInfo->samplerate);
    m_outChannels = m_frameInfo->channels;
}

// ---- AAC encoding ----

namespace {
// libavformat's output callback: appends the muxed bytes to the caller's buffer while they fit.
int writeFramed(void* opaque, uint8_t* data, int size) {
    // Returning size even when bytes are dropped lets libavformat treat the write as complete. The
    // overflow flag is how receive learns the packet was lost, and receive then counts none of its
    // bytes.
    auto* framed = static_cast<AACEncoder::Framed*>(opaque);
    if (framed->overflow || !framed->data || framed->size + size > framed->capacity) {
        framed->overflow = true;
        return size;
    }
    std::memcpy(framed->data + framed->size, data, static_cast<size_t>(size));
    framed->size += size;
    return size;
}
}  // namespace

AACEncoder::AACEncoder() = default;

AACEncoder::~AACEncoder() { close(); }

// Does nothing when already open. On any failure, everything allocated so far is freed and
// m_handle stays null, so the next process call tries again.
int AACEncoder::open() {
    if (m_handle) return 0;
    useFFmpegLog();
    const AVCodec* codec = avcodec_find_encoder_by_name("aac");
    if (!codec) {
        PB_LOG(4, 32, "no AAC encoder");
        return -1;
    }
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    if (!ctx) return -1;
    ctx->sample_rate = sampleRate;
    av_channel_layout_default(&ctx->ch_layout, channels);
    ctx->sample_fmt = AV_SAMPLE_FMT_FLTP;
    ctx->profile = FF_PROFILE_AAC_LOW;
    // 32 kbit/s per channel, so stereo gets 64000.
    ctx->bit_rate = 32000 * channels;
    ctx->time_base = AVRational{1, sampleRate};
    ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;  // the stream description the ADTS muxer needs
    if (avcodec_open2(ctx, codec, nullptr) < 0) {
        PB_LOG(4, 32, "cannot open the AAC encoder");
        avcodec_free_context(&ctx);
        return -1;
    }
    m_frame = av_frame_alloc();
    m_packet = av_packet_alloc();
    if (!m_frame || !m_packet) {
        av_frame_free(&m_frame);
        av_packet_free(&m_packet);
        avcodec_free_context(&ctx);
        return -1;
    }
    m_frame->format = AV_SAMPLE_FMT_FLTP;
    m_frame->sample_rate = sampleRate;
    av_channel_layout_copy(&m_frame->ch_layout, &ctx->ch_layout);
    // Sized for one full encoder frame of frame_size samples per channel.
    m_frame->nb_samples = ctx->frame_size;
    if (av_frame_get_buffer(m_frame, 0) < 0) {
        av_frame_free(&m_frame);
        av_packet_free(&m_packet);
        avcodec_free_context(&ctx);
        return -1;
    }
    // From here on, nb_samples counts the samples filled so far. process sends the frame once the
    // count reaches frame_size.
    m_frame->nb_samples = 0;
    if (!openFramer(ctx)) {
        PB_LOG(4, 32, "cannot open the ADTS muxer");
        av_frame_free(&m_frame);
        av_packet_free(&m_packet);
        avcodec_free_context(&ctx);
        return -1;
    }
    m_handle = ctx;
    m_pts = 0;
    // This is the sample count per full frame across channels; a frame_size of 1024 with stereo
    // would give 2048.
    inputSamples = static_cast<unsigned long>(ctx->frame_size) * static_cast<unsigned long>(channels);
    // An AAC frame never exceeds 6144 bits per channel.
    maxOutputBytes = static_cast<unsigned long>(768 * channels + kAdtsHeaderSize);
    return 0;
}

// Connects an ADTS muxer to writeFramed through m_framed, so each packet written lands in whatever
// buffer receive has attached at that moment.
bool AACEncoder::openFramer(AVCodecContext* ctx) {
    if (avformat_alloc_output_context2(&m_framer, nullptr, "adts", nullptr) < 0 || !m_framer) return false;
    AVStream* stream = avformat_new_stream(m_framer, nullptr);
    constexpr int kIoBufferSize = 4096;
    auto* ioBuffer = static_cast<unsigned char*>(av_malloc(kIoBufferSize));
    if (!stream || !ioBuffer || avcodec_parameters_from_context(stream->codecpar, ctx) < 0) {
        av_free(ioBuffer);
        closeFramer();
        return false;
    }
    stream->time_base = ctx->time_base;
    m_framer->pb = avio_alloc_context(ioBuffer, kIoBufferSize, 1, &m_framed, nullptr, &writeFramed, nullptr);
    if (!m_framer->pb) {
        // The I/O context was not created, so the buffer is still this code's to free.
        av_free(ioBuffer);
        closeFramer();
        return false;
    }
    m_framed = Framed();
    if (avformat_write_header(m_framer, nullptr) < 0) {
        closeFramer();
        return false;
    }
    // Flushed so that nothing left over from the header step gets attached to the first packet.
    avio_flush(m_framer->pb);
    return true;
}

void AACEncoder::closeFramer() {
    if (!m_framer) return;
    if (m_framer->pb) {
        // Freed through pb->buffer, because libavformat may have replaced the buffer that was
        // passed to avio_alloc_context.
        av_freep(&m_framer->pb->buffer);
        avio_context_free(&m_framer->pb);
    }
    avformat_free_context(m_framer);
    m_framer = nullptr;
}

// Each step checks for null or is given a null-tolerant free, so close can run after a partial
// open or more than once.
void AACEncoder::close() {
    closeFramer();
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
    if (m_handle) avcodec_free_context(&m_handle);
    m_handle = nullptr;
}

// Drains every ready packet into out, starting at *written. EAGAIN or EOF means the encoder is
// drained, and any other error returns false. A packet that does not fit is dropped and *written
// does not advance, so a later, smaller packet can still fit.
bool AACEncoder::receive(uint8_t* out, int capacity, int* written) {
    for (;;) {
        const int rc = avcodec_receive_packet(m_handle, m_packet);
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
        if (rc < 0) return false;
        m_framed = Framed{out + *written, capacity - *written, 0, false};
        m_packet->stream_index = 0;
        const int rc2 = av_write_frame(m_framer, m_packet);
        // Flushed now so the muxer's bytes reach writeFramed while this packet's buffer is still
        // attached.
        avio_flush(m_framer->pb);
        if (rc2 < 0 || m_framed.overflow) {
            PB_LOG(2, 32, "encoded AAC frame of %d bytes does not fit %d bytes, dropped",
                   m_packet->size + kAdtsHeaderSize, capacity - *written);
        } else {
            *written += m_framed.size;
        }
        m_framed = Framed();
        av_packet_unref(m_packet);
    }
}

// Converts interleaved 16-bit PCM into the planar float frame and encodes each time frame_size
// samples per channel have collected. Leftover samples wait in m_frame for the next call. For
// example, with a frame_size of 1024, 3000 stereo bytes buffer 750 samples per channel and return
// 0 until 274 more arrive.
void AACEncoder::process(const void* in, int inLength, void* out, int* outLength) {
    if (!outLength) return;
    // A capacity of zero or less falls back to maxOutputBytes.
    const int capacity = *outLength > 0 ? *outLength : static_cast<int>(maxOutputBytes);
    *outLength = 0;
    if (!in || !out) return;
    if (!m_handle && open() != 0) return;
    const auto* pcm = static_cast<const int16_t*>(in);
    // The divisions truncate, so a trailing half sample or an incomplete sample frame is ignored.
    const int frames = (inLength / 2) / channels;
    int written = 0;
    for (int i = 0; i < frames; ++i) {
        // Made writable before the first sample of each frame, because the encoder may still hold
        // a reference to the previous buffer.
        if (m_frame->nb_samples == 0 && av_frame_make_writable(m_frame) < 0) return;
        for (int c = 0; c < channels; ++c)
            reinterpret_cast<float*>(m_frame->data[c])[m_frame->nb_samples] = pcm[i * channels + c] / 32768.0f;
        if (++m_frame->nb_samples < m_handle->frame_size) continue;
        m_frame->pts = m_pts;
        // pts counts samples, because the time base is 1/sampleRate.
        m_pts += m_frame->nb_samples;
        const int rc = avcodec_send_frame(m_handle, m_frame);
        m_frame->nb_samples = 0;
        // After a failure, the bytes already written are still reported through *outLength.
        if (rc < 0 || !receive(static_cast<uint8_t*>(out), capacity, &written)) {
            PB_LOG(3, 32, "AAC encoding failed");
            break;
        }
    }
    *outLength = written;
}

// ---- G.726 encoding ----

G726Encoder::G726Encoder() { std::memset(m_samples, 0, sizeof m_samples); }

G726Encoder::~G726Encoder() { close(); }

// Allocates the state once. If allocation or initialisation fails it returns -1 and leaves m_state
// null, so the next process call retries.
int G726Encoder::open() {
    if (m_state) return 0;
    auto* s = static_cast<G726State*>(std::malloc(sizeof(G726State)));
    if (!s) return -1;
    if (!g726StateInit(s, 16000)) {
        std::free(s);
        return -1;
    }
    m_state = s;
    return 0;
}

void G726Encoder::close() {
    if (m_state) std::free(m_state);
    m_state = nullptr;
}

// Encodes one block of 16-bit samples, inLength / 2 of them. A block longer than m_samples is
// dropped whole rather than split. *outLength takes whatever g726Encode returns and is never read
// as a capacity.
void G726Encoder::process(const void* in, int inLength, void* out, int* outLength) {
    if (!outLength) return;
    *outLength = 0;
    if (!in || !out || inLength <= 0) return;
    if (inLength > static_cast<int>(sizeof m_samples)) {
        PB_LOG(3, 32, "talk block of %d bytes is longer than %d, dropped", inLength,
               static_cast<int>(sizeof m_samples));
        return;
    }
    if (!m_state && open() != 0) return;
    std::memcpy(m_samples, in, static_cast<size_t>(inLength));
    *outLength = g726Encode(m_state, static_cast<uint8_t*>(out), m_samples, inLength / 2);
}

}  // namespace pbase
