#pragma once
// What the live-view manager and the view logics use of the camera-session adapter and of the
// sound threads. The application installs the adapter's implementation with
// SetCameraShowBackend; where nothing is installed the sound calls reach the sound threads and
// the adapter calls do nothing. GUI thread only.
#include <QString>

#include <string>

struct STRU_APP_CONFIG;
struct STRU_CAMERASHOW_PARAM;

class ICameraShowBackend {
public:
    virtual ~ICameraShowBackend() = default;

    // Adapter: video of one view. resolution in view terms: 1 Auto, 2 SD, 3 HD.
    virtual void StartVideo(STRU_CAMERASHOW_PARAM* view, int resolution) { (void)view, (void)resolution; }
    // SD-card playback from startTime (seconds since the epoch); false when refused.
    virtual bool showVideoRecord(STRU_CAMERASHOW_PARAM* view, unsigned int startTime, int resolution) {
        (void)view, (void)startTime, (void)resolution;
        return false;
    }
    virtual void RestartVideo(STRU_CAMERASHOW_PARAM* view) { (void)view; }
    // Sends the chosen resolution (view terms) to the camera of a playing view.
    virtual void SetVideoResolution(STRU_CAMERASHOW_PARAM* view, int resolution) { (void)view, (void)resolution; }
    // Camera command 0x1337 with the value: the SD-card playback speed.
    virtual void SendCameraSetting(STRU_CAMERASHOW_PARAM* view, int value) { (void)view, (void)value; }
    virtual void ReconnectVideo(STRU_CAMERASHOW_PARAM* view) { (void)view; }
    virtual void PauseVideo(STRU_CAMERASHOW_PARAM* view) { (void)view; }
    virtual void StopVideo(STRU_CAMERASHOW_PARAM* view) { (void)view; }
    virtual void StartListen(STRU_CAMERASHOW_PARAM* view) { (void)view; }
    virtual void StopListen(STRU_CAMERASHOW_PARAM* view) { (void)view; }
    virtual void StopTalk(STRU_CAMERASHOW_PARAM* view) { (void)view; }
    virtual void DisConnectCurDevice(QString deviceId) { (void)deviceId; }
    // Pan-tilt: turn the camera (1 up, 2 down, 3 left, 4 right); stop turning.
    virtual void ctrlPTZDirection(QString deviceId, int direction) { (void)deviceId, (void)direction; }
    virtual void stopCtrlPTZDirection(QString deviceId) { (void)deviceId; }
    // Asks the camera for its SD-card recording list again; the answer reaches the single view
    // later, possibly in several batches.
    virtual void UpdateCurVideoRecordInfo(QString deviceId) { (void)deviceId; }
    virtual void SetRelayQualityPolicy(const STRU_APP_CONFIG& config) { (void)config; }
    // Local recording of the view's camera into path; false when it could not start. The stop
    // answers true when the file is complete at its path.
    virtual bool StartLocalRecord(STRU_CAMERASHOW_PARAM* view, QString path) {
        (void)view, (void)path;
        return false;
    }
    virtual bool StopLocalRecord(STRU_CAMERASHOW_PARAM* view) {
        (void)view;
        return false;
    }
    // The adapter's link type ("P2P", "RELAY", "LAN", "TCP") and P2P kind of the camera; false
    // when the adapter keeps no record of it.
    virtual bool GetCameraLinkInfo(QString deviceId, QString* linkType, int* p2pType) {
        (void)deviceId, (void)linkType, (void)p2pType;
        return false;
    }

    // Sound threads: play the decoded audio of one engine camera; stop playing; stop the
    // microphone.
    virtual void StartPlaySound(const std::string& pbaseId) { (void)pbaseId; }
    virtual void StopPlaySound() {}
    virtual void StopCaptureSound() {}
};

// The sound part over the process's sound threads (CAudioPlayDSoundThread,
// CAudioCaptureDSoundThread); the adapter calls do nothing.
class CSoundCameraShowBackend : public ICameraShowBackend {
public:
    void StartPlaySound(const std::string& pbaseId) override;
    void StopPlaySound() override;
    void StopCaptureSound() override;
};

// Installs the implementation (null: a CSoundCameraShowBackend). No ownership passes.
void SetCameraShowBackend(ICameraShowBackend* backend);
// Never null.
ICameraShowBackend* GetCameraShowBackend();
