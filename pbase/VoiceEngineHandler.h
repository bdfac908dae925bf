#pragma once
// How the voice engine reports to the engine facade.

#include <string>

namespace pbase {

class PBAudioFrame;

class VoiceEngineHandler {
public:
    VoiceEngineHandler() {}
    virtual void onAudioFrameReady(const std::string& cameraID) = 0;
    // One encoded talk block, still owned by the caller; aac tells the codec (else G.726).
    virtual void onTalkFrameEncoded(PBAudioFrame* frame, bool aac) = 0;
    virtual ~VoiceEngineHandler() {}
};

}  // namespace pbase
