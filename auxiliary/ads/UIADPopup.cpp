/*
 * Paints one position's advertisement picture into widget_main and turns presses on it into
 * OnPictureClicked, all through an event filter on that widget. The picture's frame signal
 * repaints the area and, once the picture is no longer loaded, calls OnPictureDropped so the
 * subclass can close the popup. LoadAD only loads and repaints; the subclass decides whether to
 * show the popup.
 */
#include "auxiliary/ads/UIADPopup.h"
#include "ui_UIADPopup.h"

#include "app/common/CommonHelpers.h"
#include "auxiliary/AuxiliaryResources.h"

#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

CUIADPopup::CUIADPopup(int position, QWidget* parent)
    : CUIDlgPopupParentOwner(parent, Qt::Dialog | Qt::FramelessWindowHint),
      ui(std::make_unique<Ui::CUIADPopup>()),
      m_picture(position) {
    InitAuxiliaryResources();
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    // Painting and presses of widget_main are handled in eventFilter, not in a subclass of it.
    ui->widget_main->installEventFilter(this);
    connect(&m_picture, &CADPicture::signal_frameChanged, this, [this] {
        // The repaint comes first, so a dropped picture's area is cleared before the subclass
        // reacts.
        ui->widget_main->update();
        if (!m_picture.IsLoaded()) OnPictureDropped();
    });
}

CUIADPopup::~CUIADPopup() = default;

bool CUIADPopup::LoadAD() {
    const bool loaded = m_picture.Load();
    ui->widget_main->update();
    return loaded;
}

QPushButton* CUIADPopup::CloseButton() const { return ui->pushButton_close; }

void CUIADPopup::OpenLink() { OpenUrl(QUrl(m_picture.Link(), QUrl::TolerantMode)); }

bool CUIADPopup::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->widget_main) {
        if (event->type() == QEvent::Paint) {
            if (m_picture.IsLoaded()) {
                QPainter painter(ui->widget_main);
                painter.drawImage(0, 0, m_picture.CurrentImage());
            }
            // The paint event is consumed even with no picture, so widget_main's own painting
            // never runs and the area stays translucent.
            return true;
        }
        // Without a loaded picture a press falls through to the base filter.
        if (event->type() == QEvent::MouseButtonPress && m_picture.IsLoaded()) {
            OnPictureClicked();
            return true;
        }
    }
    return CUIDlgPopupParentOwner::eventFilter(watched, event);
}
