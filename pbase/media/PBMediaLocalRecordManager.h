#pragma once
// Local recording as the engine facade drives it: one recorder per camera, writing the camera's
// video (copied) and the listened sound (AAC, mono, 16 kHz) into a media file.
//
// Threads:
//  - startLocalRecord and stopLocalRecord: the facade's caller (the client's GUI thread); a stop
//    waits for the recorder's thread;
//  - inputVideoFrame: the camera's P2P receive thread (through the live video path);
//    inputAudioFrame: the receive thread of the listened camera (through the voice engine);
//  - the recording handler's calls: the recorder's own thread "thread_MediaLocalRecord".

#include "pbase/video/VideoProcessor.h"

#include <string>

namespace pbase {

class PBAudioFrame;
class PBVideoFrame;
class PBaseLocalRecodeHandler;

class PBMediaLocalRecordManager : public VideoRecordInput {
public:
    // The process-wide manager, made on the first call and never deleted.
    static PBMediaLocalRecordManager* getInstance();

    ~PBMediaLocalRecordManager() override = default;
    // Finishes a recording the camera already has, then starts a new one into filePath (UTF-8;
    // the extension names the container). False, with nothing started, for an empty id or
    // path, an extension that names no container, or a folder that does not exist or cannot
    // be written. The file itself appears once the first key frame has been written.
    virtual bool startLocalRecord(const std::string& cameraID, const char* filePath,
                                  PBaseLocalRecodeHandler* handler) = 0;
    // True when the recording's file is complete at its path (header, packets and trailer
    // written); false when the camera had no recording, no key frame came, or it failed.
    virtual bool stopLocalRecord(const std::string& cameraID) = 0;
    // One received video frame of a recorded camera; copied during the call.
    void inputVideoFrame(const std::string& cameraID, PBVideoFrame* frame) override {
        (void)cameraID;
        (void)frame;
    }
    // One still-encoded audio frame of the recorded camera; copied during the call.
    virtual void inputAudioFrame(const std::string& cameraID, PBAudioFrame* frame) {
        (void)cameraID;
        (void)frame;
    }
};

}  // namespace pbase
