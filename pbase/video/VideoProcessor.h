#pragma once
// One camera's live video: intake, the decode queue, pacing and decoding on "VIDEO_DECODE".

#include "pbase/PBObject.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace pbase {

class PBThreadWindows;
class PBVideoFrame;
class VideoDecoder;

// What ends the decode thread's wait early: a frame reaching an empty queue, or a stop.
// signal on any thread; wait and reset on the decode thread.
class VideoWakeUp {
public:
    void signal();
    // Up to ms milliseconds (without a limit when ms is negative), or until signalled (since the
    // last wait); true when signalled.
    bool wait(int ms);

private:
    std::mutex m_mutex;
    std::condition_variable m_cond;
    bool m_signalled = false;
};

// The tick count and the waits of the decode thread; tests and benchmarks give their own.
class VideoClock {
public:
    virtual ~VideoClock() = default;
    // Milliseconds of a monotonic clock as a 32-bit value that wraps.
    virtual uint32_t tickMs() = 0;
    virtual void sleep(int ms) = 0;
    // The decode thread's wait after a pass: at most ms milliseconds, over early when woken.
    // The default sleeps the whole time.
    virtual void wait(int ms, VideoWakeUp& wake) {
        (void)wake;
        sleep(ms);
    }
    // The decode thread's wait while its queue is empty: nothing is paced, so it may last until a
    // frame arrives (or a stop) wakes it. The default is the wait after a pass.
    virtual void idle(int ms, VideoWakeUp& wake) { wait(ms, wake); }
};

// The engine's tick count and millisecond sleep; its wait ends when the decode thread is woken.
std::shared_ptr<VideoClock> systemVideoClock();

// Where received frames go while the camera is recorded; the callee copies what it keeps.
class VideoRecordInput {
public:
    virtual ~VideoRecordInput() = default;
    virtual void inputVideoFrame(const std::string& cameraID, PBVideoFrame* frame) = 0;
};

struct VideoPathOptions {
    std::shared_ptr<VideoClock> clock;  // null: systemVideoClock()
    // False: no decode thread is made and the owner runs decodeVideo() and the sleeps itself.
    bool decodeThread = true;
    // Makes the decoder at each start; null: FFVideoDecoder.
    std::function<VideoDecoder*()> decoderFactory;
};

class VideoProcessorHandler {
public:
    virtual ~VideoProcessorHandler() = default;
    // The frame holds a decoded picture; it stays the processor's and is valid during the call.
    virtual void onVideoFrameDecoded(PBVideoFrame* frame) = 0;
};

class VideoProcessor : public PBObject {
public:
    static constexpr size_t kDropThreshold = 60;  // queued frames at which the oldest are dropped
    static constexpr int kMinDropped = 20;        // dropped at least, then up to the next I-frame
    static constexpr int kInitialSleepMs = 45;
    static constexpr uint32_t kMaxTimestampStepMs = 70;
    // Queued frames at which intake applies the drop rule itself: the queue stays bounded while
    // the decode thread cannot take frames (blocked in its hand-off, or starved of CPU).
    static constexpr size_t kIntakeLimit = 4 * kDropThreshold;

    VideoProcessor(const std::string& cameraID, VideoProcessorHandler* handler,
                   const VideoPathOptions& options = VideoPathOptions());
    // Stops decoding and frees the thread, the decoder and the queued frames.
    ~VideoProcessor() override;
    VideoProcessor(const VideoProcessor&) = delete;
    VideoProcessor& operator=(const VideoProcessor&) = delete;

    // -1 when the camera id is empty; else 0 with a decoder and the decode thread running.
    int start();
    // Ends the decode thread (waiting for it), frees the decoder and every queued frame.
    void stop();
    // Takes the frame (queued or deleted); 0 when it was queued.
    int processVideoFrame(PBVideoFrame* frame);
    void setRecording(bool recording) { m_recording = recording; }
    void setRecordInput(VideoRecordInput* input) { m_recordInput = input; }

    // One pass of the decode thread without its wait: drop rule, pacing, decoding, hand-off.
    void decodeVideo();
    // How long the decode thread waits after the last pass at most while frames are queued; a
    // frame that reaches an empty queue ends the wait, so a picture that is due is decoded when it
    // arrives, and no wait is made while the frame at the front is due already. With an empty
    // queue the engine's clock waits for the next frame without a limit (VideoClock::idle).
    int sleepTime() const { return m_sleepTime.load(); }

    const std::string& cameraID() const { return m_curCameraID; }
    bool isStarted() const { return m_isStarted.load(); }
    bool isReady() const { return m_isReady.load(); }
    bool isRecording() const { return m_recording.load(); }
    size_t queuedFrames();
    uint16_t lastFrameNumber() const { return m_lastFrameNumber; }
    // The decoder of the current run (null when stopped); only for the decode thread's owner.
    VideoDecoder* decoder() const { return m_decoder; }

private:
    bool decodeThreadProcessor();
    // processVideoFrame under the state and queue locks; wake tells whether the decode thread
    // is to be woken for the frame (it reached an empty queue).
    int queueFrame(PBVideoFrame* frame, bool* wake);
    // Under queueLock: the drop rule (at least kMinDropped, then up to the next I-frame).
    int dropQueuedFrames();
    // Under queueLock: how many ms the frame is ahead of the stream's clock since the last decoded
    // one (negative: behind); step gets its timestamp step (at most kMaxTimestampStepMs).
    int64_t aheadOfClock(const PBVideoFrame* front, uint32_t now, uint32_t* step) const;
    // The next pass would decode (or drop) at once; empty tells whether the queue is empty.
    bool frontIsDue(bool* empty);

    VideoProcessorHandler* m_handler;
    VideoDecoder* m_decoder = nullptr;
    uint16_t m_lastFrameNumber = 0;
    std::atomic<bool> m_isStarted{false};
    std::atomic<bool> m_isReady{false};
    const std::string m_curCameraID;
    std::deque<PBVideoFrame*> m_videoFrameQueue;
    PBThreadWindows* m_decodeThread = nullptr;
    uint32_t m_lastTimestampMs = 0;
    uint32_t m_lastDecodeTick = 0;
    std::atomic<int> m_sleepTime{kInitialSleepMs};
    PBLock m_queueLock;
    PBLock m_stateLock;
    std::atomic<bool> m_recording{false};

    std::atomic<VideoRecordInput*> m_recordInput{nullptr};
    std::shared_ptr<VideoClock> m_clock;
    VideoWakeUp m_wake;
    bool m_useThread;
    std::function<VideoDecoder*()> m_decoderFactory;
};

}  // namespace pbase
