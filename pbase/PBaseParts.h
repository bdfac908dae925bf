#pragma once
// The parts an engine facade is made of. The process-wide facade takes the defaults; tests
// and tools give their own (fake engines, a fixed clock, a manual timer).

#include "pbase/P2PEngineManager.h"
#include "pbase/PBRandom.h"

#include <functional>
#include <memory>

namespace pbase {

class VideoEngine;
class VideoEngineHandler;
class VoiceEngine;
class VoiceEngineHandler;
class PBMediaLocalRecordManager;
class PBTimerService;

struct PBaseParts {
    P2PEngineFactory p2pEngines;
    // Each returns the component (not owned; it must outlive the facade) or null when absent.
    std::function<VideoEngine*(VideoEngineHandler*)> videoEngine;
    std::function<VoiceEngine*(VoiceEngineHandler*)> voiceEngine;
    std::function<PBMediaLocalRecordManager*()> recordManager;
    std::shared_ptr<PBClock> clock;
    std::shared_ptr<PBRandomSource> random;
    PBTimerService* timers = nullptr;  // not owned; null means the process-wide timer thread
};

// What this build provides; components not built are left empty.
PBaseParts defaultPBaseParts();
P2PEngineFactory defaultP2PEngineFactory();

}  // namespace pbase
