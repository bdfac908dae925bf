/*
 * Shows a frameless popup in which the user picks a 2x2 or 3x3 camera grid for a new group, or
 * cancels. The two grid areas are plain widgets, and this dialog filters their mouse, hover and
 * paint events. A left press stores the choice in m_iChoice, Enter and Leave store m_iHover, and
 * PaintArea draws each area from those two fields. The close button sets the choice to cancel
 * before closing, while OK closes with whatever is selected, which starts as 2x2.
 */
#include "devices/group/UICameraGroupCreateSelectType.h"
#include "ui_UICameraGroupCreateSelectType.h"

#include "devices/DevicesResources.h"
#include "devices/group/UICameraGroupCreate.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

// Builds the popup on the stack and reads its choice after ExecCentered; since the choice starts
// as Choice2x2, pressing OK without a click yields 2.
int CUICameraGroupCreateSelectType::SelectGroupType(QWidget* parent) {
    CUICameraGroupCreateSelectType popup(parent);
    popup.ExecCentered();
    return popup.GetChoice();
}

CUICameraGroupCreateSelectType::CUICameraGroupCreateSelectType(QWidget* parent)
    : CUIDlgPopupParentOwner(parent), ui(new Ui::CUICameraGroupCreateSelectType()) {
    InitDevicesResources();
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    ui->setupUi(this);
    ui->widget_2x2->installEventFilter(this);
    ui->widget_3x3->installEventFilter(this);
    connect(ui->pushButton_close, &QPushButton::clicked, this, &CUICameraGroupCreateSelectType::slot_btnClickClose);
    connect(ui->pushButton_OK, &QPushButton::clicked, this, &CUICameraGroupCreateSelectType::slot_btnClickOK);
}

CUICameraGroupCreateSelectType::~CUICameraGroupCreateSelectType() = default;

QWidget* CUICameraGroupCreateSelectType::Area2x2() const { return ui->widget_2x2; }
QWidget* CUICameraGroupCreateSelectType::Area3x3() const { return ui->widget_3x3; }

bool CUICameraGroupCreateSelectType::IsPointOnControl(const QPoint& point) {
    return IsPointOnAnyOf(point, {ui->pushButton_close, ui->widget_2x2, ui->widget_3x3, ui->pushButton_OK});
}

void CUICameraGroupCreateSelectType::slot_btnClickClose() {
    m_iChoice = ChoiceCancel;
    CloseDlg();
}

void CUICameraGroupCreateSelectType::slot_btnClickOK() { CloseDlg(); }

bool CUICameraGroupCreateSelectType::eventFilter(QObject* watched, QEvent* event) {
    // Any object other than the two areas maps to 0 and goes straight to the base filter.
    const int option = watched == ui->widget_2x2 ? Choice2x2 : watched == ui->widget_3x3 ? Choice3x3 : 0;
    if (!option) return CUIDlgPopupParentOwner::eventFilter(watched, event);
    auto* area = static_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && m_iChoice != option) {
            m_iChoice = option;
            // Both areas repaint, so the one that lost the selection also loses its border.
            ui->widget_2x2->update();
            ui->widget_3x3->update();
        }
        break;
    case QEvent::Enter:
        m_iHover = option;
        // A selected area keeps its selection border whether hovered or not, so a hover change
        // needs no repaint there.
        if (m_iChoice != option) area->update();
        break;
    case QEvent::Leave:
        m_iHover = 0;
        if (m_iChoice != option) area->update();
        break;
    case QEvent::Paint:
        PaintArea(area, option);
        // Returning true stops the area's own paint handling once the grid has been drawn here.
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
        // Integer division: for w = 100 the vertical lines fall at 33 and 66, so the last column
        // is one pixel wider.
        painter.drawLine(w / 3, 0, w / 3, h);
        painter.drawLine(2 * (w / 3), 0, 2 * (w / 3), h);
        painter.drawLine(0, h / 3, w, h / 3);
        painter.drawLine(0, 2 * (h / 3), w, 2 * (h / 3));
    }
    if (m_iChoice == option) {
        painter.setPen(QPen(QBrush(QColor(58, 221, 199)), 3, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        // The 3-pixel pen straddles the path, so an inset of 1 with size w - 3 keeps it inside the
        // area; for w = 100 the rectangle spans x 1 to 98.
        painter.drawRect(1, 1, w - 3, h - 3);
    } else if (m_iHover == option) {
        painter.setPen(QPen(QBrush(QColor(146, 235, 191)), 3, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        painter.drawRect(1, 1, w - 3, h - 3);
    } else {
        painter.setPen(grey);
        painter.drawRect(0, 0, w - 1, h - 1);
    }
}
