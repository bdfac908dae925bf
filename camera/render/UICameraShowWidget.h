#pragma once
// The live picture of one camera: decoded I420 frames from the engine's decoder thread,
// shown letter-boxed on a dark background through the hardware renderer, or, once the
// renderer has reported that it cannot work here, converted and painted by the widget.
//
// The decoder thread only stores the newest picture (LatestPictureSlot); it never waits for
// painting or for a lender of the frame, and at most one repaint request is on its way per
// widget, paced with those of the other views (RepaintPacer). Painting converts the picture at
// the size it is shown at: the decoder thread scales the planes to the size last drawn as it
// hands a picture over (LatestPictureSlot::SetShownSize), and painting scales them itself only
// when the size has changed since.
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "camera/render/LatestPicture.h"
#include "camera/render/RepaintPacer.h"
#include "camera/render/VideoShowD3D.h"

class QPainter;

class CUICameraShowWidget : public QWidget, public IVideoShowD3DCallBack, public PacedView {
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
    // GUI thread: where the picture m_shownSerial is painted; the planes painting scaled itself
    // when the picture did not come scaled to the size painted; the picture converted at that
    // size (rounded up to even sizes) for painting that cannot convert it straight into what is
    // painted (picture m_shownImageSerial).
    QRect m_shownRect;
    uint64_t m_shownSerial = 0;
    std::vector<uint8_t> m_scaled;
    QImage m_shown;
    uint64_t m_shownImageSerial = 0;
    std::atomic<bool> m_repaintQueued{false};
    // The GUI thread's pacer of repaints (made before any picture comes; QPointer for the
    // destructor, in case the application went first).
    RepaintPacer* m_pacer = nullptr;
    QPointer<RepaintPacer> m_pacerAlive;
    std::atomic<uint64_t> m_drawnFrames{0};
    bool m_retryQueued = false;

    void RequestRepaint();
    void PaintRequested() override;
    // GUI thread, under m_frameMutex: takes the newest picture and places it (m_shownRect,
    // m_shownSerial); null when there is none to show.
    const I420Picture* TakeShownPicture();
    struct Planes {
        const uint8_t* y;
        int yStride;
        const uint8_t* u;
        int uStride;
        const uint8_t* v;
        int vStride;
    };
    // GUI thread, under m_frameMutex: the picture's planes at `size` (even): its own, scaled by
    // the decoder thread, or scaled here into m_scaled. False when they cannot be had.
    bool PlanesAt(const I420Picture& picture, const QSize& size, Planes* planes);
    // GUI thread, painting: converts the picture straight into the image being painted when all
    // of m_shownRect is to be painted there at 1:1 in 32-bit pixels; false, and nothing done,
    // otherwise.
    bool ConvertIntoPaintedImage(QPainter& p, const QRegion& region, const Planes& planes);

    enum class Locked { None, Renderer, Software };
    Locked m_locked = Locked::None;
};
