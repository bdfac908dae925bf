/*
 * Takes one QR sign-in code through request, display, repeated checks and expiry, and paints the
 * face that matches the current state. SetState(StateGenerating) asks the logic for a token, and
 * SetQRCode stores the answer and checks it at once. ScheduleCheck then either marks the code
 * expired or arms a single timer whose firing sends the next check. At most one check timer is
 * pending, because every start stops the previous one first.
 */
#include "account/UILoginQRCode.h"

#include "app/GlobalApplication.h"
#include "shell/interface/ILogicLogin.h"

#include <QEvent>
#include <QPainter>
#include <QTimerEvent>

namespace {
ILogicLogin* Logic() { return QueryInterface<ILogicLogin>(GetInterfaceMgr()); }
}  // namespace

CUILoginQRCode::CUILoginQRCode(QWidget* parent) : QWidget(parent) { setFixedSize(250, 250); }

void CUILoginQRCode::SetState(int state) {
    if (state == StateGenerating) {
        // The request goes out even when the state already is StateGenerating, so each Refresh
        // press asks again; only the repaint depends on a change.
        if (ILogicLogin* logic = Logic()) logic->SendGetQRCodeTokenRequest();
        StopCheckTimer();
    }
    if (state != m_nState) {
        m_nState = state;
        update();
    }
}

void CUILoginQRCode::SetQRCode(const QString& code, const QImage& image) {
    m_strCode = code;
    m_imgQRCode = image;
    update();
    if (ILogicLogin* logic = Logic()) logic->SendCheckQRCodeTokenRequest(code);
}

void CUILoginQRCode::ScheduleCheck(int seconds) {
    if (!isVisible()) return;
    // Example: 30 seconds arms a 30000 ms timer, while 0 or a negative count switches to the
    // expired face and no further check is made.
    if (seconds <= 0)
        SetState(StateExpired);
    else
        StartCheckTimer(seconds * 1000);
}

void CUILoginQRCode::StartCheckTimer(int ms) {
    StopCheckTimer();
    m_nCheckTimerId = startTimer(ms, Qt::CoarseTimer);
    m_nCheckDelayMs = ms;
}

void CUILoginQRCode::StopCheckTimer() {
    if (m_nCheckTimerId) killTimer(m_nCheckTimerId);
    m_nCheckTimerId = 0;
}

void CUILoginQRCode::slot_btnClickRefresh() { SetState(StateGenerating); }

void CUILoginQRCode::timerEvent(QTimerEvent* event) {
    // Other timers of the widget are ignored, and a zero id means no check is pending.
    if (event->timerId() != m_nCheckTimerId || m_nCheckTimerId == 0) return;
    StopCheckTimer();  // one shot
    // While hidden no check is sent, so the chain of checks stops until SetQRCode or a refresh
    // starts it again.
    if (isVisible())
        if (ILogicLogin* logic = Logic()) logic->SendCheckQRCodeTokenRequest(m_strCode);
}

QRect CUILoginQRCode::ImageRect(const QSize& picture) const {
    QRect r(0, 0, width(), height());
    // On the 250 by 250 widget a 200 by 200 picture gets x = y = 25 and keeps its size. A side
    // that is not smaller than the widget's fills it, so larger pictures are scaled down.
    if (picture.width() < width()) r.setX((width() - picture.width()) / 2), r.setWidth(picture.width());
    if (picture.height() < height()) r.setY((height() - picture.height()) / 2), r.setHeight(picture.height());
    return r;
}

void CUILoginQRCode::DrawImageCentered(QPainter& painter, const QImage& image) {
    if (!image.isNull()) painter.drawImage(ImageRect(image.size()), image);
}

void CUILoginQRCode::paintEvent(QPaintEvent* event) {
    (void)event;
    QPainter painter(this);
    QFont font(QStringLiteral("微软雅黑"));
    font.setPointSize(12);
    painter.setFont(font);
    switch (m_nState) {
    case StateGenerating:
    case StateFailed:
        painter.fillRect(rect(), QColor(77, 77, 77));
        painter.setPen(Qt::white);
        painter.drawText(rect(), Qt::AlignCenter,
                         m_nState == StateGenerating ? tr("Generate QR Code")
                                                     : tr("Unable to load\nPlease press \"Refresh\""));
        break;
    case StateShown: DrawImageCentered(painter, m_imgQRCode); break;
    case StateExpired: {
        DrawImageCentered(painter, m_imgQRCode);
        // The veil matches the code's size, or the whole widget when there is no code, so it
        // covers exactly what was drawn.
        QImage veil(m_imgQRCode.isNull() ? size() : m_imgQRCode.size(), QImage::Format_ARGB32);
        veil.fill(QColor(255, 255, 255, 240));
        DrawImageCentered(painter, veil);
        painter.setPen(Qt::black);
        painter.drawText(rect(), Qt::AlignCenter, tr("Current QR Code\nhas expired\nPlease press \"Refresh\""));
        break;
    }
    default: break;
    }
}

void CUILoginQRCode::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) update();
    QWidget::changeEvent(event);
}
