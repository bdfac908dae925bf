#pragma once
// The voice engine: camera audio of the one listened camera decoded from AAC and queued for
// the sound output to pull; microphone blocks queued and encoded to AAC or G.726 on the
// "VOICE_ENCODE" thread, each encoded block handed to the handler.

#include "pbase/PBObject.h"
#include "pbase/audio/VoiceEngine.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <string>

namespace pbase {

class AudioCodec;
class PBMediaLocalRecordManager;
class PBThreadWindows;
class VoiceEngineHandler;

class VoiceEngineImpl : public VoiceEngine {
public:
    // Decoded frames waiting for the sound output (about 3 s of camera audio) and microphone
    // blocks waiting for the encoder; beyond these the oldest are dropped and counted.
    static constexpr size_t kMaxDecodedFrames = 50;
    static constexpr size_t kMaxTalkBlocks = 50;
    static constexpr int kDecodeBufferSize = 10000;
    static constexpr int kEncodeBufferSize = 2048;

    explicit VoiceEngineImpl(VoiceEngineHandler* handler = nullptr);
    // Meant to run after talk has stopped; stops a talk that still runs.
    ~VoiceEngineImpl() override;
    VoiceEngineImpl(const VoiceEngineImpl&) = delete;
    VoiceEngineImpl& operator=(const VoiceEngineImpl&) = delete;

    static VoiceEngineImpl* instance(VoiceEngineHandler* handler);

    // Takes the handler when the engine has none.
    void setHandler(VoiceEngineHandler* handler);
    // Where frames of the listened camera go while recording (not owned; null = nowhere).
    void setRecordManager(PBMediaLocalRecordManager* manager);

    int processAudioFrame(PBAudioFrame* frame) override;
    PBAudioFrame* getAudioFrame(const std::string& cameraID) override;
    int copyAudioData(const std::string& cameraID, void* buffer, int* length) override;
    int startListen(const std::string& cameraID) override;
    void stopListen(const std::string& cameraID) override;
    // Stops a talk that still runs before it starts the new one.
    int startTalk(bool aac) override;
    void stopTalk() override;
    void sendTalkAudio(int64_t unused, const void* pcm, int length) override;
    void setRecording(const std::string& cameraID, bool recording) override;

    uint64_t droppedDecodedFrames() const { return m_droppedDecoded.load(); }
    uint64_t droppedTalkBlocks() const { return m_droppedTalk.load(); }
    size_t queuedDecodedFrames();
    size_t queuedTalkBlocks();

private:
    bool encodeLoop();
    void stopTalkThread();
    void clearDecodedQueue();

    std::atomic<VoiceEngineHandler*> handler{nullptr};
    std::atomic<PBMediaLocalRecordManager*> recordManager{nullptr};
    AudioCodec* talkEncoder = nullptr;
    AudioCodec* listenDecoder = nullptr;
    uint8_t decodeBuffer[kDecodeBufferSize];
    std::deque<PBAudioFrame*> decodedQueue;
    std::string listenCameraID;
    PBLock listenLock;
    PBLock queueLock;
    std::atomic<bool> recording{false};
    PBThreadWindows* talkThread = nullptr;
    std::deque<PBAudioFrame*> talkQueue;
    PBLock talkLock;
    std::atomic<bool> talkIsAAC{false};
    uint8_t* encodeBuffer = nullptr;
    int encodeBufferSize = 0;

    std::atomic<uint64_t> m_droppedDecoded{0};
    std::atomic<uint64_t> m_droppedTalk{0};
};

}  // namespace pbase
