/*
 * Shows alerts as picture tiles in a list. The model builds rows from the alerts and keeps, for
 * each row, a picture request state: 0 means not asked, 1 means asked, and kPictureCached means
 * held by the picture cache. data() asks the alert logic for a missing picture when a tile is
 * painted. Load results and cache notices then set the state and repaint the row. The delegate
 * paints each tile from a copy of its row taken through RowRole. The view forwards changes of the
 * current row.
 */
#include "alertmsg/page/AlertMsgListView.h"

#include "alertmsg/page/AlertPictureCache.h"

#include "app/common/CommonHelpers.h"
#include "services/session/VQUserInfoMgr.h"
#include "shell/interface/ILogicAlertMsg.h"
#include "shell/interface/ILogicLoadCameraFrameImg.h"
#include "shell/interface/IUIVQVideoShowAlertMsg.h"
#include "shell/interface/IVQInterface.h"

#include <QDateTime>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>

namespace {

// Looks an interface up through the global interface manager. Every caller here checks the result
// for null.
template <class I>
I* Find() {
    return QueryInterface<I>(GetInterfaceMgr());
}

// A slot in Qt's SLOT() string form, with its "1" prefix. It is subscribed in the constructor and
// unsubscribed in the destructor.
const char kLoadImageSlot[] = "1slot_loadAlertVideoImgResult(QString,int,QImage)";
// The kind that never becomes a row (a panorama taken by hand).
const int kKindPanorama = 6;
// The placeholder picture of the frame-image loader: the default camera background.
const int kFrameImageDefault = 3;

struct KindInfo {
    int kind;
    const char* key;   // usage analytics
    const char* icon;  // file name stem; null: no icon
};

// Analytics key and icon stem for each alert kind. Kind 6 has no icon.
const KindInfo kKinds[] = {
    {1, "move", "alertmsg_typeimg_move"},
    {2, "people", "alertmsg_typeimg_people"},
    {3, "hand", "alertmsg_typeimg_hand"},
    {4, "babycry", "alertmsg_typeimg_babycry"},
    {5, "movetracking", "alertmsg_typeimg_movetracking"},
    {6, "panoramaManually", nullptr},
    {7, "soundAbnormal", "alertmsg_typeimg_soundAbnormal"},
    {8, "vqphoto", "alertmsg_typeimg_vqphoto"},
    {9, "pirvqrecord", "alertmsg_typeimg_pirvqrecord"},
    {10, "vazezuruva", "alertmsg_typeimg_vazezuruva"},
};

// A linear search. Unknown kinds give null, so they get no icon and the key "unkown".
const KindInfo* FindKind(int kind) {
    for (const KindInfo& info : kKinds)
        if (info.kind == kind) return &info;
    return nullptr;
}

QFont TileFont(int points) {
    // Tile text uses this fixed font family at the requested point size.
    QFont font(QStringLiteral("微软雅黑"));
    font.setPointSize(points);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    return font;
}

}  // namespace

QString GetAlertTypeKey(const STRU_ALERTMSG_INFO& alert) {
    const KindInfo* info = FindKind(alert.type);
    return info ? QString::fromLatin1(info->key) : QStringLiteral("unkown");
}

// ---------------------------------------------------------------------------------------------
// Model

CAlertMsgListViewModel::CAlertMsgListViewModel(QObject* parent)
    : QAbstractListModel(parent), m_pPictures(new CAlertPictureCache(CAlertPictureCache::kDefaultMaxBytes,
                                                                   CAlertPictureCache::kDefaultMaxFileBytes, this)) {
    connect(m_pPictures, &CAlertPictureCache::signal_pictureReady, this, &CAlertMsgListViewModel::slot_pictureReady);
    connect(m_pPictures, &CAlertPictureCache::signal_pictureLost, this, &CAlertMsgListViewModel::slot_pictureLost);
    if (auto* logic = Find<ILogicAlertMsg>()) logic->ConnectLoadAlertVideoImgResult(this, kLoadImageSlot, true);
}

CAlertMsgListViewModel::~CAlertMsgListViewModel() {
    if (auto* logic = Find<ILogicAlertMsg>()) logic->ConnectLoadAlertVideoImgResult(this, kLoadImageSlot, false);
    m_rows.clear();
}

// A full reset. Old rows and their cached pictures are dropped, and the device map is copied once
// for the whole list.
void CAlertMsgListViewModel::SetAlertMsgList(const typeAlertMsgInfo& alerts) {
    beginResetModel();
    m_rows.clear();
    m_pPictures->Clear();
    DeviceInfoMap devices;
    CVQUserInfoMgr::GetInstance()->CopyDeviceMap(&devices);
    m_rows.reserve(alerts.size());
    for (const STRU_ALERTMSG_INFO& alert : alerts) {
        // Panorama alerts, and alerts whose device is not in the user's device map, never become
        // rows, so every row has a device name.
        if (alert.type == kKindPanorama) continue;
        const auto device = devices.find(alert.deviceId);
        if (device == devices.end()) continue;
        STRU_VQLOGIC_ALERTMSG_INFO_UI row;
        // Copies the alert into the base part of the row, then adds the device's name.
        static_cast<STRU_ALERTMSG_INFO&>(row) = alert;
        row.deviceName = device->second.name;
        m_rows.append(row);
    }
    endResetModel();
}

void CAlertMsgListViewModel::ClearAlertMsgList() {
    beginResetModel();
    m_rows.clear();
    m_pPictures->Clear();
    endResetModel();
}

// Returns false only when the row was already watched. A row out of range returns true without any
// change.
bool CAlertMsgListViewModel::MarkAlertMsgWatched(int row) {
    if (row < 0 || row >= m_rows.size()) return true;
    if (m_rows[row].watched) return false;
    m_rows[row].watched = true;
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed);
    return true;
}

// Rows are matched by deviceId, time and type. The first match wins, and -1 means no row matched.
int CAlertMsgListViewModel::FindAlertMsg(const STRU_ALERTMSG_INFO& alert) const {
    for (int row = 0; row < m_rows.size(); ++row) {
        const STRU_VQLOGIC_ALERTMSG_INFO_UI& r = m_rows[row];
        if (r.deviceId == alert.deviceId && r.time == alert.time && r.type == alert.type) return row;
    }
    return -1;
}

void CAlertMsgListViewModel::RemoveAlertMsg(const STRU_ALERTMSG_INFO& alert) {
    const int row = FindAlertMsg(alert);
    if (row < 0) return;
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.removeAt(row);
    endRemoveRows();
}

bool CAlertMsgListViewModel::GetAlertMsgAt(int row, QString* name, QImage* image, STRU_ALERTMSG_INFO* alert) const {
    if (row < 0 || row >= m_rows.size()) return false;
    const STRU_VQLOGIC_ALERTMSG_INFO_UI& r = m_rows[row];
    if (name) *name = r.deviceName;
    if (image)
        *image = r.imageRequested == kPictureCached ? m_pPictures->Peek(r.videoImageUrls.first()) : QImage();
    if (alert) *alert = r;
    return true;
}

QModelIndex CAlertMsgListViewModel::IndexAt(int row) const { return createIndex(row, 0); }

QModelIndex CAlertMsgListViewModel::NextIndex(const QModelIndex& current) const {
    return createIndex(current.row() + 1, current.column());
}

QModelIndex CAlertMsgListViewModel::PreviousIndex(const QModelIndex& current) const {
    return createIndex(current.row() - 1, current.column());
}

// A flat list: a valid parent has no children.
int CAlertMsgListViewModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rows.size();
}

QVariant CAlertMsgListViewModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size() || role != RowRole) return QVariant();
    // data() is const but updates a row's request state, so reading a row can start a picture
    // request.
    STRU_VQLOGIC_ALERTMSG_INFO_UI& row = m_rows[index.row()];
    // A picture that left memory without a file to read it back from is asked for anew.
    if (row.imageRequested == kPictureCached && !m_pPictures->Contains(row.videoImageUrls.first()))
        row.imageRequested = 0;
    if (row.imageRequested == 0 && !row.videoImageUrls.isEmpty()) {
        if (auto* logic = Find<ILogicAlertMsg>()) {
            logic->LoadAlertMsgImage(row.videoImageUrls.first(), row.pic_pwds.isEmpty() ? QString() : row.pic_pwds.first(),
                                     row.videoExpire, false);
            // The row is marked asked, so later paints do not ask again until a result or a loss
            // changes the state.
            row.imageRequested = 1;
        }
    }
    // The picture goes only on the returned copy, so rows themselves never hold images.
    STRU_VQLOGIC_ALERTMSG_INFO_UI shown = row;
    if (row.imageRequested == kPictureCached) shown.image = m_pPictures->Find(row.videoImageUrls.first());
    return QVariant::fromValue(shown);
}

void CAlertMsgListViewModel::slot_loadAlertVideoImgResult(QString astrImgUrl, int aiResult, QImage aoImg) {
    // A failed load changes nothing. The row stays at 1, so data() does not ask for it again.
    if (aiResult != 0) return;
    for (int row = 0; row < m_rows.size(); ++row) {
        STRU_VQLOGIC_ALERTMSG_INFO_UI& r = m_rows[row];
        // Only the first row whose first image URL matches is updated, because the loop returns
        // after it.
        if (r.videoImageUrls.isEmpty() || r.videoImageUrls.first() != astrImgUrl) continue;
        // A successful but empty image still repaints the row without changing its state.
        if (!aoImg.isNull()) {
            m_pPictures->Insert(astrImgUrl, aoImg);
            r.imageRequested = kPictureCached;
        }
        if (auto* player = Find<IUIVQVideoShowAlertMsg>()) {
            const STRU_ALERTMSG_INFO shown = player->GetCurrentAlertMsg();
            // When the player shows this alert, matched by device and time, it receives the
            // picture as well.
            if (shown.deviceId == r.deviceId && shown.time == r.time) player->OnAlertMsgImageLoaded(QPixmap::fromImage(aoImg));
        }
        const QModelIndex changed = index(row);
        emit dataChanged(changed, changed);
        return;
    }
}

template <class Change>
void CAlertMsgListViewModel::ForRowsOfPicture(const QString& url, Change change) {
    for (int row = 0; row < m_rows.size(); ++row) {
        STRU_VQLOGIC_ALERTMSG_INFO_UI& r = m_rows[row];
        // Only rows whose picture is held in the cache and whose first URL matches are changed and
        // repainted.
        if (r.imageRequested != kPictureCached || r.videoImageUrls.first() != url) continue;
        change(r);
        const QModelIndex changed = index(row);
        emit dataChanged(changed, changed);
    }
}

void CAlertMsgListViewModel::slot_pictureReady(QString url) {
    // The picture is back in memory. The rows only need repainting.
    ForRowsOfPicture(url, [](STRU_VQLOGIC_ALERTMSG_INFO_UI&) {});
}

void CAlertMsgListViewModel::slot_pictureLost(QString url) {
    // asked of the alert logic again when its tile is painted next
    ForRowsOfPicture(url, [](STRU_VQLOGIC_ALERTMSG_INFO_UI& r) { r.imageRequested = 0; });
}

// ---------------------------------------------------------------------------------------------
// Tile painter

CAlertMsgListViewDelegate::CAlertMsgListViewDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QSize CAlertMsgListViewDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    // Every tile has the same fixed size, whatever the style.
    return QSize(TileWidth, TileHeight);
}

// Watched alerts use the plain icon and unwatched ones add "_unwatch". For kind 1 unwatched, the
// path ends in alertmsg_typeimg_move_unwatch.png. The pixmap is cached under its path, and so is
// an empty pixmap when the file does not load.
QPixmap CAlertMsgListViewDelegate::KindIcon(int kind, bool watched) {
    const KindInfo* info = FindKind(kind);
    if (!info || !info->icon) return QPixmap();
    const QString path = QStringLiteral(":/VQClient/Resources/AlertMsg/%1%2.png")
                             .arg(QLatin1String(info->icon), watched ? QString() : QStringLiteral("_unwatch"));
    QPixmap icon;
    if (!QPixmapCache::find(path, &icon)) {
        icon.load(path);
        QPixmapCache::insert(path, icon);
    }
    return icon;
}

void CAlertMsgListViewDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const {
    const QVariant value = index.data(CAlertMsgListViewModel::RowRole);
    // An index without a row value paints nothing.
    if (!value.canConvert<STRU_VQLOGIC_ALERTMSG_INFO_UI>()) return;
    const STRU_VQLOGIC_ALERTMSG_INFO_UI row = value.value<STRU_VQLOGIC_ALERTMSG_INFO_UI>();
    const QRect r = option.rect;
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);

    // picture
    const QRect picture(r.left(), r.top(), TileWidth, PictureHeight);
    if (row.image.isNull()) {
        // A tile without a picture shows the frame loader's default camera background.
        if (auto* loader = Find<ILogicLoadCameraFrameImg>()) painter->drawImage(picture, loader->MakeFrameImage(kFrameImageDefault));
    } else {
        // scaled once per picture and kept while Qt's pixmap cache has room, so scrolling
        // repaints without scaling again
        const QString key = QStringLiteral("omd_alerttile_%1").arg(row.image.cacheKey());
        QPixmap scaled;
        if (!QPixmapCache::find(key, &scaled)) {
            scaled = QPixmap::fromImage(
                row.image.scaled(174, PictureHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            QPixmapCache::insert(key, scaled);
        }
        painter->drawPixmap(picture, scaled);
    }

    // camera name and time
    const QColor nameColour = row.watched ? QColor(89, 89, 89) : QColor(255, 130, 0);
    const QColor timeColour = row.watched ? QColor(154, 154, 154) : QColor(255, 194, 131);
    painter->setPen(QPen(nameColour, 1, Qt::SolidLine));
    const QFont nameFont = TileFont(11);
    painter->setFont(nameFont);
    // The name is elided to the tile width less 4-pixel margins on both sides.
    const QRect nameRect(r.left() + 4, r.top() + 100, r.width() - 8, 28);
    painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                      GetElidedText(QFontMetrics(nameFont), row.deviceName, r.width() - 8));
    painter->setPen(QPen(timeColour, 1, Qt::SolidLine));
    painter->setFont(TileFont(9));
    const QRect timeRect(r.left() + 4, r.top() + 128, 143, 18);
    painter->drawText(timeRect, Qt::AlignLeft | Qt::AlignVCenter,
                      QDateTime::fromSecsSinceEpoch(row.time).toString(QStringLiteral("hh:mm")));

    // kind icon
    const QPixmap icon = KindIcon(row.type, row.watched);
    // The 22x22 kind icon sits near the bottom-right corner of the tile.
    if (!icon.isNull()) painter->drawPixmap(QRect(r.left() + 150, r.bottom() - 27, 22, 22), icon);

    // frame
    const QRect box(r.left() + 1, r.top() + 1, r.width() - 2, r.height() - 2);
    auto framePen = [](const QColor& colour) { return QPen(colour, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin); };
    if (option.state & QStyle::State_Selected) {
        painter->setPen(framePen(QColor(255, 130, 1)));
        painter->drawRect(box);
    } else if (option.state & QStyle::State_MouseOver) {
        painter->setPen(framePen(QColor(254, 211, 165)));
        painter->drawRect(box);
    } else {
        // A tile that is neither selected nor hovered gets only its left, bottom and right edges
        // below the picture, with no top line.
        painter->setPen(framePen(QColor(214, 214, 214)));
        painter->drawLine(QPoint(r.left() + 1, r.top() + 99), QPoint(r.left() + 1, r.bottom() - 1));
        painter->drawLine(QPoint(r.left() + 1, r.bottom() - 1), QPoint(r.right(), r.bottom() - 1));
        painter->drawLine(QPoint(r.right(), r.bottom() - 1), QPoint(r.right(), r.top() + 99));
    }
    painter->restore();
}

// ---------------------------------------------------------------------------------------------
// View

CAlertMsgListView::CAlertMsgListView(QWidget* parent) : QListView(parent) { setMouseTracking(true); }

void CAlertMsgListView::currentChanged(const QModelIndex& current, const QModelIndex&) {
    // Every change of the current index is re-emitted, including an invalid one.
    emit signal_currentRowChanged(current);
}

// The base class never sees mouse moves here; ignoring the event passes it on to the parent
// widget.
void CAlertMsgListView::mouseMoveEvent(QMouseEvent* event) { event->ignore(); }
