#include "pbase/video/VideoProcessor.h"

#include "pbase/PBLog.h"
#include "pbase/PBThread.h"
#include "pbase/video/PBVideoFrame.h"
#include "pbase/video/VideoDecoder.h"

#include <algorithm>

namespace pbase {

namespace {

class SystemVideoClock : public VideoClock {
public:
    uint32_t tickMs() override { return tickCountMs(); }
    void sleep(int ms) override { sleepMs(ms); }
    void wait(int ms, VideoWakeUp& wake) override { wake.wait(ms); }
    // An empty queue has no deadline: one wake-up per arriving frame, none in between.
    void idle(int, VideoWakeUp& wake) override { wake.wait(-1); }
};

}  // namespace

void VideoWakeUp::signal() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_signalled = true;
    }
    m_cond.notify_one();
}

bool VideoWakeUp::wait(int ms) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (ms < 0)
        m_cond.wait(lock, [this] { return m_signalled; });
    else if (ms > 0)
        m_cond.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_signalled; });
    const bool signalled = m_signalled;
    m_signalled = false;
    return signalled;
}

std::shared_ptr<VideoClock> systemVideoClock() {
    static std::shared_ptr<VideoClock> clock = std::make_shared<SystemVideoClock>();
    return clock;
}

VideoProcessor::VideoProcessor(const std::string& cameraID, VideoProcessorHandler* handler,
                               const VideoPathOptions& options)
    : m_handler(handler),
      m_curCameraID(cameraID),
      m_clock(options.clock ? options.clock : systemVideoClock()),
      m_useThread(options.decodeThread),
      m_decoderFactory(options.decoderFactory) {}

VideoProcessor::~VideoProcessor() {
    stop();
    delete m_decodeThread;
}

int VideoProcessor::start() {
    PBLockGuard state(m_stateLock);
    if (m_curCameraID.empty()) return -1;
    m_isStarted = true;
    if (!m_decoder) m_decoder = m_decoderFactory ? m_decoderFactory() : new FFVideoDecoder();
    if (m_useThread) {
        if (!m_decodeThread)
            m_decodeThread = createThread([this](void*, uintptr_t) { return decodeThreadProcessor(); }, nullptr,
                                          "VIDEO_DECODE");
        if (!m_decodeThread->isRunning() && !m_decodeThread->start(false))
            PB_LOG(3, 16, "cannot start the decode thread of CameraID:%s", m_curCameraID.c_str());
    }
    return 0;
}

void VideoProcessor::stop() {
    PBLockGuard state(m_stateLock);
    m_isStarted = false;
    if (m_decodeThread) {
        m_decodeThread->stop(0);  // asks; the wake-up ends the wait at once
        m_wake.signal();
        m_decodeThread->stop(-1);
    }
    delete m_decoder;
    m_decoder = nullptr;
    {
        PBLockGuard queue(m_queueLock);
        for (PBVideoFrame* frame : m_videoFrameQueue) delete frame;
        m_videoFrameQueue.clear();
        m_isReady = false;
    }
    m_sleepTime = kInitialSleepMs;
    m_lastFrameNumber = 0;
    m_lastTimestampMs = 0;
    m_lastDecodeTick = 0;
}

size_t VideoProcessor::queuedFrames() {
    PBLockGuard queue(m_queueLock);
    return m_videoFrameQueue.size();
}

int VideoProcessor::processVideoFrame(PBVideoFrame* frame) {
    if (!frame) return -1;
    bool wake = false;
    const int rc = queueFrame(frame, &wake);
    // The decode thread is woken once the locks are let go, so that it does not wake only to wait
    // for the queue's lock. Processors live as long as their engine, so this one is still here.
    if (wake) m_wake.signal();
    return rc;
}

int VideoProcessor::queueFrame(PBVideoFrame* frame, bool* wake) {
    PBLockGuard state(m_stateLock);
    if (!m_isStarted || frame->cameraID != m_curCameraID) {
        delete frame;
        return -1;
    }
    // The recording sees every frame, also those the decoder cannot take.
    if (m_recording) {
        if (VideoRecordInput* input = m_recordInput.load()) input->inputVideoFrame(m_curCameraID, frame);
    }
    // Readiness and the append are one step against the drop rule of the decode thread, so no
    // P-frame slips in behind a drop that has just emptied the queue.
    PBLockGuard queue(m_queueLock);
    if (frame->isIFrame) {
        m_isReady = true;
    } else if (!m_isReady) {
        delete frame;  // no decoding can start without a key frame
        return -1;
    }
    const uint16_t frameNumberDiff = static_cast<uint16_t>(frame->seqNumber - m_lastFrameNumber);
    if (!frame->isIFrame && frameNumberDiff != 1) {
        // A frame is missing: every P-frame up to the next I-frame would decode wrongly.
        delete frame;
        return -1;
    }
    m_lastFrameNumber = frame->seqNumber;
    if (m_videoFrameQueue.size() >= kIntakeLimit) {
        const int removed = dropQueuedFrames();
        PB_LOG(2, 16, "CameraID:%s dropped %d queued frames at intake", m_curCameraID.c_str(), removed);
        if (!m_isReady && !frame->isIFrame) {
            delete frame;  // the drop left no key frame to decode it from
            return -1;
        }
        m_isReady = true;
    }
    m_videoFrameQueue.push_back(frame);
    // The decode thread waits for frames only when it has none: wake it for this one.
    *wake = m_videoFrameQueue.size() == 1;
    return 0;
}

int VideoProcessor::dropQueuedFrames() {
    m_isReady = false;
    int removed = 0;
    while (!m_videoFrameQueue.empty()) {
        PBVideoFrame* front = m_videoFrameQueue.front();
        if (removed >= kMinDropped && front->isIFrame) {
            m_isReady = true;
            break;
        }
        m_videoFrameQueue.pop_front();
        delete front;
        ++removed;
    }
    return removed;
}

int64_t VideoProcessor::aheadOfClock(const PBVideoFrame* front, uint32_t now, uint32_t* step) const {
    uint32_t timestampDiff = front->timestamp_ms < m_lastTimestampMs ? front->timestamp_ms + 1000u - m_lastTimestampMs
                                                                     : front->timestamp_ms - m_lastTimestampMs;
    timestampDiff = std::min(timestampDiff, kMaxTimestampStepMs);
    if (step) *step = timestampDiff;
    const int64_t timeDiff = static_cast<uint32_t>(now - m_lastDecodeTick);
    return static_cast<int64_t>(timestampDiff) - timeDiff;
}

bool VideoProcessor::frontIsDue(bool* empty) {
    PBLockGuard queue(m_queueLock);
    *empty = m_videoFrameQueue.empty();
    if (m_videoFrameQueue.empty() || m_videoFrameQueue.size() >= kDropThreshold) return !m_videoFrameQueue.empty();
    return m_lastDecodeTick == 0 || aheadOfClock(m_videoFrameQueue.front(), m_clock->tickMs(), nullptr) <= 20;
}

bool VideoProcessor::decodeThreadProcessor() {
    decodeVideo();
    // The wait ends at the pacing deadline, or when a frame reaches the empty queue; a queued
    // frame that is already due (the stream is behind) is not kept waiting. With nothing queued
    // the thread waits for the next frame alone (a frame or a stop after the check has signalled
    // already, so the wait returns at once).
    bool empty = false;
    if (frontIsDue(&empty)) return true;
    if (empty)
        m_clock->idle(m_sleepTime.load(), m_wake);
    else
        m_clock->wait(m_sleepTime.load(), m_wake);
    return true;
}

void VideoProcessor::decodeVideo() {
    PBVideoFrame* frame = nullptr;
    uint32_t now = 0;
    {
        PBLockGuard queue(m_queueLock);
        if (m_videoFrameQueue.size() >= kDropThreshold) {
            const int removed = dropQueuedFrames();
            PB_LOG(2, 16, "CameraID:%s dropped %d queued frames", m_curCameraID.c_str(), removed);
        }
        if (m_videoFrameQueue.empty()) return;

        PBVideoFrame* front = m_videoFrameQueue.front();
        now = m_clock->tickMs();
        if (m_lastDecodeTick != 0) {
            uint32_t timestampDiff = 0;
            const int64_t ttDiff = aheadOfClock(front, now, &timestampDiff);
            if (ttDiff < 0) {
                m_sleepTime = 10;  // behind the stream's clock
            } else if (ttDiff > 20) {
                m_sleepTime = static_cast<int>(std::min<int64_t>(ttDiff / 2, kInitialSleepMs));
                return;  // early: the frame waits for a later pass
            } else {
                m_sleepTime = static_cast<int>(std::min<uint32_t>(timestampDiff, kInitialSleepMs));
            }
        }
        frame = front;
        m_videoFrameQueue.pop_front();
    }

    if (frame->cameraID == m_curCameraID && m_decoder && m_decoder->processVideoFrame(frame) == 0) {
        m_lastDecodeTick = now;
        m_lastTimestampMs = frame->timestamp_ms;
        if (m_handler) m_handler->onVideoFrameDecoded(frame);
    }
    delete frame;
}

}  // namespace pbase
