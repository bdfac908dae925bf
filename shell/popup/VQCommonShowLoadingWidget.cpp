/*
 * Animates three dots by swapping each dot's border-image picture on a 300 ms timer. showEvent
 * resets the pictures to 1,2,3 and the phase to 0, then starts the timer; hideEvent stops it. Each
 * tick advances the phase modulo 3 and applies that phase's pattern.
 */
#include "shell/popup/VQCommonShowLoadingWidget.h"
#include "ui_VQCommonShowLoadingWidget.h"

#include "shell/chrome/FramelessChrome.h"

CVQCommonShowLoadingWidget::CVQCommonShowLoadingWidget(QWidget* parent)
    : QWidget(parent), ui(new Ui::CVQCommonShowLoadingWidget) {
    ui->setupUi(this);
    m_dots[0] = ui->widget_load1;
    m_dots[1] = ui->widget_load2;
    m_dots[2] = ui->widget_load3;
    m_timer.setInterval(300);
    connect(&m_timer, &QTimer::timeout, this, &CVQCommonShowLoadingWidget::slot_timeoutLoad);
    SetPictures(1, 2, 3);
}

CVQCommonShowLoadingWidget::~CVQCommonShowLoadingWidget() = default;

// Each value picks a picture file by number, and m_pictures keeps the values for DotPicture.
void CVQCommonShowLoadingWidget::SetPictures(int a, int b, int c) {
    const int pictures[3] = {a, b, c};
    for (int i = 0; i < 3; ++i) {
        m_pictures[i] = pictures[i];
        m_dots[i]->setStyleSheet(
            QString("border-image: url(:/loadingstate_dot_imgs/Resources/loadingstate_dot_imgs/%1.png);").arg(pictures[i]));
    }
}

void CVQCommonShowLoadingWidget::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    SetPictures(1, 2, 3);
    m_phase = 0;
    m_timer.start();
}

void CVQCommonShowLoadingWidget::hideEvent(QHideEvent* event) {
    m_timer.stop();
    QWidget::hideEvent(event);
}

void CVQCommonShowLoadingWidget::slot_timeoutLoad() {
    // Starting from phase 0, the ticks give 2,1,3, then 3,2,1, then 1,3,2, so picture 1 moves from
    // dot 0 to dot 1, then to dot 2, then back to dot 0.
    m_phase = (m_phase + 1) % 3;
    switch (m_phase) {
    case 0: SetPictures(1, 3, 2); break;
    case 1: SetPictures(2, 1, 3); break;
    default: SetPictures(3, 2, 1); break;
    }
}
