#include "shell/popup/VQCommonShowLoadingWidget.h"

#include "shell/chrome/FramelessChrome.h"

#include <QHBoxLayout>

CVQCommonShowLoadingWidget::CVQCommonShowLoadingWidget(QWidget* parent) : QWidget(parent) {
    setObjectName("CVQCommonShowLoadingWidget");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addStretch();
    for (int i = 0; i < 3; ++i) {
        m_dots[i] = new CStyledWidget(this);
        m_dots[i]->setObjectName(QString("widget_load%1").arg(i + 1));
        m_dots[i]->setFixedSize(8, 8);
        row->addWidget(m_dots[i]);
    }
    row->addStretch();
    m_timer.setInterval(300);
    connect(&m_timer, &QTimer::timeout, this, &CVQCommonShowLoadingWidget::slot_timeoutLoad);
    SetPictures(1, 2, 3);
}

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
    m_phase = (m_phase + 1) % 3;
    switch (m_phase) {
    case 0: SetPictures(1, 3, 2); break;
    case 1: SetPictures(2, 1, 3); break;
    default: SetPictures(3, 2, 1); break;
    }
}
