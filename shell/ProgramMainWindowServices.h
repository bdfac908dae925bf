#pragma once
// The main window's services as the program has them: the camera-session adapter, the signed-in
// user's camera groups and purchase tips, the saved cloud downloads, the title-bar
// advertisement of the advertisement store, and the two usage-analytics recorders. main()
// installs one with SetMainWindowServices before the main window exists. GUI thread only.
//
// Cloud downloads: the download manager resumes the user's list after each sign-in, and saves
// and stops it at sign-out and close.
#include "shell/MainWindowServices.h"

class CProgramMainWindowServices : public CMainWindowServices {
public:
    void UnInitCameraStates() override;
    void LoadUserGroups() override;
    void LoadAndResumeDownloads(qint64 userId) override;
    void SaveAndStopDownloads() override;
    void LoadLastTipBuyUser() override;
    bool LoadTitleAd(QWidget* adWidget) override;
    void ClearTitleAd(QWidget* adWidget) override;
    void SendUsage(EShellUsage usage) override;
};
