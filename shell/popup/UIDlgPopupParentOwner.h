#pragma once
// Base of every frameless popup: it closes only through CloseDlg, ignores Esc and Return,
// and is dragged by the background (every point for which IsPointOnControl is false).

#include "shell/chrome/FramelessChrome.h"

#include <QDialog>
#include <QPointer>

// The property (a bool) that marks a window's own controls (its minimise, maximise and close
// buttons): a popup that is modal over its window's content leaves them usable.
inline constexpr char kWindowControlProperty[] = "omdWindowControl";

class CUIDlgPopupParentOwner : public QDialog {
    Q_OBJECT
public:
    explicit CUIDlgPopupParentOwner(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~CUIDlgPopupParentOwner() override;

    // The only way such a popup closes; afterwards it accepts every close.
    bool CloseDlg();
    // Runs the popup modally, centred on the main window when there is one; exec()'s result.
    int ExecCentered();
    // Makes a popup that is shown (not run with exec) modal over the content of its parent's
    // window instead of over the whole application: while it is visible, input meant for that
    // window is dropped (a press there brings the popup to the front) except for the window's
    // own controls (kWindowControlProperty), so that the window can still be minimised or
    // closed, and closing it closes the popup with it. Call before the popup is shown.
    void SetModalOverWindowContent();

    // True where a press must reach a control; false where it drags the popup. Every point
    // is a control by default, so a popup that does not override this cannot be dragged.
    virtual bool IsPointOnControl(const QPoint& point);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // True when one of the widgets is visible and its geometry holds point (dialog
    // coordinates), mapped into that widget's parent.
    bool IsPointOnAnyOf(const QPoint& point, std::initializer_list<QWidget*> controls) const;

private:
    // True when the event is input for the blocked window that is dropped.
    bool IsBlockedInput(QObject* watched, QEvent* event) const;
    void WatchBlockedWindow(bool watch);

    bool m_bAllowClose = false;
    CFramelessDrag m_drag;
    QWindow* m_filteredWindow = nullptr;
    bool m_bModalOverWindowContent = false;
    QPointer<QWidget> m_pBlockedWindow;  // while shown modal over its content
};
