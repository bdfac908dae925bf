#pragma once
// The advertisement popup over a paused single-camera video (position 1). The single-camera
// page builds it on pausing, places it over its video at the picture's size and closes it on
// signal_closeMe or on the next pause; it is deleted on close. A press on the picture opens the
// link and leaves the popup open. GUI thread only.
#include "auxiliary/ads/UIADPopup.h"

class CUIADVideoPauseDlg : public CUIADPopup {
    Q_OBJECT
public:
    explicit CUIADVideoPauseDlg(QWidget* parent = nullptr);

public slots:
    void slot_btnClickClose();

signals:
    // The user closed the advertisement: the owner closes and forgets the popup.
    void signal_closeMe();

protected:
    void OnPictureClicked() override;
    // asks the owner to close it, as a failed load does
    void OnPictureDropped() override { emit signal_closeMe(); }
};
