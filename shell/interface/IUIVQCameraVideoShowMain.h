#pragma once
#include "shell/interface/IVQInterface.h"

#include <QPoint>
#include <QString>

#include <map>

class QObject;
class QWidget;
struct STRU_CAMERA_GROUP;

// The live-view page of the right-hand pane (interface 15): one camera or a grid of cells.
class IUIVQCameraVideoShowMain : public IVQInterface {
public:
    enum { kInterfaceId = 15 };

    // Enters (true) or leaves (false) full screen.
    virtual void SetFullScreen(bool on) = 0;
    // True while the video pane is full screen.
    virtual bool IsFullScreen() = 0;
    virtual void MaximizeCell(QWidget* cell, bool on) = 0;
    // 0 one camera, 1 group.
    virtual void ShowVideoPage(int page) = 0;
    virtual QWidget* GetPageContainer(int page) = 0;
    virtual void SetOneVideoWidget(QWidget* view) = 0;
    // The cells by their position in the group.
    virtual void ShowGroup(const STRU_CAMERA_GROUP& group, const std::map<int, QWidget*>& cells) = 0;
    virtual void RemoveGroupCell(int columns, int position, QWidget* cell) = 0;
    virtual void ClearGroup() = 0;
    virtual void UpdateGroupCell(QObject* cell, bool focus) = 0;
    virtual void ShowPauseNotify(QString countdownText) = 0;
    virtual bool IsPauseNotifyShown() = 0;
    virtual void ClosePauseNotify() = 0;
    virtual void HideTopHelpIfOutside() = 0;
    virtual void PlaceTopHelp(QPoint globalCursor) = 0;
    virtual void SetMainWindowHidden(bool hidden) = 0;
    virtual void SetGroupPaused(bool on) = 0;
    virtual void NotifyUserActivity(bool fromMouse) = 0;
    // Relay video is playing in the grid (its idle pause runs only then); nothing by default.
    virtual void SetRelayWatching(bool watching) { (void)watching; }

protected:
    ~IUIVQCameraVideoShowMain() = default;
};
