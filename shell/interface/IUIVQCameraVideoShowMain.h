#pragma once
#include "shell/interface/IVQInterface.h"

#include <QMap>
#include <QPoint>

class QWidget;
struct STRU_CAMERA_GROUP;

// The live-view page of the right-hand pane (interface 15).
class IUIVQCameraVideoShowMain : public IVQInterface {
public:
    enum { kInterfaceId = 15 };

    // True while the video pane is full screen.
    virtual bool IsFullScreen() = 0;
    // Enters (true) or leaves (false) full screen.
    virtual void SetFullScreen(bool fullScreen) = 0;

    // What the live-view manager asks of the page; nothing by default.
    // The parent of the single page (kind 1) and of the grid cells.
    virtual QWidget* GetPageContainer(int kind) {
        (void)kind;
        return nullptr;
    }
    // Shows the single-camera page.
    virtual void SetOneVideoWidget(QWidget* page) { (void)page; }
    // Lays out the grid of the group: cell order key -> cell widget.
    virtual void ShowGroup(const STRU_CAMERA_GROUP& group, const QMap<int, QWidget*>& cells) {
        (void)group;
        (void)cells;
    }
    virtual void ClearGroup() {}
    // An empty cell takes the place of the given cell (show mode 2 or 3, cell order key).
    virtual void RemoveGroupCell(int mode, int index, QWidget* cell) {
        (void)mode;
        (void)index;
        (void)cell;
    }
    // Shows one cell alone (true) or the whole grid again.
    virtual void MaximizeCell(QWidget* cell, bool maximize) {
        (void)cell;
        (void)maximize;
    }
    virtual void SetSelectedCell(QWidget* cell, bool selected) {
        (void)cell;
        (void)selected;
    }
    virtual void ClosePauseNotify() {}
    virtual void SetWindowHidden(bool hidden) { (void)hidden; }
    virtual void OnUserActivity(bool fromMouse) { (void)fromMouse; }
    // The grid's help strip near the cursor (global position).
    virtual void PlaceTopHelp(QPoint globalPos) { (void)globalPos; }
    // Relay video is playing in the grid (its idle pause runs only then).
    virtual void SetRelayWatching(bool watching) { (void)watching; }

protected:
    ~IUIVQCameraVideoShowMain() = default;
};
