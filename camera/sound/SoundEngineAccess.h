#pragma once
// How the sound threads reach the camera engine: decoded audio of the listened camera is
// pulled, microphone blocks are pushed. By default the calls go to the engine facade
// (pbase::PBase); the session adapter may put itself in between.

#include <cstdint>
#include <string>

namespace pbase {
class PBAudioFrame;
}

class ISoundEngineAccess {
public:
    virtual ~ISoundEngineAccess() = default;
    // The next decoded frame of the camera (the caller deletes it), or null.
    virtual pbase::PBAudioFrame* GetAudioFrame(const std::string& engineCameraId) = 0;
    virtual void SendTalkAudio(int64_t timestamp, const void* pcm, int length) = 0;
};

// Not owned; null goes back to the engine facade.
void SetSoundEngineAccess(ISoundEngineAccess* access);
ISoundEngineAccess* GetSoundEngineAccess();
