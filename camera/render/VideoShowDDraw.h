#pragma once
// The 2-D video renderer of the alert player: a presentation window over its video widget and a
// render thread that draws the latest frame letter-boxed on a dark background through the
// DirectDraw layer (platform/d3d/DirectDraw.h): a YV12 frame surface (or a display-format one
// filled with converted pixels when the driver has no YV12), a back buffer of the window's size
// and the primary surface with a clipper. Lost surfaces are restored and refilled; any other
// driver error makes the next pass start again; a driver that cannot be used at all is reported
// to the widget, which then draws by itself.
//
// Threads: Create, SetPosition, ShowWindow and Destroy on the GUI thread; SetFrame on the
// decoder thread (it never waits for the render thread); everything else of the driver on the
// render thread. The dirty flags change only by atomic read-modify-writes.
#include <QPointer>
#include <QRect>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "camera/render/LatestPicture.h"
#include "camera/render/RenderWindowThread.h"
#include "platform/d3d/DirectDraw.h"
#include "platform/d3d/PresentWindow.h"

class QWidget;

class IVideoShowDDrawCallBack {
public:
    // The driver cannot be used; called on the render thread, which then ends.
    virtual void OnDDrawNotSupport() = 0;

protected:
    ~IVideoShowDDrawCallBack() = default;
};

class CVideoShowDDraw {
public:
    enum : unsigned {
        FLAG_INIT = 0x01,
        FLAG_SURFACE = 0x02,
        FLAG_COPY = 0x04,
        FLAG_REPAINT = 0x10,
        FLAG_RESIZE = 0x20,
    };
    // The back buffer's fill, rgb(32, 28, 23), as a raw 0x00RRGGBB value.
    static constexpr uint32_t kBackground = 0x00201c17;

    CVideoShowDDraw();
    virtual ~CVideoShowDDraw();
    CVideoShowDDraw(const CVideoShowDDraw&) = delete;
    CVideoShowDDraw& operator=(const CVideoShowDDraw&) = delete;

    // Stores the callback, makes the (hidden) window over `parent` at `rect` and starts the
    // render thread. True at once when started already.
    virtual bool Create(QWidget* parent, const QRect& rect, IVideoShowDDrawCallBack* callback);
    // Stops and joins the render thread, releases every driver object, frees the frame and
    // destroys the window.
    virtual void Destroy();

    void ShowWindow(bool show);
    // Decoder thread: copies the I420 frame (width*height*3/2 bytes) as the newest picture.
    void SetFrame(const uint8_t* data, int length, int width, int height);
    void SetPosition(const QRect& rect);
    void SetNoFrame() { m_noFrame = true; SetFlag(FLAG_REPAINT); }
    bool NoFrame() const { return m_noFrame; }

    // For tests and diagnostics (any thread).
    unsigned Flags() const { return m_flags.load(); }
    bool IsRunning() const { return m_host.IsRunning(); }
    bool HasDriver() const { return m_hasDriver; }
    bool UsesYV12() const { return m_yv12Flag; }
    bool UsesIntermediate() const { return m_usesIntermediate; }
    int RenderCount() const { return m_renders; }
    int RestoreCount() const { return m_restores; }
    int InitCount() const { return m_inits; }
    uint64_t FrameCount() const { return m_frames.PutCount(); }
    uint64_t DrawnFrameCount() const { return m_drawnFrames; }
    QRect DestRect() const;
    d3d::PresentWindow* Window() const { return m_host.Window(); }

protected:
    virtual void RenderThreadProc();
    virtual void WndProc();
    virtual void Render();

private:
    void CheckDisplay(std::chrono::steady_clock::time_point now);
    bool InitDDraw();
    void ReleaseAll();
    bool CreateBackBuffer();
    bool CreateFrameSurface();
    bool CreateIntermediateSurface();
    bool CopyFrameToSurface();
    void ComputeDestRect();
    bool HandleError(ddraw::Result error);
    QSize WindowSize() const { return m_host.WindowSize(); }
    void SetFlag(unsigned f) { m_flags.fetch_or(f); }
    void ClearFlag(unsigned f) { m_flags.fetch_and(~f); }
    bool HasFlag(unsigned f) const { return (m_flags.load() & f) != 0; }
    void Sleep(std::chrono::milliseconds ms) { m_host.Sleep(ms); }

    CRenderWindowThread m_host;  // window and thread
    IVideoShowDDrawCallBack* m_callback = nullptr;

    // driver objects (render thread only)
    std::unique_ptr<ddraw::DirectDraw7> m_dd;
    std::unique_ptr<ddraw::Surface> m_primary;
    std::unique_ptr<ddraw::Surface> m_backBuffer;
    std::unique_ptr<ddraw::Surface> m_frameSurface;
    std::unique_ptr<ddraw::Surface> m_intermediate;
    std::unique_ptr<ddraw::Clipper> m_clipper;
    int m_displayBits = 0;
    int m_videoMemory = -1;  // -1: not known yet
    std::chrono::steady_clock::time_point m_lastCheck;
    std::atomic<bool> m_hasDriver{false};
    std::atomic<bool> m_yv12Flag{false};
    std::atomic<bool> m_usesIntermediate{false};

    std::atomic<unsigned> m_flags{0};

    // The newest frame; its readers (the render thread) hold m_frameLock.
    LatestPictureSlot m_frames;
    std::mutex m_frameLock;
    std::atomic<int> m_frameWidth{0};
    std::atomic<int> m_frameHeight{0};
    std::atomic<bool> m_noFrame{true};
    bool m_surfaceFilled = false;

    mutable std::mutex m_destLock;
    QRect m_dest;

    // RGB conversion when the driver has no YV12 surfaces (render thread)
    std::unique_ptr<uint8_t[]> m_rgb;
    int m_rgbWidth = 0;
    int m_rgbHeight = 0;

    std::atomic<int> m_renders{0};
    std::atomic<int> m_restores{0};
    std::atomic<int> m_inits{0};
    std::atomic<uint64_t> m_drawnFrames{0};
    uint64_t m_drawnSerial = 0;
    bool m_skippedSleep = false;
};
