#pragma once
// The advertisement popup shown over a paused video. The advertising store does not exist in
// this client yet, so there is never an advertisement to load: LoadAD answers false and the
// single-camera page discards the popup without showing it.

#include "shell/popup/UIDlgPopupParentOwner.h"

#include <QSize>

class CUIADVideoPauseDlg : public CUIDlgPopupParentOwner {
    Q_OBJECT
public:
    explicit CUIADVideoPauseDlg(QWidget* parent = nullptr);

    // Loads the advertisement of its position; true when there is one to show.
    bool LoadAD();
    // The size of the loaded picture (empty without one).
    QSize GetADSize() const { return m_size; }

signals:
    // The user closed the advertisement.
    void signal_closeMe();

private:
    QSize m_size;
};
