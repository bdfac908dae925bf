#pragma once
// How the P2P engines report to the engine facade.

namespace pbase {

class PBCamera;
class P2PCommand;
class PBVideoFrame;
class PBAudioFrame;

class P2PEngineHandler {
public:
    P2PEngineHandler() {}
    // The engine has stored the state in the record before the call.
    virtual void onCameraState(PBCamera* camera, int state) = 0;
    virtual void onP2PError(PBCamera* camera, int code) = 0;
    // reply: type = response command code, data and size = reply payload.
    virtual void onCommandResult(PBCamera* camera, P2PCommand* reply, int result) = 0;
    // result: connection mode 0-3, or a negative code; attempted false when a session existed.
    virtual void onConnectResult(PBCamera* camera, int result, bool attempted) = 0;
    // Takes the frame.
    virtual void onRecvVideoFrame(PBCamera* camera, PBVideoFrame* frame) = 0;
    // Takes the frame.
    virtual void onRecvAudioFrame(PBCamera* camera, PBAudioFrame* frame) = 0;
    // Asks for up to count sessions of the same kind to be given up; posted when post is true.
    virtual void onSessionTooMany(PBCamera* camera, int count, bool post) = 0;
    // The stream to request in place of the given one.
    virtual int applyRelayQualityPolicy(PBCamera* camera, int stream) = 0;
    virtual ~P2PEngineHandler() {}
};

}  // namespace pbase
