#include "devices/group/UICameraGroupCreateSelectType.h"

#include "devices/DevicesResources.h"
#include "devices/group/UICameraGroupCreate.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

int CUICameraGroupCreateSelectType::SelectGroupType(QWidget* parent) {
    CUICameraGroupCreateSelectType popup(parent);
    popup.ExecCentered();
    return popup.GetChoice();
}

CUICameraGroupCreateSelectType::CUICameraGroupCreateSelectType(QWidget* parent) : CUIDlgPopupParentOwner(parent) {
    InitDevicesResources();
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    BuildForm();
    m_p2x2->installEventFilter(this);
    m_p3x3->installEventFilter(this);
    connect(m_pClose, &QPushButton::clicked, this, &CUICameraGroupCreateSelectType::slot_btnClickClose);
    connect(m_pOK, &QPushButton::clicked, this, &CUICameraGroupCreateSelectType::slot_btnClickOK);
}

void CUICameraGroupCreateSelectType::BuildForm() {
    setObjectName("CUICameraGroupCreateSelectType");
    setFixedSize(508, 283);
    setStyleSheet(QString("QWidget#widget_main { background-color: white; border: 1px solid rgb(181,181,181);"
                          " border-radius: 3px; }"
                          "QLabel { font-family: \"微软雅黑\"; font-size: 15px; color: black; }"
                          "#pushButton_close { border-image: url(:/VQClient/Resources/popwnd_btn_close.png) 0 18 0 0; }"
                          "#pushButton_close:hover { border-image: url(:/VQClient/Resources/popwnd_btn_close.png) 0 0 0 18; }") +
                  CUICameraGroupCreate::OkButtonStyle());
    auto* main = new QWidget(this);
    main->setObjectName("widget_main");
    main->setGeometry(0, 0, 508, 283);

    m_pClose = new QPushButton(main);
    m_pClose->setObjectName("pushButton_close");
    m_pClose->setGeometry(480, 10, 18, 18);

    auto* title = new QLabel(tr("Choose your viewing preference"), main);
    title->setObjectName("label_title");
    title->setGeometry(30, 30, 448, 20);
    title->setAlignment(Qt::AlignCenter);

    m_p2x2 = new QWidget(main);
    m_p2x2->setObjectName("widget_2x2");
    m_p2x2->setGeometry(60, 70, 160, 90);
    m_p3x3 = new QWidget(main);
    m_p3x3->setObjectName("widget_3x3");
    m_p3x3->setGeometry(290, 70, 160, 90);

    auto* label4 = new QLabel(tr("4-Camera Feed"), main);
    label4->setObjectName("label_2x2");
    label4->setGeometry(60, 180, 160, 16);
    label4->setAlignment(Qt::AlignCenter);
    auto* label9 = new QLabel(tr("9-Camera Feed"), main);
    label9->setObjectName("label_3x3");
    label9->setGeometry(290, 180, 160, 16);
    label9->setAlignment(Qt::AlignCenter);

    m_pOK = new QPushButton(tr("OK"), main);
    m_pOK->setObjectName("pushButton_OK");
    m_pOK->setGeometry(150, 230, 200, 38);
    for (QWidget* w : {static_cast<QWidget*>(m_pClose), static_cast<QWidget*>(m_pOK), m_p2x2, m_p3x3})
        w->setCursor(Qt::PointingHandCursor);
    m_pClose->setFocusPolicy(Qt::ClickFocus);
    m_pOK->setFocusPolicy(Qt::ClickFocus);
}

bool CUICameraGroupCreateSelectType::IsPointOnControl(const QPoint& point) {
    return IsPointOnAnyOf(point, {m_pClose, m_p2x2, m_p3x3, m_pOK});
}

void CUICameraGroupCreateSelectType::slot_btnClickClose() {
    m_iChoice = ChoiceCancel;
    CloseDlg();
}

void CUICameraGroupCreateSelectType::slot_btnClickOK() { CloseDlg(); }

bool CUICameraGroupCreateSelectType::eventFilter(QObject* watched, QEvent* event) {
    const int option = watched == m_p2x2 ? Choice2x2 : watched == m_p3x3 ? Choice3x3 : 0;
    if (!option) return CUIDlgPopupParentOwner::eventFilter(watched, event);
    auto* area = static_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && m_iChoice != option) {
            m_iChoice = option;
            m_p2x2->update();
            m_p3x3->update();
        }
        break;
    case QEvent::Enter:
        m_iHover = option;
        if (m_iChoice != option) area->update();
        break;
    case QEvent::Leave:
        m_iHover = 0;
        if (m_iChoice != option) area->update();
        break;
    case QEvent::Paint:
        PaintArea(area, option);
        return true;
    default: break;
    }
    return CUIDlgPopupParentOwner::eventFilter(watched, event);
}

void CUICameraGroupCreateSelectType::PaintArea(QWidget* area, int option) {
    QPainter painter(area);
    const int w = area->width();
    const int h = area->height();
    const QPen grey(QBrush(QColor(191, 191, 191)), 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    painter.setPen(grey);
    if (option == Choice2x2) {
        painter.drawLine(w / 2, 0, w / 2, h);
        painter.drawLine(0, h / 2, w, h / 2);
    } else {
        painter.drawLine(w / 3, 0, w / 3, h);
        painter.drawLine(2 * (w / 3), 0, 2 * (w / 3), h);
        painter.drawLine(0, h / 3, w, h / 3);
        painter.drawLine(0, 2 * (h / 3), w, 2 * (h / 3));
    }
    if (m_iChoice == option) {
        painter.setPen(QPen(QBrush(QColor(58, 221, 199)), 3, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        painter.drawRect(1, 1, w - 3, h - 3);
    } else if (m_iHover == option) {
        painter.setPen(QPen(QBrush(QColor(146, 235, 191)), 3, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        painter.drawRect(1, 1, w - 3, h - 3);
    } else {
        painter.setPen(grey);
        painter.drawRect(0, 0, w - 1, h - 1);
    }
}
