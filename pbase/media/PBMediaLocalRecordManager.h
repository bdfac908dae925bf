#pragma once
// Local recording as the engine facade drives it.

#include <string>

namespace pbase {

class PBaseLocalRecodeHandler;

class PBMediaLocalRecordManager {
public:
    virtual ~PBMediaLocalRecordManager() = default;
    virtual bool startLocalRecord(const std::string& cameraID, const char* filePath,
                                  PBaseLocalRecodeHandler* handler) = 0;
    // True when the recording had written its container header.
    virtual bool stopLocalRecord(const std::string& cameraID) = 0;
};

}  // namespace pbase
