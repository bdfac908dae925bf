#include "camera/render/UICameraShowWidget.h"

#include <QMouseEvent>
#include <QPainter>

#include <climits>

#include "camera/render/YuvToRgb.h"

CUICameraShowWidget::CUICameraShowWidget(QWidget* parent) : QWidget(parent), m_size(size()) {
    // Automatic connection: emitted on the render thread, run on the GUI thread.
    connect(this, &CUICameraShowWidget::signal_onD3DNotSupport, this, &CUICameraShowWidget::slot_onD3DNotSupport);
}

CUICameraShowWidget::~CUICameraShowWidget() { StopVideoRender(); }

void CUICameraShowWidget::StartVideoRender() {
    m_render.Create(this, QRect(0, 0, width(), height()), this, 0);
    m_render.ShowWindow(true);
    m_bStarted = true;
}

void CUICameraShowWidget::StopVideoRender() {
    m_bStarted = false;
    m_render.Destroy();
}

void CUICameraShowWidget::ShowVideoFrame(const uint8_t* data, int length, int width, int height) {
    if (m_bD3DMode) {
        m_render.SetFrame(data, length, width, height);
        return;
    }
    if (!data || width <= 0 || height <= 0 || width > 0xffff || height > 0xffff) return;
    // A frame shorter than its planes would be read past its end.
    const int64_t wh = static_cast<int64_t>(width) * height;
    if (length < wh * 5 / 4 + static_cast<int64_t>(width / 2) * (height / 2) || wh * 4 > INT_MAX) return;
    {
        std::lock_guard<std::recursive_mutex> g(m_frameMutex);
        if (width != m_width || height != m_height || !m_image) {
            m_image.reset();
            m_rgb.reset(new uint8_t[wh * 4]());
            m_image.reset(new QImage(m_rgb.get(), width, height, width * 4, QImage::Format_RGB32));
            m_width = width;
            m_height = height;
            m_fitRect = AspectFitRect(m_size.width(), m_size.height(), width, height);
        }
        ConvertI420ToRGB32(data, data + wh, data + wh * 5 / 4, m_rgb.get(), width, height);
    }
    QMetaObject::invokeMethod(this, "update", Qt::QueuedConnection);
}

void CUICameraShowWidget::ClearVideoFrame() {
    if (m_bD3DMode) m_render.SetNoFrame();
}

bool CUICameraShowWidget::HasVideoFrame() {
    if (m_bD3DMode) return !m_render.NoFrame();
    std::lock_guard<std::recursive_mutex> g(m_frameMutex);
    return m_image != nullptr;
}

uint8_t* CUICameraShowWidget::LockVideoFrame(int& width, int& height, int& size, bool& yuv) {
    if (m_bD3DMode) {
        m_render.LockFrame();
        m_locked = Locked::Renderer;
        width = m_render.FrameWidth();
        height = m_render.FrameHeight();
        size = m_render.FrameBuffer() ? m_render.FrameSize() : 0;
        yuv = true;
        return m_render.FrameBuffer();
    }
    m_frameMutex.lock();
    m_locked = Locked::Software;
    width = m_width;
    height = m_height;
    size = m_rgb ? m_width * m_height * 4 : 0;
    yuv = false;
    return m_rgb.get();
}

void CUICameraShowWidget::UnlockVideoFrame() {
    const Locked l = m_locked;
    m_locked = Locked::None;
    if (l == Locked::Renderer) m_render.UnlockFrame();
    if (l == Locked::Software) m_frameMutex.unlock();
}

QImage CUICameraShowWidget::GrabVideoFrame() {
    if (!HasVideoFrame()) return QImage();
    int width = 0, height = 0, size = 0;
    bool yuv = false;
    const uint8_t* data = LockVideoFrame(width, height, size, yuv);
    QImage image;
    if (data && width > 0 && height > 0 && size > 0) {
        const int64_t wh = static_cast<int64_t>(width) * height;
        const int64_t need = yuv ? wh * 5 / 4 + static_cast<int64_t>(width / 2) * (height / 2) : wh * 4;
        if (size >= need) {
            if (yuv) {
                image = QImage(width, height, QImage::Format_RGB32);
                if (!image.isNull())
                    ConvertI420ToRGB32(data, data + wh, data + wh * 5 / 4, image.bits(), width, height);
            } else {
                image = QImage(data, width, height, width * 4, QImage::Format_RGB32).copy();
            }
        }
    }
    UnlockVideoFrame();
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
    std::lock_guard<std::recursive_mutex> g(m_frameMutex);
    return m_fitRect;
}

void CUICameraShowWidget::OnD3DNotSupport() { emit signal_onD3DNotSupport(); }

void CUICameraShowWidget::slot_onD3DNotSupport() {
    m_bD3DMode = false;
    StopVideoRender();
}

void CUICameraShowWidget::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    std::lock_guard<std::recursive_mutex> g(m_frameMutex);
    m_size = size();
    if (m_bD3DMode) {
        m_render.SetPosition(QRect(0, 0, width(), height()));
        return;
    }
    if (m_image) m_fitRect = AspectFitRect(width(), height(), m_width, m_height);
}

void CUICameraShowWidget::paintEvent(QPaintEvent*) {
    if (m_bD3DMode) return;
    std::lock_guard<std::recursive_mutex> g(m_frameMutex);
    if (!m_image) return;
    QPainter p(this);
    p.fillRect(rect(), QColor(32, 28, 23));
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.drawImage(m_fitRect, *m_image);
}

void CUICameraShowWidget::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) emit signal_videoshowDoubleClick();
    QWidget::mouseDoubleClickEvent(e);
}
