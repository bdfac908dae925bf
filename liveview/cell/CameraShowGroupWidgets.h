#pragma once
// Small widgets of the camera-group grid: the hover toolbar of a cell, the placeholder of a
// position without camera, and the help tab that folds the group's top bar.

#include <QDialog>
#include <QPoint>
#include <QWidget>
#include <memory>

class QLabel;
class QPushButton;

struct STRU_CAMERASHOW_ITEM;

namespace Ui {
class CCameraShowGroupItemBottomPanel;
class CCameraShowGroupItemEmpty;
class CCameraShowGroupTopHelp;
}  // namespace Ui

// Registers the grid cell's pictures (and the live view's) once per process.
void InitGroupCellResources();

// The translucent strip along the bottom of a cell: play or pause, the pan-tilt switch,
// listen on or off, and show alone or back. A frameless tool window placed by its cell. While
// its pan-tilt switch is on, the arrow keys (through the manager and the cell) turn the camera,
// repeating the command every 500 ms while a key is held.
class CCameraShowGroupItemBottomPanel : public QDialog {
    Q_OBJECT
public:
    enum { kRepeatMs = 500 };

    // item: the cell's entry, not owned; it outlives the toolbar.
    CCameraShowGroupItemBottomPanel(STRU_CAMERASHOW_ITEM* item, QWidget* cell);
    ~CCameraShowGroupItemBottomPanel() override;

    void SetPTZModel(bool on) { m_bPTZModel = on; }
    bool IsPTZModel() const { return m_bPTZModel; }
    void ShowPTZButton(bool show);
    void SetPlayState(bool playing);
    void SetListenState(bool listening);
    void SetControlsEnabled(bool on);
    void SetPlayButtonsEnabled(bool on);
    void SetAudioButtonsEnabled(bool on);
    void SetFullScreenState(bool maximised);
    // direction 1 up, 2 down, 3 left, 4 right.
    void OnDirectionKey(bool pressed, int direction);
    bool IsPTZMoving() const;
    void ReleasePTZButton();
    void StopPTZ();
    // Shows the toolbar transparent first and makes it opaque once the event loop ran.
    static void ShowPanelDeferred(QWidget* toolbar);

    // For tests.
    int HeldDirection() const { return m_nDirection; }
    int RepeatTimer() const { return m_nRepeatTimerId; }

signals:
    void signal_mouseLeaveMe();

private slots:
    void slot_btnClickMute();
    void slot_btnClickStopListen();
    void slot_btnClickVideoPlay();
    void slot_btnClickVideoPause();
    void slot_btnClickShowFullScreen();
    void slot_btnClickShowNormal();
    void slot_btnTogglePTZDirection(bool checked);
    // The deferred second step of ShowPanelDeferred.
    void slot_MakeOpaque();

protected:
    void timerEvent(QTimerEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString DeviceId() const;

    STRU_CAMERASHOW_ITEM* m_pItem;
    bool m_bPTZModel = false;
    int m_nRepeatTimerId = 0;
    int m_nDirection = 0;

    // The form (CameraShowGroupItemBottomPanel.ui).
    std::unique_ptr<Ui::CCameraShowGroupItemBottomPanel> ui;
};

// The placeholder at a grid position without camera: a dark cell with the top bar of a real
// cell.
class CCameraShowGroupItemEmpty : public QWidget {
    Q_OBJECT
public:
    explicit CCameraShowGroupItemEmpty(QWidget* parent = nullptr);
    ~CCameraShowGroupItemEmpty() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The form (CameraShowGroupItemEmpty.ui).
    std::unique_ptr<Ui::CCameraShowGroupItemEmpty> ui;
};

// The 80 x 10 tab at the top edge of the grid that folds (state 0: the top bar is shown) and
// unfolds (state 1) the group's top bar. It hides itself when the mouse has rested for a second.
class CCameraShowGroupTopHelp : public QWidget {
    Q_OBJECT
public:
    enum { kRestMs = 1000 };

    explicit CCameraShowGroupTopHelp(QWidget* page);
    ~CCameraShowGroupTopHelp() override;

    void SetTabState(int state);
    int TabState() const { return m_nTabState; }
    static QSize GetTabSize() { return QSize(80, 10); }

    // For tests.
    int RestTimer() const { return m_nRestTimerId; }

    QWidget* widget_main = nullptr;  // the tab's picture, from the form

signals:
    void signal_mousePressMe(bool state);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int m_nTabState = 0;
    QPoint m_lastCursor;
    int m_nRestTimerId = 0;

    // The form (CameraShowGroupTopHelp.ui).
    std::unique_ptr<Ui::CCameraShowGroupTopHelp> ui;
};
