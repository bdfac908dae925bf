/*
 * Turns raw camera frames into PNG files and masked QImages, and loads them back for display. The
 * interface methods run on the caller's thread and only emit request signals. The constructor
 * moves the object to m_thread, so those signals queue into the private slots. The slots talk to
 * the CLastFramesMgr store and answer through signal_updateDeviceListItemBKImg or
 * signal_updateCameraShowFailBkImg. Pictures are stored unmasked on disk, and the mask is drawn on
 * each load or emit. The full-frame cache is written by the worker slots and read by
 * GetCachedFrameImage, both under m_cacheLock; the placeholders are built lazily in
 * m_placeholders.
 */
#include "devices/frameimg/LogicLoadCameraFrameImg.h"

#include "app/common/AtomicFile.h"
#include "app/paths/DataPaths.h"
#include "camera/render/YuvToRgb.h"
#include "devices/DevicesResources.h"
#include "services/stores/LastFramesMgr.h"

#include <QMetaType>
#include <QMutexLocker>
#include <QPainter>

#include <set>

namespace {

const char* const kMask = ":/VQClient/Resources/videodefault_mask.png";

struct PlaceholderKind {
    const char* base;
    bool masked;
};

// Indexed by the kind passed to MakeFrameImage, so the eight entries fix the valid kinds 0 to 7.
// Entries 2 and 3 load the same picture, as do 5 and 6; each pair differs only in whether the mask
// is drawn over it.
const PlaceholderKind kPlaceholders[8] = {
    {":/VQClient/Resources/MultiVideoShow/MultiVideoShow_DeviceList_GroupItemBk2x2.png", true},
    {":/VQClient/Resources/MultiVideoShow/MultiVideoShow_DeviceList_GroupItemBk3x3.png", true},
    {":/VQClient/Resources/devicelist_bk_default.png", true},
    {":/VQClient/Resources/devicelist_bk_default.png", false},
    {":/VQClient/Resources/mainvideo_pincode_devicelist_itembk.png", true},
    {":/VQClient/Resources/videodefault_16_9.png", true},
    {":/VQClient/Resources/videodefault_16_9.png", false},
    {":/VQClient/Resources/mainvideo_pincodebk.png", true},
};

// Bytes of the chroma planes of an I420 frame: two planes of (width/2) x (height/2).
qint64 ChromaPlaneBytes(int width, int height) { return qint64(width / 2) * qint64(height / 2); }

// A cover replaces the older one only once it is completely on the disk.
bool savePng(const QImage& image, const QString& path) {
    return SaveFileAtomically(path, [&](QIODevice* device) { return image.save(device, "PNG"); });
}

}  // namespace

CLogicLoadCameraFrameImg::CLogicLoadCameraFrameImg() {
    InitDevicesResources();
    // Types carried by the queued signals must be registered by name before a cross-thread
    // connection can copy their arguments.
    qRegisterMetaType<QSet<QString>>("QSet<QString>");
    qRegisterMetaType<qint64>("qint64");
    // Moving to m_thread before connecting makes each self-connection below queued when emitted
    // from another thread, so every slot runs on the worker. The thread is started last, once all
    // connections exist.
    moveToThread(&m_thread);
    connect(this, &CLogicLoadCameraFrameImg::signal_reload, this, &CLogicLoadCameraFrameImg::slot_reload);
    connect(this, &CLogicLoadCameraFrameImg::signal_GetDeviceListItemBkImg, this,
            &CLogicLoadCameraFrameImg::slot_GetDeviceListItemBkImg);
    connect(this, &CLogicLoadCameraFrameImg::signal_GetCameraShowFailBkImg, this,
            &CLogicLoadCameraFrameImg::slot_GetCameraShowFailBkImg);
    connect(this, &CLogicLoadCameraFrameImg::signal_SaveCameraOneFrame, this,
            &CLogicLoadCameraFrameImg::slot_SaveCameraOneFrame);
    connect(this, &CLogicLoadCameraFrameImg::signal_updateLastFrameMgr, this,
            &CLogicLoadCameraFrameImg::slot_updateLastFrameMgr);
    m_thread.setObjectName("LoadCameraFrameImg");
    m_thread.start(QThread::InheritPriority);
}

CLogicLoadCameraFrameImg::~CLogicLoadCameraFrameImg() { StopThread(); }

void CLogicLoadCameraFrameImg::StopThread() {
    if (!m_thread.isRunning()) return;
    // quit ends the worker's event loop and wait blocks until it returns, so no slot is still
    // running when the destructor goes on to destroy the members.
    m_thread.quit();
    m_thread.wait();
}

void CLogicLoadCameraFrameImg::Reload(qint64 userId) { emit signal_reload(userId); }

void CLogicLoadCameraFrameImg::DrawMask(QImage* image) {
    // Null images are left untouched; any other image gets the mask stretched over its whole area,
    // whatever its size.
    if (!image || image->isNull()) return;
    static const QImage mask(kMask);  // QImage is safe to read from several threads
    QPainter painter(image);
    painter.drawImage(QRect(0, 0, image->width(), image->height()), mask);
}

QImage CLogicLoadCameraFrameImg::MakeFrameImage(int kind) {
    // Kinds outside 0..7 give a null image.
    if (kind < 0 || kind >= 8) return QImage();
    QImage& entry = m_placeholders[kind];
    // Built on first use and kept. A picture that fails to load leaves the entry null, so it is
    // tried again on the next call.
    if (entry.isNull()) {
        entry = QImage(kPlaceholders[kind].base).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (kPlaceholders[kind].masked) DrawMask(&entry);
    }
    return entry;
}

const char* CLogicLoadCameraFrameImg::ResultSignal(int kind) {
    // Only kinds 2 and 5 have a result signal: 2 is the list-row thumbnail, 5 the full frame.
    // Other kinds give null, so the connect and disconnect calls below do nothing.
    if (kind == 2) return SIGNAL(signal_updateDeviceListItemBKImg(QString, QImage));
    if (kind == 5) return SIGNAL(signal_updateCameraShowFailBkImg(QString, QImage));
    return nullptr;
}

void CLogicLoadCameraFrameImg::ConnectFrameImageResult(int kind, QObject* receiver, QString slot) {
    const char* signal = ResultSignal(kind);
    if (!signal || !receiver) return;
    // This is the string-based connect, so slot must be a signature in the form the SLOT macro
    // produces, naming a slot the receiver has.
    connect(this, signal, receiver, slot.toLatin1().constData());
}

void CLogicLoadCameraFrameImg::DisconnectFrameImageResult(int kind, QObject* receiver, QString slot) {
    const char* signal = ResultSignal(kind);
    if (!signal || !receiver) return;
    disconnect(this, signal, receiver, slot.toLatin1().constData());
}

// The load runs later on the worker, and the answer arrives through the result signal of that
// kind; other kinds are ignored.
void CLogicLoadCameraFrameImg::RequestFrameImage(int kind, QString cameraId) {
    if (kind == 2)
        emit signal_GetDeviceListItemBkImg(cameraId);
    else if (kind == 5)
        emit signal_GetCameraShowFailBkImg(cameraId);
}

void CLogicLoadCameraFrameImg::SaveCameraOneFrame(QString cameraId, QByteArray bytes, int width, int height,
                                                  bool isYUV) {
    emit signal_SaveCameraOneFrame(cameraId, bytes, width, height, isYUV);
}

bool CLogicLoadCameraFrameImg::GetCachedFrameImage(int kind, QString cameraId, QImage* out) {
    // Only full frames (kind 5) are cached. The lock is needed because worker slots fill the cache
    // while this runs on the calling thread. out may be null to merely test whether the camera has
    // a cached frame.
    if (kind != 5) return false;
    QMutexLocker lock(&m_cacheLock);
    for (const auto& entry : qAsConst(m_cache)) {
        if (entry.first != cameraId) continue;
        if (out) *out = entry.second;
        return true;
    }
    return false;
}

void CLogicLoadCameraFrameImg::ClearFrameImageCache() {
    // Empties only the memory cache; files on disk and the placeholders stay.
    QMutexLocker lock(&m_cacheLock);
    m_cache.clear();
}

void CLogicLoadCameraFrameImg::UpdateLastFrameMgr(QSet<QString> cameraIds) { emit signal_updateLastFrameMgr(cameraIds); }

void CLogicLoadCameraFrameImg::PutIntoCache(const QString& cameraId, const QImage& image) {
    QMutexLocker lock(&m_cacheLock);
    // An existing camera's entry is replaced in place and keeps its position. A new camera evicts
    // from the front, the oldest insertion, until there is room: with MaxCachedFrames at 4 and
    // four cameras cached, a fifth removes the first one added.
    for (auto& entry : m_cache) {
        if (entry.first == cameraId) {
            entry.second = image;
            return;
        }
    }
    while (m_cache.size() >= MaxCachedFrames) m_cache.removeFirst();
    m_cache.append(qMakePair(cameraId, image));
}

bool CLogicLoadCameraFrameImg::IsFrameSizeValid(qint64 byteCount, int width, int height, bool isYUV) {
    // Each side must be in 1..MaxFrameSide.
    if (width <= 0 || height <= 0 || width > MaxFrameSide || height > MaxFrameSide) return false;
    const qint64 pixels = qint64(width) * qint64(height);
    // I420 needs a full luma plane plus two quarter-size chroma planes; RGB32 needs four bytes per
    // pixel. For 4 x 2 that is 8 + 2*2 = 12 bytes as YUV, or 32 as RGB. Chroma rounds odd sides
    // down, so 5 x 3 needs 15 + 2*2 = 19. Extra bytes are accepted.
    const qint64 needed = isYUV ? pixels + 2 * ChromaPlaneBytes(width, height) : pixels * 4;
    return byteCount >= needed;
}

// ---- worker thread ----

void CLogicLoadCameraFrameImg::slot_reload(qint64 userId) { CLastFramesMgr::GetInstance()->LoadUser(userId); }

void CLogicLoadCameraFrameImg::slot_GetDeviceListItemBkImg(QString astrDeviceID) {
    QString path;
    // Silent when the store has no thumbnail path for the camera or the file cannot be read, so
    // the receiver keeps whatever cover it already has.
    if (!CLastFramesMgr::GetInstance()->GetThumbPath(astrDeviceID, &path)) return;
    QImage image(path);
    if (image.isNull()) return;
    image = image.convertToFormat(QImage::Format_RGB32);
    DrawMask(&image);
    emit signal_updateDeviceListItemBKImg(astrDeviceID, image);
}

void CLogicLoadCameraFrameImg::slot_GetCameraShowFailBkImg(QString astrDeviceID) {
    QString path;
    if (!CLastFramesMgr::GetInstance()->GetFramePath(astrDeviceID, &path)) return;
    QImage image(path);
    if (image.isNull()) return;
    image = image.convertToFormat(QImage::Format_RGB32);
    DrawMask(&image);
    // Cached before emitting, so a later GetCachedFrameImage call finds the picture without
    // another disk read.
    PutIntoCache(astrDeviceID, image);
    emit signal_updateCameraShowFailBkImg(astrDeviceID, image);
}

void CLogicLoadCameraFrameImg::slot_SaveCameraOneFrame(QString astrDeviceID, QByteArray abyteData, int aiW, int aiH,
                                                       bool abIsYUV) {
    // The sizes come with the frame; a frame that does not fit its bytes is dropped.
    if (!IsFrameSizeValid(abyteData.size(), aiW, aiH, abIsYUV)) return;
    const auto* data = reinterpret_cast<const uint8_t*>(abyteData.constData());
    QImage image;
    if (abIsYUV) {
        image = QImage(aiW, aiH, QImage::Format_RGB32);
        if (image.isNull()) return;  // allocation failed
        image.fill(Qt::black);  // the converter leaves an odd last column and row alone
        // The planes lie back to back: Y at offset 0, U at width*height, and V right after U. For
        // 4 x 2 that puts Y at 0..7, U at 8..9 and V at 10..11.
        const qint64 lumaBytes = qint64(aiW) * aiH;
        ConvertI420ToRGB32(data, data + lumaBytes, data + lumaBytes + ChromaPlaneBytes(aiW, aiH), image.bits(), aiW,
                           aiH);
    } else {
        // Wraps the caller's bytes with a stride of four bytes per pixel; copy() then gives the
        // image its own pixels, independent of abyteData's buffer.
        image = QImage(data, aiW, aiH, aiW * 4, QImage::Format_RGB32).copy();
        if (image.isNull()) return;  // allocation failed
    }

    CLastFramesMgr* store = CLastFramesMgr::GetInstance();
    const QString path = GetLastFrameImagePath(store->GetUserId(), astrDeviceID);
    // The store learns the new path only when the PNG was fully written.
    if (savePng(image, path)) store->SetFramePath(astrDeviceID, path);

    QImage thumb = image.scaled(ThumbWidth, ThumbHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Thumbnail and cached frame both come from the unmasked image. Painting on masked detaches it
    // from image through implicit sharing, so the saved full frame stays unmasked.
    QImage masked = image;
    DrawMask(&masked);
    PutIntoCache(astrDeviceID, masked);
    // The thumbnail is saved before the mask is drawn on it, matching slot_GetDeviceListItemBkImg,
    // which masks thumbnails after loading them. Its save result is not checked.
    savePng(thumb, GetLastFrameThumbPath(store->GetUserId(), astrDeviceID));
    DrawMask(&thumb);
    emit signal_updateDeviceListItemBKImg(astrDeviceID, thumb);
}

void CLogicLoadCameraFrameImg::slot_updateLastFrameMgr(QSet<QString> aAllDeviceID) {
    // Converted to a std::set of the ids to keep, the form RemoveFramesExcept takes.
    std::set<QString> keep(aAllDeviceID.cbegin(), aAllDeviceID.cend());
    CLastFramesMgr::GetInstance()->RemoveFramesExcept(keep);
}
