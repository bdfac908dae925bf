/*
 * Keeps one shared record per camera id in a map guarded by m_lock, and hands out raw pointers to
 * those records. Registration looks up or creates a record, then refreshes its fields under the
 * record's own lock rather than the registry's.
 */
#include "pbase/PBCameraManager.h"

namespace pbase {

PBCameraManager::~PBCameraManager() { clearCameras(); }

PBCameraManager* PBCameraManager::getInstance() {
    // Kept until the process is gone: camera threads, which are never stopped, hold its records.
    static PBCameraManager* manager = new PBCameraManager();
    return manager;
}

PBCamera* PBCameraManager::addOrUpdateCamera(const std::string& id, int kind, const std::string& user,
                                             const std::string& password, const std::string& serverString,
                                             const std::string& connectKey, int wakeup) {
    if (id.empty()) return nullptr;
    std::shared_ptr<PBCamera> record;
    {
        PBLockGuard guard(m_lock);
        auto it = m_cameras.find(id);
        // The lookup and the insert are separate locked steps, so a new record is built without
        // holding m_lock.
        if (it != m_cameras.end()) record = it->second;
    }
    if (!record) {
        if (kind == 0) record = std::make_shared<TNPCamera>(id);
        else if (kind == 1) record = std::make_shared<TUTKCamera>(id);
        else record = std::make_shared<PBCamera>(id, kind);
        PBLockGuard guard(m_lock);
        // A registration that raced this one keeps its record: handed-out pointers stay valid.
        auto inserted = m_cameras.emplace(id, record);
        // emplace leaves an existing entry in place, so the pointer returned is always the one
        // stored in the map.
        record = inserted.first->second;
    }
    PBLockGuard recordGuard(record->recordLock);
    // Only the low byte of wakeup is kept.
    record->wakeup = static_cast<uint8_t>(wakeup & 0xFF);
    record->p2pType = kind;
    record->user = user;
    record->password = password;
    if (kind == 0) {
        // A record first made with another kind is not a TNPCamera, so its server string and key
        // are not set even though p2pType now reads 0.
        if (auto* tnp = dynamic_cast<TNPCamera*>(record.get())) {
            if (!serverString.empty()) tnp->serverString = serverString;
            if (!connectKey.empty()) tnp->connectKey = connectKey;
        }
    }
    return record.get();
}

PBCamera* PBCameraManager::findCamera(const std::string& id) {
    if (id.empty()) return nullptr;
    PBLockGuard guard(m_lock);
    auto it = m_cameras.find(id);
    return it == m_cameras.end() ? nullptr : it->second.get();
}

std::vector<PBCamera*> PBCameraManager::camerasOfType(int kind) {
    std::vector<PBCamera*> out;
    PBLockGuard guard(m_lock);
    for (auto& entry : m_cameras)
        if (entry.second->p2pType.load() == kind) out.push_back(entry.second.get());
    return out;
}

std::vector<PBCamera*> PBCameraManager::allCameras() {
    std::vector<PBCamera*> out;
    PBLockGuard guard(m_lock);
    for (auto& entry : m_cameras) out.push_back(entry.second.get());
    return out;
}

void PBCameraManager::removeCamera(const std::string& id) {
    PBLockGuard guard(m_lock);
    m_cameras.erase(id);
}

void PBCameraManager::clearCameras() {
    PBLockGuard guard(m_lock);
    m_cameras.clear();
}

}  // namespace pbase
