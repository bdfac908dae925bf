#include "devices/logic/AdapterCameraSessions.h"

#include "camera/adapter/PBaseCameraStateMgr.h"

void CAdapterCameraSessions::UpdateDeviceList() { CPBaseCameraStateMgr::GetInstance()->UpdateDeviceList(); }

void CAdapterCameraSessions::UnInit() {
    if (CPBaseCameraStateMgr* adapter = CPBaseCameraStateMgr::Current()) adapter->UnInit();
}
