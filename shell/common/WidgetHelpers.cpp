/*
 * Sets elided text and keeps the full text in the tooltip, so the Refresh functions can re-elide
 * it after a resize. Places widgets centred on a parent or on the main window, then clamps them
 * into the primary screen's available area. Shows the HTTP error box over the main window.
 */
#include "shell/common/WidgetHelpers.h"

#include "app/common/CommonHelpers.h"
#include "shell/interface/IUIMain.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QWidget>

namespace {

// Keeps rect's size and moves it into area; a rect larger than area ends up aligned to
// area's right or bottom edge.
QPoint ClampIntoArea(QPoint pos, const QSize& size, const QRect& area) {
    int x = pos.x();
    int y = pos.y();
    if (x < area.left()) x = area.left();
    if (y < area.top()) y = area.top();
    // QRect::right() is left + width - 1. For example, an area 1920 wide has right 1919, so a
    // widget 400 wide at x 1700 fails 1919 < 2100 and moves to x 1519.
    if (area.right() < x + size.width()) x = area.right() - size.width();
    if (area.bottom() < y + size.height()) y = area.bottom() - size.height();
    return {x, y};
}

QRect AvailableArea() {
    QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen this gives a null rect, and callers test isValid to skip clamping.
    return screen ? screen->availableGeometry() : QRect();
}

}  // namespace

void SetLabelElidedText(QLabel* label, const QString& text, int margin) {
    if (!label) return;
    label->setToolTip(text);
    label->setText(GetElidedText(label->fontMetrics(), text, label->contentsRect().width() - margin));
}

void SetLineEditElidedText(QLineEdit* edit, const QString& text, int margin) {
    if (!edit) return;
    edit->setToolTip(text);
    edit->setText(GetElidedText(edit->fontMetrics(), text, edit->contentsRect().width() - margin));
}

void RefreshLabelElidedText(QLabel* label, int margin) {
    // The tooltip holds the full text from the last Set call; a label whose tooltip was set
    // another way re-elides that tooltip text instead.
    if (label) SetLabelElidedText(label, label->toolTip(), margin);
}

void RefreshLineEditElidedText(QLineEdit* edit, int margin) {
    if (edit) SetLineEditElidedText(edit, edit->toolTip(), margin);
}

QRect GetCenterShowRect(QWidget* widget, QWidget* parent) {
    IVQInterfaceMgr* mgr = GetInterfaceMgr();
    auto* main = mgr ? dynamic_cast<IUIMain*>(mgr->GetInterface(IUIMain::kInterfaceId)) : nullptr;
    if (!main || !widget) return QRect();
    QWidget* reference = parent ? parent : main->GetMainWidget();
    if (!reference) return QRect();
    // For example, an 800x600 reference and a 400x300 widget give local (200,150), the offset that
    // centres the widget.
    const QPoint local((reference->width() - widget->width()) / 2, (reference->height() - widget->height()) / 2);
    QPoint pos = reference->mapToGlobal(local);
    const QRect area = AvailableArea();
    if (area.isValid()) pos = ClampIntoArea(pos, widget->size(), area);
    return QRect(pos, widget->size());
}

void MoveWidgetIntoScreen(QWidget* widget) {
    if (!widget) return;
    const QRect area = AvailableArea();
    if (!area.isValid()) return;
    const QPoint pos = ClampIntoArea(widget->pos(), widget->size(), area);
    widget->setGeometry(QRect(pos, widget->size()));
}

void ShowHttpError(const QString& text) {
    QMessageBox::about(qobject_cast<QWidget*>(g_pMainWindow), "globalShowHttpError", text);
}
