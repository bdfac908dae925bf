/*
 * Builds the update flow's two frameless dialogs on a shared base. The base lets the user drag
 * either dialog by any point not covered by one of its visible controls, and swallows Escape,
 * Return and Enter so no key closes it. The prompt stores which of its three buttons closed it,
 * for GetResult. The progress window shows a percentage, or a Try Again button after
 * SetDownloadState(false), and passes both button clicks on as signals.
 */
#include "auxiliary/update/UIUpdateDialogs.h"

#include "ui_UIUpdateAffirm.h"
#include "ui_UIUpdateDownload.h"

#include "shell/common/ShellHelpers.h"

#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTextDocument>

namespace {
// A hidden control never blocks a drag, even when its geometry contains the point; geometry() is
// compared against the point as given.
bool OnVisible(const QWidget* w, const QPoint& point) { return w->isVisible() && w->geometry().contains(point); }
}  // namespace

CUpdateDialogBase::CUpdateDialogBase(QWidget* parent) : QDialog(parent) {}

void CUpdateDialogBase::Decorate(const QString& title) {
    // Or-ing keeps the dialog's existing flags and only drops the system frame, which is why
    // dragging is handled by hand below.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowTitle(title);
    setWindowIcon(omdshell::ProgramIcon());
}

void CUpdateDialogBase::keyPressEvent(QKeyEvent* event) {
    // Ignoring these keys keeps QDialog from rejecting on Escape or pressing a default button on
    // Return or Enter.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CUpdateDialogBase::mousePressEvent(QMouseEvent* event) {
    // The offset is recorded on every press but only used while m_bDragging is set, so a press on
    // a control leaves the window still and the control gets the click.
    m_bDragging = event->button() == Qt::LeftButton && !IsPointOnControl(event->pos());
    m_dragOffset = event->globalPos() - frameGeometry().topLeft();
    QDialog::mousePressEvent(event);
}

void CUpdateDialogBase::mouseMoveEvent(QMouseEvent* event) {
    // Keeps the grabbed point under the cursor: a press at global (500,300) with the frame at
    // (400,250) gives an offset of (100,50), so moving to (520,310) puts the frame at (420,260).
    if (m_bDragging && (event->buttons() & Qt::LeftButton)) move(event->globalPos() - m_dragOffset);
    QDialog::mouseMoveEvent(event);
}

void CUpdateDialogBase::mouseReleaseEvent(QMouseEvent* event) {
    m_bDragging = false;
    QDialog::mouseReleaseEvent(event);
}

// ---- the prompt ----

CUIUpdateAffirm::CUIUpdateAffirm(const QString& message, bool forced, QWidget* parent)
    : CUpdateDialogBase(parent), ui(std::make_unique<Ui::CUIUpdateAffirm>()), m_strMessage(message) {
    ui->setupUi(this);
    Decorate(tr("ZA Viro Zedodo"));
    connect(ui->pushButton_close, &QPushButton::clicked, this, &CUIUpdateAffirm::slot_btnClickClose);
    connect(ui->pushButton_download, &QPushButton::clicked, this, &CUIUpdateAffirm::slot_btnClickDownload);
    connect(ui->pushButton_RemindLater, &QPushButton::clicked, this, &CUIUpdateAffirm::slot_btnClickRemindLater);
    // Text that looks like markup is rendered as HTML; anything else is shown literally.
    if (Qt::mightBeRichText(message))
        ui->textEdit->setHtml(message);
    else
        ui->textEdit->setPlainText(message);
    // With Remind Later hidden, the Download button and the notes are given fixed pixel
    // rectangles, which rely on the form's layout.
    if (forced) {
        ui->pushButton_RemindLater->hide();
        ui->pushButton_download->setGeometry(47, 392, 290, 38);
        ui->textEdit->setGeometry(26, 100, 331, 260);
    }
}

CUIUpdateAffirm::~CUIUpdateAffirm() = default;

void CUIUpdateAffirm::slot_btnClickClose() {
    // The choice is kept in m_nResult and read back through GetResult; a close without any button
    // leaves the initial ResultClose.
    m_nResult = ResultClose;
    close();
}

void CUIUpdateAffirm::slot_btnClickDownload() {
    m_nResult = ResultDownload;
    close();
}

void CUIUpdateAffirm::slot_btnClickRemindLater() {
    m_nResult = ResultRemindLater;
    close();
}

bool CUIUpdateAffirm::IsPointOnControl(const QPoint& point) const {
    for (const QWidget* w : {static_cast<const QWidget*>(ui->pushButton_close),
                             static_cast<const QWidget*>(ui->pushButton_download),
                             static_cast<const QWidget*>(ui->textEdit),
                             static_cast<const QWidget*>(ui->pushButton_RemindLater)})
        if (OnVisible(w, point)) return true;
    return false;
}

// ---- the progress window ----

CUIUpdateDownload::CUIUpdateDownload(QWidget* parent)
    : CUpdateDialogBase(parent), ui(std::make_unique<Ui::CUIUpdateDownload>()) {
    ui->setupUi(this);
    Decorate(tr("ZA Viro Zedodo"));
    connect(ui->pushButton_close, &QPushButton::clicked, this, &CUIUpdateDownload::slot_btnClickClose);
    connect(ui->pushButton_redownload, &QPushButton::clicked, this, &CUIUpdateDownload::slot_btnClickReDownload);
    ui->pushButton_redownload->hide();
}

CUIUpdateDownload::~CUIUpdateDownload() = default;

void CUIUpdateDownload::SetProgress(int percent) {
    // The bar is repainted only when its value changes, while the label is always rewritten: a
    // percent of 42 gives "Downloading...42%".
    if (ui->progressBar->value() != percent) {
        ui->progressBar->setValue(percent);
        ui->progressBar->repaint();
    }
    ui->label_2->setText(QStringLiteral("%1...%2%").arg(tr("Downloading")).arg(percent));
}

void CUIUpdateDownload::SetDownloadState(bool downloading) {
    if (downloading) {
        ui->pushButton_redownload->hide();
        // A new download always restarts the label at 0%.
        ui->label_2->setText(QStringLiteral("%1...%2%").arg(tr("Downloading")).arg(0));
        ui->label_2->show();
    } else {
        ui->pushButton_redownload->show();
        ui->label_2->hide();
    }
}

void CUIUpdateDownload::slot_btnClickClose() { emit signal_btnClickClose(); }

void CUIUpdateDownload::slot_btnClickReDownload() {
    // Hiding the button at once stops a second click from emitting another retry.
    ui->pushButton_redownload->hide();
    emit signal_btnClickReDownd();
}

bool CUIUpdateDownload::IsPointOnControl(const QPoint& point) const {
    // Only the two buttons keep the mouse, so the progress bar and the labels can be used to drag
    // the window.
    return OnVisible(ui->pushButton_close, point) || OnVisible(ui->pushButton_redownload, point);
}
