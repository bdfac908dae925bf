#pragma once
// The live picture of one camera: decoded I420 frames from the engine's decoder thread,
// shown letter-boxed on a dark background through the hardware renderer, or, once the
// renderer has reported that it cannot work here, converted and painted by the widget.
//
// The decoder thread only stores the newest picture (LatestPictureSlot); it never waits for
// painting or for a lender of the frame, and at most one repaint request is on its way per
// widget. Painting converts the picture at the size it is shown at: the decoder thread scales
// the planes to the size last drawn as it hands a picture over (LatestPictureSlot::SetShownSize),
// and painting scales them itself only when the size has changed since.
#include <QImage>
#include <QRect>
#include <QWidget>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "camera/render/LatestPicture.h"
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
    // it is copied before the call returns, which never waits for the GUI thread.
    // With a keeper, the bytes stay alive and unchanged while it lives and are kept instead of a
    // copy (LatestPictureSlot::Put).
    void ShowVideoFrame(const uint8_t* data, int length, int width, int height,
                        std::shared_ptr<const void> keeper = nullptr);
    // The same with planes laid out as `layout` says (a decoder's picture with the rows it codes
    // beyond the picture shown); `length` must cover them.
    void ShowVideoFrame(const uint8_t* data, int length, int width, int height, const I420Layout& layout,
                        std::shared_ptr<const void> keeper = nullptr);
    // Pictures taken in by ShowVideoFrame so far, and distinct pictures drawn (either mode);
    // any thread.
    uint64_t VideoFrameCount() const;
    uint64_t DrawnFrameCount() const { return m_drawnFrames.load() + m_render.DrawnFrameCount(); }
    void ClearVideoFrame();
    bool HasVideoFrame();

    // Lends the current frame: packed I420 (yuv true) while the renderer draws, RGB32 (yuv false)
    // in software mode. Always pair with UnlockVideoFrame. Decoding goes on meanwhile; in
    // software mode this widget's painting keeps its last picture until the unlock.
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
    void hideEvent(QHideEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    CVideoShowD3D m_render;
    std::atomic<bool> m_bD3DMode{true};
    std::atomic<bool> m_bStarted{false};

    // Software mode. The newest picture; its readers (painting, lenders) hold m_frameMutex.
    LatestPictureSlot m_frames;
    std::recursive_mutex m_frameMutex;
    // The lent RGB32 picture (under m_frameMutex, only while lent): converted from picture
    // m_rgbSerial.
    std::unique_ptr<uint8_t[]> m_rgb;
    int m_width = 0;
    int m_height = 0;
    uint64_t m_rgbSerial = 0;
    // The lent renderer's picture packed, when its planes are laid out otherwise (only while lent).
    std::unique_ptr<uint8_t[]> m_lentYuv;
    // GUI thread: the picture as painted, converted at the size of the fit rectangle (rounded
    // up to even sizes), and the planes it scaled itself when the picture did not come scaled to
    // that size.
    QImage m_shown;
    QRect m_shownRect;
    uint64_t m_shownSerial = 0;
    std::vector<uint8_t> m_scaled;
    std::atomic<bool> m_repaintQueued{false};
    std::atomic<uint64_t> m_drawnFrames{0};
    bool m_retryQueued = false;

    void RequestRepaint();
    // GUI thread: brings m_shown up to the newest picture; false when a lender holds the frame.
    bool RefreshShownPicture();

    enum class Locked { None, Renderer, Software };
    Locked m_locked = Locked::None;
};
