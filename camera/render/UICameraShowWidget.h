#pragma once
// The live picture of one camera: decoded I420 frames from the engine's decoder thread,
// shown letter-boxed on a dark background through the hardware renderer, or, once the
// renderer has reported that it cannot work here, converted and painted by the widget.
#include <QImage>
#include <QRect>
#include <QWidget>

#include <atomic>
#include <memory>
#include <mutex>

#include "camera/render/VideoShowD3D.h"

class CUICameraShowWidget : public QWidget, public IVideoShowD3DCallBack {
    Q_OBJECT
public:
    explicit CUICameraShowWidget(QWidget* parent = nullptr);
    ~CUICameraShowWidget() override;

    void StartVideoRender();
    void StopVideoRender();
    bool IsVideoRenderStarted() const { return m_bStarted; }

    // Decoder thread. `data` is packed I420 (Y, then U, then V) of width*height*3/2 bytes;
    // it is copied (or converted) before the call returns.
    void ShowVideoFrame(const uint8_t* data, int length, int width, int height);
    void ClearVideoFrame();
    bool HasVideoFrame();

    // Lends the current frame: I420 (yuv true) while the renderer draws, RGB32 (yuv false)
    // in software mode. Always pair with UnlockVideoFrame, and be brief.
    uint8_t* LockVideoFrame(int& width, int& height, int& size, bool& yuv);
    void UnlockVideoFrame();
    // A copy of the current frame as an RGB32 picture; null without a frame.
    QImage GrabVideoFrame();

    void SetShowOverlay(bool show);
    void SetBitRate(int bitRate);
    bool ToggleShowCameraInfo();
    void SetCameraInfoText(const QString& line1, const QString& line2, const QString& line3);

    bool IsD3DMode() const { return m_bD3DMode; }
    // Software mode: where the picture goes in widget coordinates.
    QRect FitRect();
    CVideoShowD3D& Renderer() { return m_render; }

    // IVideoShowD3DCallBack; render thread
    void OnD3DNotSupport() override;

signals:
    void signal_onD3DNotSupport();
    void signal_videoshowDoubleClick();

public slots:
    void slot_onD3DNotSupport();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    CVideoShowD3D m_render;
    std::atomic<bool> m_bD3DMode{true};
    std::atomic<bool> m_bStarted{false};

    // software frame, under m_frameMutex
    std::recursive_mutex m_frameMutex;
    std::unique_ptr<uint8_t[]> m_rgb;
    std::unique_ptr<QImage> m_image;
    int m_width = 0;
    int m_height = 0;
    QRect m_fitRect;
    QSize m_size;  // the widget's size as the decoder thread may read it

    enum class Locked { None, Renderer, Software };
    Locked m_locked = Locked::None;
};
