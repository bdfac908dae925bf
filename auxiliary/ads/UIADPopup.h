#pragma once
// What the two advertisement popups share: the picture area widget_main with the close button
// at its top right, the picture of one position painted at the area's top left (animated GIFs
// play), and a press on the picture handed to OnPictureClicked. Frameless, translucent; every
// point is a control, so the popups cannot be dragged. GUI thread only.
#include "auxiliary/ads/ADPicture.h"
#include "shell/popup/UIDlgPopupParentOwner.h"

#include <memory>

namespace Ui {
class CUIADPopup;
}
class QPushButton;

class CUIADPopup : public CUIDlgPopupParentOwner {
    Q_OBJECT
public:
    ~CUIADPopup() override;

    // Loads the position's ready advertisement; true when a picture is ready to show.
    virtual bool LoadAD();
    QSize GetADSize() const { return m_picture.Size(); }
    const CADPicture& Picture() const { return m_picture; }

protected:
    CUIADPopup(int position, QWidget* parent);
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A press on the picture: the analytics call, then the link opens.
    virtual void OnPictureClicked() = 0;
    // The picture was dropped after a successful load (its first frame did not decode): the
    // popup goes as after a failed load.
    virtual void OnPictureDropped() = 0;
    void OpenLink();
    QPushButton* CloseButton() const;

private:
    std::unique_ptr<Ui::CUIADPopup> ui;
    CADPicture m_picture;
};
