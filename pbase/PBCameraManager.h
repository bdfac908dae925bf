#pragma once
// The registry of cameras: one record per camera id, kept for the life of the registry.

#include "pbase/PBCamera.h"
#include "pbase/PBObject.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace pbase {

class PBCameraManager : public PBObject {
public:
    PBCameraManager() = default;
    ~PBCameraManager() override;

    // The process-wide registry.
    static PBCameraManager* getInstance();

    // Creates the record (by kind: 0 PPPP, 1 IOTC, other base) or refreshes a known one.
    // Null for an empty id. Empty server string or key keep the stored ones (PPPP kind).
    PBCamera* addOrUpdateCamera(const std::string& id, int p2pType, const std::string& user,
                                const std::string& password, const std::string& serverString,
                                const std::string& connectKey, int wakeup);
    PBCamera* findCamera(const std::string& id);
    // Records of one kind in ascending id order.
    std::vector<PBCamera*> camerasOfType(int p2pType);
    std::vector<PBCamera*> allCameras();
    void removeCamera(const std::string& id);
    void clearCameras();

private:
    PBLock m_lock;
    std::map<std::string, std::shared_ptr<PBCamera>> m_cameras;
};

}  // namespace pbase
