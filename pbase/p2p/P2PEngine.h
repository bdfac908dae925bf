#pragma once
// The connection engine of one P2P kind, as the engine facade drives it, and the part of every
// engine that does not depend on its P2P library: the connection procedure (a cap of 30
// connections, one retry when the library has no free session), the video, listen and talk
// switches, command sending, and the intake of received frames (frames of an old video start
// are dropped, the first frame of a start is reported, enciphered payloads are deciphered).
//
// Per-camera state lives in the camera record. Connect, video, listen, talk and commands run on
// the camera's thread; disconnectCamera on whichever thread asks for it; frames arrive on the
// engine's receive threads.

#include "pbase/PBObject.h"

#include <atomic>
#include <cstdint>

namespace pbase {

class PBCamera;
class P2PCommand;
class P2PEngineHandler;
class PBVideoFrame;
class PBAudioFrame;
struct P2PTalkFrame;
struct frameInfo;

class P2PEngine : public PBObject {
public:
    // Connection attempts plus open sessions at which an explicit connect is refused.
    static constexpr uint32_t kConnectionCap = 30;
    // How many idle sessions are given up when the library has no free session.
    static constexpr int kSessionsToFree = 3;

    P2PEngine() = default;
    explicit P2PEngine(P2PEngineHandler* handler) { setHandler(handler); }
    ~P2PEngine() override = default;
    P2PEngine(const P2PEngine&) = delete;
    P2PEngine& operator=(const P2PEngine&) = delete;

    // Keeps the first non-null handler; later ones are ignored.
    void setHandler(P2PEngineHandler* handler);
    P2PEngineHandler* handler() const { return m_handler.load(); }
    bool isStarted() const { return m_started.load(); }
    uint32_t connectionCount();

    // Initialises the P2P library once; negative on failure. Base: 0.
    virtual int startEngine();
    // stopEngine, then startEngine's result.
    virtual int restartEngine();
    virtual void stopEngine();
    // From now on connectCamera refuses (-10013) and a connect under way makes no further
    // attempt: for the engine's shutdown. Any thread.
    void refuseConnects() { m_refusing = true; }
    // Reports through P2PEngineHandler::onConnectResult; uncapped ignores the connection cap.
    virtual int connectCamera(PBCamera* camera, bool uncapped);
    // Stops video (or else listening and talking), then closes the session.
    virtual int disconnectCamera(PBCamera* camera);
    // startTime 0 for live video, else seconds since 1970 of an SD-card playback start; stream 8
    // keeps the current stream. Connects first when there is no session.
    virtual int startVideo(PBCamera* camera, int64_t startTime, int stream);
    virtual int startLiveVideo(PBCamera* camera, int stream);
    virtual int stopVideo(PBCamera* camera);
    virtual int stopPlayback(PBCamera* camera);
    virtual int startListen(PBCamera* camera);
    virtual int stopListen(PBCamera* camera);
    virtual int startTalk(PBCamera* camera);
    virtual int stopTalk(PBCamera* camera);
    // The engine copies what it needs before returning.
    virtual int sendAudioFrame(PBCamera* camera, P2PTalkFrame* frame);
    // The engine takes its own reference when it keeps the command. 0 or a negative code.
    virtual int sendP2PCommand(PBCamera* camera, P2PCommand* command);
    // Base: the record's hasSession.
    virtual bool checkSession(PBCamera* camera);
    virtual int checkDeviceOnline(PBCamera* camera, int seconds, void* result);

protected:
    // Library-specific steps; the base versions do nothing and return 0.
    virtual int doConnectCamera(PBCamera* camera);
    virtual int doDisconnectCamera(PBCamera* camera);
    virtual int doStartVideo(PBCamera* camera, int64_t startTime);
    virtual int doSendP2PCommand(PBCamera* camera, P2PCommand* command);
    virtual int doSendAudioFrame(PBCamera* camera, P2PTalkFrame* frame);

public:
    // Reporting to the handler (nothing when none is set).
    virtual void onCommandResult(PBCamera* camera, P2PCommand* command, int result);
    virtual void convertPayloadByteOrder(P2PCommand* command, bool toHost);
    // Stores the state in the record, then reports it.
    virtual void onCameraState(PBCamera* camera, int state);
    virtual void onP2PError(PBCamera* camera, int code);
    virtual void onConnectResult(PBCamera* camera, int result, bool attempted);
    // Frame intake; both take the frame (passed on to the handler or deleted).
    virtual void onRecvVideoFrame(PBCamera* camera, PBVideoFrame* frame);
    virtual void onRecvAudioFrame(PBCamera* camera, PBAudioFrame* frame);
    // Build a frame from a copy of the payload and hand it to the intake above.
    virtual void createVideoFrame(PBCamera* camera, const uint8_t* payload, int length, const frameInfo& info);
    virtual void createAudioFrame(PBCamera* camera, const uint8_t* payload, int length, const frameInfo& info);
    virtual void onSessionTooMany(PBCamera* camera, int count, bool post);
    // After every successful connect. Base: nothing.
    virtual void afterConnect(PBCamera* camera);

protected:
    void setStarted(bool started) { m_started = started; }
    // One connection unit taken or given back (never below zero).
    void addConnection();
    void releaseConnection();
    // Builds a command of the given type and payload, sends it and releases it.
    int sendSimpleCommand(PBCamera* camera, int type, const void* payload, int size);

private:
    std::atomic<P2PEngineHandler*> m_handler{nullptr};
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_refusing{false};
    PBLock m_lock;  // guards m_connectionCount
    uint32_t m_connectionCount = 0;
};

}  // namespace pbase
