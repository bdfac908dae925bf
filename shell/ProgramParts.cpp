#include "shell/ProgramParts.h"

#include "alertmsg/ui/AlertPlayerInstall.h"
#include "camera/showlogic/ShowLogicShared.h"
#include "camera/showmgr/AdapterCameraShowBackend.h"
#include "camera/showmgr/CameraShowMgr.h"
#include "liveview/LiveViewFactory.h"
#include "shell/popup/VQCommonShowDlg.h"

void InstallProgramParts() {
    CCameraShowMgr::InstallProvider();
    InstallAdapterCameraShowBackend();
    InstallLiveViewFactory();
    InstallAlertPlayerPage();
    SetCameraShowMessageBox(&CVQCommonShowDlg::ShowMsg);
}
