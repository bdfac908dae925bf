#pragma once
// The connection engine of one P2P kind, as the engine facade drives it.

#include "pbase/PBObject.h"

#include <cstdint>

namespace pbase {

class PBCamera;
class P2PCommand;
struct P2PTalkFrame;

class P2PEngine : public PBObject {
public:
    // Initialises the P2P library once; negative on failure.
    virtual int startEngine() = 0;
    virtual void stopEngine() = 0;
    // Reports through P2PEngineHandler::onConnectResult; uncapped ignores the connection cap.
    virtual int connectCamera(PBCamera* camera, bool uncapped) = 0;
    virtual int disconnectCamera(PBCamera* camera) = 0;
    // startTime 0 for live video, else seconds since 1970 of an SD-card playback start.
    virtual int startVideo(PBCamera* camera, int64_t startTime, int stream) = 0;
    virtual int stopVideo(PBCamera* camera) = 0;
    virtual int startListen(PBCamera* camera) = 0;
    virtual int stopListen(PBCamera* camera) = 0;
    virtual int startTalk(PBCamera* camera) = 0;
    virtual int stopTalk(PBCamera* camera) = 0;
    // The engine copies what it needs before returning.
    virtual int sendAudioFrame(PBCamera* camera, P2PTalkFrame* frame) = 0;
    // The engine takes its own reference when it keeps the command.
    virtual int sendP2PCommand(PBCamera* camera, P2PCommand* command) = 0;
    virtual bool checkSession(PBCamera* camera) = 0;
    virtual int checkDeviceOnline(PBCamera* camera, int seconds, void* result) = 0;
};

}  // namespace pbase
