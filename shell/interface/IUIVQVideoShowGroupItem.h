#pragma once
#include "shell/interface/IVQInterface.h"

#include <QString>

class QWidget;
struct STRU_CAMERASHOW_STATE;

// One cell of the live-view grid, reached through the live-view manager's entry of that cell.
// GetChildInterface answers 1 with its state overlay (IUIVQVideoShowFailGroupItem). GUI
// thread only, except ShowVideoFrame, which the decode thread calls under the live-view
// manager's lock.
class IUIVQVideoShowGroupItem : public IVQInterface {
public:
    // Hides and deletes the cell.
    virtual void Release() = 0;
    // The cell's widget, as the grid lays it out.
    virtual QWidget* GetWidget() = 0;
    virtual void SetShowState(const STRU_CAMERASHOW_STATE& state) = 0;
    virtual void SaveLastFrame() = 0;
    virtual void UpdatePopupGeometry() = 0;
    virtual void ToggleCameraInfoText() = 0;
    // The cell is shown alone (true) or back in the grid.
    virtual void SetFullScreenState(bool full) = 0;
    // key 0 up, 1 down, 2 left, 3 right.
    virtual void SetPTZDirectionDown(int key, bool pressed) = 0;
    // The cell's control panel is showing.
    virtual bool IsBottomPanelActive() = 0;
    virtual void ShowCommonTip(const QString& text, int milliseconds) = 0;
    virtual void ShowVideoFrame(const uchar* i420, uint length, int width, int height) = 0;

protected:
    ~IUIVQVideoShowGroupItem() = default;
};
