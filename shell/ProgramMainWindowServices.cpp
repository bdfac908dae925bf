#include "shell/ProgramMainWindowServices.h"

#include "auxiliary/ads/UIADMainTitle.h"
#include "camera/adapter/PBaseCameraStateMgr.h"
#include "cloud/logic/CloudStorageDownloadMgr.h"
#include "logdll/VQLog.h"
#include "services/analytics/DeskClientDA.h"
#include "services/analytics/VQClientDAMgr.h"
#include "services/stores/CameraGroupMgr.h"

void CProgramMainWindowServices::UnInitCameraStates() {
    // Only an adapter that exists: closing must not start the engine.
    if (CPBaseCameraStateMgr* cameras = CPBaseCameraStateMgr::Current()) cameras->UnInit();
}

void CProgramMainWindowServices::LoadUserGroups() {
    CCameraGroupMgr* groups = CCameraGroupMgr::GetInstance();
    groups->LoadUserGroups();
    VQ_LOG(L"OMDeskClient.log", 4, "CProgramMainWindowServices::LoadUserGroups", "camera groups of the user: %d",
           groups->GetGroupCount());
}

void CProgramMainWindowServices::LoadAndResumeDownloads(qint64 userId) {
    (void)userId;  // the manager loads the list of the session's user
    CCloudStorageDownloadMgr::GetInstance()->LoadAndResume();
}

void CProgramMainWindowServices::SaveAndStopDownloads() { CCloudStorageDownloadMgr::GetInstance()->SaveAndStopAll(); }

void CProgramMainWindowServices::LoadLastTipBuyUser() { CCloudStorageLastTipBuyMgr::GetInstance()->LoadUser(); }

bool CProgramMainWindowServices::LoadTitleAd(QWidget* adWidget) {
    auto* banner = qobject_cast<CUIADMainTitle*>(adWidget);
    return banner && banner->LoadAD();
}

void CProgramMainWindowServices::ClearTitleAd(QWidget* adWidget) {
    if (auto* banner = qobject_cast<CUIADMainTitle*>(adWidget)) banner->ClearAD();
}

void CProgramMainWindowServices::SendUsage(EShellUsage usage) {
    CVQClientDAMgr* usageMgr = CVQClientDAMgr::GetInstance();
    CDeskClientDA* pages = CDeskClientDA::GetInstance();
    switch (usage) {
    case EShellUsage::ShowLoginPage: usageMgr->SendShowLoginPage(); break;
    case EShellUsage::HideLoginPage: usageMgr->SendHideLoginPage(false); break;
    case EShellUsage::ShowHomePage: usageMgr->SendShowHomePage(); break;
    case EShellUsage::HideHomePage: usageMgr->SendHideHomePage(false); break;
    case EShellUsage::BeginLoginPageOpen: pages->BeginLoginPageOpen(); break;
    case EShellUsage::EndLoginPageOpen: pages->EndLoginPageOpen(); break;
    case EShellUsage::BeginHomePageOpen: pages->BeginHomePageOpen(); break;
    case EShellUsage::EndHomePageOpen: pages->EndHomePageOpen(); break;
    case EShellUsage::AppExit: usageMgr->OnAppExit(); break;
    case EShellUsage::SendAllOpenEvents: pages->SendAllOpenEvents(); break;
    case EShellUsage::ClickCloudStorageList: usageMgr->SendEvent("btnClickMainFrameCloudStorageList", QString()); break;
    }
}
