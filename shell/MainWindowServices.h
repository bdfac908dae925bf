#pragma once
// Process-wide services of other subsystems that the main window and the main frame drive
// at start-up, sign-in, sign-out and close: the camera states, the session, the camera
// groups, the cloud downloads and purchase tips, the title-bar advertisement and usage
// analytics. (The live-view manager answers through ICameraShowMgr.)
//
// Each subsystem answers through one object installed with SetMainWindowServices. The base
// class is the answer of subsystems that are not part of the program: every step does
// nothing, closing is allowed, nobody is signed in. The main window calls these on the GUI
// thread only.

#include <QtGlobal>

class QWidget;

// Usage-analytics steps of the main window and the main frame, in the words of the
// analytics manager.
enum class EShellUsage {
    ShowLoginPage,
    HideLoginPage,         // not on exit
    ShowHomePage,
    HideHomePage,          // not on exit
    BeginLoginPageOpen,
    EndLoginPageOpen,
    BeginHomePageOpen,
    EndHomePageOpen,
    AppExit,
    SendAllOpenEvents,
    ClickCloudStorageList,  // event "btnClickMainFrameCloudStorageList", empty value
};

class CMainWindowServices {
public:
    virtual ~CMainWindowServices() = default;

    // Camera states: every camera is disconnected and its state dropped.
    virtual void UnInitCameraStates() {}

    // Session: the signed-in user's id (0 when nobody is signed in), the login kind
    // (0 none, 1 own account, 2 partner, 3 Facebook), and the sign-out clearing of its
    // device maps and user information with the login kind set to 0 (which also forgets the
    // sign-in kept for the next start). The session is part of the program: the base
    // answers from it.
    virtual qint64 GetUserId();
    virtual int GetLoginType();
    virtual void ClearSession();

    // The user's camera groups.
    virtual void LoadUserGroups() {}
    // Cloud downloads.
    virtual void LoadAndResumeDownloads(qint64 userId) { (void)userId; }
    virtual void SaveAndStopDownloads() {}
    // The last purchase tips shown to the user.
    virtual void LoadLastTipBuyUser() {}

    // Title-bar advertisement of the given widget: true when an advertisement of slot 0 is
    // ready and loaded into it; ClearTitleAd empties it.
    virtual bool LoadTitleAd(QWidget* adWidget) {
        (void)adWidget;
        return false;
    }
    virtual void ClearTitleAd(QWidget* adWidget) { (void)adWidget; }

    // The cloud-playback logic takes its page (once, after the lookup is complete).
    virtual void AttachCloudPlaybackWatchUI() {}

    virtual void SendUsage(EShellUsage usage) { (void)usage; }
};

// The installed services; never null (the base answers while nothing is installed).
CMainWindowServices* GetMainWindowServices();
// Installs (or with null removes) the services. No ownership passes.
void SetMainWindowServices(CMainWindowServices* services);
