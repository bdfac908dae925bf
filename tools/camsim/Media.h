// Media of the simulated cameras. Video and sound are encoded once per distinct format and then
// sent in a loop, so that a camera costs next to nothing while it streams and keeps its pace
// on a busy machine:
//  - video: a few seconds of a moving test picture (stripes, a sweeping bar and the picture's
//    place in the loop, seconds and tenths), encoded with libavcodec (libx264 / libx265); the
//    loop is a whole number of key-frame intervals and starts with a key frame. It is encoded
//    by a thread of its own when first asked for (the simulator asks for every camera's at its
//    start), and can be sent while it is being encoded.
//  - sound: a 440 Hz tone encoded as AAC (ADTS) or G.726, a whole number of tone periods long
//    (near 440 Hz where that would take too long), cut from the encoder's steady state so that
//    the loop joins without a click.
// The sender gives the frames their own times and sequence numbers.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace camsim {

struct EncodedVideo {
    std::vector<uint8_t> data;
    bool key = false;
};

struct VideoFormat {
    std::string codec = "h264";  // "h264" or "h265"
    int width = 640, height = 360, fps = 15, keyInterval = 30, bitrate = 400000;
    int loopSeconds = 2;  // seconds of picture in the loop, rounded up to whole key-frame intervals
    bool operator<(const VideoFormat& o) const {
        return std::tie(codec, width, height, fps, keyInterval, bitrate, loopSeconds) <
               std::tie(o.codec, o.width, o.height, o.fps, o.keyInterval, o.bitrate, o.loopSeconds);
    }
};

// One video loop. Threads: its own encoding thread fills it; frame() and the other readers may
// be called from any thread.
class VideoLoop {
public:
    explicit VideoLoop(const VideoFormat& format);
    ~VideoLoop();  // stops and joins the encoding thread
    VideoLoop(const VideoLoop&) = delete;
    VideoLoop& operator=(const VideoLoop&) = delete;

    // Frames in the loop once it is encoded.
    int frames() const { return frames_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // Copies frame index of the loop (0 is a key frame), waiting while it is being encoded.
    // False when the encoder failed (error() says why).
    bool frame(int index, EncodedVideo& out);
    std::string error();

private:
    void encode(VideoFormat format);
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<EncodedVideo> encoded_;
    std::string error_;
    bool failed_ = false;
    std::atomic<bool> stop_{false};
    int frames_ = 0, width_ = 0, height_ = 0;
};

struct AudioLoop {
    bool aac = true;
    int sampleRate = 16000;
    int frameMs = 64;                            // milliseconds of sound in one frame
    std::vector<std::vector<uint8_t>> frames;    // ADTS frames, or 40-byte G.726 frames (20 ms)
};

// The loops of one simulator run, each encoded when first asked for and kept. Any thread.
class MediaLibrary {
public:
    MediaLibrary() = default;
    ~MediaLibrary();  // stops the encoding threads
    MediaLibrary(const MediaLibrary&) = delete;
    MediaLibrary& operator=(const MediaLibrary&) = delete;

    std::shared_ptr<VideoLoop> video(const VideoFormat& format);
    // codec "aac" (the given rate, 16000 Hz when 0; mono, ADTS) or "g726" (8000 Hz, 16 kbit/s);
    // null with a reason when the encoder cannot be opened.
    std::shared_ptr<const AudioLoop> audio(const std::string& codec, int sampleRate, std::string* error);

private:
    std::mutex mutex_;
    std::map<VideoFormat, std::shared_ptr<VideoLoop>> videos_;
    std::map<std::pair<bool, int>, std::shared_ptr<const AudioLoop>> audios_;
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
