/*
 * Runs the frameless, window-modal feedback dialog. The text box shows a grey hint while the
 * advice is empty, tracked by m_bHint, with m_bChangingText keeping the dialog's own text changes
 * from touching that flag. Submit checks the advice and contact and passes them to m_logic; the
 * main frame later calls DealFeedBackResult. Tips disappear after a one-shot 5000 ms timer, and a
 * success also starts a 500 ms one-shot timer that closes the dialog through the main frame.
 */
#include "auxiliary/feedback/UIFeedBack.h"
#include "ui_UIFeedBack.h"

#include "shell/interface/IUIMainFrame.h"
#include "shell/interface/IVQInterface.h"

#include <QEvent>
#include <QRegExpValidator>
#include <QStyle>
#include <QTimerEvent>

namespace {
const char kHintStyle[] = "color: rgb(202,202,202); font-size: 13px; border: 1px solid rgb(233,233,233);";
const char kTypingStyle[] = "color: rgb(150,150,150); font-size: 13px; border: 1px solid rgb(233,233,233);";
}  // namespace

CUIFeedBack::CUIFeedBack(QWidget* parent) : CUIDlgPopupParentOwner(parent), ui(std::make_unique<Ui::CUIFeedBack>()) {
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_TranslucentBackground);
    // Deleted on close, so the main frame's pointer must be dropped when it closes the dialog.
    setAttribute(Qt::WA_DeleteOnClose);
    ui->setupUi(this);
    connect(ui->pushButton_close, &QPushButton::clicked, this, &CUIFeedBack::slot_btnClickClose);
    connect(ui->pushButton_feedback, &QPushButton::clicked, this, &CUIFeedBack::slot_btnClickFeedBack);
    connect(ui->textEdit, &QTextEdit::textChanged, this, &CUIFeedBack::slot_textChanged);
    connect(ui->checkBox, &QCheckBox::clicked, this, &CUIFeedBack::slot_checkClickUploadLog);
    // The hint is set before the filter is installed and while m_bHint starts true, so the first
    // focus-in clears it.
    ShowHint();
    ui->textEdit->installEventFilter(this);
    ui->widget_feedback_msg->hide();
    ui->lineEdit->setValidator(new QRegExpValidator(QRegExp("[a-zA-Z0-9_\\.-@]+$"), ui->lineEdit));
    // Focus goes to Submit so the text box does not take focus first and clear the hint at once.
    ui->pushButton_feedback->setFocus();
}

CUIFeedBack::~CUIFeedBack() = default;

void CUIFeedBack::ShowHint() {
    // Guarded so slot_textChanged does not see the hint text and set m_bHint to false.
    m_bChangingText = true;
    ui->textEdit->setStyleSheet(kHintStyle);
    ui->textEdit->setPlainText(
        tr("Thanks for your feedback. We are constantly improving our products and we appreciate your suggestions"));
    m_bChangingText = false;
}

bool CUIFeedBack::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->textEdit) {
        if (event->type() == QEvent::FocusIn) {
            HideTip();
            // Only hint text is cleared on focus-in; typed advice stays.
            if (m_bHint) {
                m_bChangingText = true;
                ui->textEdit->clear();
                ui->textEdit->setStyleSheet(kTypingStyle);
                m_bChangingText = false;
            }
        } else if (event->type() == QEvent::FocusOut && m_bHint) {
            ShowHint();
        }
    }
    return CUIDlgPopupParentOwner::eventFilter(watched, event);
}

void CUIFeedBack::slot_textChanged() {
    if (m_bChangingText) return;
    // Only user edits reach here, so m_bHint means the box holds no typed text.
    m_bHint = ui->textEdit->toPlainText().isEmpty();
}

void CUIFeedBack::slot_checkClickUploadLog() { HideTip(); }

void CUIFeedBack::slot_btnClickClose() {
    if (auto* frame = QueryInterface<IUIMainFrame>(GetInterfaceMgr())) frame->CloseFeedBack();
}

void CUIFeedBack::slot_btnClickFeedBack() {
    HideTip();
    // The hint text itself is never submitted.
    QString advice = m_bHint ? QString() : ui->textEdit->toPlainText();
    const QString contact = ui->lineEdit->text();
    const bool uploadLog = ui->checkBox->isChecked();
    // simplified() trims the ends and collapses inner whitespace, so advice of only spaces and
    // newlines counts as empty.
    advice = advice.simplified();
    // Advice is checked before contact, so with both missing only the advice tip shows.
    if (advice.isEmpty()) {
        ShowTip(true, tr("Please enter your questions or suggestions"));
    } else if (contact.isEmpty()) {
        ShowTip(true, tr("Contact info required!"));
    } else {
        m_logic.SendFeedBack(advice, contact, uploadLog);
    }
}

void CUIFeedBack::DealFeedBackResult(bool ok) {
    if (ok) {
        ShowTip(false, tr("Submit successful, thank you!"));
        // A second success restarts the 500 ms close delay instead of adding a second timer.
        if (m_nCloseTimer) killTimer(m_nCloseTimer);
        m_nCloseTimer = startTimer(500);
    } else {
        ShowTip(true, tr("Unable to submit"));
    }
}

void CUIFeedBack::ShowTip(bool error, const QString& text) {
    // A new tip restarts the 5000 ms hide delay, so the latest tip gets its full time.
    if (m_nTipTimer) killTimer(m_nTipTimer);
    m_nTipTimer = startTimer(5000);
    ui->widget_feedbackerrorflag->setVisible(error);
    ui->label->setText(text);
    ui->label->setProperty("tip", error ? "error" : "success");
    // Unpolish and polish re-apply the style sheet, so rules keyed on the "tip" property take the
    // new value.
    ui->label->style()->unpolish(ui->label);
    ui->label->style()->polish(ui->label);
    ui->widget_feedback_msg->show();
    ui->widget_feedback_msg->raise();
}

void CUIFeedBack::HideTip() { ui->widget_feedback_msg->hide(); }

void CUIFeedBack::timerEvent(QTimerEvent* event) {
    const int id = event->timerId();
    // Each id is killed as it fires; the member is zeroed so the next start is not killed twice.
    killTimer(id);  // both timers fire once
    if (id == m_nTipTimer) {
        m_nTipTimer = 0;
        HideTip();
    } else if (id == m_nCloseTimer) {
        m_nCloseTimer = 0;
        // Closing goes through the main frame like the close button, so its pointer to the dialog
        // is cleared too.
        slot_btnClickClose();
    }
}

bool CUIFeedBack::IsPointOnControl(const QPoint& point) {
    // Points on these widgets count as controls; the rest of the dialog is open to the base
    // class's handling.
    return IsPointOnAnyOf(point, {ui->pushButton_close, ui->textEdit, ui->lineEdit, ui->checkBox,
                                  ui->pushButton_feedback});
}
