// Test helpers of the sound tests: tones, a frequency estimate, and FFmpeg's own AAC and G.726
// coders as an independent reference.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include "tests/support/PcmMeasure.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace soundtest {

// Writes the same sine sample to every channel, interleaved at i * channels + c. The phase comes
// from start + i, so a second call whose start equals the first call's sample count carries the
// wave on without a jump.
inline std::vector<int16_t> tone(double hz, int rate, int samples, double amplitude = 8000, int channels = 1,
                                 int64_t start = 0) {
    std::vector<int16_t> out(static_cast<size_t>(samples) * channels);
    for (int i = 0; i < samples; ++i)
        for (int c = 0; c < channels; ++c)
            out[size_t(i) * channels + c] =
                int16_t(amplitude * std::sin(2 * M_PI * hz * double(start + i) / rate));
    return out;
}

// A tone encoded by FFmpeg's AAC encoder, one ADTS frame per element (FFmpeg's ADTS muxer).
inline std::vector<std::vector<uint8_t>> aacFrames(double hz, int rate, int channels, int frames) {
    std::vector<std::vector<uint8_t>> out;
    const AVCodec* enc = avcodec_find_encoder_by_name("aac");
    AVCodecContext* ctx = avcodec_alloc_context3(enc);
    ctx->sample_rate = rate;
    av_channel_layout_default(&ctx->ch_layout, channels);
    ctx->sample_fmt = AV_SAMPLE_FMT_FLTP;
    ctx->bit_rate = 48000 * channels;
    ctx->time_base = AVRational{1, rate};
    // Puts the encoder's stream configuration in extradata; avcodec_parameters_from_context passes
    // it to the ADTS muxer, which builds each frame's header from it.
    ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(ctx, enc, nullptr) < 0) return out;
    AVFormatContext* fmt = nullptr;
    avformat_alloc_output_context2(&fmt, nullptr, "adts", nullptr);
    AVStream* st = avformat_new_stream(fmt, nullptr);
    avcodec_parameters_from_context(st->codecpar, ctx);
    st->time_base = ctx->time_base;
    // The header goes into a dynamic buffer that is closed and freed straight away, so nothing the
    // muxer writes before the first packet reaches out.
    avio_open_dyn_buf(&fmt->pb);
    if (avformat_write_header(fmt, nullptr) < 0) return out;
    uint8_t* junk = nullptr;
    avio_close_dyn_buf(fmt->pb, &junk);
    av_free(junk);
    AVFrame* frame = av_frame_alloc();
    frame->format = AV_SAMPLE_FMT_FLTP;
    frame->sample_rate = rate;
    av_channel_layout_copy(&frame->ch_layout, &ctx->ch_layout);
    frame->nb_samples = ctx->frame_size;
    av_frame_get_buffer(frame, 0);
    AVPacket* pkt = av_packet_alloc();
    int64_t n = 0;
    // Each packet the encoder has ready is muxed into a fresh dynamic buffer of its own, so each
    // element of out holds exactly one ADTS header and its payload; a packet that yields no bytes
    // adds no element.
    auto drain = [&] {
        while (avcodec_receive_packet(ctx, pkt) == 0) {
            pkt->stream_index = 0;
            avio_open_dyn_buf(&fmt->pb);
            av_write_frame(fmt, pkt);
            uint8_t* buf = nullptr;
            int size = avio_close_dyn_buf(fmt->pb, &buf);
            if (size > 0) out.emplace_back(buf, buf + size);
            av_free(buf);
            av_packet_unref(pkt);
        }
    };
    // Two frames more than asked for, since the encoder holds samples back before its first packet
    // and is never flushed; the caller gets roughly the number asked for, not an exact count.
    for (int f = 0; f < frames + 2; ++f) {
        av_frame_make_writable(frame);
        for (int c = 0; c < channels; ++c) {
            // FLTP is planar, with channel c in data[c]. The tone runs at a quarter of full scale,
            // and n carries the phase from frame to frame.
            auto* s = reinterpret_cast<float*>(frame->data[c]);
            for (int i = 0; i < frame->nb_samples; ++i)
                s[i] = float(0.25 * std::sin(2 * M_PI * hz * double(n + i) / rate));
        }
        frame->pts = n;
        n += frame->nb_samples;
        avcodec_send_frame(ctx, frame);
        drain();
    }
    fmt->pb = nullptr;
    avformat_free_context(fmt);
    av_packet_free(&pkt);
    av_frame_free(&frame);
    avcodec_free_context(&ctx);
    return out;
}

// Decodes a stream with one of FFmpeg's decoders ("aac": ADTS frames; "g726": MSB-first codes
// of bitsPerCode bits at 8 kHz mono) to interleaved 16-bit PCM; reports rate and channels.
inline std::vector<int16_t> ffmpegDecode(const std::string& name, const std::vector<std::vector<uint8_t>>& packets,
                                         int* rate = nullptr, int* channels = nullptr, int bitsPerCode = 2) {
    std::vector<int16_t> pcm;
    const AVCodec* dec = avcodec_find_decoder_by_name(name.c_str());
    if (!dec) return pcm;
    AVCodecContext* ctx = avcodec_alloc_context3(dec);
    // Raw G.726 codes carry no header, so rate, layout and code width are set before opening: at
    // 8000 Hz, 2 bits a code is 16 kbit/s and 4 bits is 32 kbit/s. AAC takes its parameters from
    // the ADTS headers.
    if (name == "g726") {
        ctx->sample_rate = 8000;
        av_channel_layout_default(&ctx->ch_layout, 1);
        ctx->bits_per_coded_sample = bitsPerCode;
    }
    if (avcodec_open2(ctx, dec, nullptr) < 0) {
        avcodec_free_context(&ctx);
        return pcm;
    }
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    for (const auto& p : packets) {
        av_new_packet(pkt, int(p.size()));
        std::memcpy(pkt->data, p.data(), p.size());
        // A packet the decoder refuses is dropped and decoding goes on with the next, so damaged
        // input shortens the output instead of ending it.
        if (avcodec_send_packet(ctx, pkt) < 0) {
            av_packet_unref(pkt);
            continue;
        }
        av_packet_unref(pkt);
        while (avcodec_receive_frame(ctx, frame) == 0) {
            const int ch = frame->ch_layout.nb_channels;
            // Overwritten for every decoded frame, so these report the last frame's values and
            // stay untouched if nothing decodes.
            if (rate) *rate = frame->sample_rate;
            if (channels) *channels = ch;
            for (int i = 0; i < frame->nb_samples; ++i)
                for (int c = 0; c < ch; ++c) {
                    double v = 0;
                    // Packed formats interleave the channels in data[0], while planar ones give
                    // each channel data[c]; floats are scaled by 32767, and any other format
                    // yields 0 for each sample.
                    switch (frame->format) {
                        case AV_SAMPLE_FMT_S16: v = reinterpret_cast<int16_t*>(frame->data[0])[i * ch + c]; break;
                        case AV_SAMPLE_FMT_S16P: v = reinterpret_cast<int16_t*>(frame->data[c])[i]; break;
                        case AV_SAMPLE_FMT_FLTP: v = reinterpret_cast<float*>(frame->data[c])[i] * 32767.0; break;
                        case AV_SAMPLE_FMT_FLT: v = reinterpret_cast<float*>(frame->data[0])[i * ch + c] * 32767.0; break;
                        default: break;
                    }
                    // Clamps before the cast: a float sample of 1.1 scales to about 36044 and is
                    // stored as 32767.
                    pcm.push_back(int16_t(std::max(-32768.0, std::min(32767.0, v))));
                }
        }
    }
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&ctx);
    return pcm;
}

}  // namespace soundtest
