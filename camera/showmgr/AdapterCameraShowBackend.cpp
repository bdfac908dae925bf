// The live view's back end over the camera-session adapter.
#include "camera/showmgr/AdapterCameraShowBackend.h"

#include "camera/adapter/PBaseCameraStateMgr.h"
#include "camera/showmgr/CameraShowBackend.h"
#include "camera/showmgr/CameraShowRecords.h"

namespace {

// Every adapter call is forwarded unchanged to the adapter chosen by Adapter(). The sound calls
// are inherited from CSoundCameraShowBackend.
class CAdapterCameraShowBackend : public CSoundCameraShowBackend {
public:
    void StartVideo(STRU_CAMERASHOW_PARAM* view, int resolution) override { Adapter()->StartVideo(view, resolution); }
    bool showVideoRecord(STRU_CAMERASHOW_PARAM* view, unsigned int startTime, int resolution) override {
        return Adapter()->showVideoRecord(view, startTime, resolution);
    }
    void RestartVideo(STRU_CAMERASHOW_PARAM* view) override { Adapter()->RestartVideo(view); }
    void SetVideoResolution(STRU_CAMERASHOW_PARAM* view, int resolution) override {
        // A null view is ignored here. The adapter is addressed by the view's device id, not by
        // the view itself.
        if (view) Adapter()->SetVideoResolution(view->deviceId, resolution);
    }
    void SendCameraSetting(STRU_CAMERASHOW_PARAM* view, int value) override { Adapter()->SendCameraSetting(view, value); }
    void ReconnectVideo(STRU_CAMERASHOW_PARAM* view) override { Adapter()->ReconnectVideo(view); }
    void PauseVideo(STRU_CAMERASHOW_PARAM* view) override { Adapter()->PauseVideo(view); }
    void StopVideo(STRU_CAMERASHOW_PARAM* view) override { Adapter()->StopVideo(view); }
    void StartListen(STRU_CAMERASHOW_PARAM* view) override { Adapter()->StartListen(view); }
    void StopListen(STRU_CAMERASHOW_PARAM* view) override { Adapter()->StopListen(view); }
    void StopTalk(STRU_CAMERASHOW_PARAM* view) override { Adapter()->StopTalk(view); }
    void DisConnectCurDevice(QString deviceId) override { Adapter()->DisConnectCurDevice(deviceId); }
    void ctrlPTZDirection(QString deviceId, int direction) override { Adapter()->ctrlPTZDirection(deviceId, direction); }
    void stopCtrlPTZDirection(QString deviceId) override { Adapter()->stopCtrlPTZDirection(deviceId); }
    void UpdateCurVideoRecordInfo(QString deviceId) override { Adapter()->UpdateCurVideoRecordInfo(deviceId); }
    void SetRelayQualityPolicy(const STRU_APP_CONFIG& config) override { Adapter()->SetRelayQualityPolicy(config); }
    bool StartLocalRecord(STRU_CAMERASHOW_PARAM* view, QString path) override {
        return Adapter()->StartLocalRecord(view, path);
    }
    bool StopLocalRecord(STRU_CAMERASHOW_PARAM* view) override { return Adapter()->StopLocalRecord(view); }
    bool GetCameraLinkInfo(QString deviceId, QString* linkType, int* p2pType) override {
        // When the adapter keeps no state record for the device, the answer is false and both
        // outputs stay as the caller set them.
        STRU_CAMERA_STATE* state = Adapter()->GetCameraStateByDeviceID(deviceId);
        if (!state) return false;
        *linkType = state->m_strLinkType;
        *p2pType = state->m_eP2PType;
        return true;
    }

private:
    // The adapter in use (a test's own), else the process's.
    static CPBaseCameraStateMgr* Adapter() {
        // The adapter is looked up again on every call, so a current adapter set later takes
        // effect without installing this backend again.
        CPBaseCameraStateMgr* current = CPBaseCameraStateMgr::Current();
        return current ? current : CPBaseCameraStateMgr::GetInstance();
    }
};

}  // namespace

void InstallAdapterCameraShowBackend() {
    // A function-local static lives for the whole process, so the backend outlives every caller.
    // Installing twice passes the same object again.
    static CAdapterCameraShowBackend backend;
    SetCameraShowBackend(&backend);
}
