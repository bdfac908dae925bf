/*
 * A popup pad of four buttons that turns a camera while a direction is held. A mouse press or a
 * key sends the direction to the camera-show backend and starts a 500 ms repeat that resends it
 * from timerEvent until the matching release stops the camera and the timer. Only one direction is
 * active at a time, numbered 1 up, 2 down, 3 left, 4 right. The pad deletes itself on close, and
 * its destructor ends the usage duration begun in the constructor and stops any turn still
 * running.
 */
#include "liveview/ptz/UICameraPTZDirection.h"
#include "ui_UICameraPTZDirection.h"

#include "app/common/LogicTimers.h"
#include "camera/showmgr/CameraShowBackend.h"
#include "camera/showmgr/CameraShowUsage.h"
#include "liveview/LiveViewResources.h"
#include "shell/chrome/WindowSystem.h"

#include <QHBoxLayout>
#include <QImage>
#include <QPushButton>
#include <QTimerEvent>

namespace {

// While a direction is held, the backend gets it again every 500 ms.
const int kRepeatMs = 500;

}  // namespace

CUICameraPTZDirection::CUICameraPTZDirection(STRU_CAMERASHOW_ITEM* item, QWidget* parent)
    : CUIDlgPopupParentOwner(parent),
      m_pCameraShowItem(item),
      m_pTimers(GetLogicTimerSource()),
      ui(new Ui::CUICameraPTZDirection()) {
    InitLiveViewResources();
    ui->setupUi(this);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(Qt::FramelessWindowHint | Qt::Tool);
    // Closing destroys the pad, so the destructor runs and stops a turn still in progress.
    setAttribute(Qt::WA_DeleteOnClose);
    // Without a compositor the translucent corners would show black: the pad takes the round
    // shape of its picture instead.
    windowsystem::ShapeByPicture(this, QImage(QStringLiteral(":/VQClient/Resources/Camera_PTZDirection_MainBK.png")));

    connect(ui->pushButton_up, SIGNAL(pressed()), this, SLOT(slot_btnPressedDirectionUp()));
    connect(ui->pushButton_bottom, SIGNAL(pressed()), this, SLOT(slot_btnPressedDirectionDown()));
    connect(ui->pushButton_left, SIGNAL(pressed()), this, SLOT(slot_btnPressedDirectionLeft()));
    connect(ui->pushButton_right, SIGNAL(pressed()), this, SLOT(slot_btnPressedDirectionRight()));
    connect(ui->pushButton_up, SIGNAL(released()), this, SLOT(slot_btnReleasedDirectionUp()));
    connect(ui->pushButton_bottom, SIGNAL(released()), this, SLOT(slot_btnReleasedDirectionDown()));
    connect(ui->pushButton_left, SIGNAL(released()), this, SLOT(slot_btnReleasedDirectionLeft()));
    connect(ui->pushButton_right, SIGNAL(released()), this, SLOT(slot_btnReleasedDirectionRight()));

    // Paired with EndPTZDirectionDuration in the destructor: one duration for each pad's lifetime.
    GetCameraShowUsage()->BeginPTZDirectionDuration();
}

CUICameraPTZDirection::~CUICameraPTZDirection() {
    GetCameraShowUsage()->EndPTZDirectionDuration();
    // The id came from the logic timer source, so that source stops it as well.
    if (m_nTimerId) {
        m_pTimers->StopTimer(this, m_nTimerId);
        m_nTimerId = 0;
    }
    if (m_nDirection != 0) {
        // A camera never keeps turning after its pad is gone.
        m_nDirection = 0;
        GetCameraShowBackend()->stopCtrlPTZDirection(DeviceId());
    }
}

// The numbering matches the slots below and the direction passed to the backend.
QPushButton* CUICameraPTZDirection::Button(int direction) const {
    switch (direction) {
    case 1: return ui->pushButton_up;
    case 2: return ui->pushButton_bottom;
    case 3: return ui->pushButton_left;
    case 4: return ui->pushButton_right;
    default: return nullptr;
    }
}

QString CUICameraPTZDirection::DeviceId() const {
    return m_pCameraShowItem ? m_pCameraShowItem->DeviceId() : QString();
}

void CUICameraPTZDirection::PressDirection(int direction) {
    // A press while another direction is held is ignored: pressing left while up is held keeps
    // turning up, and left's release later does nothing.
    if (m_nDirection != 0) return;  // one direction at a time
    m_nDirection = direction;
    GetCameraShowBackend()->ctrlPTZDirection(DeviceId(), direction);
    // The id check keeps one repeat timer even if it was not stopped.
    if (m_nTimerId == 0) m_nTimerId = m_pTimers->StartTimer(this, kRepeatMs);
}

void CUICameraPTZDirection::ReleaseDirection(int direction) {
    // Only the release of the active direction stops the camera.
    if (m_nDirection == 0 || direction != m_nDirection) return;
    GetCameraShowBackend()->stopCtrlPTZDirection(DeviceId());
    if (m_nTimerId) {
        m_pTimers->StopTimer(this, m_nTimerId);
        m_nTimerId = 0;
    }
    m_nDirection = 0;
}

void CUICameraPTZDirection::MouseReleaseDirection(int direction) {
    // Counted for every mouse release, before the check for the active direction.
    GetCameraShowUsage()->AddEventCount(QStringLiteral("PTZDirectionMouse"));
    ReleaseDirection(direction);
}

void CUICameraPTZDirection::SetDirectionDown(bool down, int direction) {
    // A key for another direction while one is active is ignored entirely, including its button's
    // look.
    if (m_nDirection != 0 && m_nDirection != direction) return;
    // Counted on key release only, even for a number with no button.
    if (!down) GetCameraShowUsage()->AddEventCount(QStringLiteral("PTZDirectionKeyboard"));
    QPushButton* button = Button(direction);
    if (!button) return;
    // setDown only changes the look without emitting pressed or released, so the key's press goes
    // through PressDirection here and no mouse usage is counted.
    button->setDown(down);
    if (down)
        PressDirection(direction);
    else
        ReleaseDirection(direction);
}

void CUICameraPTZDirection::timerEvent(QTimerEvent* event) {
    // The non-zero check keeps an event with id 0 from matching when no repeat runs.
    if (event->timerId() == m_nTimerId && m_nTimerId != 0) {
        if (m_nDirection != 0) GetCameraShowBackend()->ctrlPTZDirection(DeviceId(), m_nDirection);
        return;
    }
    CUIDlgPopupParentOwner::timerEvent(event);
}

// Mouse presses go straight to PressDirection; mouse releases go through MouseReleaseDirection,
// which counts the usage.
void CUICameraPTZDirection::slot_btnPressedDirectionUp() { PressDirection(1); }
void CUICameraPTZDirection::slot_btnPressedDirectionDown() { PressDirection(2); }
void CUICameraPTZDirection::slot_btnPressedDirectionLeft() { PressDirection(3); }
void CUICameraPTZDirection::slot_btnPressedDirectionRight() { PressDirection(4); }
void CUICameraPTZDirection::slot_btnReleasedDirectionUp() { MouseReleaseDirection(1); }
void CUICameraPTZDirection::slot_btnReleasedDirectionDown() { MouseReleaseDirection(2); }
void CUICameraPTZDirection::slot_btnReleasedDirectionLeft() { MouseReleaseDirection(3); }
void CUICameraPTZDirection::slot_btnReleasedDirectionRight() { MouseReleaseDirection(4); }
