#pragma once
// How the live video path hands decoded pictures to the engine facade.

namespace pbase {

class PBVideoFrame;

class VideoEngineHandler {
public:
    VideoEngineHandler() {}
    // The frame stays the caller's and is valid only during the call.
    virtual void onVideoFrameReadyForRender(PBVideoFrame* frame) = 0;
    virtual ~VideoEngineHandler() {}
};

}  // namespace pbase
