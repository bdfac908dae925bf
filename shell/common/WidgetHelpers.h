#pragma once
// Helpers for widgets shared by many windows: text elided into labels and fields, popup
// placement, and the plain error box. GUI thread.
#include <QRect>
#include <QString>

class QLabel;
class QLineEdit;
class QWidget;

// Tooltip = full text, text = elided to the contents width - margin.
void SetLabelElidedText(QLabel* label, const QString& text, int margin);
void SetLineEditElidedText(QLineEdit* edit, const QString& text, int margin);
// Re-elide from the tooltip after a resize.
void RefreshLabelElidedText(QLabel* label, int margin);
void RefreshLineEditElidedText(QLineEdit* edit, int margin);

// Where to show widget centred on parent (or on the main window), kept inside the available
// area of the default screen; empty when the main window's interface is not available.
QRect GetCenterShowRect(QWidget* widget, QWidget* parent = nullptr);
// Moves widget, size kept, into the available area of the default screen.
void MoveWidgetIntoScreen(QWidget* widget);

// About-box titled "globalShowHttpError" over the main window.
void ShowHttpError(const QString& text);
