#include "camera/render/UICameraShowWidget.h"

#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QTimer>


#include "camera/render/YuvToRgb.h"

CUICameraShowWidget::CUICameraShowWidget(QWidget* parent)
    : QWidget(parent), m_pacer(RepaintPacer::ForGuiThread()), m_pacerAlive(m_pacer) {
    // Automatic connection: emitted on the render thread, run on the GUI thread.
    connect(this, &CUICameraShowWidget::signal_onD3DNotSupport, this, &CUICameraShowWidget::slot_onD3DNotSupport);
}

CUICameraShowWidget::~CUICameraShowWidget() {
    StopVideoRender();
    if (m_pacerAlive) m_pacerAlive->Forget(this);
}

void CUICameraShowWidget::StartVideoRender() {
    m_render.Create(this, QRect(0, 0, width(), height()), this, 0);
    m_render.ShowWindow(true);
    m_bStarted = true;
}

void CUICameraShowWidget::StopVideoRender() {
    m_bStarted = false;
    m_render.Destroy();
}

void CUICameraShowWidget::ShowVideoFrame(const uint8_t* data, int length, int width, int height,
                                         std::shared_ptr<const void> keeper) {
    if (m_bD3DMode) {
        m_render.SetFrame(data, length, width, height, std::move(keeper));
        return;
    }
    // A frame shorter than its planes would be read past its end.
    if (!m_frames.Put(data, length, width, height, std::move(keeper))) return;
    RequestRepaint();
}

void CUICameraShowWidget::ShowVideoFrame(const uint8_t* data, int length, int width, int height,
                                         const I420Layout& layout, std::shared_ptr<const void> keeper) {
    if (m_bD3DMode) {
        m_render.SetFrame(data, length, width, height, layout, std::move(keeper));
        return;
    }
    if (!m_frames.Put(data, length, width, height, layout, std::move(keeper))) return;
    RequestRepaint();
}

uint64_t CUICameraShowWidget::VideoFrameCount() const { return m_frames.PutCount() + m_render.FrameCount(); }

void CUICameraShowWidget::RequestRepaint() {
    // One request on its way at most; pictures arriving meanwhile are drawn by it.
    if (m_repaintQueued.exchange(true)) return;
    m_pacer->Request(this);
}

void CUICameraShowWidget::PaintRequested() {
    m_repaintQueued = false;
    // A picture in the place of the one shown is painted there at once, alone (the bars around
    // it stay as they are), without a second turn of the event loop; anything else repaints the
    // whole widget.
    if (m_shownSerial != 0 && FitRect() == m_shownRect) repaint(m_shownRect);
    else update();
}

void CUICameraShowWidget::ClearVideoFrame() {
    if (m_bD3DMode) m_render.SetNoFrame();
}

bool CUICameraShowWidget::HasVideoFrame() {
    if (m_bD3DMode) return !m_render.NoFrame();
    return m_frames.HasPicture();
}

uint8_t* CUICameraShowWidget::LockVideoFrame(int& width, int& height, int& size, bool& yuv) {
    if (m_bD3DMode) {
        m_render.LockFrame();
        m_locked = Locked::Renderer;
        const I420Picture* picture = m_render.LentFrame();
        width = picture ? picture->width : m_render.FrameWidth();
        height = picture ? picture->height : m_render.FrameHeight();
        size = picture ? picture->size : 0;
        yuv = true;
        if (picture && !picture->IsPacked()) {
            // Lenders read packed I420: a picture laid out otherwise is lent as a packed copy.
            m_lentYuv.reset(new uint8_t[static_cast<size_t>(picture->size)]());
            picture->layout.CopyToPacked(picture->Bytes(), picture->width, picture->height, m_lentYuv.get());
            return m_lentYuv.get();
        }
        return m_render.FrameBuffer();
    }
    m_frameMutex.lock();
    m_locked = Locked::Software;
    const I420Picture* picture = m_frames.Take();
    if (picture && picture->serial != m_rgbSerial) {
        if (!m_rgb || picture->width != m_width || picture->height != m_height) {
            m_rgb.reset(new uint8_t[static_cast<size_t>(picture->width) * picture->height * 4]());
            m_width = picture->width;
            m_height = picture->height;
        }
        ConvertI420ToRGB32(picture->Y(), picture->YStride(), picture->U(), picture->UStride(), picture->V(),
                           picture->VStride(), m_rgb.get(), m_width, m_height);
        m_rgbSerial = picture->serial;
    }
    width = m_width;
    height = m_height;
    size = m_rgb ? m_width * m_height * 4 : 0;
    yuv = false;
    return m_rgb.get();
}

void CUICameraShowWidget::UnlockVideoFrame() {
    const Locked l = m_locked;
    m_locked = Locked::None;
    if (l == Locked::Renderer) {
        m_lentYuv.reset();
        m_render.UnlockFrame();
    }
    if (l == Locked::Software) {
        // The full-size copy is only for lenders, which are rare (a snapshot, the last picture
        // kept at close): it goes with the lend rather than staying with every cell ever lent.
        m_rgb.reset();
        m_rgbSerial = 0;
        m_frameMutex.unlock();
    }
}

QImage CUICameraShowWidget::GrabVideoFrame() {
    if (!HasVideoFrame()) return QImage();
    // The frame's bytes are copied under the renderer's lock and converted after it, so that the
    // decode thread waits only for a copy.
    int width = 0, height = 0, size = 0;
    bool yuv = false;
    QByteArray copy;
    const uint8_t* data = LockVideoFrame(width, height, size, yuv);
    if (data && width > 0 && height > 0 && size > 0) {
        const int64_t wh = static_cast<int64_t>(width) * height;
        const int64_t need = yuv ? wh * 5 / 4 + static_cast<int64_t>(width / 2) * (height / 2) : wh * 4;
        if (size >= need) copy = QByteArray(reinterpret_cast<const char*>(data), static_cast<int>(need));
    }
    UnlockVideoFrame();
    if (copy.isEmpty()) return QImage();
    const auto* bytes = reinterpret_cast<const uint8_t*>(copy.constData());
    if (!yuv) return QImage(bytes, width, height, width * 4, QImage::Format_RGB32).copy();
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull()) return QImage();
    const int64_t wh = static_cast<int64_t>(width) * height;
    ConvertI420ToRGB32(bytes, bytes + wh, bytes + wh * 5 / 4, image.bits(), width, height);
    return image;
}

void CUICameraShowWidget::SetShowOverlay(bool show) { m_render.SetShowOverlay(show); }

void CUICameraShowWidget::SetBitRate(int bitRate) {
    if (m_bD3DMode) m_render.SetBitRate(bitRate);
}

bool CUICameraShowWidget::ToggleShowCameraInfo() { return m_render.ToggleShowInfo(); }

void CUICameraShowWidget::SetCameraInfoText(const QString& line1, const QString& line2, const QString& line3) {
    m_render.SetInfoText(line1, line2, line3);
}

QRect CUICameraShowWidget::FitRect() {
    return AspectFitRect(width(), height(), m_frames.LatestWidth(), m_frames.LatestHeight());
}

void CUICameraShowWidget::OnD3DNotSupport() { emit signal_onD3DNotSupport(); }

void CUICameraShowWidget::slot_onD3DNotSupport() {
    m_bD3DMode = false;
    StopVideoRender();
}

void CUICameraShowWidget::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (m_bD3DMode) m_render.SetPosition(QRect(0, 0, width(), height()));
}

namespace {
// Converted in 2 x 2 blocks: even sizes, one column or row more than shown at most (never drawn).
QSize EvenSize(const QSize& s) { return QSize((s.width() + 1) & ~1, (s.height() + 1) & ~1); }
}  // namespace

const I420Picture* CUICameraShowWidget::TakeShownPicture() {
    const I420Picture* picture = m_frames.Take();
    if (!picture) return nullptr;
    const QRect fit = AspectFitRect(width(), height(), picture->width, picture->height);
    if (fit.width() < 2 || fit.height() < 2) return nullptr;
    // The next pictures come scaled to this size (none at the picture's own size).
    const QSize size = EvenSize(fit.size());
    if (size != QSize(picture->width, picture->height)) m_frames.SetShownSize(size.width(), size.height());
    else m_frames.SetShownSize(0, 0);
    if (picture->serial != m_shownSerial) ++m_drawnFrames;
    m_shownSerial = picture->serial;
    m_shownRect = fit;
    return picture;
}

bool CUICameraShowWidget::PlanesAt(const I420Picture& picture, const QSize& size, Planes* planes) {
    const int w = size.width(), h = size.height();
    const uint8_t* y = nullptr;
    if (picture.shownWidth == w && picture.shownHeight == h) {
        y = picture.shown.data();  // scaled by the decoder thread as it handed the picture over
    } else if (w == picture.width && h == picture.height) {
        *planes = Planes{picture.Y(), picture.YStride(), picture.U(), picture.UStride(), picture.V(), picture.VStride()};
        return true;
    } else {
        const size_t bytes = ScaledI420Bytes(w, h);
        if (bytes == 0) return false;
        m_scaled.resize(bytes);
        if (!ScaleI420(picture.Y(), picture.YStride(), picture.U(), picture.UStride(), picture.V(), picture.VStride(),
                       picture.width, picture.height, m_scaled.data(), w, h))
            return false;
        y = m_scaled.data();
    }
    const size_t wh = static_cast<size_t>(w) * h;
    *planes = Planes{y, w, y + wh, w / 2, y + wh * 5 / 4, w / 2};
    return true;
}

bool CUICameraShowWidget::ConvertIntoPaintedImage(QPainter& p, const QRegion& region, const Planes& planes) {
    const QRect& r = m_shownRect;
    // All of the picture is to be painted: nothing of it is clipped away.
    if (!(QRegion(r) - region).isEmpty()) return false;
    // Painting goes into a 32-bit image at 1:1 (the window's backing store, a rendered image).
    QPaintEngine* engine = p.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster) return false;
    QPaintDevice* device = engine->paintDevice();
    if (!device || device->devType() != QInternal::Image) return false;
    auto* image = static_cast<QImage*>(device);
    if (image->format() != QImage::Format_RGB32 && image->format() != QImage::Format_ARGB32_Premultiplied)
        return false;
    // Shared bytes would be copied by a write; the paint engine writes where it began.
    if (!image->isDetached() || image->devicePixelRatio() != 1.0) return false;
    const QTransform& t = p.deviceTransform();
    if (t.type() > QTransform::TxTranslate) return false;
    const int dx = qRound(t.dx()), dy = qRound(t.dy());
    if (dx != t.dx() || dy != t.dy()) return false;
    const QRect target = r.translated(dx, dy);
    if (!image->rect().contains(target)) return false;
    const QRegion clip = engine->systemClip();
    if (!clip.isEmpty() && !(QRegion(target) - clip).isEmpty()) return false;
    const ptrdiff_t stride = image->bytesPerLine();
    uint8_t* out = image->bits() + target.y() * stride + static_cast<ptrdiff_t>(target.x()) * 4;
    // The backing store is handed on to the display, not read again here.
    ConvertI420ToOpaqueRGB32Into(planes.y, planes.yStride, planes.u, planes.uStride, planes.v, planes.vStride, out,
                                 stride, r.width(), r.height(), true);
    return true;
}

void CUICameraShowWidget::hideEvent(QHideEvent* e) {
    // Nothing is drawn while hidden: the decoder thread need not scale pictures for it.
    m_frames.SetShownSize(0, 0);
    QWidget::hideEvent(e);
}

void CUICameraShowWidget::paintEvent(QPaintEvent* e) {
    if (m_bD3DMode) return;
    const QRect before = m_shownRect;
    std::unique_lock<std::recursive_mutex> lock(m_frameMutex, std::try_to_lock);
    const I420Picture* picture = lock.owns_lock() ? TakeShownPicture() : nullptr;
    if (!lock.owns_lock() && !m_retryQueued) {
        // A lender holds the frame: the last picture stays, the newest one comes a little later.
        m_retryQueued = true;
        QTimer::singleShot(20, this, [this] {
            m_retryQueued = false;
            update();
        });
    }
    if (m_shownSerial == 0) return;
    // The widget covers all of itself from now on: what lies behind it need not be painted.
    if (!testAttribute(Qt::WA_OpaquePaintEvent)) setAttribute(Qt::WA_OpaquePaintEvent, true);
    QPainter p(this);
    // The dark bars around the picture, then the picture at 1:1.
    const QColor background(32, 28, 23);
    const QRect& r = m_shownRect;
    const QRect area = e->region().boundingRect();
    // The picture moved or changed its size while only its old place was to be painted: the
    // rest of the widget follows at once.
    if (r != before && !area.contains(rect())) update();
    if (!r.contains(area)) {
        p.fillRect(QRect(0, 0, width(), r.top()), background);
        p.fillRect(QRect(0, r.bottom() + 1, width(), height() - r.bottom() - 1), background);
        p.fillRect(QRect(0, r.top(), r.left(), r.height()), background);
        p.fillRect(QRect(r.right() + 1, r.top(), width() - r.right() - 1, r.height()), background);
    }
    // Converted at the size it is shown: straight into what is painted when it takes the whole
    // picture 1:1 (no copy of the converted picture), else into m_shown, which is drawn.
    const QSize size = EvenSize(r.size());
    Planes planes;
    const bool converted = picture && PlanesAt(*picture, size, &planes);
    if (converted && ConvertIntoPaintedImage(p, e->region(), planes)) return;
    if (converted && (m_shownImageSerial != m_shownSerial || m_shown.size() != size)) {
        if (m_shown.size() != size) m_shown = QImage(size, QImage::Format_RGB32);
        if (m_shown.isNull()) return;
        ConvertI420ToOpaqueRGB32Into(planes.y, planes.yStride, planes.u, planes.uStride, planes.v, planes.vStride,
                                     m_shown.bits(), m_shown.bytesPerLine(), size.width(), size.height());
        m_shownImageSerial = m_shownSerial;
    }
    if (!m_shown.isNull()) p.drawImage(r.topLeft(), m_shown, QRect(QPoint(0, 0), r.size()));
}

void CUICameraShowWidget::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) emit signal_videoshowDoubleClick();
    QWidget::mouseDoubleClickEvent(e);
}
