#pragma once
// The live video path as the engine facade drives it: one processor per camera.
//
// Threads:
//  - start, stop, setRecording and setRecordInput: the facade's caller (the client's camera
//    adapter, on the GUI thread), never while the same camera's start or stop runs elsewhere;
//  - processVideoFrame: the P2P engine's receive thread of the camera; it only queues the frame;
//  - onVideoFrameDecoded: the camera's decode thread (one per processor, made by start and
//    joined by stop); the handler's onVideoFrameReadyForRender runs there too;
//  - processor: any thread. Processors are made under m_processorsLock and never removed before
//    the engine ends, so a pointer it returns stays valid.

#include "pbase/PBObject.h"
#include "pbase/video/VideoProcessor.h"

#include <atomic>
#include <map>
#include <string>

namespace pbase {

class PBVideoFrame;
class VideoEngineHandler;

class VideoEngine : public PBObject, public VideoProcessorHandler {
public:
    // The process-wide engine, made on the first call; it keeps the first non-null handler.
    static VideoEngine* getInstance(VideoEngineHandler* handler = nullptr);

    // A separate engine (tests, tools); its processors end with it.
    explicit VideoEngine(VideoEngineHandler* handler = nullptr, const VideoPathOptions& options = VideoPathOptions());
    ~VideoEngine() override;
    VideoEngine(const VideoEngine&) = delete;
    VideoEngine& operator=(const VideoEngine&) = delete;

    // Starts (or restarts) the camera's decoding; -1 for an empty id.
    virtual int start(const std::string& cameraID);
    virtual void stop(const std::string& cameraID);
    virtual void setRecording(const std::string& cameraID, bool recording);
    // Takes the frame; -1 for a null frame. Frames of a camera without a processor are deleted.
    virtual int processVideoFrame(PBVideoFrame* frame);

    // Passes a decoded picture to the handler's onVideoFrameReadyForRender.
    void onVideoFrameDecoded(PBVideoFrame* frame) override;

    // Where the frames of recorded cameras go (the local recording); null for none.
    void setRecordInput(VideoRecordInput* input);
    // The camera's processor, or null.
    VideoProcessor* processor(const std::string& cameraID);

private:
    std::atomic<VideoEngineHandler*> m_handler;
    std::map<std::string, VideoProcessor*> m_processors;
    PBLock m_processorsLock;
    VideoPathOptions m_options;
    std::atomic<VideoRecordInput*> m_recordInput{nullptr};
};

}  // namespace pbase
