#pragma once
// The video picture of the alert player: decoded I420 frames from the player's threads, shown
// letter-boxed on a dark background through the 2-D renderer (CVideoShowDDraw), or, once the
// renderer has reported that its driver cannot be used, converted and painted by the widget
// itself. Each StartVideoRender tries the renderer again.
//
// Threads: ShowVideoFrame on the player's display thread (it never waits for the GUI thread);
// everything else on the GUI thread.
#include <QImage>
#include <QRect>
#include <QWidget>

#include <atomic>
#include <mutex>
#include <vector>

#include "camera/render/LatestPicture.h"
#include "camera/render/VideoShowDDraw.h"

class CUICameraShowWidgetDDraw : public QWidget, public IVideoShowDDrawCallBack {
    Q_OBJECT
public:
    explicit CUICameraShowWidgetDDraw(QWidget* parent = nullptr);
    ~CUICameraShowWidgetDDraw() override;

    void StartVideoRender();
    void StopVideoRender();
    bool IsVideoRenderStarted() const { return m_bStarted; }

    // `data` is packed I420 of width*height*3/2 bytes; copied before the call returns.
    void ShowVideoFrame(const uint8_t* data, int length, int width, int height);
    void ClearVideoFrame();

    bool IsDDrawMode() const { return m_bDDrawMode; }
    // Pictures taken in and distinct pictures drawn so far (either mode); any thread.
    uint64_t VideoFrameCount() const { return m_frames.PutCount() + m_render.FrameCount(); }
    uint64_t DrawnFrameCount() const { return m_drawnFrames.load() + m_render.DrawnFrameCount(); }
    // Software mode: where the picture goes in widget coordinates.
    QRect FitRect() const { return m_fitRect; }
    CVideoShowDDraw& Renderer() { return m_render; }

    // IVideoShowDDrawCallBack; render thread
    void OnDDrawNotSupport() override;

signals:
    void signal_OnDDrawNotSupport();
    void signal_videoshowDoubleClick();
    // A repaint asked for from any thread (RequestRepaint); runs on the GUI thread.
    void signal_RepaintRequested();

public slots:
    void slot_OnDDrawNotSupport();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    void RequestRepaint();

    CVideoShowDDraw m_render;
    std::atomic<bool> m_bDDrawMode{true};
    std::atomic<bool> m_bStarted{false};

    // Software mode: the newest picture (its reader, painting, holds m_frameMutex) and the
    // picture as painted, converted at the size of the fit rectangle.
    LatestPictureSlot m_frames;
    std::mutex m_frameMutex;
    QImage m_shown;
    QRect m_fitRect;
    uint64_t m_shownSerial = 0;
    bool m_cleared = false;  // ClearVideoFrame: the fit rectangle is black until the next picture
    std::vector<uint8_t> m_scaled;
    std::atomic<bool> m_repaintQueued{false};
    std::atomic<uint64_t> m_drawnFrames{0};
};
