#pragma once
// The live video path as the engine facade drives it.

#include "pbase/PBObject.h"

#include <string>

namespace pbase {

class PBVideoFrame;

class VideoEngine : public PBObject {
public:
    // Starts (or restarts) the camera's decoding; -1 for an empty id.
    virtual int start(const std::string& cameraID) = 0;
    virtual void stop(const std::string& cameraID) = 0;
    virtual void setRecording(const std::string& cameraID, bool recording) = 0;
    // Takes the frame; -1 for a null frame.
    virtual int processVideoFrame(PBVideoFrame* frame) = 0;
};

}  // namespace pbase
