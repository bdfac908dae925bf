#pragma once
// The advertisement banner in the main window's title bar (position 0). It shows the ready
// advertisement's picture (animated GIFs play) at its own size; a press on it opens the link in
// the user's browser. The main window shows it after a successful LoadAD and hides and clears
// it on sign-out. GUI thread only.
#include "auxiliary/ads/ADPicture.h"

#include <QWidget>

class CUIADMainTitle : public QWidget {
    Q_OBJECT
public:
    explicit CUIADMainTitle(QWidget* parent = nullptr);

    // Loads the ready advertisement of the title bar; true when there is a picture to show.
    bool LoadAD();
    void ClearAD();

    QSize sizeHint() const override;
    const CADPicture& Picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    CADPicture m_picture;
};
