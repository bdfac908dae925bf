#pragma once
// The selection bar of the cloud playback ruler: a window over the time axis whose two edges
// the user drags to choose a stretch to delete (mode 0) or download (mode 1), with two small
// floating labels that show the times of its edges. The bar only draws and reports drags; the
// ruler (its callback) owns the window's position and width, converts them into times and
// places the bar again. GUI thread only.
#include "shell/popup/UIDlgPopupParentOwner.h"

#include <QDateTime>
#include <QPoint>
#include <QSize>
#include <QWidget>

#include <memory>

class IUICloudStorageSelectTimeCallBack;

namespace Ui {
class CUICloudStorageSelectTime;
}

// A time label over one edge of the bar: a translucent, frameless tool window.
class CUICloudStorageSelectTimeShow : public CUIDlgPopupParentOwner {
    Q_OBJECT
public:
    static constexpr int kWidth = 38;
    static constexpr int kHeight = 16;

    // edge 1 the left label, 2 the right one.
    CUICloudStorageSelectTimeShow(int mode, int edge, QWidget* parent);

    void SetCentered(bool centered);
    void SetTimeText(QString text);
    bool IsCentered() const { return m_centered; }
    QString TimeText() const { return m_text; }
    // The picture drawn for the mode, the edge and the look.
    QString PicturePath() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int m_mode;
    int m_edge;
    QString m_text;
    bool m_centered = true;
    QWidget* m_canvas;
};

class CUICloudStorageSelectTime : public QWidget {
    Q_OBJECT
public:
    // The ruler's axis starts this far from the left edge of the bar's parent.
    static constexpr int kAxisLeft = 85;

    // parent: the widget of the ruler that holds its time axis.
    CUICloudStorageSelectTime(int mode, IUICloudStorageSelectTimeCallBack* callback, QWidget* parent);
    ~CUICloudStorageSelectTime() override;

    // The window in pixels from the left end of the time axis; set by the ruler.
    int m_x = 0;
    int m_width = 0;

    QSize GetBarSize() const { return QSize(m_width + 12, 52); }
    QPoint GetBarPos() const { return QPoint(m_x + kAxisLeft, 5); }
    void SetTimeRange(const QDateTime& start, const QDateTime& end);
    // Places the bar in its parent and its two labels over its edges, and shows the labels.
    void UpdateGeometry();
    bool IsWide() const { return m_width + 6 > 40; }

    int Mode() const { return m_mode; }
    int DragEdge() const { return m_dragEdge; }
    CUICloudStorageSelectTimeShow* LeftLabel() const { return m_left; }
    CUICloudStorageSelectTimeShow* RightLabel() const { return m_right; }
    // The picture of the window for the mode.
    QString PicturePath() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    std::unique_ptr<Ui::CUICloudStorageSelectTime> ui;
    int m_mode;
    QPoint m_lastPoint;
    int m_dragEdge = 0;
    IUICloudStorageSelectTimeCallBack* m_callback;
    CUICloudStorageSelectTimeShow* m_left;
    CUICloudStorageSelectTimeShow* m_right;
};
