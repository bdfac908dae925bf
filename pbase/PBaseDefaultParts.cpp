#include "pbase/PBaseParts.h"
#include "pbase/video/VideoEngine.h"

namespace pbase {

// The P2P engines, the live video path, the voice engine and local recording plug in here.

P2PEngineFactory defaultP2PEngineFactory() { return nullptr; }

PBaseParts defaultPBaseParts() {
    PBaseParts parts;
    parts.p2pEngines = defaultP2PEngineFactory();
    parts.videoEngine = [](VideoEngineHandler* handler) -> VideoEngine* { return VideoEngine::getInstance(handler); };
    parts.clock = systemClock();
    parts.random = defaultRandomSource();
    return parts;
}

}  // namespace pbase
