#include "pbase/audio/AudioCodec.h"

#include "pbase/PBLog.h"

#include <neaacdec.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include <cstdlib>
#include <cstring>

namespace pbase {

void AudioCodec::process(const void* in, int inLength, void* out, int* outLength) {
    if (!in || !out || !outLength) return;
    if (inLength > 0) std::memcpy(out, in, static_cast<size_t>(inLength));
    *outLength = inLength;
}

// ---- AAC decoding ----

AACDecoder::AACDecoder() : frameInfo(new NeAACDecFrameInfo()) {}

AACDecoder::~AACDecoder() {
    close();
    delete frameInfo;
}

int AACDecoder::open() {
    if (!handle) handle = NeAACDecOpen();
    return handle ? 0 : -1;
}

void AACDecoder::close() {
    if (handle) NeAACDecClose(static_cast<NeAACDecHandle>(handle));
    handle = nullptr;
    initialised = false;
}

void AACDecoder::process(const void* in, int inLength, void* out, int* outLength) {
    if (!outLength) return;
    const int capacity = *outLength;
    if (!in || !out || inLength <= 0 || capacity <= 0) {
        *outLength = 0;
        return;
    }
    if (!handle) open();
    if (!handle) return;
    auto* buffer = static_cast<unsigned char*>(const_cast<void*>(in));
    if (!initialised) {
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
        const long rc = NeAACDecInit(static_cast<NeAACDecHandle>(handle), buffer,
                                     static_cast<unsigned long>(inLength), &rate, &channels);
        if (rc < 0) {
            // A damaged first buffer would leave the decoder unusable for the whole listen:
            // start again with a fresh decoder at the next buffer.
            PB_LOG(2, 32, "AAC stream start not recognised (%ld), waiting for the next frame", rc);
            close();
            *outLength = 0;
            return;
        }
        initialised = true;
    }
    std::memset(frameInfo, 0, sizeof *frameInfo);
    NeAACDecDecode2(static_cast<NeAACDecHandle>(handle), frameInfo, buffer, static_cast<unsigned long>(inLength),
                    &out, static_cast<unsigned long>(capacity));
    if (frameInfo->error != 0 || frameInfo->samples == 0) {
        *outLength = 0;
        return;
    }
    const unsigned long bytes = frameInfo->samples * 2;
    *outLength = bytes <= static_cast<unsigned long>(capacity) ? static_cast<int>(bytes) : 0;
    m_outRate = static_cast<int>(frameInfo->samplerate);
    m_outChannels = frameInfo->channels;
}

// ---- AAC encoding ----

void writeAdtsHeader(uint8_t* h, int sampleRate, int channels, int payloadSize) {
    static const int kRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350};
    int index = 15;
    for (int i = 0; i < 13; ++i)
        if (kRates[i] == sampleRate) index = i;
    const int length = payloadSize + AACEncoder::kAdtsHeaderSize;
    const int profile = 1;  // AAC LC (object type 2) minus one
    h[0] = 0xFF;
    h[1] = 0xF1;  // MPEG-4, layer 0, no CRC
    h[2] = static_cast<uint8_t>((profile << 6) | (index << 2) | ((channels >> 2) & 1));
    h[3] = static_cast<uint8_t>(((channels & 3) << 6) | ((length >> 11) & 3));
    h[4] = static_cast<uint8_t>((length >> 3) & 0xFF);
    h[5] = static_cast<uint8_t>(((length & 7) << 5) | 0x1F);
    h[6] = 0xFC;  // buffer fullness 0x7FF (variable rate), one raw data block
}

AACEncoder::AACEncoder() = default;

AACEncoder::~AACEncoder() { close(); }

int AACEncoder::open() {
    if (handle) return 0;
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
    ctx->bit_rate = 32000 * channels;
    ctx->time_base = AVRational{1, sampleRate};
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
    m_frame->nb_samples = ctx->frame_size;
    if (av_frame_get_buffer(m_frame, 0) < 0) {
        av_frame_free(&m_frame);
        av_packet_free(&m_packet);
        avcodec_free_context(&ctx);
        return -1;
    }
    m_frame->nb_samples = 0;
    handle = ctx;
    m_pts = 0;
    inputSamples = static_cast<unsigned long>(ctx->frame_size) * static_cast<unsigned long>(channels);
    // An AAC frame never exceeds 6144 bits per channel.
    maxOutputBytes = static_cast<unsigned long>(768 * channels + kAdtsHeaderSize);
    return 0;
}

void AACEncoder::close() {
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
    if (handle) avcodec_free_context(&handle);
    handle = nullptr;
}

bool AACEncoder::receive(uint8_t* out, int capacity, int* written) {
    for (;;) {
        const int rc = avcodec_receive_packet(handle, m_packet);
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
        if (rc < 0) return false;
        const int size = m_packet->size + kAdtsHeaderSize;
        if (*written + size <= capacity) {
            writeAdtsHeader(out + *written, sampleRate, channels, m_packet->size);
            std::memcpy(out + *written + kAdtsHeaderSize, m_packet->data, static_cast<size_t>(m_packet->size));
            *written += size;
        } else {
            PB_LOG(2, 32, "encoded AAC frame of %d bytes does not fit %d bytes, dropped", size, capacity - *written);
        }
        av_packet_unref(m_packet);
    }
}

void AACEncoder::process(const void* in, int inLength, void* out, int* outLength) {
    if (!outLength) return;
    const int capacity = *outLength > 0 ? *outLength : static_cast<int>(maxOutputBytes);
    *outLength = 0;
    if (!in || !out) return;
    if (!handle && open() != 0) return;
    const auto* pcm = static_cast<const int16_t*>(in);
    const int frames = (inLength / 2) / channels;
    int written = 0;
    for (int i = 0; i < frames; ++i) {
        if (m_frame->nb_samples == 0 && av_frame_make_writable(m_frame) < 0) return;
        for (int c = 0; c < channels; ++c)
            reinterpret_cast<float*>(m_frame->data[c])[m_frame->nb_samples] = pcm[i * channels + c] / 32768.0f;
        if (++m_frame->nb_samples < handle->frame_size) continue;
        m_frame->pts = m_pts;
        m_pts += m_frame->nb_samples;
        const int rc = avcodec_send_frame(handle, m_frame);
        m_frame->nb_samples = 0;
        if (rc < 0 || !receive(static_cast<uint8_t*>(out), capacity, &written)) {
            PB_LOG(3, 32, "AAC encoding failed");
            break;
        }
    }
    *outLength = written;
}

// ---- G.726 encoding ----

G726Encoder::G726Encoder() { std::memset(samples, 0, sizeof samples); }

G726Encoder::~G726Encoder() { close(); }

int G726Encoder::open() {
    if (state) return 0;
    auto* s = static_cast<G726State*>(std::malloc(sizeof(G726State)));
    if (!s) return -1;
    if (!g726StateInit(s, 16000)) {
        std::free(s);
        return -1;
    }
    state = s;
    return 0;
}

void G726Encoder::close() {
    if (state) std::free(state);
    state = nullptr;
}

void G726Encoder::process(const void* in, int inLength, void* out, int* outLength) {
    if (!outLength) return;
    *outLength = 0;
    if (!in || !out || inLength <= 0) return;
    if (inLength > static_cast<int>(sizeof samples)) {
        PB_LOG(3, 32, "talk block of %d bytes is longer than %d, dropped", inLength, static_cast<int>(sizeof samples));
        return;
    }
    if (!state && open() != 0) return;
    std::memcpy(samples, in, static_cast<size_t>(inLength));
    *outLength = g726Encode(state, static_cast<uint8_t*>(out), samples, inLength / 2);
}

}  // namespace pbase
