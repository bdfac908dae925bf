/*
 * Builds the thumbnail strip and keeps each thumbnail's item in m_items, keyed by the thumbnail
 * widget, with m_selected pointing at the highlighted one. The thumbnails are plain widgets whose
 * events this object filters: a Paint event draws the thumbnail from its item, and a press selects
 * it. Loaders find a thumbnail by URL through FindByUrl and replace its state or picture. The
 * selected flag these setters return tells the caller whether the item currently shown by the
 * player changed.
 */
#include "alertmsg/ui/UIVideoShowAlertMsgImgTumb.h"
#include "ui_UIVideoShowAlertMsgImgTumb.h"

#include <QEvent>
#include <QPainter>
#include <QSaveFile>

#include "shell/interface/IUIVQVideoShowAlertMsg.h"

CUIVideoShowAlertMsgImgTumb::CUIVideoShowAlertMsgImgTumb(QWidget* parent)
    : CUIDlgPopupParentOwner(parent, Qt::FramelessWindowHint | Qt::Tool), ui(new Ui::CUIVideoShowAlertMsgImgTumb()) {
    ui->setupUi(this);
    setAttribute(Qt::WA_TranslucentBackground);
    // Closing the strip deletes it, so a pointer kept to it does not outlive the close.
    setAttribute(Qt::WA_DeleteOnClose);
    ui->horizontalLayout_2->setAlignment(Qt::AlignCenter);
}

CUIVideoShowAlertMsgImgTumb::~CUIVideoShowAlertMsgImgTumb() = default;

void CUIVideoShowAlertMsgImgTumb::SetItems(const QList<STRU_ALERTMSG_IMG_TUMB_ITEM>& items) {
    for (const STRU_ALERTMSG_IMG_TUMB_ITEM& item : items) {
        // Each thumbnail is a bare 92x60 child, and all of its look comes from PaintThumbnail
        // through the filter installed below.
        auto* thumbnail = new QWidget(ui->widget_main);
        thumbnail->setFixedSize(92, 60);
        thumbnail->setCursor(Qt::PointingHandCursor);
        ui->horizontalLayout_2->addWidget(thumbnail);
        thumbnail->installEventFilter(this);
        // When several items arrive selected, m_selected ends on the last of them.
        if (item.selected) m_selected = thumbnail;
        m_items.insert(thumbnail, item);
    }
    update();
}

QList<QWidget*> CUIVideoShowAlertMsgImgTumb::Thumbnails() const {
    QList<QWidget*> out;
    for (int i = 0; i < ui->horizontalLayout_2->count(); ++i)
        if (QWidget* w = ui->horizontalLayout_2->itemAt(i)->widget()) out << w;
    return out;
}

STRU_ALERTMSG_IMG_TUMB_ITEM CUIVideoShowAlertMsgImgTumb::GetCurrentItem() const {
    // Returns the first selected item met in the map's key order, which is ordered by widget
    // address.
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it)
        if (it->selected) return *it;
    return STRU_ALERTMSG_IMG_TUMB_ITEM();
}

QWidget* CUIVideoShowAlertMsgImgTumb::FindByUrl(const QString& url) const {
    // In strip order, so the first of several items with one URL is the one found.
    for (QWidget* w : Thumbnails())
        if (m_items.value(w).url == url) return w;
    return nullptr;
}

bool CUIVideoShowAlertMsgImgTumb::SetItemState(QString url, int state, bool force) {
    QWidget* w = FindByUrl(url);
    if (!w) return false;
    // m_items[w] cannot insert anything here, because FindByUrl only returns widgets already in
    // the map.
    STRU_ALERTMSG_IMG_TUMB_ITEM& item = m_items[w];
    // Without force, a clip item keeps its state and false is returned even when it is selected.
    if (!force && item.clip) return false;
    item.state = state;
    return item.selected;
}

bool CUIVideoShowAlertMsgImgTumb::SetItemImage(QString url, int state, QImage picture) {
    QWidget* w = FindByUrl(url);
    if (!w) return false;
    STRU_ALERTMSG_IMG_TUMB_ITEM& item = m_items[w];
    // The picture is replaced even for the clip item; only the clip's state is kept.
    item.picture = picture;
    if (!item.clip) item.state = state;
    w->update();
    return item.selected;
}

void CUIVideoShowAlertMsgImgTumb::SaveImages(QString base) {
    for (const STRU_ALERTMSG_IMG_TUMB_ITEM& item : m_items) {
        // Items with index 0 and items not in state 4 (ready) are not written; base "a" with index
        // 2 gives "a_2.jpg".
        if (item.index == 0 || item.state != 4) continue;
        // A picture saved before under the same name stays whole until the new one is written.
        QSaveFile out(QStringLiteral("%1_%2.jpg").arg(base).arg(item.index));
        // When the open or the JPEG encoding fails, commit is skipped and the QSaveFile drops its
        // partial file.
        if (out.open(QIODevice::WriteOnly) && item.picture.save(&out, "JPG")) out.commit();
    }
}

bool CUIVideoShowAlertMsgImgTumb::eventFilter(QObject* watched, QEvent* e) {
    auto* w = qobject_cast<QWidget*>(watched);
    if (w && m_items.contains(w)) {
        if (e->type() == QEvent::Paint) PaintThumbnail(w);
        else if (e->type() == QEvent::MouseButtonPress) Select(w);
    }
    // Thumbnail events still go on to the base filter, so nothing is swallowed here.
    return CUIDlgPopupParentOwner::eventFilter(watched, e);
}

void CUIVideoShowAlertMsgImgTumb::PaintThumbnail(QWidget* thumbnail) {
    const STRU_ALERTMSG_IMG_TUMB_ITEM& item = m_items[thumbnail];
    QPainter p(thumbnail);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    if (!item.picture.isNull())
        p.drawImage(0, 0, item.picture.scaled(92, 60, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    if (item.selected) {
        p.setPen(QPen(QColor(255, 130, 1), 2, Qt::SolidLine));
        // The 2-pixel frame is inset by one pixel so that the whole pen stroke stays inside the
        // thumbnail.
        p.drawRect(1, 1, thumbnail->width() - 2, thumbnail->height() - 2);
    }
    if (item.clip) {
        const QPixmap mark(QStringLiteral(":/VQClient/Resources/AlertMsg/alertmsg_videoimgtumb_fist.png"));
        // Centred: a 24x24 mark on a 92x60 thumbnail is drawn at (34, 18).
        p.drawPixmap((thumbnail->width() - mark.width()) / 2, (thumbnail->height() - mark.height()) / 2, mark);
    }
}

void CUIVideoShowAlertMsgImgTumb::Select(QWidget* thumbnail) {
    // Pressing the thumbnail that is already selected changes nothing and does not refresh the
    // player.
    if (thumbnail == m_selected) return;
    if (m_selected && m_items.contains(m_selected)) {
        m_items[m_selected].selected = false;
        // The previous thumbnail loses its flag and repaints without its frame.
        m_selected->update();
    }
    m_selected = thumbnail;
    m_items[thumbnail].selected = true;
    thumbnail->update();
    // The player is asked to refresh its view only after both flags have changed, so it sees the
    // new selection.
    if (auto* player = QueryInterface<IUIVQVideoShowAlertMsg>(GetInterfaceMgr())) player->UpdateStateView();
}
