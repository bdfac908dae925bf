/*
 * Implements the main window's service steps by forwarding each to a program singleton: the
 * camera-state adapter, the camera groups, the cloud download manager, the last-tip-buy manager,
 * the advertisement manager and the two usage recorders. The title-bar advertisement is drawn by a
 * QLabel child named label_AD, made on the first successful load and later only cleared, never
 * deleted. SendUsage maps each EShellUsage value to exactly one recorder call.
 */
#include "shell/ProgramMainWindowServices.h"

#include "camera/adapter/PBaseCameraStateMgr.h"
#include "cloud/logic/CloudStorageDownloadMgr.h"
#include "logdll/VQLog.h"
#include "services/analytics/DeskClientDA.h"
#include "services/analytics/VQClientDAMgr.h"
#include "services/stores/ADSDataMgr.h"
#include "services/stores/CameraGroupMgr.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QWidget>

namespace {

// The picture of the title-bar advertisement: one label filling the advertisement widget.
QLabel* adLabel(QWidget* adWidget, bool create) {
    // Direct children only, so a label of the same name deeper inside the widget is never taken.
    auto* label = adWidget->findChild<QLabel*>("label_AD", Qt::FindDirectChildrenOnly);
    // With create false a missing label gives null, which lets ClearTitleAd do nothing when no
    // advertisement was ever shown.
    if (label || !create) return label;
    label = new QLabel(adWidget);
    label->setObjectName("label_AD");
    label->setScaledContents(true);
    // A widget that already has a layout keeps it and the label is appended to it; otherwise a
    // margin-free horizontal layout is made so the label fills the widget.
    if (!adWidget->layout()) {
        auto* layout = new QHBoxLayout(adWidget);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    adWidget->layout()->addWidget(label);
    return label;
}

}  // namespace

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
    // The user id is ignored, so calling this before the session holds the new user would load the
    // wrong list.
    CCloudStorageDownloadMgr::GetInstance()->LoadAndResume();
}

void CProgramMainWindowServices::SaveAndStopDownloads() { CCloudStorageDownloadMgr::GetInstance()->SaveAndStopAll(); }

void CProgramMainWindowServices::LoadLastTipBuyUser() { CCloudStorageLastTipBuyMgr::GetInstance()->LoadUser(); }

bool CProgramMainWindowServices::LoadTitleAd(QWidget* adWidget) {
    STRU_ADS_SHOW_INFO ad;
    // A null widget or no advertisement in slot 0 returns false and leaves the widget exactly as
    // it was.
    if (!adWidget || !CADSShowMgr::GetInstance()->GetAd(0, &ad)) return false;
    QPixmap picture;
    // Image bytes held in memory take precedence; the local file path is used only when the
    // advertisement brought no bytes.
    const bool loaded = ad.imageBytes.isEmpty() ? picture.load(ad.localImagePath) : picture.loadFromData(ad.imageBytes);
    // A picture that does not decode returns false before the label is touched, so the label keeps
    // its previous pixmap.
    if (!loaded) return false;
    // The label is made here only after a picture decoded, so a widget never gets an empty label
    // from a failed load.
    adLabel(adWidget, true)->setPixmap(picture);
    return true;
}

void CProgramMainWindowServices::ClearTitleAd(QWidget* adWidget) {
    if (!adWidget) return;
    // Clearing empties the pixmap but keeps the label and layout for the next LoadTitleAd.
    if (QLabel* label = adLabel(adWidget, false)) label->clear();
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
    // The one step sent as a named event rather than a dedicated recorder call; its value is an
    // empty string.
    case EShellUsage::ClickCloudStorageList: usageMgr->SendEvent("btnClickMainFrameCloudStorageList", QString()); break;
    }
}
