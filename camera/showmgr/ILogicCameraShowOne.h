#pragma once
// The view logic behind the single-camera view, as far as the live-view widgets call it.
// The live-view manager's issue completes it.
class ILogicCameraShowOne {
public:
    // View state 0 without a frame capture, then the camera is connected again.
    virtual void ResetState() = 0;
    // 0 live video, 1 SD-card playback.
    virtual void SetPlayMode(int mode) = 0;

protected:
    ~ILogicCameraShowOne() = default;
};
