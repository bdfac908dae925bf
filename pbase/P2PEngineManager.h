#pragma once
// One P2P engine per kind (0 PPPP, 1 IOTC/AV).

#include "pbase/PBObject.h"

#include <functional>
#include <map>

namespace pbase {

class P2PEngine;
class P2PEngineHandler;

// Makes the engine of one kind with its handler, or null when the kind has none.
using P2PEngineFactory = std::function<P2PEngine*(int p2pType, P2PEngineHandler* handler)>;

class P2PEngineManager : public PBObject {
public:
    // Creates the engines of kinds 0 and 1 through the factory; the manager owns them.
    P2PEngineManager(P2PEngineHandler* handler, const P2PEngineFactory& factory);
    ~P2PEngineManager() override;
    P2PEngineManager(const P2PEngineManager&) = delete;
    P2PEngineManager& operator=(const P2PEngineManager&) = delete;

    // The process-wide manager, created on first use with the given handler and the
    // engines this build provides.
    static P2PEngineManager* getInstance(P2PEngineHandler* handler);

    P2PEngine* getEngine(int p2pType) const;
    bool hasEngines() const { return !m_engines.empty(); }
    // startEngine of each engine in ascending kind order; 0.
    int startAll();
    void stopAll();

private:
    std::map<int, P2PEngine*> m_engines;
};

}  // namespace pbase
