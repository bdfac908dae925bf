/*
 * Shows the title-bar advertisement picture of position 0 as a fixed-size clickable widget. LoadAD
 * loads the picture, reports the showing to analytics only on success, and resizes the widget to
 * the picture. Frame changes from the picture repaint it. A press opens the picture's link only
 * while a picture is loaded.
 */
#include "auxiliary/ads/UIADMainTitle.h"

#include "app/common/CommonHelpers.h"
#include "services/analytics/VQClientDAMgr.h"

#include <QPainter>
#include <QUrl>

// m_picture is built for position 0; the pointing-hand cursor and fixed size policy make the
// widget exactly the picture's size.
CUIADMainTitle::CUIADMainTitle(QWidget* parent) : QWidget(parent), m_picture(0) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&m_picture, &CADPicture::signal_frameChanged, this, [this] {
        // a picture dropped because its first frame did not decode takes no room
        if (!m_picture.IsLoaded() && size() != m_picture.Size()) {
            // Shrinks to the dropped picture's size so the title bar reclaims the room.
            setFixedSize(m_picture.Size());
            updateGeometry();
        }
        update();
    });
}

bool CUIADMainTitle::LoadAD() {
    const bool loaded = m_picture.Load();
    if (loaded)
        CVQClientDAMgr::GetInstance()->SendEventWithParam("ShowADUI", "position", "MainTitle", QString());
    // Resized even on failure, so a missing picture leaves the widget at whatever size the picture
    // reports when empty.
    setFixedSize(m_picture.Size());
    updateGeometry();
    update();
    return loaded;
}

void CUIADMainTitle::ClearAD() {
    m_picture.Clear();
    setFixedSize(m_picture.Size());
    updateGeometry();
}

QSize CUIADMainTitle::sizeHint() const { return m_picture.Size(); }

void CUIADMainTitle::paintEvent(QPaintEvent*) {
    // Nothing is drawn without a loaded picture, so the widget stays blank.
    if (!m_picture.IsLoaded()) return;
    QPainter painter(this);
    painter.drawImage(0, 0, m_picture.CurrentImage());
}

void CUIADMainTitle::mousePressEvent(QMouseEvent*) {
    // Presses on an empty widget are ignored: no analytics event and no link.
    if (!m_picture.IsLoaded()) return;
    CVQClientDAMgr::GetInstance()->AddEventResult("btnClickADTitle", true);
    OpenUrl(QUrl(m_picture.Link(), QUrl::TolerantMode));
}
