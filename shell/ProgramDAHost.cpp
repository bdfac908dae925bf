/*
 * Answers the analytics recorders from live program state: a camera's P2P kind from the
 * camera-state adapter, and the single view's settings from the live-view manager and the right
 * pane found by interface lookup. Each call returns false when there is nothing to read.
 */
#include "shell/ProgramDAHost.h"

#include "app/GlobalApplication.h"
#include "camera/adapter/PBaseCameraStateMgr.h"
#include "camera/showmgr/CameraShowMgr.h"
#include "camera/showmgr/CameraShowRecords.h"
#include "camera/showmgr/ILogicCameraShowOne.h"
#include "shell/interface/IUIVQVideoShowMain.h"
#include "shell/interface/IUIVQVideoShowOne.h"

bool CProgramDAHost::GetCameraP2PTypeName(const QString& deviceId, QString* name) {
    CPBaseCameraStateMgr* cameras = CPBaseCameraStateMgr::Current();
    const STRU_CAMERA_STATE* state = cameras ? cameras->GetCameraStateByDeviceID(deviceId) : nullptr;
    // No adapter yet, or no state for this device id, gives false and leaves name untouched.
    if (!state) return false;
    // A null name still returns true, so a caller can just ask whether the camera is known.
    if (name) *name = state->GetP2PTypeName();
    return true;
}

bool CProgramDAHost::GetViewPreferences(STRU_DA_VIEW_PREFERENCES* out) {
    auto* pane = QueryInterface<IUIVQVideoShowMain>(GetInterfaceMgr());
    CCameraShowMgr* show = CCameraShowMgr::GetInstance();
    // Only the single-camera mode reports; grid mode, a missing pane or a null out answer false.
    if (!out || !pane || show->GetShowMode() != CCameraShowMgr::ShowOne) return false;
    out->fullScreen = pane->IsFullScreen();
    out->listening = !show->GetListenDeviceID().isEmpty();
    STRU_CAMERASHOW_ITEM item;
    out->hasShowItem = show->FindCameraShowItem(show->GetCurShowID(), &item) && item.pShowOne && item.pLogicOne;
    // Without a complete show item the answer is still true, with only fullScreen, listening and
    // hasShowItem filled in.
    if (!out->hasShowItem) return true;
    out->sdCardMode = item.pLogicOne->GetPlayMode();
    out->sdCardScale = item.pShowOne->GetSDCardScale();
    out->selectedResolution = item.pLogicOne->GetRequestedResolution();
    out->effectiveResolution = item.pLogicOne->GetEffectiveResolution();
    return true;
}
