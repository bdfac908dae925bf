#pragma once
// The voice engine (listen and talk) as the engine facade drives it.

#include "pbase/PBObject.h"

#include <cstdint>
#include <string>

namespace pbase {

class PBAudioFrame;
class PBMediaLocalRecordManager;
class VoiceEngineHandler;

class VoiceEngine : public PBObject {
public:
    // The process-wide voice engine, created at the first call. A handler given while the
    // engine has none becomes its handler; later different handlers are ignored.
    static VoiceEngine* getInstance(VoiceEngineHandler* handler);

    // Takes the frame in every case; 0 when it was decoded and queued, else -1.
    virtual int processAudioFrame(PBAudioFrame* frame) = 0;
    // The next decoded frame of the camera (the caller owns it), or null.
    virtual PBAudioFrame* getAudioFrame(const std::string& cameraID) = 0;
    // Bytes copied, also stored through length.
    virtual int copyAudioData(const std::string& cameraID, void* buffer, int* length) = 0;
    virtual int startListen(const std::string& cameraID) = 0;
    virtual void stopListen(const std::string& cameraID) = 0;
    virtual int startTalk(bool aac) = 0;
    virtual void stopTalk() = 0;
    virtual void sendTalkAudio(int64_t unused, const void* pcm, int length) = 0;
    virtual void setRecording(const std::string& cameraID, bool recording) = 0;
    // Where received frames of the listened camera go while recording (not owned; null = nowhere).
    virtual void setRecordManager(PBMediaLocalRecordManager* manager) { (void)manager; }
};

}  // namespace pbase
