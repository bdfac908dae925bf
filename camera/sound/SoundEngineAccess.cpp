/*
 * Routes engine audio calls through the installed ISoundEngineAccess, or, when none is set,
 * through a built-in facade that forwards to the pbase::PBase instance.
 */
#include "camera/sound/SoundEngineAccess.h"

#include "pbase/PBase.h"

#include <atomic>

namespace {

class FacadeAccess : public ISoundEngineAccess {
public:
    pbase::PBAudioFrame* GetAudioFrame(const std::string& id) override {
        return pbase::PBase::getInstance(nullptr)->getAudioFrame(id);
    }
    void SendTalkAudio(int64_t timestamp, const void* pcm, int length) override {
        pbase::PBase::getInstance(nullptr)->sendTalkAudio(timestamp, pcm, length);
    }
};

std::atomic<ISoundEngineAccess*> g_access{nullptr};

}  // namespace

void SetSoundEngineAccess(ISoundEngineAccess* access) { g_access = access; }

ISoundEngineAccess* GetSoundEngineAccess() {
    // The pointer is loaded atomically, so an access that is set or cleared is seen by the sound
    // threads on their next call.
    if (ISoundEngineAccess* a = g_access.load()) return a;
    static FacadeAccess facade;
    return &facade;
}
