/*
 * Drives a PIN page's widgets from CPinCodeLockState. UpdatePinCodeState evaluates the camera's
 * entry, writes the message, flag and enabled state, and keeps a one-minute Qt timer only while
 * locked; each tick calls UpdatePinCodeState again. SubmitPin disables the boxes and hands the PIN
 * to the device-list logic, and OnCheckPinCodeResult handles the answer. The kind of the last
 * message and its inputs are kept so Retranslate can rebuild the line.
 */
#include "liveview/pin/PinCodePageController.h"

#include "liveview/pin/UIPinCodeInputWidget.h"
#include "shell/interface/ILogicDeivceList.h"
#include "shell/interface/IVQInterface.h"

#include <QLabel>
#include <QTimerEvent>

CPinCodePageController::CPinCodePageController(const char* context, QObject* parent)
    : QObject(parent), m_context(context) {}

CPinCodePageController::~CPinCodePageController() { StopLockTimer(); }

void CPinCodePageController::SetWidgets(CUIPinCodeInputWidget* input, QWidget* flag, QLabel* message) {
    m_input = input;
    m_flag = flag;
    m_message = message;
}

void CPinCodePageController::StopLockTimer() {
    if (m_nPinLockTimerId == 0) return;
    killTimer(m_nPinLockTimerId);
    m_nPinLockTimerId = 0;
}

void CPinCodePageController::ShowState(const STRU_PINCODE_STATE& state) {
    m_shownMessage = MessageState;
    // Kept with the message kind so Retranslate rebuilds this same line in the new language.
    m_shownState = state;
    if (m_message) m_message->setText(CPinCodeLockState::Message(m_context, state));
}

STRU_PINCODE_STATE CPinCodePageController::UpdatePinCodeState() {
    const STRU_PINCODE_STATE state = m_lockState.Evaluate(m_cameraId);
    ShowState(state);
    if (m_flag) m_flag->setVisible(state.ShowFlag());
    if (m_input) m_input->setEnabled(state.InputEnabled());
    if (state.LockTimerRunning()) {
        // The id check keeps a single timer, since each tick calls this method again while the
        // lock still runs.
        if (m_nPinLockTimerId == 0) m_nPinLockTimerId = startTimer(CPinCodeLockState::kLockRefreshMs);
    } else {
        StopLockTimer();
    }
    // After a lock has just run out the boxes are enabled but do not take the focus.
    if (state.FocusInput() && m_input) m_input->setFocus();
    return state;
}

void CPinCodePageController::OnPageShown() {
    UpdatePinCodeState();
    if (m_input) {
        m_input->ClearInput();
        m_input->setFocus();
    }
}

void CPinCodePageController::SubmitPin(const QString& pin) {
    // The boxes stay disabled until an answer enables them again.
    if (m_input) m_input->setEnabled(false);
    if (auto* deviceList = QueryInterface<ILogicDeivceList>(GetInterfaceMgr())) deviceList->SendCheckPinCode(m_cameraId, pin);
}

void CPinCodePageController::OnCheckPinCodeResult(bool httpOk, bool matched, int error) {
    // An accepted PIN leaves everything as it is.
    if (httpOk && matched) return;
    if (m_flag) m_flag->setVisible(true);
    // A wrong PIN: re-evaluating picks up the count as the store now holds it, and the boxes are
    // enabled again unless that count means a lock.
    if (httpOk) {
        if (m_input) m_input->ClearInput();
        UpdatePinCodeState();
        return;
    }
    // A failed request: the entered digits stay, so the user can resubmit by typing or correct
    // with Backspace.
    m_shownMessage = MessageSendFail;
    m_shownError = error;
    if (m_message) m_message->setText(CPinCodeLockState::SendFailMessage(m_context, error));
    if (m_input) m_input->setEnabled(true);
}

void CPinCodePageController::Retranslate() {
    if (!m_message) return;
    if (m_shownMessage == MessageState)
        m_message->setText(CPinCodeLockState::Message(m_context, m_shownState));
    else if (m_shownMessage == MessageSendFail)
        m_message->setText(CPinCodeLockState::SendFailMessage(m_context, m_shownError));
}

void CPinCodePageController::timerEvent(QTimerEvent* event) {
    // Ticks of other timers go to the base class.
    if (event->timerId() == m_nPinLockTimerId) {
        UpdatePinCodeState();
        return;
    }
    QObject::timerEvent(event);
}
