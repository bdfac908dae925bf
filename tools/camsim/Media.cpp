#include "tools/camsim/Media.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>

namespace camsim {

namespace {

// 5x7 glyphs for the clock: digits, ':' and '-'.
const uint8_t* glyph(char c) {
    static const uint8_t digits[10][7] = {
        {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
        {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
        {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
        {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
        {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}};
    static const uint8_t colon[7] = {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00};
    static const uint8_t dash[7] = {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00};
    static const uint8_t blank[7] = {};
    if (c >= '0' && c <= '9') return digits[c - '0'];
    if (c == ':') return colon;
    if (c == '-') return dash;
    return blank;
}

std::string averror(int e) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(e, buf, sizeof buf);
    return buf;
}

}  // namespace

VideoSource::~VideoSource() {
    avcodec_free_context(&ctx_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
}

bool VideoSource::open(const std::string& codec, int width, int height, int fps, int keyInterval, int bitrate,
                       std::string* error) {
    const bool hevc = codec == "h265" || codec == "hevc";
    const AVCodec* enc = avcodec_find_encoder_by_name(hevc ? "libx265" : "libx264");
    if (!enc) {
        if (error) *error = hevc ? "no libx265 encoder" : "no libx264 encoder";
        return false;
    }
    width_ = std::max(16, width & ~1);
    height_ = std::max(16, height & ~1);
    ctx_ = avcodec_alloc_context3(enc);
    ctx_->width = width_;
    ctx_->height = height_;
    ctx_->pix_fmt = AV_PIX_FMT_YUV420P;
    ctx_->time_base = AVRational{1, std::max(1, fps)};
    ctx_->framerate = AVRational{std::max(1, fps), 1};
    ctx_->gop_size = std::max(1, keyInterval);
    ctx_->keyint_min = std::max(1, keyInterval);
    ctx_->max_b_frames = 0;
    ctx_->bit_rate = bitrate > 0 ? bitrate : 500000;
    ctx_->thread_count = 1;
    av_opt_set(ctx_->priv_data, "preset", "ultrafast", 0);
    av_opt_set(ctx_->priv_data, "tune", "zerolatency", 0);
    if (hevc) {
        std::string params = "log-level=error:repeat-headers=1:scenecut=0:keyint=" + std::to_string(ctx_->gop_size) +
                             ":min-keyint=" + std::to_string(ctx_->gop_size);
        av_opt_set(ctx_->priv_data, "x265-params", params.c_str(), 0);
    } else {
        av_opt_set(ctx_->priv_data, "x264-params", "scenecut=0:repeat-headers=1", 0);
    }
    int r = avcodec_open2(ctx_, enc, nullptr);
    if (r < 0) {
        if (error) *error = "cannot open the video encoder: " + averror(r);
        return false;
    }
    frame_ = av_frame_alloc();
    frame_->format = AV_PIX_FMT_YUV420P;
    frame_->width = width_;
    frame_->height = height_;
    if (av_frame_get_buffer(frame_, 32) < 0) {
        if (error) *error = "cannot allocate a picture";
        return false;
    }
    packet_ = av_packet_alloc();
    return true;
}

void VideoSource::draw(time_t clock, int64_t n) {
    av_frame_make_writable(frame_);
    const int w = width_, h = height_;
    uint8_t* Y = frame_->data[0];
    const int ys = frame_->linesize[0];
    // Diagonal stripes that move one step per frame.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) Y[y * ys + x] = uint8_t(48 + ((x + y + int(n * 4)) & 127));
    // A bright bar sweeping across.
    const int barW = std::max(4, w / 12);
    const int barX = int((n * std::max(2, w / 60)) % (w + barW)) - barW;
    for (int y = h / 3; y < 2 * h / 3; ++y)
        for (int x = std::max(0, barX); x < std::min(w, barX + barW); ++x) Y[y * ys + x] = 235;
    for (int p = 1; p <= 2; ++p) {
        uint8_t* C = frame_->data[p];
        const int cs = frame_->linesize[p];
        for (int y = 0; y < h / 2; ++y)
            for (int x = 0; x < w / 2; ++x) C[y * cs + x] = uint8_t(p == 1 ? 96 + (x * 64) / (w / 2) : 160 - (y * 64) / (h / 2));
    }
    // The clock, HH:MM:SS (UTC), white on black at the top left.
    std::tm tm{};
    gmtime_r(&clock, &tm);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    const int scale = std::max(2, h / 60);
    const int len = int(std::strlen(text));
    const int boxW = std::min(w, (len * 6 + 1) * scale), boxH = std::min(h, 9 * scale);
    for (int y = 0; y < boxH; ++y) std::memset(Y + y * ys, 16, size_t(boxW));
    for (int i = 0; i < len; ++i) {
        const uint8_t* g = glyph(text[i]);
        for (int gy = 0; gy < 7; ++gy)
            for (int gx = 0; gx < 5; ++gx) {
                if (!(g[gy] & (0x10 >> gx))) continue;
                for (int sy = 0; sy < scale; ++sy)
                    for (int sx = 0; sx < scale; ++sx) {
                        int x = (1 + i * 6 + gx) * scale + sx, y = (1 + gy) * scale + sy;
                        if (x < w && y < h) Y[y * ys + x] = 235;
                    }
            }
    }
}

bool VideoSource::encode(time_t clock, int64_t frameNumber, std::vector<EncodedVideo>& out) {
    if (!ctx_) return false;
    draw(clock, frameNumber);
    frame_->pts = frameNumber;
    if (avcodec_send_frame(ctx_, frame_) < 0) return false;
    for (;;) {
        int r = avcodec_receive_packet(ctx_, packet_);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) break;
        if (r < 0) return false;
        out.push_back(EncodedVideo{std::vector<uint8_t>(packet_->data, packet_->data + packet_->size),
                                   (packet_->flags & AV_PKT_FLAG_KEY) != 0});
        av_packet_unref(packet_);
    }
    return true;
}

AudioSource::~AudioSource() {
    if (adts_) avformat_free_context(adts_);
    avcodec_free_context(&ctx_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
}

bool AudioSource::open(const std::string& codec, int sampleRate, std::string* error) {
    aac_ = codec != "g726";
    rate_ = aac_ ? (sampleRate > 0 ? sampleRate : 16000) : 8000;
    const AVCodec* enc = avcodec_find_encoder_by_name(aac_ ? "aac" : "g726");
    if (!enc) {
        if (error) *error = "no audio encoder for " + codec;
        return false;
    }
    ctx_ = avcodec_alloc_context3(enc);
    ctx_->sample_rate = rate_;
    av_channel_layout_default(&ctx_->ch_layout, 1);
    ctx_->sample_fmt = aac_ ? AV_SAMPLE_FMT_FLTP : AV_SAMPLE_FMT_S16;
    ctx_->bit_rate = aac_ ? 32000 : 16000;
    ctx_->time_base = AVRational{1, rate_};
    if (aac_) ctx_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int r = avcodec_open2(ctx_, enc, nullptr);
    if (r < 0) {
        if (error) *error = "cannot open the audio encoder: " + averror(r);
        return false;
    }
    frame_ = av_frame_alloc();
    frame_->format = ctx_->sample_fmt;
    frame_->sample_rate = rate_;
    av_channel_layout_copy(&frame_->ch_layout, &ctx_->ch_layout);
    frame_->nb_samples = ctx_->frame_size > 0 ? ctx_->frame_size : rate_ / 50;
    if (av_frame_get_buffer(frame_, 0) < 0) {
        if (error) *error = "cannot allocate audio";
        return false;
    }
    packet_ = av_packet_alloc();
    if (aac_) {
        // ADTS framing through libavformat's muxer, one packet at a time into memory.
        if (avformat_alloc_output_context2(&adts_, nullptr, "adts", nullptr) < 0 || !adts_) {
            if (error) *error = "no ADTS muxer";
            return false;
        }
        AVStream* st = avformat_new_stream(adts_, nullptr);
        avcodec_parameters_from_context(st->codecpar, ctx_);
        st->time_base = ctx_->time_base;
        if (avio_open_dyn_buf(&adts_->pb) < 0 || avformat_write_header(adts_, nullptr) < 0) {
            if (error) *error = "cannot start ADTS framing";
            return false;
        }
        uint8_t* discard = nullptr;
        avio_close_dyn_buf(adts_->pb, &discard);
        av_free(discard);
        adts_->pb = nullptr;
    }
    return true;
}

int AudioSource::frameMs() const { return aac_ ? (1024 * 1000) / rate_ : 20; }

bool AudioSource::next(std::vector<std::vector<uint8_t>>& out) {
    if (!ctx_) return false;
    if (!aac_) {
        // 20 ms frames of 40 bytes, cut from the encoder's output.
        while (pending_.size() < 40) {
            av_frame_make_writable(frame_);
            auto* s = reinterpret_cast<int16_t*>(frame_->data[0]);
            for (int i = 0; i < frame_->nb_samples; ++i, ++samples_)
                s[i] = int16_t(8000 * std::sin(2 * M_PI * 440.0 * double(samples_) / rate_));
            frame_->pts = samples_ - frame_->nb_samples;
            if (avcodec_send_frame(ctx_, frame_) < 0) return false;
            while (avcodec_receive_packet(ctx_, packet_) == 0) {
                pending_.insert(pending_.end(), packet_->data, packet_->data + packet_->size);
                av_packet_unref(packet_);
            }
        }
        out.emplace_back(pending_.begin(), pending_.begin() + 40);
        pending_.erase(pending_.begin(), pending_.begin() + 40);
        return true;
    }
    av_frame_make_writable(frame_);
    auto* s = reinterpret_cast<float*>(frame_->data[0]);
    for (int i = 0; i < frame_->nb_samples; ++i, ++samples_)
        s[i] = float(0.25 * std::sin(2 * M_PI * 440.0 * double(samples_) / rate_));
    frame_->pts = samples_ - frame_->nb_samples;
    if (avcodec_send_frame(ctx_, frame_) < 0) return false;
    while (avcodec_receive_packet(ctx_, packet_) == 0) {
        packet_->stream_index = 0;
        if (avio_open_dyn_buf(&adts_->pb) == 0) {
            av_write_frame(adts_, packet_);
            uint8_t* buf = nullptr;
            int n = avio_close_dyn_buf(adts_->pb, &buf);
            adts_->pb = nullptr;
            if (n > 0) out.emplace_back(buf, buf + n);
            av_free(buf);
        }
        av_packet_unref(packet_);
    }
    return true;
}

TalkDecoder::~TalkDecoder() {
    avcodec_free_context(&ctx_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
}

bool TalkDecoder::open(bool aac) {
    avcodec_free_context(&ctx_);
    codec_ = aac ? 1 : 0;
    pcm_.clear();
    rate_ = 0;
    const AVCodec* dec = avcodec_find_decoder_by_name(aac ? "aac" : "g726");
    if (!dec) return false;
    ctx_ = avcodec_alloc_context3(dec);
    if (!aac) {
        ctx_->sample_rate = 8000;
        av_channel_layout_default(&ctx_->ch_layout, 1);
        ctx_->bits_per_coded_sample = 2;  // 16 kbit/s
    }
    if (avcodec_open2(ctx_, dec, nullptr) < 0) {
        avcodec_free_context(&ctx_);
        return false;
    }
    if (!frame_) frame_ = av_frame_alloc();
    if (!packet_) packet_ = av_packet_alloc();
    return true;
}

void TalkDecoder::add(bool aac, const uint8_t* data, size_t size) {
    if (codec_ != (aac ? 1 : 0) && !open(aac)) return;
    if (!ctx_ || size == 0 || av_new_packet(packet_, int(size)) < 0) return;
    std::memcpy(packet_->data, data, size);
    const int sent = avcodec_send_packet(ctx_, packet_);
    av_packet_unref(packet_);
    if (sent < 0) return;
    while (avcodec_receive_frame(ctx_, frame_) == 0) {
        rate_ = frame_->sample_rate;
        const size_t room = size_t(rate_) * 60;
        for (int i = 0; i < frame_->nb_samples && pcm_.size() < room; ++i) {
            double v = 0;
            if (frame_->format == AV_SAMPLE_FMT_FLTP)
                v = reinterpret_cast<const float*>(frame_->data[0])[i] * 32767.0;
            else if (frame_->format == AV_SAMPLE_FMT_S16)
                v = reinterpret_cast<const int16_t*>(frame_->data[0])[i * frame_->ch_layout.nb_channels];
            pcm_.push_back(int16_t(std::max(-32768.0, std::min(32767.0, v))));
        }
    }
}

double TalkDecoder::toneHz() const {
    double first = -1, last = -1;
    int count = 0;
    for (size_t i = pcm_.size() / 10 + 1; i < pcm_.size(); ++i) {
        const double a = pcm_[i - 1], b = pcm_[i];
        if (a < 0 && b >= 0) {
            const double t = double(i - 1) + (-a) / (b - a);
            if (first < 0) first = t;
            last = t;
            ++count;
        }
    }
    if (count < 3 || rate_ <= 0) return 0;
    return double(count - 1) * rate_ / (last - first);
}

}  // namespace camsim
