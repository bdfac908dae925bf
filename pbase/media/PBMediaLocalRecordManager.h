#pragma once
// Local recording as the engine facade drives it.

#include <string>

namespace pbase {

class PBAudioFrame;
class PBaseLocalRecodeHandler;

class PBMediaLocalRecordManager {
public:
    virtual ~PBMediaLocalRecordManager() = default;
    virtual bool startLocalRecord(const std::string& cameraID, const char* filePath,
                                  PBaseLocalRecodeHandler* handler) = 0;
    // True when the recording had written its container header.
    virtual bool stopLocalRecord(const std::string& cameraID) = 0;
    // One still-encoded audio frame of the recorded camera; copied during the call.
    virtual void inputAudioFrame(const std::string& cameraID, PBAudioFrame* frame) {
        (void)cameraID;
        (void)frame;
    }
};

}  // namespace pbase
