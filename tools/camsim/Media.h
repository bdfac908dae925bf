// Live media of a simulated camera: a moving test picture with a clock, encoded with
// libavcodec (libx264 / libx265), and a test tone encoded as AAC (ADTS) or G.726.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct AVFormatContext;

namespace camsim {

struct EncodedVideo {
    std::vector<uint8_t> data;
    bool key = false;
};

class VideoSource {
public:
    VideoSource() = default;
    ~VideoSource();
    VideoSource(const VideoSource&) = delete;
    VideoSource& operator=(const VideoSource&) = delete;

    // codec "h264" or "h265"; returns false with a reason when the encoder cannot be opened.
    bool open(const std::string& codec, int width, int height, int fps, int keyInterval, int bitrate,
              std::string* error);
    // Draws the picture showing the given wall-clock time and encodes it.
    bool encode(time_t clock, int64_t frameNumber, std::vector<EncodedVideo>& out);
    int width() const { return width_; }
    int height() const { return height_; }

private:
    void draw(time_t clock, int64_t frameNumber);
    AVCodecContext* ctx_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    int width_ = 0, height_ = 0;
};

class AudioSource {
public:
    AudioSource() = default;
    ~AudioSource();
    AudioSource(const AudioSource&) = delete;
    AudioSource& operator=(const AudioSource&) = delete;

    // codec "aac" (16000 Hz or the given rate, mono, ADTS) or "g726" (8000 Hz, 16 kbit/s).
    bool open(const std::string& codec, int sampleRate, std::string* error);
    // Milliseconds of sound in one encoded frame.
    int frameMs() const;
    int sampleRate() const { return rate_; }
    bool aac() const { return aac_; }
    // Encodes the next frame's worth of tone; may give no frame while the encoder fills up.
    bool next(std::vector<std::vector<uint8_t>>& out);

private:
    AVCodecContext* ctx_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFormatContext* adts_ = nullptr;
    bool aac_ = true;
    int rate_ = 16000;
    int64_t samples_ = 0;
    std::vector<uint8_t> pending_;  // G.726 bytes not yet cut into 20 ms frames
};

// Talk audio taken from a client, decoded with FFmpeg's "aac" (ADTS frames) or "g726"
// (16 kbit/s, 8000 Hz) decoder, so tests can check what the camera would play.
class TalkDecoder {
public:
    TalkDecoder() = default;
    ~TalkDecoder();
    TalkDecoder(const TalkDecoder&) = delete;
    TalkDecoder& operator=(const TalkDecoder&) = delete;

    // Decodes one talk frame; a change of codec starts a new stream.
    void add(bool aac, const uint8_t* data, size_t size);
    size_t samples() const { return pcm_.size(); }
    int sampleRate() const { return rate_; }
    // Frequency of the decoded tone (upward zero crossings after the first 10 %), 0 when none.
    double toneHz() const;

private:
    bool open(bool aac);
    AVCodecContext* ctx_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    int codec_ = -1;  // 1 AAC, 0 G.726
    int rate_ = 0;
    std::vector<int16_t> pcm_;  // first channel, at most 60 s
};

}  // namespace camsim
