#pragma once
// Base of every frameless popup: it closes only through CloseDlg, ignores Esc and Return,
// and is dragged by the background (every point for which IsPointOnControl is false).

#include "shell/chrome/FramelessChrome.h"

#include <QDialog>

class CUIDlgPopupParentOwner : public QDialog {
    Q_OBJECT
public:
    explicit CUIDlgPopupParentOwner(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    // The only way such a popup closes; afterwards it accepts every close.
    bool CloseDlg();
    // Runs the popup modally, centred on the main window when there is one; exec()'s result.
    int ExecCentered();

    // True where a press must reach a control; false where it drags the popup. Every point
    // is a control by default, so a popup that does not override this cannot be dragged.
    virtual bool IsPointOnControl(const QPoint& point);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // True when one of the widgets is visible and its geometry holds point (dialog
    // coordinates), mapped into that widget's parent.
    bool IsPointOnAnyOf(const QPoint& point, std::initializer_list<QWidget*> controls) const;

private:
    bool m_bAllowClose = false;
    CFramelessDrag m_drag;
    QWindow* m_filteredWindow = nullptr;
};
