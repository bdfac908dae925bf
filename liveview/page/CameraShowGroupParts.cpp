/*
 * Builds two parts of the camera group page. One is a placeholder for an empty grid cell, laid out
 * in code with a dark body and a 40-pixel top bar. The other is a small frameless tool window
 * acting as the group's top-help tab. It switches between two slices of one picture, reports
 * presses with its state, and asks the main page to hide it when the cursor leaves. While it is
 * shown, a one-second timer hides it as soon as the cursor has not moved between two ticks.
 */
#include "liveview/page/CameraShowGroupParts.h"

#include "app/GlobalApplication.h"
#include "liveview/LiveViewResources.h"
#include "shell/interface/IUIVQCameraVideoShowMain.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QPainter>
#include <QStyleOption>
#include <QTimerEvent>
#include <QVBoxLayout>

CCameraShowGroupItemEmpty::CCameraShowGroupItemEmpty(QWidget* parent) : QWidget(parent) {
    // The name must be set before the style sheet, whose selectors match by object name.
    if (objectName().isEmpty()) setObjectName("CCameraShowGroupItemEmpty");
    setWindowTitle("CCameraShowGroupItemEmpty");
    resize(380, 176);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setStyleSheet("QWidget#CCameraShowGroupItemEmpty { background-color: rgb(32, 28, 23); }"
                  "QWidget#widget_videotop { background-color: rgb(63, 55, 46); }");
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName("verticalLayout");
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* top = new QWidget(this);
    top->setObjectName("widget_videotop");
    // Without this attribute the plain QWidget would not paint its style-sheet background.
    top->setAttribute(Qt::WA_StyledBackground);
    top->setFixedHeight(40);
    layout->addWidget(top, 0, Qt::AlignTop);
}

// A plain QWidget subclass draws its style-sheet background only through this primitive, so the
// rule above needs this event.
void CCameraShowGroupItemEmpty::paintEvent(QPaintEvent* event) {
    (void)event;
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

CCameraShowGroupTopHelp::CCameraShowGroupTopHelp(QWidget* page) : QWidget(page) {
    InitLiveViewResources();
    // A frameless tool window: it floats over the page and does not take focus when shown.
    setWindowFlags(Qt::FramelessWindowHint | Qt::Tool);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    if (objectName().isEmpty()) setObjectName("CCameraShowGroupTopHelp");
    resize(243, 16);
    auto* layout = new QHBoxLayout(this);
    layout->setObjectName("horizontalLayout");
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pMain = new QWidget(this);
    m_pMain->setObjectName("widget_main");
    m_pMain->setAttribute(Qt::WA_StyledBackground);
    m_pMain->setCursor(Qt::PointingHandCursor);
    layout->addWidget(m_pMain);
    SetTabState(0);
}

void CCameraShowGroupTopHelp::SetTabState(int state) {
    m_nState = state;
    // State 1 uses the slices "0 0 10 0"; every other state uses "10 0 0 0".
    const char* slices = state == 1 ? "0 0 10 0" : "10 0 0 0";
    m_pMain->setStyleSheet(
        QString("border-image: url(:/VQClient/Resources/MultiVideoShow/MultiVideoShow_Group_TopHelpBtn_bk.png) %1;")
            .arg(slices));
}

void CCameraShowGroupTopHelp::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
    // Emitted after the base handling; any state other than 0 reports true.
    emit signal_mousePressMe(m_nState != 0);
}

void CCameraShowGroupTopHelp::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Each show restarts the timer and takes the cursor position at that moment as the reference.
    StopRestTimer();
    m_lastCursor = QCursor::pos();
    m_nRestTimerId = startTimer(1000);
}

void CCameraShowGroupTopHelp::hideEvent(QHideEvent* event) {
    StopRestTimer();
    QWidget::hideEvent(event);
}

void CCameraShowGroupTopHelp::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    // The page decides whether the cursor is really outside.
    if (auto* page = QueryInterface<IUIVQCameraVideoShowMain>(GetInterfaceMgr())) page->HideTopHelpIfOutside();
}

void CCameraShowGroupTopHelp::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_nRestTimerId) {
        QWidget::timerEvent(event);
        return;
    }
    const QPoint cursor = QCursor::pos();
    // A cursor resting between two ticks hides the tab, so it goes 1 to 2 s after the cursor
    // stops; the hide also stops this timer.
    if (cursor == m_lastCursor)
        hide();
    else
        m_lastCursor = cursor;
}

void CCameraShowGroupTopHelp::StopRestTimer() {
    // Only a nonzero id is killed; the id is reset either way.
    if (m_nRestTimerId) killTimer(m_nRestTimerId);
    m_nRestTimerId = 0;
}
