#pragma once
// The round pan-tilt pad of the single-camera page: four arrow buttons over the bottom-left
// corner of the video. While an arrow is held, by the mouse or by an arrow key, the camera is
// sent a move command for that direction at once and again every 500 ms; letting go sends a
// stop command, and so does destroying the pad while an arrow is held. Only one direction is
// held at a time. The page reaches it as its child interface 2 while it is open.
//
// The commands go through the live view's back end (GetCameraShowBackend), the usage events
// through its usage recorder (GetCameraShowUsage), the repeat timer comes from the view
// logics' timer source (GetLogicTimerSource). GUI thread only.

#include "camera/showmgr/CameraShowRecords.h"
#include "shell/interface/IUIVQVideoShowPTZDirection.h"
#include "shell/popup/UIDlgPopupParentOwner.h"

#include <memory>

class ILogicTimerSource;
class QPushButton;

namespace Ui {
class CUICameraPTZDirection;
}

class CUICameraPTZDirection : public CUIDlgPopupParentOwner, public IUIVQVideoShowPTZDirection {
    Q_OBJECT
public:
    // item: the page's entry of the open view; only its parameter record's device id is used.
    // Not owned; it must outlive the pad.
    CUICameraPTZDirection(STRU_CAMERASHOW_ITEM* item, QWidget* parent);
    ~CUICameraPTZDirection() override;

    // IUIVQVideoShowPTZDirection: the keyboard path.
    void SetDirectionDown(bool down, int direction) override;
    bool IsDirectionDown() override { return m_nDirection != 0; }

    // The held direction (0 none, 1 up, 2 down, 3 left, 4 right) and the repeat timer's id
    // (0 while none runs).
    int Direction() const { return m_nDirection; }
    int RepeatTimerId() const { return m_nTimerId; }
    QPushButton* Button(int direction) const;

private slots:
    void slot_btnPressedDirectionUp();
    void slot_btnPressedDirectionDown();
    void slot_btnPressedDirectionLeft();
    void slot_btnPressedDirectionRight();
    void slot_btnReleasedDirectionUp();
    void slot_btnReleasedDirectionDown();
    void slot_btnReleasedDirectionLeft();
    void slot_btnReleasedDirectionRight();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void PressDirection(int direction);
    void ReleaseDirection(int direction);
    void MouseReleaseDirection(int direction);
    QString DeviceId() const;

    int m_nTimerId = 0;
    int m_nDirection = 0;
    STRU_CAMERASHOW_ITEM* m_pCameraShowItem;
    ILogicTimerSource* m_pTimers;  // the repeat timer's source

    // The form (UICameraPTZDirection.ui).
    std::unique_ptr<Ui::CUICameraPTZDirection> ui;
};
