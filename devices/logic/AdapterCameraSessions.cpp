/*
 * Forwards the device list's hooks to the camera-state adapter and to the live-view manager's open
 * views.
 */
#include "devices/logic/AdapterCameraSessions.h"

#include "camera/adapter/PBaseCameraStateMgr.h"
#include "camera/showmgr/CameraShowRecords.h"
#include "camera/showmgr/ICameraShowMgr.h"
#include "camera/showmgr/ILogicCameraShowGroupItem.h"
#include "camera/showmgr/ILogicCameraShowOne.h"

// Goes through GetInstance, while UnInit reaches the adapter only through Current.
void CAdapterCameraSessions::UpdateDeviceList() { CPBaseCameraStateMgr::GetInstance()->UpdateDeviceList(); }

void CAdapterCameraSessions::UnInit() {
    if (CPBaseCameraStateMgr* adapter = CPBaseCameraStateMgr::Current()) adapter->UnInit();
}

void CShowMgrLiveViews::OnCheckPinCodeResult(QString cameraId, bool httpOk, bool matched, int error) {
    ICameraShowMgr* manager = GetCameraShowMgr();
    STRU_CAMERASHOW_ITEM item;
    // A missing manager, or a camera with no open view, drops the result.
    if (!manager || !manager->FindCameraShowItem(cameraId, &item)) return;
    if (item.isOne) {
        if (item.pLogicOne) item.pLogicOne->OnCheckPinCodeResult(cameraId, httpOk, matched, error);
    } else if (item.pLogicGroupItem) {
        item.pLogicGroupItem->OnCheckPinCodeResult(cameraId, httpOk, matched, error);
    }
}
