/*
 * Sends each camera's frames to that camera's VideoProcessor and passes decoded pictures on to the
 * handler. start makes the processor on first use under m_processorsLock, then starts it outside
 * the lock. stop, setRecording and processVideoFrame look the processor up and do nothing when
 * there is none, except that a frame is deleted. setRecordInput stores the input and passes it to
 * every processor under the same lock.
 */
#include "pbase/video/VideoEngine.h"

#include "pbase/VideoEngineHandler.h"
#include "pbase/video/PBVideoFrame.h"

#include <mutex>

namespace pbase {

VideoEngine* VideoEngine::getInstance(VideoEngineHandler* handler) {
    // Never deleted: decode threads may still run while the process ends.
    static VideoEngine* instance = new VideoEngine();
    if (handler) {
        VideoEngineHandler* none = nullptr;
        // The exchange writes handler only when it finds null, so a later call with another
        // handler leaves the stored one in place.
        instance->m_handler.compare_exchange_strong(none, handler);
    }
    return instance;
}

VideoEngine::VideoEngine(VideoEngineHandler* handler, const VideoPathOptions& options)
    : m_handler(handler), m_options(options) {}

// Each processor's destructor stops its decode thread before the processor is freed.
VideoEngine::~VideoEngine() {
    PBLockGuard lock(m_processorsLock);
    for (auto& entry : m_processors) delete entry.second;
    m_processors.clear();
}

VideoProcessor* VideoEngine::processor(const std::string& cameraID) {
    PBLockGuard lock(m_processorsLock);
    auto it = m_processors.find(cameraID);
    return it == m_processors.end() ? nullptr : it->second;
}

int VideoEngine::start(const std::string& cameraID) {
    if (cameraID.empty()) return -1;
    VideoProcessor* processor = nullptr;
    {
        PBLockGuard lock(m_processorsLock);
        auto it = m_processors.find(cameraID);
        if (it != m_processors.end()) {
            processor = it->second;
        } else {
            processor = new VideoProcessor(cameraID, this, m_options);
            // This is read under m_processorsLock, which setRecordInput also holds while it stores
            // and hands out the input, so a new processor cannot miss an input set at the same
            // time.
            processor->setRecordInput(m_recordInput.load());
            m_processors.emplace(cameraID, processor);
        }
    }
    // Processors are never removed, so the pointer stays valid without the lock.
    processor->start();
    return 0;
}

void VideoEngine::stop(const std::string& cameraID) {
    if (cameraID.empty()) return;
    if (VideoProcessor* p = processor(cameraID)) p->stop();
}

void VideoEngine::setRecording(const std::string& cameraID, bool recording) {
    if (VideoProcessor* p = processor(cameraID)) p->setRecording(recording);
}

int VideoEngine::processVideoFrame(PBVideoFrame* frame) {
    if (!frame) return -1;
    if (VideoProcessor* p = processor(frame->cameraID)) {
        // The processor takes the frame: it either queues it or deletes it.
        p->processVideoFrame(frame);
    } else {
        // With no processor the engine deletes the frame, and the caller still gets 0.
        delete frame;
    }
    return 0;
}

void VideoEngine::onVideoFrameDecoded(PBVideoFrame* frame) {
    // This runs on the decode thread, and the processor deletes the frame once the call returns,
    // so the handler must copy whatever it keeps.
    if (VideoEngineHandler* h = m_handler.load()) h->onVideoFrameReadyForRender(frame);
}

void VideoEngine::setRecordInput(VideoRecordInput* input) {
    PBLockGuard lock(m_processorsLock);
    m_recordInput = input;
    for (auto& entry : m_processors) entry.second->setRecordInput(input);
}

}  // namespace pbase
