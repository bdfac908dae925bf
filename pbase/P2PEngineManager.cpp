/*
 * Builds and owns one engine per P2P kind through a factory. The engines are keyed by kind, so
 * they are started and stopped in ascending kind order.
 */
#include "pbase/P2PEngineManager.h"

#include "pbase/PBaseParts.h"
#include "pbase/p2p/P2PEngine.h"

namespace pbase {

P2PEngineManager::P2PEngineManager(P2PEngineHandler* handler, const P2PEngineFactory& factory) {
    // Without a factory the manager has no engines; a kind whose factory returns null is left out,
    // so getEngine gives null for it.
    if (!factory) return;
    for (int kind : {0, 1}) {
        if (P2PEngine* engine = factory(kind, handler)) m_engines[kind] = engine;
    }
}

P2PEngineManager::~P2PEngineManager() {
    for (auto& entry : m_engines) delete entry.second;
}

P2PEngineManager* P2PEngineManager::getInstance(P2PEngineHandler* handler) {
    // Kept until the process is gone: camera and receive threads may still be inside an engine.
    static P2PEngineManager* manager = new P2PEngineManager(handler, defaultP2PEngineFactory());
    return manager;
}

P2PEngine* P2PEngineManager::getEngine(int kind) const {
    auto it = m_engines.find(kind);
    return it == m_engines.end() ? nullptr : it->second;
}

int P2PEngineManager::startAll() {
    // The return values of startEngine are not used.
    for (auto& entry : m_engines) entry.second->startEngine();
    return 0;
}

void P2PEngineManager::stopAll() {
    for (auto& entry : m_engines) entry.second->stopEngine();
}

}  // namespace pbase
