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
    static VoiceEngineImpl* engine = new VoiceEngineImpl(nullptr);  // lives until the process ends
    engine->setHandler(handler);
    return engine;
}

VoiceEngineImpl::VoiceEngineImpl(VoiceEngineHandler* h) : handler(h) {}

VoiceEngineImpl::~VoiceEngineImpl() {
    stopTalk();
    {
        PBLockGuard guard(listenLock);
        if (listenDecoder) {
            listenDecoder->close();
            delete listenDecoder;
            listenDecoder = nullptr;
        }
    }
    clearDecodedQueue();
}

void VoiceEngineImpl::setHandler(VoiceEngineHandler* h) {
    if (!h) return;
    VoiceEngineHandler* none = nullptr;
    handler.compare_exchange_strong(none, h);
}

void VoiceEngineImpl::setRecordManager(PBMediaLocalRecordManager* manager) { recordManager = manager; }

void VoiceEngineImpl::clearDecodedQueue() {
    PBLockGuard guard(queueLock);
    for (PBAudioFrame* f : decodedQueue) delete f;
    decodedQueue.clear();
}

size_t VoiceEngineImpl::queuedDecodedFrames() {
    PBLockGuard guard(queueLock);
    return decodedQueue.size();
}

size_t VoiceEngineImpl::queuedTalkBlocks() {
    PBLockGuard guard(talkLock);
    return talkQueue.size();
}

// ---- listening ----

int VoiceEngineImpl::processAudioFrame(PBAudioFrame* frame) {
    if (!frame) return -1;
    PBLockGuard guard(listenLock);
    PB_LOG(0, 32, "processAudioFrame ==> seqNumber:%d,timestamp:%u,timestamp_ms:%u", frame->seqNumber,
           frame->timestamp, frame->timestamp_ms);
    if (listenCameraID.empty() || frame->cameraID != listenCameraID) {
        delete frame;
        return -1;
    }
    if (recording.load()) {
        if (PBMediaLocalRecordManager* manager = recordManager.load()) manager->inputAudioFrame(listenCameraID, frame);
    }
    if (!listenDecoder) {
        auto* decoder = new AACDecoder();
        decoder->open();
        listenDecoder = decoder;
    }
    int length = kDecodeBufferSize;
    listenDecoder->process(frame->data, frame->dataSize, decodeBuffer, &length);
    int result = -1;
    if (length > 0 && length <= kDecodeBufferSize) {
        frame->setData(decodeBuffer, length);
        // The PCM's own format: the decoder may have doubled the rate (implicit SBR) or made
        // two channels of one, whatever the camera's flags said.
        auto* aac = static_cast<AACDecoder*>(listenDecoder);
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
        PBLockGuard queueGuard(queueLock);
        if (decodedQueue.size() >= kMaxDecodedFrames) {
            dropped = decodedQueue.front();
            decodedQueue.pop_front();
        }
        decodedQueue.push_back(frame);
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
        PBLockGuard guard(queueLock);
        if (decodedQueue.empty()) return nullptr;
        frame = decodedQueue.front();
        decodedQueue.pop_front();
    }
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
        PBLockGuard guard(listenLock);
        return cameraID == listenCameraID;
    };
    while (copied < requested && stillListened()) {
        bool empty;
        {
            PBLockGuard guard(queueLock);
            empty = decodedQueue.empty();
            if (!empty) {
                PBAudioFrame* f = decodedQueue.front();
                const int n = std::min(f->dataSize - f->readOffset, requested - copied);
                if (n > 0) std::memcpy(out + copied, f->data + f->readOffset, static_cast<size_t>(n));
                copied += std::max(n, 0);
                f->readOffset += std::max(n, 0);
                if (f->readOffset >= f->dataSize) {
                    decodedQueue.pop_front();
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
    PBLockGuard guard(listenLock);
    if (cameraID == listenCameraID) return 0;
    if (!listenCameraID.empty()) {
        listenCameraID.clear();
        clearDecodedQueue();
    }
    if (listenDecoder) {
        listenDecoder->close();
        delete listenDecoder;
    }
    auto* decoder = new AACDecoder();
    decoder->open();
    listenDecoder = decoder;
    listenCameraID = cameraID;
    return 0;
}

void VoiceEngineImpl::stopListen(const std::string& cameraID) {
    PBLockGuard guard(listenLock);
    if (cameraID != listenCameraID) return;
    listenCameraID.clear();
    clearDecodedQueue();
    if (listenDecoder) {
        listenDecoder->close();
        delete listenDecoder;
        listenDecoder = nullptr;
    }
}

void VoiceEngineImpl::setRecording(const std::string&, bool on) { recording = on; }

// ---- talking ----

void VoiceEngineImpl::stopTalkThread() {
    if (!talkThread) return;
    talkThread->stop(-1);
    delete talkThread;
    talkThread = nullptr;
}

int VoiceEngineImpl::startTalk(bool aac) {
    stopTalkThread();
    if (!encodeBuffer) {
        encodeBuffer = new uint8_t[kEncodeBufferSize];
        encodeBufferSize = kEncodeBufferSize;
    }
    if (talkEncoder) {
        talkEncoder->close();
        delete talkEncoder;
    }
    talkEncoder = aac ? static_cast<AudioCodec*>(new AACEncoder()) : static_cast<AudioCodec*>(new G726Encoder());
    talkIsAAC = aac;
    talkThread = createThread([this](void*, uintptr_t) { return encodeLoop(); }, nullptr, "VOICE_ENCODE");
    return talkThread->start(false) ? 1 : 0;
}

bool VoiceEngineImpl::encodeLoop() {
    if (talkEncoder && encodeBuffer) {
        for (;;) {
            PBAudioFrame* block = nullptr;
            {
                PBLockGuard guard(talkLock);
                if (talkQueue.empty()) break;
                block = talkQueue.front();
                talkQueue.pop_front();
            }
            encodeBufferSize = kEncodeBufferSize;
            int length = encodeBufferSize;
            talkEncoder->process(block->data, block->dataSize, encodeBuffer, &length);
            if (length > 0 && length <= kEncodeBufferSize) {
                block->setData(encodeBuffer, length);
                if (VoiceEngineHandler* h = handler.load()) h->onTalkFrameEncoded(block, talkIsAAC.load());
            }
            delete block;
        }
    }
    sleepMs(10);
    return true;
}

void VoiceEngineImpl::stopTalk() {
    stopTalkThread();
    if (talkEncoder) {
        talkEncoder->close();
        delete talkEncoder;
        talkEncoder = nullptr;
    }
    delete[] encodeBuffer;
    encodeBuffer = nullptr;
    encodeBufferSize = 0;
    PBLockGuard guard(talkLock);
    for (PBAudioFrame* f : talkQueue) delete f;
    talkQueue.clear();
}

void VoiceEngineImpl::sendTalkAudio(int64_t, const void* pcm, int length) {
    if (!pcm || length <= 0) return;
    PBAudioFrame* dropped = nullptr;
    uint64_t total = 0;
    std::string id;
    {
        PBLockGuard listen(listenLock);
        id = listenCameraID;
    }
    auto* block = new PBAudioFrame(id, pcm, length, nullptr);
    {
        PBLockGuard guard(talkLock);
        if (talkQueue.size() >= kMaxTalkBlocks) {
            dropped = talkQueue.front();
            talkQueue.pop_front();
            total = ++m_droppedTalk;
        }
        talkQueue.push_back(block);
    }
    if (dropped) {
        if (shouldLogDrop(total))
            PB_LOG(2, 32, "talk audio not encoded in time: oldest block dropped, %llu dropped so far",
                   static_cast<unsigned long long>(total));
        delete dropped;
    }
}

}  // namespace pbase
