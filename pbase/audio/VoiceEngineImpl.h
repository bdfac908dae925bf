#pragma once
// The voice engine: camera audio of the one listened camera decoded from AAC and queued for
// the sound output to pull; microphone blocks queued and encoded to AAC or G.726 on the
// "VOICE_ENCODE" thread, each encoded block handed to the handler.
//
// Threads:
//  - processAudioFrame: the P2P engine's receive thread of the listened camera (decodes under
//    m_listenLock, queues under m_queueLock);
//  - getAudioFrame and copyAudioData: the sound output's playback thread, pulling decoded frames;
//  - startListen, stopListen and setRecording: the facade's caller (the client's camera adapter,
//    GUI thread);
//  - startTalk and stopTalk: the camera's thread of the engine facade, as the talk messages run;
//    both join the "VOICE_ENCODE" thread before they return;
//  - sendTalkAudio: the microphone's capture thread; it only queues under m_talkLock;
//  - encodeLoop: the "VOICE_ENCODE" thread; the handler's onTalkFrameEncoded runs there;
//  - setHandler, setRecordManager, the counters: any thread (atomic or locked).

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
    void setRecordManager(PBMediaLocalRecordManager* manager) override;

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

    std::atomic<VoiceEngineHandler*> m_handler{nullptr};
    std::atomic<PBMediaLocalRecordManager*> m_recordManager{nullptr};
    AudioCodec* m_talkEncoder = nullptr;
    AudioCodec* m_listenDecoder = nullptr;
    uint8_t m_decodeBuffer[kDecodeBufferSize];
    std::deque<PBAudioFrame*> m_decodedQueue;
    std::string m_listenCameraID;
    PBLock m_listenLock;
    PBLock m_queueLock;
    std::atomic<bool> m_recording{false};
    PBThreadWindows* m_talkThread = nullptr;
    std::deque<PBAudioFrame*> m_talkQueue;
    PBLock m_talkLock;
    std::atomic<bool> m_talkIsAAC{false};
    uint8_t* m_encodeBuffer = nullptr;
    int m_encodeBufferSize = 0;

    std::atomic<uint64_t> m_droppedDecoded{0};
    std::atomic<uint64_t> m_droppedTalk{0};
};

}  // namespace pbase
