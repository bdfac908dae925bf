#pragma once
// The PIN flow of a live view's PIN page, shared by the single view's overlay and the grid
// cells' overlays: it writes the message line, the warning flag and the boxes' enabled state
// from the camera's entry in the store of wrong PIN entries, runs the one-minute refresh of
// the lock message, sends a completed PIN to the device-list logic and shows the answers.

#include "liveview/pin/PinCodeLockState.h"

#include <QObject>
#include <QPointer>
#include <QString>

class CUIPinCodeInputWidget;
class QLabel;
class QWidget;

class CPinCodePageController : public QObject {
    Q_OBJECT
public:
    // context: the translation context of the page's texts.
    explicit CPinCodePageController(const char* context, QObject* parent = nullptr);
    ~CPinCodePageController() override;

    void SetWidgets(CUIPinCodeInputWidget* input, QWidget* flag, QLabel* message);
    void SetCameraId(const QString& cameraId) { m_cameraId = cameraId; }
    QString CameraId() const { return m_cameraId; }

    // Decides the message, flag and input state from the store; starts the lock refresh
    // while a lock runs and stops it otherwise.
    STRU_PINCODE_STATE UpdatePinCodeState();
    // The page is shown: UpdatePinCodeState, then the boxes are cleared and take the focus.
    void OnPageShown();
    void StopLockTimer();
    bool IsLockTimerRunning() const { return m_nPinLockTimerId != 0; }
    int LockTimerId() const { return m_nPinLockTimerId; }

    // The fourth digit was entered: the boxes are disabled and the PIN goes to the device-list
    // logic (interface 2) when there is one.
    void SubmitPin(const QString& pin);
    // The cloud's answer. An accepted PIN changes nothing here (the view's new state replaces
    // the page); a wrong one shows the flag, clears the boxes and updates the state; a failed
    // request shows "Send Http Fail(error)" and enables the boxes with the digits kept.
    void OnCheckPinCodeResult(bool httpOk, bool matched, int error);

    // The language changed: the message line is written again.
    void Retranslate();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    enum EMessage { MessageNone, MessageState, MessageSendFail };

    void ShowState(const STRU_PINCODE_STATE& state);

    const char* m_context;
    QString m_cameraId;
    QPointer<CUIPinCodeInputWidget> m_input;
    QPointer<QWidget> m_flag;
    QPointer<QLabel> m_message;
    int m_nPinLockTimerId = 0;
    CPinCodeLockState m_lockState;
    EMessage m_shownMessage = MessageNone;
    STRU_PINCODE_STATE m_shownState;
    int m_shownError = 0;
};
