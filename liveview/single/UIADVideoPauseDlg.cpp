/*
 * Builds the frameless, translucent tool popup that deletes itself on close; LoadAD clears its
 * size and answers false.
 */
#include "liveview/single/UIADVideoPauseDlg.h"

CUIADVideoPauseDlg::CUIADVideoPauseDlg(QWidget* parent) : CUIDlgPopupParentOwner(parent) {
    setWindowFlags(Qt::FramelessWindowHint | Qt::Tool);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
}

bool CUIADVideoPauseDlg::LoadAD() {
    m_size = QSize();
    return false;
}
