#pragma once
#include "shell/interface/I420Layout.h"
#include "shell/interface/IVQInterface.h"

#include <QString>

#include <memory>

class QDateTime;
class QWidget;
struct STRU_CAMERASHOW_STATE;
struct STRU_DEVICE_INFO;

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
    // The camera is being turned through the cell's control panel (a direction is held).
    virtual bool IsBottomPanelActive() = 0;
    virtual void ShowCommonTip(const QString& text, int milliseconds) = 0;
    virtual void ShowVideoFrame(const uchar* i420, uint length, int width, int height) = 0;
    // The same with bytes that `keeper` keeps alive and unchanged while it lives (a decoder's
    // picture buffer), whose planes lie as `layout` says; `length` is the bytes they span. The
    // view may keep them instead of a copy. The default copies them packed.
    virtual void ShowSharedVideoFrame(const uchar* i420, uint length, int width, int height, const I420Layout& layout,
                                      std::shared_ptr<const void> keeper) {
        (void)keeper;
        WithPackedPicture(i420, length, width, height, layout,
                          [&](const uchar* bytes, uint size) { ShowVideoFrame(bytes, size, width, height); });
    }

    // What the cell's logic tells the cell (GUI thread); the cell keeps the control-panel
    // buttons' states it is given.
    // The camera's name and cover picture.
    virtual void SetCameraInfo(const STRU_DEVICE_INFO& device) { (void)device; }
    virtual void SetPlayButtonState(bool playing) { (void)playing; }
    virtual void SetListenButtonState(bool listening) { (void)listening; }
    // The progress line of the connecting page.
    virtual void ShowConnectProgress(int percent) { (void)percent; }
    // The status badge: style 0 dark on white, 1 white on teal.
    virtual void ShowTip(int style, const QString& text) { (void)style, (void)text; }
    // Sound and pan-tilt buttons; off also hides the time of the last picture.
    virtual void SetControlsEnabled(bool on) { (void)on; }
    virtual void SetPlayButtonsEnabled(bool on) { (void)on; }
    virtual void SetAudioButtonsEnabled(bool on) { (void)on; }
    virtual void SetBitRate(int kbPerSecond) { (void)kbPerSecond; }
    // The time of the last picture, or hidden.
    virtual void UpdateTimeLabel(bool show, const QDateTime& time) { (void)show, (void)time; }
    virtual void SetCameraInfoText(const QString& linkType, const QString& engineId, const QString& p2pKind) {
        (void)linkType, (void)engineId, (void)p2pKind;
    }

protected:
    ~IUIVQVideoShowGroupItem() = default;
};
