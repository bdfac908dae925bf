/*
 * Implements the process-wide voice engine along two paths. Listening: processAudioFrame keeps
 * only frames of the listened camera, passes them to the record manager while recording, decodes
 * their AAC into PCM, and queues them for getAudioFrame or copyAudioData, dropping the oldest
 * frame when the queue is full. Talking: sendTalkAudio queues PCM blocks, again dropping the
 * oldest, and the VOICE_ENCODE thread that startTalk creates encodes them with AAC or G.726 and
 * hands each result to the handler. m_listenLock guards the listened camera and its decoder,
 * m_queueLock the decoded queue, and m_talkLock the talk queue; wherever two are held,
 * m_listenLock is taken first.
 */
#include "pbase/audio/VoiceEngineImpl.h"

#include "pbase/PBAudioFrame.h"
#include "pbase/PBLog.h"
#include "pbase/PBThread.h"
#include "pbase/VoiceEngineHandler.h"
#include "pbase/audio/AudioCodec.h"
#include "pbase/media/PBMediaLocalRecordManager.h"

#include <algorithm>
#include <cstring>

namespace pbase {

namespace {
// The first drop and every 50th after it are logged with the running count.
bool shouldLogDrop(uint64_t total) { return total == 1 || total % 50 == 0; }
}  // namespace

VoiceEngine* VoiceEngine::getInstance(VoiceEngineHandler* handler) { return VoiceEngineImpl::instance(handler); }

VoiceEngineImpl* VoiceEngineImpl::instance(VoiceEngineHandler* handler) {
    // Created once and never deleted. Each call still offers its handler, which setHandler accepts
    // only while none is set, so the first non-null handler is kept.
    static VoiceEngineImpl* engine = new VoiceEngineImpl(nullptr);  // lives until the process ends
    engine->setHandler(handler);
    return engine;
}

VoiceEngineImpl::VoiceEngineImpl(VoiceEngineHandler* h) : m_handler(h) {}

VoiceEngineImpl::~VoiceEngineImpl() {
    // The talk thread is stopped first because it uses the encoder and buffer that stopTalk frees.
    stopTalk();
    {
        PBLockGuard guard(m_listenLock);
        if (m_listenDecoder) {
            m_listenDecoder->close();
            delete m_listenDecoder;
            m_listenDecoder = nullptr;
        }
    }
    clearDecodedQueue();
}

void VoiceEngineImpl::setHandler(VoiceEngineHandler* h) {
    if (!h) return;
    VoiceEngineHandler* none = nullptr;
    m_handler.compare_exchange_strong(none, h);
}

void VoiceEngineImpl::setRecordManager(PBMediaLocalRecordManager* manager) { m_recordManager = manager; }

void VoiceEngineImpl::clearDecodedQueue() {
    PBLockGuard guard(m_queueLock);
    for (PBAudioFrame* f : m_decodedQueue) delete f;
    m_decodedQueue.clear();
}

size_t VoiceEngineImpl::queuedDecodedFrames() {
    PBLockGuard guard(m_queueLock);
    return m_decodedQueue.size();
}

size_t VoiceEngineImpl::queuedTalkBlocks() {
    PBLockGuard guard(m_talkLock);
    return m_talkQueue.size();
}

// ---- listening ----

int VoiceEngineImpl::processAudioFrame(PBAudioFrame* frame) {
    if (!frame) return -1;
    PBLockGuard guard(m_listenLock);
    PB_LOG(0, 32, "processAudioFrame ==> seqNumber:%d,timestamp:%u,timestamp_ms:%u", frame->seqNumber,
           frame->timestamp, frame->timestamp_ms);
    // From here the frame is owned: every path either queues it or deletes it, including frames of
    // a camera that is not being listened to.
    if (m_listenCameraID.empty() || frame->cameraID != m_listenCameraID) {
        delete frame;
        return -1;
    }
    if (m_recording.load()) {
        // The record manager sees the frame before decoding, while it still holds the camera's AAC
        // bytes.
        if (PBMediaLocalRecordManager* manager = m_recordManager.load())
            manager->inputAudioFrame(m_listenCameraID, frame);
    }
    if (!m_listenDecoder) {
        auto* decoder = new AACDecoder();
        decoder->open();
        m_listenDecoder = decoder;
    }
    // length enters as the buffer capacity. Only 0 < length <= capacity counts as a decoded block,
    // and only then does the frame take the PCM from m_decodeBuffer.
    int length = kDecodeBufferSize;
    m_listenDecoder->process(frame->data, frame->dataSize, m_decodeBuffer, &length);
    int result = -1;
    if (length > 0 && length <= kDecodeBufferSize) {
        frame->setData(m_decodeBuffer, length);
        // The PCM's own format: the decoder may have doubled the rate (implicit SBR) or made
        // two channels of one, whatever the camera's flags said.
        auto* aac = static_cast<AACDecoder*>(m_listenDecoder);
        if (aac->outputSampleRate() > 0) frame->sampleRate = aac->outputSampleRate();
        if (aac->outputChannels() > 0) frame->channels = aac->outputChannels();
        frame->bitsPerSample = 16;
        result = 0;
    }
    PB_LOG(1, 32, "decodeAudioFrame ==> ret:%d,seqNumber:%d,timestamp:%u,timestamp_ms:%u,dataSize:%d", result,
           frame->seqNumber, frame->timestamp, frame->timestamp_ms, frame->dataSize);
    if (result != 0) {
        delete frame;
        return result;
    }
    PBAudioFrame* dropped = nullptr;
    {
        PBLockGuard queueGuard(m_queueLock);
        // At most kMaxDecodedFrames are kept. A full queue loses its oldest frame, which is
        // counted and deleted after the lock is released.
        if (m_decodedQueue.size() >= kMaxDecodedFrames) {
            dropped = m_decodedQueue.front();
            m_decodedQueue.pop_front();
        }
        m_decodedQueue.push_back(frame);
    }
    if (dropped) {
        const uint64_t total = ++m_droppedDecoded;
        if (shouldLogDrop(total))
            PB_LOG(2, 32, "decoded audio not pulled: oldest frame dropped, %llu dropped so far",
                   static_cast<unsigned long long>(total));
        delete dropped;
    }
    return 0;
}

PBAudioFrame* VoiceEngineImpl::getAudioFrame(const std::string& cameraID) {
    PBAudioFrame* frame = nullptr;
    {
        PBLockGuard guard(m_queueLock);
        if (m_decodedQueue.empty()) return nullptr;
        frame = m_decodedQueue.front();
        m_decodedQueue.pop_front();
    }
    // The front frame is removed whichever camera it belongs to; a frame of another camera is
    // deleted and null is returned.
    if (frame->cameraID == cameraID) return frame;
    delete frame;
    return nullptr;
}

int VoiceEngineImpl::copyAudioData(const std::string& cameraID, void* buffer, int* length) {
    if (!length) return 0;
    const int requested = *length;
    if (requested <= 0 || !buffer) {
        *length = 0;
        return 0;
    }
    auto* out = static_cast<uint8_t*>(buffer);
    int copied = 0;
    auto stillListened = [&] {
        PBLockGuard guard(m_listenLock);
        return cameraID == m_listenCameraID;
    };
    // Blocks until the requested bytes are copied or the camera stops being listened, polling
    // every 10 ms while the queue is empty. Queued frames are not matched against cameraID.
    // Example: a 640-byte request against a 1024-byte front frame copies 640 bytes and leaves the
    // frame queued with readOffset 640.
    while (copied < requested && stillListened()) {
        bool empty;
        {
            PBLockGuard guard(m_queueLock);
            empty = m_decodedQueue.empty();
            if (!empty) {
                PBAudioFrame* f = m_decodedQueue.front();
                const int n = std::min(f->dataSize - f->readOffset, requested - copied);
                if (n > 0) std::memcpy(out + copied, f->data + f->readOffset, static_cast<size_t>(n));
                copied += std::max(n, 0);
                f->readOffset += std::max(n, 0);
                if (f->readOffset >= f->dataSize) {
                    m_decodedQueue.pop_front();
                    delete f;
                }
            }
        }
        if (empty) sleepMs(10);
    }
    *length = copied;
    return copied;
}

int VoiceEngineImpl::startListen(const std::string& cameraID) {
    PBLockGuard guard(m_listenLock);
    // Listening to the same camera again changes nothing. Switching away from a camera empties the
    // decoded queue, and a fresh decoder replaces any old one, so no decoder state carries over.
    // Always returns 0.
    if (cameraID == m_listenCameraID) return 0;
    if (!m_listenCameraID.empty()) {
        m_listenCameraID.clear();
        clearDecodedQueue();
    }
    if (m_listenDecoder) {
        m_listenDecoder->close();
        delete m_listenDecoder;
    }
    auto* decoder = new AACDecoder();
    decoder->open();
    m_listenDecoder = decoder;
    m_listenCameraID = cameraID;
    return 0;
}

void VoiceEngineImpl::stopListen(const std::string& cameraID) {
    PBLockGuard guard(m_listenLock);
    if (cameraID != m_listenCameraID) return;
    m_listenCameraID.clear();
    clearDecodedQueue();
    if (m_listenDecoder) {
        m_listenDecoder->close();
        delete m_listenDecoder;
        m_listenDecoder = nullptr;
    }
}

// One flag serves the whole engine; the camera ID is not used.
void VoiceEngineImpl::setRecording(const std::string&, bool on) { m_recording = on; }

// ---- talking ----

void VoiceEngineImpl::stopTalkThread() {
    if (!m_talkThread) return;
    m_talkThread->stop(-1);
    delete m_talkThread;
    m_talkThread = nullptr;
}

int VoiceEngineImpl::startTalk(bool aac) {
    // Any running thread is stopped before the encoder is replaced, since encodeLoop uses it. The
    // buffer is allocated once and kept until stopTalk. Returns 1 when the thread starts, else 0.
    stopTalkThread();
    if (!m_encodeBuffer) {
        m_encodeBuffer = new uint8_t[kEncodeBufferSize];
        m_encodeBufferSize = kEncodeBufferSize;
    }
    if (m_talkEncoder) {
        m_talkEncoder->close();
        delete m_talkEncoder;
    }
    m_talkEncoder = aac ? static_cast<AudioCodec*>(new AACEncoder()) : static_cast<AudioCodec*>(new G726Encoder());
    m_talkIsAAC = aac;
    m_talkThread = createThread([this](void*, uintptr_t) { return encodeLoop(); }, nullptr, "VOICE_ENCODE");
    return m_talkThread->start(false) ? 1 : 0;
}

bool VoiceEngineImpl::encodeLoop() {
    // Drains the talk queue, reusing each block to carry its encoded bytes to the handler. The
    // block is deleted right after onTalkFrameEncoded returns, and blocks with no valid output are
    // deleted unsent. Waits 10 ms once the queue is empty, then returns true.
    if (m_talkEncoder && m_encodeBuffer) {
        for (;;) {
            PBAudioFrame* block = nullptr;
            {
                PBLockGuard guard(m_talkLock);
                if (m_talkQueue.empty()) break;
                block = m_talkQueue.front();
                m_talkQueue.pop_front();
            }
            m_encodeBufferSize = kEncodeBufferSize;
            int length = m_encodeBufferSize;
            m_talkEncoder->process(block->data, block->dataSize, m_encodeBuffer, &length);
            if (length > 0 && length <= kEncodeBufferSize) {
                block->setData(m_encodeBuffer, length);
                if (VoiceEngineHandler* h = m_handler.load()) h->onTalkFrameEncoded(block, m_talkIsAAC.load());
            }
            delete block;
        }
    }
    sleepMs(10);
    return true;
}

void VoiceEngineImpl::stopTalk() {
    // The thread is stopped before the encoder and buffer it uses are freed, and unencoded blocks
    // are then discarded.
    stopTalkThread();
    if (m_talkEncoder) {
        m_talkEncoder->close();
        delete m_talkEncoder;
        m_talkEncoder = nullptr;
    }
    delete[] m_encodeBuffer;
    m_encodeBuffer = nullptr;
    m_encodeBufferSize = 0;
    PBLockGuard guard(m_talkLock);
    for (PBAudioFrame* f : m_talkQueue) delete f;
    m_talkQueue.clear();
}

void VoiceEngineImpl::sendTalkAudio(int64_t, const void* pcm, int length) {
    if (!pcm || length <= 0) return;
    PBAudioFrame* dropped = nullptr;
    uint64_t total = 0;
    // Each block is tagged with the currently listened camera ID, which may be empty. The queue
    // keeps at most kMaxTalkBlocks, dropping the oldest; the drop is counted under the lock and
    // logged outside it.
    std::string id;
    {
        PBLockGuard listen(m_listenLock);
        id = m_listenCameraID;
    }
    auto* block = new PBAudioFrame(id, pcm, length, nullptr);
    {
        PBLockGuard guard(m_talkLock);
        if (m_talkQueue.size() >= kMaxTalkBlocks) {
            dropped = m_talkQueue.front();
            m_talkQueue.pop_front();
            total = ++m_droppedTalk;
        }
        m_talkQueue.push_back(block);
    }
    if (dropped) {
        if (shouldLogDrop(total))
            PB_LOG(2, 32, "talk audio not encoded in time: oldest block dropped, %llu dropped so far",
                   static_cast<unsigned long long>(total));
        delete dropped;
    }
}

}  // namespace pbase
