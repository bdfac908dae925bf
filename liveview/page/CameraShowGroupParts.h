#pragma once
// The two small pieces of the group grid that the live-view page owns itself: the empty cell
// at a position without camera and the help tab that folds and unfolds the group's top bar.

#include <QPoint>
#include <QSize>
#include <QWidget>

// A dark cell with the 40-pixel top bar of a real cell and nothing else.
class CCameraShowGroupItemEmpty : public QWidget {
    Q_OBJECT
public:
    explicit CCameraShowGroupItemEmpty(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The 80 x 10 tab at the top edge of the grid area. State 0: the top bar is shown (a press asks
// to fold it); state 1: the bar is folded (a press asks to unfold it). It hides itself when the
// cursor has not moved for a second.
class CCameraShowGroupTopHelp : public QWidget {
    Q_OBJECT
public:
    explicit CCameraShowGroupTopHelp(QWidget* page);

    void SetTabState(int state);
    int GetTabState() const { return m_nState; }
    static QSize GetTabSize() { return QSize(80, 10); }
    bool IsRestTimerRunning() const { return m_nRestTimerId != 0; }

signals:
    void signal_mousePressMe(bool state);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void StopRestTimer();

    QWidget* m_pMain;
    int m_nState = 0;
    QPoint m_lastCursor;
    int m_nRestTimerId = 0;
};
