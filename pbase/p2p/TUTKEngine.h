#pragma once
// The engine of IOTC cameras (P2P kind 1): an IOTC session with one AV client channel
// (commands, video and audio from the camera) and one AV server channel (talk audio to it).
//
// The connect reserves a session number, connects it, and logs in on AV channel 0 with the
// camera's nonce as account and its authentication hash as password. Each connected camera then
// has three receive threads ("TUTK_RECV_COMMAND", "TUTK_RECV_VIDEO", "TUTK_RECV_AUDIO") and a
// one-shot "TUTK_AV_SERVER" thread that opens the talk channel once the camera has joined it.
// Command payloads and frame information travel in host byte order; no reply table, no reordering.
//
// A disconnect while the library is still connecting or logging in breaks that call off.

#include "pbase/p2p/P2PEngine.h"

#include <cstdint>
#include <mutex>
#include <set>

namespace pbase {

class TUTKCamera;
class TUTKLibrary;
class PBThreadWindows;

class TUTKEngine : public P2PEngine {
public:
    static constexpr int kCommandBufferSize = 51200;
    static constexpr int kVideoBufferSize = 2097152;
    static constexpr int kAudioBufferSize = 4096;
    static constexpr int kFrameInfoSize = 24;
    static constexpr uint8_t kTalkChannel = 4;

    // library: the IOTC/AV calls (not owned; null = platform/p2p).
    explicit TUTKEngine(P2PEngineHandler* handler = nullptr, TUTKLibrary* library = nullptr);
    // Disconnects cameras still connected through this engine, then releases the library.
    ~TUTKEngine() override;

    int startEngine() override;
    void stopEngine() override;
    bool checkSession(PBCamera* camera) override;
    int checkDeviceOnline(PBCamera* camera, int seconds, void* result) override;

    // What a receive call's negative code means for its thread: 0 goes on, a negative value (the
    // code) ends the thread after reporting it.
    int processRecvError(PBCamera* camera, int code);
    // One control message as the command thread hands it on (also for tests).
    void processCommandData(TUTKCamera* camera, uint32_t type, const uint8_t* payload, int length);
    // One video / audio frame with infoSize bytes of host-order frame information.
    void processVideoData(TUTKCamera* camera, const uint8_t* data, int length, const uint8_t* info, int infoSize);
    void processAudioData(TUTKCamera* camera, const uint8_t* data, int length, const uint8_t* info, int infoSize);

protected:
    int doConnectCamera(PBCamera* camera) override;
    int doDisconnectCamera(PBCamera* camera) override;
    int doStartVideo(PBCamera* camera, int64_t startTime) override;
    int doSendP2PCommand(PBCamera* camera, P2PCommand* command) override;
    int doSendAudioFrame(PBCamera* camera, P2PTalkFrame* frame) override;

private:
    // Closes channels and session and ends the threads; releaseUnit gives back the connection
    // unit of an established session (a failing connect leaves that to the caller).
    void closeCamera(TUTKCamera* camera, bool releaseUnit);
    void startReceiveThreads(TUTKCamera* camera);
    void receiveCommandThreadProcessor(TUTKCamera* camera, PBThreadWindows* self);
    void receiveVideoThreadProcessor(TUTKCamera* camera, PBThreadWindows* self);
    void receiveAudioThreadProcessor(TUTKCamera* camera, PBThreadWindows* self);
    void talkServerThreadProcessor(TUTKCamera* camera, PBThreadWindows* self, int sessionID);

    TUTKLibrary* m_lib;
    std::mutex m_liveLock;
    std::set<TUTKCamera*> m_liveCameras;  // cameras with threads of this engine
};

}  // namespace pbase
