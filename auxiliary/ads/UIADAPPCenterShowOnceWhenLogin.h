#pragma once
// The advertisement popup shown once after sign-in over the main window (position 2). The main
// window builds it on the stack, loads it, sizes it to the picture and runs it modally; it
// closes itself 5000 ms after it was built, or by its close button. A press on the picture
// opens the link and leaves the popup open. GUI thread only.
#include "auxiliary/ads/UIADPopup.h"

class CUIADAPPCenterShowOnceWhenLogin : public CUIADPopup {
    Q_OBJECT
public:
    explicit CUIADAPPCenterShowOnceWhenLogin(QWidget* parent = nullptr);

    // Loads the picture; on success also counts the showing.
    bool LoadAD() override;

public slots:
    void slot_btnClickClose();

protected:
    void OnPictureClicked() override;
    // closes it, as a failed load leaves it unshown
    void OnPictureDropped() override { CloseDlg(); }
    void timerEvent(QTimerEvent* event) override;

private:
    int m_nCloseTimer = 0;
};
