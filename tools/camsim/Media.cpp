/*
 * Generates the simulator's test media with libavcodec and estimates what it hears back. VideoLoop
 * encodes a looping H.264 or H.265 video of drawn pictures on its own thread, and encodeAudioLoop
 * encodes a looping sine tone as ADTS-framed AAC or as G.726. MediaLibrary caches one video loop
 * per format and one audio loop per codec and rate, so cameras share them. A reader of a VideoLoop
 * blocks in frame() until the encoding thread has produced that frame or failed, the two sides
 * meeting on one mutex and condition variable. TalkDecoder goes the other way, decoding incoming
 * AAC or G.726 audio to 16-bit samples and measuring the tone's frequency.
 */
#include "tools/camsim/Media.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numeric>

namespace camsim {

namespace {

// 5x7 glyphs for the picture's text: digits, ':', '-' and '.'.
const uint8_t* glyph(char c) {
    // Each glyph is 7 rows of 5 columns; bit 0x10 of a row is its leftmost column, as drawPicture
    // reads them.
    static const uint8_t digits[10][7] = {
        {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
        {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
        {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
        {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
        {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}};
    static const uint8_t colon[7] = {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00};
    static const uint8_t dash[7] = {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00};
    static const uint8_t dot[7] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C};
    static const uint8_t blank[7] = {};
    if (c >= '0' && c <= '9') return digits[c - '0'];
    if (c == ':') return colon;
    if (c == '-') return dash;
    if (c == '.') return dot;
    // Any other character draws as a space.
    return blank;
}

std::string averror(int e) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(e, buf, sizeof buf);
    return buf;
}

// Picture n of a loop: moving stripes, a sweeping bar and the picture's place in the loop
// (seconds and tenths), white on black at the top left.
void drawPicture(AVFrame* frame, int n, int fps) {
    // The encoder may still refer to the previous picture's buffers; making the frame writable
    // first keeps drawing from changing a picture it holds.
    av_frame_make_writable(frame);
    const int w = frame->width, h = frame->height;
    uint8_t* Y = frame->data[0];
    const int ys = frame->linesize[0];
    // Diagonal stripes that move one step per picture.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) Y[y * ys + x] = uint8_t(48 + ((x + y + n * 4) & 127));
    // A bright bar sweeping across.
    const int barW = std::max(4, w / 12);
    // Example at width 640: the bar is 53 wide and moves 10 a picture, at (n·10 mod 693) − 53,
    // starting just off the left edge and wrapping after 70 pictures.
    const int barX = int((int64_t(n) * std::max(2, w / 60)) % (w + barW)) - barW;
    for (int y = h / 3; y < 2 * h / 3; ++y)
        for (int x = std::max(0, barX); x < std::min(w, barX + barW); ++x) Y[y * ys + x] = 235;
    // The two chroma planes are half size both ways (4:2:0): U ramps from 96 up across the width,
    // V from 160 down the height.
    for (int p = 1; p <= 2; ++p) {
        uint8_t* C = frame->data[p];
        const int cs = frame->linesize[p];
        for (int y = 0; y < h / 2; ++y)
            for (int x = 0; x < w / 2; ++x) C[y * cs + x] = uint8_t(p == 1 ? 96 + (x * 64) / (w / 2) : 160 - (y * 64) / (h / 2));
    }
    char text[16];
    // Example at 15 fps, picture 37: second 2 and tenth (7·10)/15 = 4 give "02.4"; seconds wrap at
    // 100 to keep two digits.
    std::snprintf(text, sizeof text, "%02d.%d", (n / fps) % 100, (n % fps) * 10 / fps);
    // Example at height 360: scale 6, each character 6 cells wide (5 plus a gap) and the box 9
    // cells tall, so "02.4" sits on a 150×54 dark box.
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
                        // Glyph pixels past the picture's edge are dropped.
                        if (x < w && y < h) Y[y * ys + x] = 235;
                    }
            }
    }
}

// Owns what an encoding run of libavcodec allocates.
struct Coder {
    // frame and packet are allocated on construction; ctx and adts are filled in by the user, and
    // the destructor frees whatever was set on every early return.
    AVCodecContext* ctx = nullptr;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    AVFormatContext* adts = nullptr;
    ~Coder() {
        if (adts) avformat_free_context(adts);
        avcodec_free_context(&ctx);
        av_frame_free(&frame);
        av_packet_free(&packet);
    }
};

}  // namespace

// ---------------- video ----------------

VideoLoop::VideoLoop(const VideoFormat& format) {
    // The loop is rounded up to whole key intervals: at 15 fps with key interval 30, 2 s gives 30
    // frames but 3 s gives 60.
    const int fps = std::max(1, format.fps);
    const int gop = std::max(1, format.keyInterval);
    const int wanted = std::max(1, format.loopSeconds) * fps;
    frames_ = (wanted + gop - 1) / gop * gop;
    // Sizes are forced even, as 4:2:0 chroma needs, and at least 16: 641 becomes 640.
    width_ = std::max(16, format.width & ~1);
    height_ = std::max(16, format.height & ~1);
    encoded_.reserve(size_t(frames_));
    // frames_, width_ and height_ must be set before this line, since the thread reads them at
    // once; format is captured by value.
    thread_ = std::thread([this, format] { encode(format); });
}

// stop_ is checked once per picture, so the join waits at most for the picture in progress.
VideoLoop::~VideoLoop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

// After a failure the frames already encoded stay readable; only indices past them return false. A
// negative index returns false at once.
bool VideoLoop::frame(int index, EncodedVideo& out) {
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait(lock, [&] { return index < int(encoded_.size()) || failed_; });
    if (index < 0 || index >= int(encoded_.size())) return false;
    // The caller gets its own copy, so it keeps nothing pointing into encoded_ after the lock is
    // released.
    out = encoded_[size_t(index)];
    return true;
}

std::string VideoLoop::error() {
    std::lock_guard<std::mutex> lock(mutex_);
    return error_;
}

void VideoLoop::encode(VideoFormat format) {
    // Records the reason and wakes every waiting reader so frame() stops waiting.
    auto fail = [this](const std::string& why) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            failed_ = true;
            error_ = why;
        }
        cv_.notify_all();
    };
    // Any other codec name selects H.264.
    const bool hevc = format.codec == "h265" || format.codec == "hevc";
    const AVCodec* enc = avcodec_find_encoder_by_name(hevc ? "libx265" : "libx264");
    if (!enc) return fail(hevc ? "no libx265 encoder" : "no libx264 encoder");
    const int fps = std::max(1, format.fps);
    Coder c;
    c.ctx = avcodec_alloc_context3(enc);
    c.ctx->width = width_;
    c.ctx->height = height_;
    c.ctx->pix_fmt = AV_PIX_FMT_YUV420P;
    // A time base of 1/fps makes each picture's pts its number in the loop.
    c.ctx->time_base = AVRational{1, fps};
    c.ctx->framerate = AVRational{fps, 1};
    // Equal gop and minimum interval, with scene cuts off, put key frames exactly every
    // keyInterval pictures; since frames_ is a multiple of it, the loop ends just before a key
    // frame and can restart at frame 0.
    c.ctx->gop_size = std::max(1, format.keyInterval);
    c.ctx->keyint_min = std::max(1, format.keyInterval);
    // Without B-frames packets come out in picture order, one per picture, which the count check
    // after the flush relies on.
    c.ctx->max_b_frames = 0;
    c.ctx->bit_rate = format.bitrate > 0 ? format.bitrate : 500000;
    c.ctx->thread_count = 1;
    av_opt_set(c.ctx->priv_data, "preset", "ultrafast", 0);
    av_opt_set(c.ctx->priv_data, "tune", "zerolatency", 0);
    if (hevc) {
        // one thread, as libx264's: x265's own pool of threads waits on itself on a busy machine
        std::string params = "log-level=error:repeat-headers=1:scenecut=0:pools=none:frame-threads=1:keyint=" +
                             std::to_string(c.ctx->gop_size) + ":min-keyint=" + std::to_string(c.ctx->gop_size);
        av_opt_set(c.ctx->priv_data, "x265-params", params.c_str(), 0);
    } else {
        av_opt_set(c.ctx->priv_data, "x264-params", "scenecut=0:repeat-headers=1", 0);
    }
    int r = avcodec_open2(c.ctx, enc, nullptr);
    if (r < 0) return fail("cannot open the video encoder: " + averror(r));
    c.frame->format = AV_PIX_FMT_YUV420P;
    c.frame->width = width_;
    c.frame->height = height_;
    if (av_frame_get_buffer(c.frame, 32) < 0) return fail("cannot allocate a picture");
    // Drains every packet ready now; EAGAIN means the encoder wants more input and EOF follows the
    // flush, both ending the drain normally.
    auto collect = [&]() -> bool {
        for (;;) {
            r = avcodec_receive_packet(c.ctx, c.packet);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
            if (r < 0) return false;
            EncodedVideo v{std::vector<uint8_t>(c.packet->data, c.packet->data + c.packet->size),
                           (c.packet->flags & AV_PKT_FLAG_KEY) != 0};
            av_packet_unref(c.packet);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (encoded_.empty() && !v.key) return false;  // a loop starts with a key frame
                // More packets than pictures is treated as an encoder failure.
                if (int(encoded_.size()) == frames_) return false;
                encoded_.push_back(std::move(v));
            }
            cv_.notify_all();
        }
    };
    for (int n = 0; n < frames_; ++n) {
        if (stop_) return fail("stopped");
        drawPicture(c.frame, n, fps);
        c.frame->pts = n;
        if (avcodec_send_frame(c.ctx, c.frame) < 0 || !collect()) return fail("the video encoder failed");
    }
    // A null frame flushes the packets the encoder still holds.
    if (avcodec_send_frame(c.ctx, nullptr) < 0 || !collect()) return fail("the video encoder failed");
    std::lock_guard<std::mutex> lock(mutex_);
    // A short count marks the loop failed, though the frames already stored remain readable.
    if (int(encoded_.size()) != frames_) {
        failed_ = true;
        error_ = "the video encoder gave " + std::to_string(encoded_.size()) + " frames for " +
                 std::to_string(frames_) + " pictures";
        cv_.notify_all();
    }
}

// ---------------- sound ----------------

namespace {

// The tone of a sound loop of frames of frameSamples each: 440 Hz when a whole number of its
// periods fits a loop of at most 8 s, else the nearest frequency with a whole number of periods
// in a loop of about 2 s.
void chooseToneLoop(int rate, int frameSamples, double& hz, int& loopFrames) {
    // Example at 16000 Hz: gcd 40 gives 400 samples (11 periods); with 1024-sample frames the lcm
    // is 25600 samples, 1.6 s, so 440 Hz over 25 frames. At 8000 Hz with 160-sample frames: 200
    // and 800, so 5 frames.
    const int64_t period = rate / std::gcd(rate, 440);  // samples of a whole number of periods
    const int64_t loop = std::lcm(period, int64_t(frameSamples));
    if (loop <= int64_t(rate) * 8) {
        hz = 440;
        loopFrames = int(loop / frameSamples);
        return;
    }
    // Example at 44100 Hz with 1024-sample frames: the exact loop would be over 51 s, so 87 frames
    // (2.0201 s) are used and the tone becomes 889 / 2.0201 ≈ 440.07 Hz.
    loopFrames = (2 * rate + frameSamples - 1) / frameSamples;
    const double seconds = double(loopFrames) * frameSamples / rate;
    hz = std::round(440 * seconds) / seconds;
}

// The tone is mono: AAC as planar float at 32 kbit/s, G.726 from 16-bit samples at 16 kbit/s.
std::shared_ptr<AudioLoop> encodeAudioLoop(bool aac, int rate, std::string* error) {
    auto fail = [error](const std::string& why) -> std::shared_ptr<AudioLoop> {
        if (error) *error = why;
        return nullptr;
    };
    const AVCodec* enc = avcodec_find_encoder_by_name(aac ? "aac" : "g726");
    if (!enc) return fail(std::string("no audio encoder for ") + (aac ? "aac" : "g726"));
    Coder c;
    c.ctx = avcodec_alloc_context3(enc);
    c.ctx->sample_rate = rate;
    av_channel_layout_default(&c.ctx->ch_layout, 1);
    c.ctx->sample_fmt = aac ? AV_SAMPLE_FMT_FLTP : AV_SAMPLE_FMT_S16;
    c.ctx->bit_rate = aac ? 32000 : 16000;
    c.ctx->time_base = AVRational{1, rate};
    // The global header flag puts the AAC configuration in the codec parameters, which the ADTS
    // muxer needs to write its headers.
    if (aac) c.ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int r = avcodec_open2(c.ctx, enc, nullptr);
    if (r < 0) return fail("cannot open the audio encoder: " + averror(r));
    c.frame->format = c.ctx->sample_fmt;
    c.frame->sample_rate = rate;
    av_channel_layout_copy(&c.frame->ch_layout, &c.ctx->ch_layout);
    // The encoder's own frame size when it has one (AAC), else 20 ms of samples (160 at 8000 Hz).
    c.frame->nb_samples = c.ctx->frame_size > 0 ? c.ctx->frame_size : rate / 50;
    if (av_frame_get_buffer(c.frame, 0) < 0) return fail("cannot allocate audio");
    if (aac) {
        // ADTS framing through libavformat's muxer, one packet at a time into memory.
        if (avformat_alloc_output_context2(&c.adts, nullptr, "adts", nullptr) < 0 || !c.adts) return fail("no ADTS muxer");
        AVStream* st = avformat_new_stream(c.adts, nullptr);
        avcodec_parameters_from_context(st->codecpar, c.ctx);
        st->time_base = c.ctx->time_base;
        if (avio_open_dyn_buf(&c.adts->pb) < 0 || avformat_write_header(c.adts, nullptr) < 0)
            return fail("cannot start ADTS framing");
        // Whatever the header wrote is thrown away, so each packet's buffer below holds only that
        // packet's ADTS frame.
        uint8_t* discard = nullptr;
        avio_close_dyn_buf(c.adts->pb, &discard);
        av_free(discard);
        c.adts->pb = nullptr;
    }

    auto loop = std::make_shared<AudioLoop>();
    loop->aac = aac;
    loop->sampleRate = rate;
    // Sent frames: AAC packets of 1024 samples; G.726 in 20 ms frames of 40 bytes.
    const int frameSamples = aac ? 1024 : rate / 50;
    // Integer milliseconds: 64 at 16000 Hz, 23 at 44100 Hz.
    loop->frameMs = aac ? (1024 * 1000) / rate : 20;
    double hz = 440;
    int loopFrames = 1;
    chooseToneLoop(rate, frameSamples, hz, loopFrames);
    // The loop is cut from after half a second, when the encoder has settled on the tone.
    const int warmFrames = (rate / 2 + frameSamples - 1) / frameSamples;
    // Example at 16000 Hz: (8 + 25 + 2) · 1024 = 35840 samples.
    const int64_t needed = int64_t(warmFrames + loopFrames + 2) * frameSamples;  // + the encoder's delay
    std::vector<std::vector<uint8_t>> packets;  // ADTS frames, or G.726 output as it comes
    int64_t samples = 0;
    while (samples < needed) {
        av_frame_make_writable(c.frame);
        // samples keeps counting across frames, so the sine runs on without a jump in phase.
        for (int i = 0; i < c.frame->nb_samples; ++i, ++samples) {
            const double v = std::sin(2 * M_PI * hz * double(samples) / rate);
            // Both codecs get about a quarter of full scale: 0.25 in float, 8000 of 32767 in
            // 16-bit.
            if (aac) reinterpret_cast<float*>(c.frame->data[0])[i] = float(0.25 * v);
            else reinterpret_cast<int16_t*>(c.frame->data[0])[i] = int16_t(8000 * v);
        }
        // pts is the index of the frame's first sample.
        c.frame->pts = samples - c.frame->nb_samples;
        if (avcodec_send_frame(c.ctx, c.frame) < 0) return fail("the audio encoder failed");
        while (avcodec_receive_packet(c.ctx, c.packet) == 0) {
            if (aac) {
                c.packet->stream_index = 0;
                // Each packet gets a fresh in-memory buffer so its bytes are exactly one ADTS
                // frame; when the buffer cannot be opened the packet is skipped, which the count
                // check below catches.
                if (avio_open_dyn_buf(&c.adts->pb) == 0) {
                    av_write_frame(c.adts, c.packet);
                    uint8_t* buf = nullptr;
                    const int n = avio_close_dyn_buf(c.adts->pb, &buf);
                    c.adts->pb = nullptr;
                    if (n > 0) packets.emplace_back(buf, buf + n);
                    av_free(buf);
                }
            } else {
                packets.emplace_back(c.packet->data, c.packet->data + c.packet->size);
            }
            av_packet_unref(c.packet);
        }
    }
    if (aac) {
        // Since the tone repeats every loopFrames frames, any loopFrames consecutive packets after
        // the warm-up make a seamless loop, whatever the encoder's delay.
        if (int(packets.size()) < warmFrames + loopFrames) return fail("the audio encoder gave too few frames");
        loop->frames.assign(packets.begin() + warmFrames, packets.begin() + warmFrames + loopFrames);
    } else {
        // 2 bits a sample, no delay: the loop's samples are the bytes from warmFrames * 40 on.
        std::vector<uint8_t> bytes;
        for (const auto& p : packets) bytes.insert(bytes.end(), p.begin(), p.end());
        // 2 bits a sample: 160 samples make 40 bytes.
        const size_t frameBytes = size_t(frameSamples) / 4;
        if (bytes.size() < (warmFrames + loopFrames) * frameBytes) return fail("the audio encoder gave too little");
        for (int f = 0; f < loopFrames; ++f) {
            auto at = bytes.begin() + std::ptrdiff_t((warmFrames + f) * frameBytes);
            loop->frames.emplace_back(at, at + std::ptrdiff_t(frameBytes));
        }
    }
    return loop;
}

}  // namespace

// ---------------- the library ----------------

MediaLibrary::~MediaLibrary() {
    std::lock_guard<std::mutex> lock(mutex_);
    videos_.clear();  // the last owner: each loop stops and joins its encoding thread
}

std::shared_ptr<VideoLoop> MediaLibrary::video(const VideoFormat& format) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::shared_ptr<VideoLoop>& loop = videos_[format];
    // The first request for a format creates the loop and starts its encoding; later requests
    // share it, including one whose encoding failed.
    if (!loop) loop = std::make_shared<VideoLoop>(format);
    return loop;
}

std::shared_ptr<const AudioLoop> MediaLibrary::audio(const std::string& codec, int sampleRate, std::string* error) {
    const bool aac = codec != "g726";
    // G.726 is always 8000 Hz whatever is asked; every other codec name, "none" included, means
    // AAC at the asked rate or 16000 Hz.
    const int rate = aac ? (sampleRate > 0 ? sampleRate : 16000) : 8000;
    std::lock_guard<std::mutex> lock(mutex_);
    std::shared_ptr<const AudioLoop>& loop = audios_[{aac, rate}];
    // A failed encoding stores null, so the next call tries again; encoding under the lock makes
    // concurrent callers, video() included, wait rather than encode twice.
    if (!loop) loop = encodeAudioLoop(aac, rate, error);
    return loop;
}

// ---------------- talk ----------------

TalkDecoder::~TalkDecoder() {
    avcodec_free_context(&ctx_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
}

bool TalkDecoder::open(bool aac) {
    // Opening always starts over: any earlier decoder and all collected samples are dropped.
    avcodec_free_context(&ctx_);
    codec_ = aac ? 1 : 0;
    pcm_.clear();
    rate_ = 0;
    const AVCodec* dec = avcodec_find_decoder_by_name(aac ? "aac" : "g726");
    if (!dec) return false;
    ctx_ = avcodec_alloc_context3(dec);
    if (!aac) {
        // G.726 carries no header, so rate, channels and bits per sample must be given before
        // opening.
        ctx_->sample_rate = 8000;
        av_channel_layout_default(&ctx_->ch_layout, 1);
        ctx_->bits_per_coded_sample = 2;  // 16 kbit/s
    }
    // On failure ctx_ stays null while codec_ already names this codec, so add() drops data of
    // this codec until the other codec arrives.
    if (avcodec_open2(ctx_, dec, nullptr) < 0) {
        avcodec_free_context(&ctx_);
        return false;
    }
    if (!frame_) frame_ = av_frame_alloc();
    if (!packet_) packet_ = av_packet_alloc();
    return true;
}

void TalkDecoder::add(bool aac, const uint8_t* data, size_t size) {
    // A change of codec reopens the decoder and discards the samples collected so far.
    if (codec_ != (aac ? 1 : 0) && !open(aac)) return;
    if (!ctx_ || size == 0 || av_new_packet(packet_, int(size)) < 0) return;
    std::memcpy(packet_->data, data, size);
    const int sent = avcodec_send_packet(ctx_, packet_);
    av_packet_unref(packet_);
    if (sent < 0) return;
    while (avcodec_receive_frame(ctx_, frame_) == 0) {
        rate_ = frame_->sample_rate;
        // At most 60 s of samples are kept and the rest dropped: 480000 at 8000 Hz.
        const size_t room = size_t(rate_) * 60;
        for (int i = 0; i < frame_->nb_samples && pcm_.size() < room; ++i) {
            double v = 0;
            // Planar float is scaled to 16-bit, interleaved 16-bit keeps its first channel, and
            // any other format gives silence.
            if (frame_->format == AV_SAMPLE_FMT_FLTP)
                v = reinterpret_cast<const float*>(frame_->data[0])[i] * 32767.0;
            else if (frame_->format == AV_SAMPLE_FMT_S16)
                v = reinterpret_cast<const int16_t*>(frame_->data[0])[i * frame_->ch_layout.nb_channels];
            pcm_.push_back(int16_t(std::max(-32768.0, std::min(32767.0, v))));
        }
    }
}

// Counts upward zero crossings, placed between samples by linear interpolation, skipping the first
// tenth of the samples; the crossings span count − 1 periods. Example at 8000 Hz: 100 crossings
// from sample 10 to 1810 give 99 · 8000 / 1800 = 440 Hz.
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
    // Fewer than three crossings, or no decoded frame yet, give 0.
    if (count < 3 || rate_ <= 0) return 0;
    return double(count - 1) * rate_ / (last - first);
}

}  // namespace camsim
