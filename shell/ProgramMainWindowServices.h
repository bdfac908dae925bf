#pragma once
// The main window's services as the program has them: the camera-session adapter, the signed-in
// user's camera groups and purchase tips, the saved cloud downloads, the title-bar
// advertisement banner (the window's CUIADMainTitle), and the two usage-analytics recorders. main()
// installs one with SetMainWindowServices before the main window exists. GUI thread only.
//
// Cloud downloads: the saved download list of the user is read at sign-in and kept as it is on
// the disk; there is no download manager that could resume or stop a download.
#include "services/stores/CloudStorageStores.h"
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

    // The downloads read at the last sign-in (empty after sign-out and close).
    const CloudStorageDownloadList& GetSavedDownloads() const { return m_downloads; }

private:
    CloudStorageDownloadList m_downloads;
};
