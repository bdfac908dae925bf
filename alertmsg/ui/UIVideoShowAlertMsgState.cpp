/*
 * Covers the video area with the stacked page chosen by SetState, and paints the alert's picture
 * beneath it, letterboxed into m_fitRect, optionally with a mask drawn over it. SetImage and
 * resizeEvent recompute m_fitRect, and paintEvent only reads it. The loading page's widget is
 * animated through this object's event filter. Showing that widget starts a 100 ms timer that
 * steps through eight frame pictures, and hiding it stops the timer. Double clicks and the retry
 * button are passed on as signals.
 */
#include "alertmsg/ui/UIVideoShowAlertMsgState.h"
#include "ui_UIVideoShowAlertMsgState.h"

#include <QEvent>
#include <QPainter>
#include <QSaveFile>
#include <QTimerEvent>

#include "shell/interface/ILogicLoadCameraFrameImg.h"

CUIVideoShowAlertMsgState::CUIVideoShowAlertMsgState(QWidget* parent)
    : QWidget(parent), ui(new Ui::CUIVideoShowAlertMsgState()) {
    ui->setupUi(this);
    // The filter below draws this widget's frames and starts and stops the timer with its
    // visibility.
    ui->widget_loading->installEventFilter(this);
    connect(ui->pushButton_retry, &QPushButton::clicked, this, &CUIVideoShowAlertMsgState::slot_btnClickRetry);
}

// Killing the timer here means no tick can arrive for a half-destroyed widget.
CUIVideoShowAlertMsgState::~CUIVideoShowAlertMsgState() { StopLoadingTimer(); }

void CUIVideoShowAlertMsgState::SetState(int mode, QString text) {
    switch (mode) {
    case 0:
        ui->stackedWidget->show();
        ui->stackedWidget->setCurrentWidget(ui->page_showText);
        ui->label->setText(text);
        break;
    case 1:
        ui->stackedWidget->show();
        ui->stackedWidget->setCurrentWidget(ui->page_showTextRetry);
        ui->label_4->setText(text);
        break;
    case 2:
        ui->stackedWidget->show();
        ui->stackedWidget->setCurrentWidget(ui->page_loading);
        break;
    // Mode 3 hides the whole stack so that only the painted picture shows; an unknown mode changes
    // nothing.
    case 3: ui->stackedWidget->hide(); break;
    default: break;
    }
}

int CUIVideoShowAlertMsgState::ShownPage() const {
    return ui->stackedWidget->isHidden() ? -1 : ui->stackedWidget->currentIndex();
}

void CUIVideoShowAlertMsgState::SetImage(QPixmap picture, bool mask) {
    if (picture.isNull()) {
        // If the interface is missing, m_picture keeps whatever picture it held before.
        if (auto* frames = QueryInterface<ILogicLoadCameraFrameImg>(GetInterfaceMgr()))
            m_picture = QPixmap::fromImage(frames->MakeFrameImage(6));
    } else {
        m_picture = picture;
    }
    m_mask = mask;
    ComputeFitRect();
    update();
}

bool CUIVideoShowAlertMsgState::SaveImage(QString base) {
    if (m_picture.isNull()) return false;
    QSaveFile out(QStringLiteral("%1.jpg").arg(base));
    // Short-circuits, so commit only runs after a successful open and encoding; otherwise
    // QSaveFile drops the partial file.
    return out.open(QIODevice::WriteOnly) && m_picture.save(&out, "JPG") && out.commit();
}

void CUIVideoShowAlertMsgState::ComputeFitRect() {
    const int w = m_picture.width(), h = m_picture.height(), W = width(), H = height();
    // With any zero size, such as before the widget is laid out, the previous rectangle is kept;
    // resizeEvent computes it again later.
    if (m_picture.isNull() || w == 0 || h == 0 || W == 0 || H == 0) return;
    // A widget wider than the picture gets side bars: a 1600x900 widget and a 640x480 picture give
    // fitWidth 1200, which yields the rectangle (200, 0, 1200, 900).
    if (static_cast<float>(W) / H > static_cast<float>(w) / h) {
        const int fitWidth = static_cast<int>(static_cast<float>(w) / h * H);
        m_fitRect = QRect((W - fitWidth) / 2, 0, fitWidth, H);
    } else {
        // Otherwise the bars go above and below: an 800x900 widget gives 800*480/640 = 600, which
        // yields (0, 150, 800, 600). The 64-bit product keeps W*h from overflowing.
        const int fitHeight = static_cast<int>(static_cast<qint64>(W) * h / w);
        m_fitRect = QRect(0, (H - fitHeight) / 2, W, fitHeight);
    }
}

void CUIVideoShowAlertMsgState::paintEvent(QPaintEvent* e) {
    QWidget::paintEvent(e);
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    if (!m_picture.isNull()) p.drawPixmap(m_fitRect, m_picture);
    // The mask is stretched over exactly the picture's rectangle, not the whole widget.
    if (m_mask) p.drawPixmap(m_fitRect, QPixmap(QStringLiteral(":/VQClient/Resources/videodefault_mask.png")));
}

void CUIVideoShowAlertMsgState::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    ComputeFitRect();
}

void CUIVideoShowAlertMsgState::mouseDoubleClickEvent(QMouseEvent* e) {
    QWidget::mouseDoubleClickEvent(e);
    emit signal_videoshowStateDoubleClick();
}

void CUIVideoShowAlertMsgState::slot_btnClickRetry() { emit signal_videoshowStateBtnClickRetry(); }

bool CUIVideoShowAlertMsgState::eventFilter(QObject* watched, QEvent* e) {
    if (watched == ui->widget_loading) {
        switch (e->type()) {
        case QEvent::Show:
            // Every show restarts the animation from its first frame.
            m_frame = 0;
            StartLoadingTimer();
            break;
        case QEvent::Hide: StopLoadingTimer(); break;
        case QEvent::Paint: {
            QPainter p(ui->widget_loading);
            p.drawPixmap(0, 0, QPixmap(QStringLiteral(":/VQClient/Resources/loading/common_loading%1.png").arg(m_frame)));
            // Returning true skips the loading widget's own painting.
            return true;
        }
        default: break;
        }
    }
    return QWidget::eventFilter(watched, e);
}

void CUIVideoShowAlertMsgState::StartLoadingTimer() {
    // Stopping first ensures that repeated Show events never leave two timers running.
    StopLoadingTimer();
    m_timerId = startTimer(100, Qt::CoarseTimer);
}

void CUIVideoShowAlertMsgState::StopLoadingTimer() {
    // startTimer returns 0 on failure, so 0 also serves as the value for "no timer".
    if (m_timerId) killTimer(m_timerId);
    m_timerId = 0;
}

void CUIVideoShowAlertMsgState::timerEvent(QTimerEvent* e) {
    // Timers other than the loading one go to the base class.
    if (e->timerId() != m_timerId) return QWidget::timerEvent(e);
    // Frames 0 to 7 repeat, so one full cycle takes 800 ms.
    m_frame = (m_frame + 1) % 8;
    ui->widget_loading->update();
}

void CUIVideoShowAlertMsgState::changeEvent(QEvent* e) {
    if (e->type() == QEvent::LanguageChange) ui->retranslateUi(this);
    QWidget::changeEvent(e);
}
