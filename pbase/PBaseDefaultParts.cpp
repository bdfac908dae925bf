#include "pbase/PBaseParts.h"

#include "pbase/audio/VoiceEngine.h"
#include "pbase/media/PBMediaLocalRecordManager.h"
#include "pbase/p2p/TNPEngine.h"
#include "pbase/p2p/TUTKEngine.h"
#include "pbase/video/VideoEngine.h"

namespace pbase {

// The P2P engines, the live video path, the voice engine and local recording plug in here.

P2PEngineFactory defaultP2PEngineFactory() {
    // Each engine manager owns the engines it makes; the process-wide manager makes them once.
    return [](int p2pType, P2PEngineHandler* handler) -> P2PEngine* {
        if (p2pType == 0) return new TNPEngine(handler);
        if (p2pType == 1) return new TUTKEngine(handler);
        return nullptr;
    };
}

PBaseParts defaultPBaseParts() {
    PBaseParts parts;
    parts.p2pEngines = defaultP2PEngineFactory();
    parts.videoEngine = [](VideoEngineHandler* handler) -> VideoEngine* { return VideoEngine::getInstance(handler); };
    parts.voiceEngine = [](VoiceEngineHandler* handler) { return VoiceEngine::getInstance(handler); };
    parts.recordManager = [] { return PBMediaLocalRecordManager::getInstance(); };
    parts.clock = systemClock();
    parts.random = defaultRandomSource();
    return parts;
}

}  // namespace pbase
