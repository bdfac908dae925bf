#pragma once
// Inside of one open media player: packet queues between the read thread and the decoders,
// decoder threads filling rings of decoded frames, three clocks (the external clock is the
// master), sound output through an SDL audio callback, and picture timing on the event loop.
//
// Threads: the read thread produces the packet queues; the decoder threads consume them and
// produce the rings (the video decoder also decodes on FFmpeg's own threads, which only the
// video thread drives and which closing the stream joins); the event-loop thread consumes the
// picture and subtitle rings and alone touches the picture timing state; SDL's audio thread
// consumes the sample ring and alone touches the sound output state. Queues and rings have their own mutex and condition; clocks lock
// themselves; fields shared across threads are atomics.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}
#include <SDL.h>

#include "pbase/media/FFmpegLog.h"

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace pbase {

class VQPlayViewHandler;

namespace player {

// Fixed player settings.
constexpr int kMaxQueueBytes = 15 * 1024 * 1024;
constexpr int kMinPackets = 5;
constexpr int kPictureRingSize = 5;
constexpr int kSampleRingSize = 9;
constexpr int kSubtitleRingSize = 16;
constexpr int kFrameRingMax = 16;
constexpr double kSyncThresholdMin = 0.04;
constexpr double kSyncThresholdMax = 0.1;
constexpr double kFrameDupThreshold = 0.1;
constexpr double kNoSyncThreshold = 10.0;
constexpr int kDriftAverageCount = 20;
constexpr int kSampleCorrectionPercent = 10;
constexpr double kExternalSpeedMin = 0.900;
constexpr double kExternalSpeedMax = 1.010;
constexpr double kExternalSpeedStep = 0.001;
constexpr int kExternalMinPackets = 2;
constexpr int kExternalMaxPackets = 10;
constexpr double kVisualisationInterval = 0.02;
constexpr double kRefreshInterval = 0.01;
// Wake-ups cost more than the work they do here, so the threads sleep until there is a batch:
// the read thread is woken when a decoder's queue is down to this many packets (it then reads
// until every queue is above kMinPackets again) and otherwise looks again only this often; the
// event loop sleeps until the next picture is due, or at most this long when none is queued.
constexpr int kReaderLowWaterPackets = 2;
constexpr int kReaderFallbackMs = 100;
constexpr double kRefreshIdleWait = 0.1;
// A decoder blocked on a full ring is woken once this many entries are free again.
constexpr int kPictureWriterBatch = 2;
constexpr int kSampleWriterBatch = 4;
// FFmpeg's threads decoding pictures beside the video thread, at most one per processor.
constexpr int kMaxVideoDecoderThreads = 8;
constexpr int kSdlMinBufferSamples = 512;
constexpr int kSdlMaxCallbacksPerSecond = 30;

// Events the public operations post to the event loop.
enum PlayerEvent { kEventTogglePause = 0x8001, kEventSeek = 0x8002, kEventStep = 0x8003 };

// The player clock in seconds (setPlayerClock, PlayerDiagnostics.h; the real monotonic clock
// by default).
double nowSeconds();

class PacketQueue {
public:
    PacketQueue() = default;
    ~PacketQueue();
    void start();
    // Takes the packet's reference; false (packet left to the caller) when aborted.
    bool put(AVPacket* packet);
    bool putFlush();
    bool putEmpty(int streamIndex);
    // 1 with a packet (or the flush mark), -1 when aborted. Blocks while empty.
    int get(AVPacket* packet, bool* isFlush, int* serial);
    void flush();
    void abort();
    int count();
    int bytes();
    bool aborted();
    int serial() const { return m_serial.load(); }
    const std::atomic<int>* serialPtr() const { return &m_serial; }

private:
    struct Node {
        AVPacket* packet;  // null for the flush mark
        int serial;
    };
    bool putLocked(AVPacket* packet);
    std::mutex m_mutex;
    std::condition_variable m_cond;
    std::deque<Node> m_nodes;
    int m_bytes = 0;
    int m_count = 0;
    bool m_aborted = true;
    std::atomic<int> m_serial{0};
};

struct Frame {
    AVFrame* frame = nullptr;
    AVSubtitle sub{};
    bool hasSub = false;
    int serial = 0;
    double pts = 0;
    double duration = 0;
    int64_t pos = 0;
    bool allocated = false;
    int width = 0, height = 0;
    AVRational sar{0, 1};
    uint8_t* buffer = nullptr;  // the converted picture
    int bufferWidth = 0, bufferHeight = 0;
};

class FrameRing {
public:
    // A writer waiting on the full ring is woken once writerBatch entries are free (at least 1).
    bool init(PacketQueue* queue, int maxSize, bool keepLast, int writerBatch = 1);
    void destroy();
    Frame* peekWritable();  // null when the queue was aborted
    void push();
    Frame* peek();
    Frame* peekNext();
    Frame* peekLast();
    Frame* peekReadable();  // null when the queue was aborted
    void next();
    int remaining();
    bool shown();
    void setShown(bool shown);
    void signal();
    std::mutex& mutex() { return m_mutex; }

private:
    Frame m_frames[kFrameRingMax];
    int m_read = 0, m_write = 0, m_size = 0, m_maxSize = 0;
    bool m_keepLast = false;
    int m_wakeWriterSize = 0;  // next() wakes a waiting writer once the size is down to this
    int m_shown = 0;
    std::mutex m_mutex;
    std::condition_variable m_cond;
    PacketQueue* m_queue = nullptr;
};

class Clock {
public:
    // The clock reads as no value while its serial differs from *queueSerial (own serial: null).
    void init(const std::atomic<int>* queueSerial, double speed);
    double get();
    void setAt(double pts, int serial, double time);
    void set(double pts, int serial);
    void setSpeed(double speed);
    double speed();
    int serial();
    double lastUpdated();
    void setPaused(bool paused);
    // Takes the other clock's value when it has one and this one has none or is 10 s away.
    void follow(Clock& other);

private:
    double getLocked(double now) const;
    std::mutex m_mutex;
    double m_pts = NAN, m_ptsDrift = 0, m_lastUpdated = 0, m_speed = 1.0;
    int m_serial = -1;
    bool m_paused = false;
    const std::atomic<int>* m_queueSerial = nullptr;
};

// Whether the video decoder decodes every picture or key pictures only (FFmpeg's skip_frame), so
// that at a playback rate that asks for more pictures than the decoder can give the pictures
// still keep to the master clock. The video thread measures on the player clock the work each
// picture costs it (decoding and conversion; its waits for packets and for room in the picture
// ring are left out) and compares it with the time the rate leaves for one picture (the frame
// duration / rate). It turns to key pictures once the median over the recent pictures is above
// that budget, or sooner when the pictures decoded come ever later after the master clock (as
// when the sound has run ahead while the decoder starts), and back to every picture only when a
// key picture, whose work also holds the walk over the skipped pictures and so costs more than an
// average picture, is well within the budget: the band between the two keeps it from flapping.
// A new player starts on every picture. Video thread only.
class DecodePace {
public:
    // rate: the playback rate; frameDuration: media seconds of one picture as the stream declares
    // it (0 when unknown: the gaps between the pictures' times are measured instead).
    void start(double rate, double frameDuration);
    // One picture out of the decoder (pts in media seconds, NaN when unknown; key: a key picture)
    // after `work` seconds of the thread's work since the previous one; lateness: media seconds
    // the master clock has passed its time (NaN when unknown).
    void onPicture(double pts, double work, bool key, double lateness = NAN);
    // The pictures go on from another place (a seek): the next one is not measured.
    void restart();
    // The decoder gave no picture in key-only mode for too long: the stream has no key pictures
    // it knows, and every picture is decoded for the rest of the player's life.
    void ruleOutKeyOnly();
    bool keyOnly() const { return m_keyOnly; }
    // Media seconds between the last two key pictures decoded in key-only mode (0 until known).
    double keyGap() const { return m_keyGap; }
    // Seconds of work the rate leaves for one picture (0 until known).
    double budget() const { return m_frameDuration > 0 ? m_frameDuration / m_rate : 0; }

    static constexpr int kWindow = 7;  // the median of this many pictures' work is compared

private:
    void enter(bool keyOnly);
    double m_rate = 1.0;
    double m_frameDuration = 0;  // declared, or measured while every picture is decoded
    bool m_declared = false;
    bool m_keyOnly = false;
    bool m_ruledOut = false;
    bool m_measureNext = false;  // the previous picture is of the same stretch
    double m_lastPts = NAN;
    double m_lastKeyPts = NAN;
    double m_pendingWork = 0;    // work of pictures not measured on their own
    double m_work[kWindow] = {};
    int m_samples = 0;           // measured since the mode began
    double m_lastLateness = NAN;
    int m_laterRun = 0;          // pictures in turn each later than the one before, past kPaceLate
    double m_keyGap = 0;
};

// The thresholds of DecodePace: the median work of every picture above this part of the budget
// turns to key pictures; the median work of a key picture below this part turns back.
constexpr double kPaceBehind = 1.05;
constexpr double kPaceWithin = 0.7;
// Pictures in turn each later after the master clock than the one before, the last over kPaceLate
// media seconds, turn to key pictures before a window has been measured.
constexpr int kPaceLaterRun = 4;
constexpr double kPaceLate = 1.0;
// Packets given to the decoder in key-only mode without a picture before key-only is given up.
constexpr int kKeyOnlyMaxPackets = 600;

struct PlayerState;

struct Decoder {
    AVPacket* packet = nullptr;
    bool packetPending = false;
    AVCodecContext* avctx = nullptr;
    PacketQueue* queue = nullptr;
    std::atomic<int> finished{0};
    int packetSerial = -1;
    int64_t startPts = AV_NOPTS_VALUE;
    AVRational startPtsTb{0, 1};
    int64_t nextPts = AV_NOPTS_VALUE;
    AVRational nextPtsTb{0, 1};
    std::thread thread;
    // the decoder thread's own: seconds of the player clock it waited for packets or for room
    double waitSeconds = 0;
    // video: the pace of decoding, and the packets given to the decoder since its last picture
    DecodePace pace;
    int packetsSincePicture = 0;
    bool endSent = false;  // the stream's end went to the decoder (this serial)
    // video, with FFmpeg's frame threads: a decoder of those threads gives its first picture only
    // once it holds a packet for each thread. The first key picture of each serial (the opening,
    // every seek) is therefore also decoded at once on a decoder of its own, and shown; the frame
    // threads' own copy of it, and any picture of theirs before it, is dropped when it comes.
    AVCodecContext* firstPictureCtx = nullptr;
    bool firstPictureWanted = false;  // the next key packet of this serial goes to it as well
    bool lastWasFirstPicture = false;  // the picture decodeFrame just gave came from it
    bool firstPictureCopyDue = false;  // it gave one this serial whose copy has not come yet
    int64_t firstPicturePts = AV_NOPTS_VALUE;
    int picturesBeforeCopy = 0;  // of the frame threads, dropped as earlier than it
};

struct AudioParams {
    int freq = 0;
    AVChannelLayout layout{};
    AVSampleFormat fmt = AV_SAMPLE_FMT_NONE;
    int frameSize = 0;
    int bytesPerSec = 0;
};

struct PlayerState {
    // threads
    std::thread readThread;
    std::thread eventThread;
    std::atomic<int> abortRequest{0};
    std::atomic<int> eventLoopRunning{0};

    char url[1024] = {0};
    float rate = 1.0f;

    // set up by the read thread before the streams are opened
    AVFormatContext* input = nullptr;
    bool networkInput = false;  // an http(s) URL: nothing local may be opened for it
    int (*defaultIoOpen)(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) = nullptr;
    // read thread: an address of the input (a playlist, segment or key, or a redirect) was
    // refused; the playlist reader would play on without it, the player fails instead
    bool inputRefused = false;
    // the input, for pieces the playlist reader skipped (an address it turns down itself,
    // without asking checkedIoOpen, or one that failed to open): it fails the same way
    FFmpegInputWatch skipWatch;
    std::atomic<bool> inputOpen{false};
    std::atomic<int64_t> durationUs{AV_NOPTS_VALUE};
    std::atomic<int64_t> startTimeUs{AV_NOPTS_VALUE};
    std::atomic<double> maxFrameDuration{3600.0};  // longer gaps between pictures are no durations
    std::atomic<bool> realtime{false};

    std::atomic<int> audioStream{-1}, videoStream{-1}, subtitleStream{-1};
    AVStream* audioSt = nullptr;
    AVStream* videoSt = nullptr;
    AVStream* subtitleSt = nullptr;
    bool videoIsAttachedPicture = false;

    std::atomic<int> paused{0};
    int lastPaused = 0;
    std::atomic<int> readPauseResult{0};
    std::atomic<int> seekRequest{0};
    std::atomic<int64_t> seekPosition{0};  // asked by the public operations, from the input's start
    std::atomic<int64_t> seekTarget{0};    // taken by the read thread, on the input's timeline
    int queueAttachmentsRequest = 0;
    std::atomic<int> endReported{0};

    PacketQueue audioq, videoq, subtitleq;
    FrameRing pictq, sampq, subpq;
    Decoder auddec, viddec, subdec;
    Clock audclk, vidclk, extclk;
    std::atomic<int> showMode{-1};  // -1 unset, 0 pictures, 2 no pictures

    std::mutex waitMutex;
    std::condition_variable continueReadThread;
    bool readerWake = false;  // under waitMutex: something the read thread waits for happened

    // under eventMutex: the event loop sleeps with nothing to show and wants to hear of a picture
    bool refreshWantsPicture = false;
    bool refreshWake = false;

    // events posted by the public operations and the read thread
    std::mutex eventMutex;
    std::condition_variable eventCond;
    std::deque<int> events;

    // sound output (SDL's audio thread once the device runs)
    SDL_AudioDeviceID audioDevice = 0;
    int hwBufferSize = 0;
    // The sound heard when a callback starts lies this many device buffers before the end of what
    // it hands over: the buffer it fills, and one more queued ahead of it on devices that play
    // from a double buffer. SDL's dummy and disk drivers take each buffer as it is handed over.
    int deviceLatencyBuffers = 2;
    AudioParams audioSrc, audioTgt;
    int outRate = 0;  // samples per media second given to the device: target rate / playback rate
    SwrContext* swr = nullptr;
    const uint8_t* audioBuf = nullptr;
    uint8_t* audioBuf1 = nullptr;
    unsigned audioBuf1Size = 0;
    int audioBufSize = 0;
    int audioBufIndex = 0;
    int audioWriteBufSize = 0;
    std::atomic<int> volume{0};
    double audioClock = NAN;
    int audioClockSerial = -1;
    std::atomic<bool> soundPlaying{false};  // the last callback played decoded sound throughout
    double diffCum = 0, diffAvgCoef = 0, diffThreshold = 0;
    int diffAvgCount = 0;
    uint8_t silence[512] = {0};
    int64_t callbackTime = 0;

    // picture timing (event-loop thread)
    double frameTimer = 0;
    double lastVisTime = 0;
    SwsContext* sws = nullptr;
    std::atomic<int> step{0};
    std::atomic<int> forceRefresh{0};
};

VQPlayViewHandler* currentHandler();
// Local paths and "file:" URLs, "https" URLs, and "http" URLs of the loopback host.
bool isPlayableUrl(const char* url);
void logLine(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

int openStream(PlayerState* s, int streamIndex);
void closeStream(PlayerState* s, int streamIndex);
void refreshPicture(PlayerState* s, double* remaining);
void togglePause(PlayerState* s);
double masterClock(PlayerState* s);
bool decoderFinished(const Decoder& d, PacketQueue& q);
// Wakes the read thread (queues drained, a seek, closing).
void wakeReader(PlayerState* s);
// Wakes the event loop when it sleeps waiting for a picture (force: whatever it waits for).
void wakeEventLoop(PlayerState* s, bool force);

}  // namespace player
}  // namespace pbase
