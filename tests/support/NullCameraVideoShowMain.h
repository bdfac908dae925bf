#pragma once
// A live-view page that does nothing and is never full screen: a base for test doubles that
// care about a few calls.
#include "shell/interface/IUIVQCameraVideoShowMain.h"

class NullCameraVideoShowMain : public IUIVQCameraVideoShowMain {
public:
    void SetFullScreen(bool) override {}
    bool IsFullScreen() override { return false; }
    void MaximizeCell(QWidget*, bool) override {}
    void ShowVideoPage(int) override {}
    QWidget* GetPageContainer(int) override { return nullptr; }
    void SetOneVideoWidget(QWidget*) override {}
    void ShowGroup(const STRU_CAMERA_GROUP&, const std::map<int, QWidget*>&) override {}
    void RemoveGroupCell(int, int, QWidget*) override {}
    void ClearGroup() override {}
    void UpdateGroupCell(QObject*, bool) override {}
    void ShowPauseNotify(QString) override {}
    bool IsPauseNotifyShown() override { return false; }
    void ClosePauseNotify() override {}
    void HideTopHelpIfOutside() override {}
    void PlaceTopHelp(QPoint) override {}
    void SetMainWindowHidden(bool) override {}
    void SetGroupPaused(bool) override {}
    void NotifyUserActivity(bool) override {}
};
