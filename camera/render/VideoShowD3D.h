#pragma once
// The hardware video renderer: a presentation window over the video widget and a render
// thread that draws the latest frame letter-boxed, with an overlay strip, the bit-rate
// text and three lines of camera information.
#include <QPointer>
#include <QRect>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "camera/render/LatestPicture.h"
#include "camera/render/RenderWindowThread.h"
#include "platform/d3d/Direct3D9.h"
#include "platform/d3d/PresentWindow.h"

class QWidget;

// The aspect-fit rule of every video surface: the picture of a w x h frame centred in a
// W x H area, as large as it fits. An empty rectangle when any size is 0.
QRect AspectFitRect(int W, int H, int w, int h);

class IVideoShowD3DCallBack {
public:
    virtual ~IVideoShowD3DCallBack() = default;
    // The device cannot be made or remade; called on the render thread, which then ends.
    virtual void OnD3DNotSupport() = 0;
};

class CVideoShowD3D {
public:
    // Dirty flags: work for the render thread.
    enum : unsigned {
        FLAG_INIT = 0x01,
        FLAG_SURFACE = 0x02,
        FLAG_COPY = 0x04,
        FLAG_REPAINT = 0x10,
        FLAG_RESIZE = 0x20,
        FLAG_BITRATE = 0x40,
    };
    static constexpr QRgb kBackground = 0xff201c17;  // rgb(32, 28, 23)

    CVideoShowD3D();
    virtual ~CVideoShowD3D();
    CVideoShowD3D(const CVideoShowD3D&) = delete;
    CVideoShowD3D& operator=(const CVideoShowD3D&) = delete;

    // Makes the (hidden) window over `parent` at `rect` and starts the render thread.
    // True at once when started already.
    virtual bool Create(QWidget* parent, const QRect& rect, IVideoShowD3DCallBack* callback, int exStyle);
    // Stops and joins the render thread, releases every device object and the buffers,
    // destroys the window.
    virtual void Destroy();

    void ShowWindow(bool show);
    // Decoder thread: copies the I420 frame (width*height*3/2 bytes) into the renderer's newest
    // picture; it never waits for the render thread or a lender of the frame. Frames longer than
    // that or shorter than their planes are dropped.
    void SetFrame(const uint8_t* data, int length, int width, int height,
                  std::shared_ptr<const void> keeper = nullptr);
    // The same with planes laid out as `layout` says; `length` must cover them.
    void SetFrame(const uint8_t* data, int length, int width, int height, const I420Layout& layout,
                  std::shared_ptr<const void> keeper = nullptr);
    // GUI thread: the window's new place in the parent.
    void SetPosition(const QRect& rect);

    // Lends the newest frame until UnlockFrame (the decoder thread goes on meanwhile).
    void LockFrame();
    void UnlockFrame() { m_frameLock.unlock(); }
    // Under LockFrame: the lent I420 picture (null when none) and its buffer (its Y plane; the
    // picture says where the other planes are).
    const I420Picture* LentFrame() const { return m_frames.Current(); }
    uint8_t* FrameBuffer() const;
    // Any thread: the size of the newest frame offered and of its buffer.
    int FrameWidth() const { return m_frameWidth.load(); }
    int FrameHeight() const { return m_frameHeight.load(); }
    int FrameSize() const { return m_frameSize.load(); }
    // Frames taken in by SetFrame so far, and distinct frames copied to the surface to be drawn.
    uint64_t FrameCount() const { return m_frames.PutCount(); }
    uint64_t DrawnFrameCount() const { return m_drawnFrames.load(); }

    bool NoFrame() const { return m_noFrame; }
    void SetNoFrame() { m_noFrame = true; }
    void SetShowOverlay(bool show) { m_showOverlay = show; }
    bool ShowOverlay() const { return m_showOverlay; }
    // Stores a changed bit rate and asks for a new text; equal values change nothing.
    void SetBitRate(int bitRate);
    bool ToggleShowInfo();
    bool ShowInfo() const { return m_showInfo; }
    void SetInfoText(const QString& line1, const QString& line2, const QString& line3);

    // For tests and diagnostics.
    QString BitRateText() const;
    QRect DestRect() const;
    unsigned Flags() const { return m_flags.load(); }
    bool IsRunning() const { return m_host.IsRunning(); }
    bool HasDevice() const { return m_hasDevice; }
    bool UsesYV12() const { return m_yv12; }
    int RenderCount() const { return m_renders; }
    int ResetCount() const { return m_resets; }
    // Passes of the render thread's loop and the sleeps it took between them: a pass whose frame
    // could not be copied goes on without a sleep at most once in a row.
    uint64_t PassCount() const { return m_passes.load(); }
    uint64_t SleepCount() const { return m_sleeps.load(); }
    d3d::PresentWindow* Window() const { return m_host.Window(); }

protected:
    virtual void RenderThreadProc();
    // Events of the presentation window (GUI thread): shown or resized, it must be drawn again.
    virtual void WndProc();
    virtual void Render();

private:
    bool InitD3D();
    void ReleaseAll();
    bool CreateFrameSurface();
    bool CopyFrameToSurface();
    void ComputeDestRect();
    bool ResetDevice(int width, int height);
    bool CreateInfoTexture();
    QSize WindowSize() const { return m_host.WindowSize(); }
    void SetFlag(unsigned f) { m_flags.fetch_or(f); }
    void ClearFlag(unsigned f) { m_flags.fetch_and(~f); }
    bool HasFlag(unsigned f) const { return (m_flags.load() & f) != 0; }
    void Sleep(std::chrono::milliseconds ms) { m_host.Sleep(ms); }

    CRenderWindowThread m_host;  // window and thread
    IVideoShowD3DCallBack* m_callback = nullptr;

    // device objects (render thread only)
    std::unique_ptr<d3d::Direct3D9> m_d3d;
    std::unique_ptr<d3d::Device> m_device;
    std::unique_ptr<d3d::Surface> m_surface;
    std::unique_ptr<d3d::Font> m_font;
    std::unique_ptr<d3d::Texture> m_gradient;
    std::unique_ptr<d3d::Texture> m_infoTexture;
    std::unique_ptr<d3d::Sprite> m_sprite;
    d3d::PresentParameters m_params;
    float m_overlayScale = 1.0f;
    float m_overlayPos[3] = {0, 0, 0};
    std::atomic<bool> m_hasDevice{false};

    std::atomic<unsigned> m_flags{0};

    // The newest frame; its readers (the render thread, lenders) hold m_frameLock.
    LatestPictureSlot m_frames;
    std::recursive_mutex m_frameLock;
    std::atomic<int> m_frameWidth{0};
    std::atomic<int> m_frameHeight{0};
    std::atomic<int> m_frameSize{0};

    mutable std::mutex m_rectsLock;  // the destination and text rectangles, for readers off the thread
    QRect m_dest;
    QRect m_textRect;
    std::atomic<bool> m_noFrame{true};
    bool m_yv12 = false;
    bool m_linear = false;

    // RGB conversion when the device has no YV12 surfaces (render thread)
    std::unique_ptr<uint8_t[]> m_rgb;
    uint16_t m_rgbWidth = 0;
    uint16_t m_rgbHeight = 0;

    std::atomic<bool> m_showOverlay{true};
    std::atomic<int> m_bitRate{0};
    mutable std::mutex m_textLock;
    QString m_bitRateText;
    QString m_info[3];
    std::atomic<bool> m_showInfo{false};

    std::atomic<int> m_renders{0};
    std::atomic<uint64_t> m_drawnFrames{0};
    uint64_t m_drawnSerial = 0;  // render thread
    std::atomic<int> m_resets{0};
    std::atomic<uint64_t> m_passes{0};
    std::atomic<uint64_t> m_sleeps{0};
    bool m_surfaceFilled = false;  // the surface holds a copied frame
    bool m_surfaceFailLogged = false;
    bool m_skippedSleep = false;
};
