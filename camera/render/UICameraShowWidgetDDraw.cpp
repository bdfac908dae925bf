#include "camera/render/UICameraShowWidgetDDraw.h"

#include <QMouseEvent>
#include <QPainter>

#include "camera/render/VideoShowD3D.h"
#include "camera/render/YuvToRgb.h"

CUICameraShowWidgetDDraw::CUICameraShowWidgetDDraw(QWidget* parent) : QWidget(parent) {
    // Automatic connection: emitted on the render thread, run on the GUI thread.
    connect(this, &CUICameraShowWidgetDDraw::signal_OnDDrawNotSupport, this,
            &CUICameraShowWidgetDDraw::slot_OnDDrawNotSupport);
    // Made here, on the GUI thread, before any picture comes: a request from a decoding thread
    // only emits (a queued call of a function made on that thread would hand the function
    // between the threads under Qt's own locks, which the race checker does not see).
    connect(
        this, &CUICameraShowWidgetDDraw::signal_RepaintRequested, this,
        [this] {
            m_repaintQueued = false;
            update();
        },
        Qt::QueuedConnection);
}

CUICameraShowWidgetDDraw::~CUICameraShowWidgetDDraw() { StopVideoRender(); }

void CUICameraShowWidgetDDraw::StartVideoRender() {
    m_bDDrawMode = true;
    m_render.Create(this, QRect(0, 0, width(), height()), this);
    m_render.ShowWindow(true);
    m_bStarted = true;
}

void CUICameraShowWidgetDDraw::StopVideoRender() {
    m_bStarted = false;
    m_render.Destroy();
}

void CUICameraShowWidgetDDraw::ShowVideoFrame(const uint8_t* data, int length, int width, int height) {
    if (m_bDDrawMode) {
        m_render.SetFrame(data, length, width, height);
        return;
    }
    if (!m_frames.Put(data, length, width, height)) return;
    RequestRepaint();
}

void CUICameraShowWidgetDDraw::RequestRepaint() {
    // One request on its way at most; pictures arriving meanwhile are drawn by it.
    if (m_repaintQueued.exchange(true)) return;
    emit signal_RepaintRequested();
}

void CUICameraShowWidgetDDraw::ClearVideoFrame() {
    if (m_bDDrawMode) {
        m_render.SetNoFrame();
        return;
    }
    // No repaint is asked for: the next one shows black where the picture was.
    std::lock_guard<std::mutex> g(m_frameMutex);
    if (!m_shown.isNull()) m_shown.fill(Qt::black);
    m_cleared = true;
}

void CUICameraShowWidgetDDraw::OnDDrawNotSupport() { emit signal_OnDDrawNotSupport(); }

void CUICameraShowWidgetDDraw::slot_OnDDrawNotSupport() {
    m_bDDrawMode = false;
    StopVideoRender();
}

void CUICameraShowWidgetDDraw::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (m_bDDrawMode) m_render.SetPosition(QRect(0, 0, width(), height()));
}

void CUICameraShowWidgetDDraw::paintEvent(QPaintEvent*) {
    if (m_bDDrawMode) return;
    QPainter p(this);
    p.fillRect(rect(), QColor(32, 28, 23));
    std::lock_guard<std::mutex> g(m_frameMutex);
    const I420Picture* picture = m_frames.Take();
    if (!picture) return;
    const QRect fit = AspectFitRect(width(), height(), picture->width, picture->height);
    if (fit.width() < 2 || fit.height() < 2) return;
    const bool fresh = picture->serial != m_shownSerial;
    if (fresh) m_cleared = false;
    if (fresh || fit != m_fitRect) {
        // Converted at the size it is shown; even sizes for the 2 x 2 blocks.
        const QSize size((fit.width() + 1) & ~1, (fit.height() + 1) & ~1);
        if (m_shown.size() != size) m_shown = QImage(size, QImage::Format_RGB32);
        if (m_shown.isNull()) return;
        ConvertI420ToRGB32Scaled(picture->Y(), picture->YStride(), picture->U(), picture->UStride(), picture->V(),
                                 picture->VStride(), picture->width, picture->height, m_shown.bits(), size.width(),
                                 size.height(), m_scaled);
        if (m_cleared) m_shown.fill(Qt::black);
        if (fresh) ++m_drawnFrames;
        m_shownSerial = picture->serial;
        m_fitRect = fit;
    }
    p.drawImage(fit.topLeft(), m_shown, QRect(QPoint(0, 0), fit.size()));
}

void CUICameraShowWidgetDDraw::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) emit signal_videoshowDoubleClick();
    QWidget::mouseDoubleClickEvent(e);
}
