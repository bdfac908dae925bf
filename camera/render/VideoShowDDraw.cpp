/*
 * Drives a 2-D video renderer. SetFrame on a decoder thread copies an I420 frame into a
 * newest-picture slot and raises dirty flags, and a render thread started by Create turns those
 * flags into driver work about every 50 ms. Each frame is copied into a YV12 surface or converted
 * to RGB, then blitted letter-boxed onto a window-sized back buffer filled with the background
 * colour. The back buffer is then blitted to the primary surface through a clipper. Driver errors
 * go through HandleError, which restores lost surfaces or releases everything and raises
 * FLAG_INIT; a failed initialisation calls OnDDrawNotSupport and ends the thread.
 */
#include "camera/render/VideoShowDDraw.h"

#include <QWidget>

#include <climits>
#include <cstring>

#include "camera/render/VideoShowD3D.h"
#include "camera/render/YuvToRgb.h"

using namespace std::chrono_literals;

CVideoShowDDraw::CVideoShowDDraw() = default;

CVideoShowDDraw::~CVideoShowDDraw() { Destroy(); }

bool CVideoShowDDraw::Create(QWidget* parent, const QRect& rect, IVideoShowDDrawCallBack* callback) {
    // Returns at once while the thread runs, keeping the first callback. FLAG_INIT is set before
    // the thread starts so its first pass initialises the driver.
    if (m_host.IsRunning()) return true;
    m_callback = callback;
    // Without a window the render thread finds no driver and reports it.
    m_host.CreateWindow(parent, rect, [this] { WndProc(); });
    SetFlag(FLAG_INIT);
    m_host.StartThread([this] { RenderThreadProc(); });
    return true;
}

void CVideoShowDDraw::Destroy() {
    // Joined first, so the render thread no longer touches the surfaces, the slot or the RGB
    // buffer released after it.
    m_host.StopThread();
    ReleaseAll();
    {
        std::lock_guard<std::mutex> g(m_frameLock);
        m_frames.Clear();
        m_frameWidth = m_frameHeight = 0;
    }
    m_rgb.reset();
    m_rgbWidth = m_rgbHeight = 0;
    m_host.DestroyWindow();
}

void CVideoShowDDraw::ShowWindow(bool show) { m_host.ShowWindow(show); }

void CVideoShowDDraw::SetFrame(const uint8_t* data, int length, int width, int height) {
    // A size for which PlaneBytes is 0 is rejected before any state changes.
    if (!data || length < 0 || LatestPictureSlot::PlaneBytes(width, height) == 0) return;
    // The new size is recorded and FLAG_SURFACE raised even when the frame is dropped below.
    if (width != m_frameWidth.load() || height != m_frameHeight.load()) {
        m_frameWidth = width;
        m_frameHeight = height;
        SetFlag(FLAG_SURFACE);
    }
    // A buffer longer than the packed picture is dropped, as is one that Put refuses; neither
    // changes m_noFrame or FLAG_COPY.
    if (length > LatestPictureSlot::PlaneBytes(width, height) || !m_frames.Put(data, length, width, height)) return;
    m_noFrame = false;
    SetFlag(FLAG_COPY);
}

void CVideoShowDDraw::SetPosition(const QRect& rect) {
    m_host.SetPosition(rect);
    SetFlag(FLAG_RESIZE);
}

QRect CVideoShowDDraw::DestRect() const {
    std::lock_guard<std::mutex> g(m_destLock);
    return m_dest;
}

void CVideoShowDDraw::WndProc() { SetFlag(FLAG_REPAINT); }

void CVideoShowDDraw::RenderThreadProc() {
    auto last = std::chrono::steady_clock::now();
    // The display check's timer starts with the thread, so the first check comes 10 s in.
    m_lastCheck = last;
    while (!m_host.Stopping()) {
        const auto now = std::chrono::steady_clock::now();
        bool present = false;
        // A present is forced whenever 180 ms have passed, so the window is redrawn even with no
        // new work.
        if (now - last > 180ms) {
            present = true;
            last = now;
        }
        // Runs before the flags are read, so a need for initialisation found here is handled in
        // the same pass.
        CheckDisplay(now);
        if (HasFlag(FLAG_INIT)) {
            // A failure is final for this thread: everything is released, the callback is told and
            // the loop ends.
            if (!InitDDraw()) {
                ReleaseAll();
                if (m_callback) m_callback->OnDDrawNotSupport();
                return;
            }
            ClearFlag(FLAG_INIT);
            if (!m_noFrame && CreateFrameSurface()) {
                CopyFrameToSurface();
                if (m_intermediate) CreateIntermediateSurface();
            }
            ComputeDestRect();
            // Made after initialisation, since InitDDraw drops the back buffer; without one,
            // Render does nothing.
            CreateBackBuffer();
        }
        if (HasFlag(FLAG_SURFACE)) {
            if (CreateFrameSurface()) {
                ClearFlag(FLAG_SURFACE);
                // An intermediate surface that Render made earlier is remade at the new frame
                // size.
                if (m_intermediate) CreateIntermediateSurface();
            }
            ComputeDestRect();
            present = true;
        }
        if (HasFlag(FLAG_RESIZE)) {
            ClearFlag(FLAG_RESIZE);
            // The back buffer follows the window's new size.
            CreateBackBuffer();
            ComputeDestRect();
            present = true;
        }
        if (HasFlag(FLAG_COPY)) {
            // A re-initialisation while no picture was held left no frame surface, and a
            // picture of the same size asks for none: make it for this picture.
            if (m_dd && m_primary && !m_frameSurface && CreateFrameSurface()) {
                if (m_intermediate) CreateIntermediateSurface();
                ComputeDestRect();
            }
            if (CopyFrameToSurface()) {
                ClearFlag(FLAG_COPY);
                present = true;
            } else if (!m_skippedSleep) {
                // Usually the frame size has just changed: the next pass makes the surface.
                // Only once in a row, so a surface that cannot be made does not spin the thread.
                m_skippedSleep = true;
                continue;
            }
        }
        // Any pass that gets here sleeps, so a later failed copy may skip one sleep again.
        m_skippedSleep = false;
        if (HasFlag(FLAG_REPAINT)) {
            ClearFlag(FLAG_REPAINT);
            present = true;
        }
        if (present) Render();
        Sleep(50ms);
    }
}

// Checks on two schedules. Every 10 s with a driver, a successful video-memory query after an
// unknown one triggers a rebuild, and so does a change in YV12 support among the driver's FourCC
// codes. On every pass, a missing driver or primary surface raises FLAG_INIT, which is how a
// release in HandleError gets rebuilt.
void CVideoShowDDraw::CheckDisplay(std::chrono::steady_clock::time_point now) {
    if (m_dd) {
        // Moves the mark back if the clock reads earlier than it, so the difference stays
        // non-negative.
        if (now < m_lastCheck) m_lastCheck = now;
        if (now - m_lastCheck > 10s) {
            m_lastCheck = now;
            if (m_videoMemory < 0) {
                m_displayBits = ddraw::DisplayBitDepth();
                int total = -1;
                if (ddraw::Succeeded(m_dd->GetAvailableVidMem(&total)) && total >= 0) {
                    m_videoMemory = total;
                    SetFlag(FLAG_INIT);
                }
            }
            bool yv12 = false;
            for (uint32_t code : m_dd->GetFourCCCodes()) yv12 = yv12 || code == ddraw::kFourCCYV12;
            if (yv12 != m_yv12Flag) SetFlag(FLAG_INIT);
        }
    }
    if (!m_dd || !m_primary) SetFlag(FLAG_INIT);
}

// Dependent surfaces are released before the primary surface and the driver object; m_hasDriver is
// cleared first.
void CVideoShowDDraw::ReleaseAll() {
    m_hasDriver = false;
    m_intermediate.reset();
    m_usesIntermediate = false;
    m_frameSurface.reset();
    m_surfaceFilled = false;
    m_backBuffer.reset();
    m_clipper.reset();
    m_primary.reset();
    m_dd.reset();
}

bool CVideoShowDDraw::InitDDraw() {
    ++m_inits;
    // The driver object is kept when it exists, and only its surfaces are remade. A value of -1
    // marks the video memory as unknown until a query succeeds.
    m_intermediate.reset();
    m_frameSurface.reset();
    m_backBuffer.reset();
    m_clipper.reset();
    m_primary.reset();
    m_videoMemory = -1;
    if (!m_dd) m_dd = ddraw::DirectDraw7::Create();
    if (!m_dd) return false;
    if (!ddraw::Succeeded(m_dd->SetCooperativeLevel(m_host.Window()))) return false;
    m_displayBits = ddraw::DisplayBitDepth();
    int total = -1;
    if (ddraw::Succeeded(m_dd->GetAvailableVidMem(&total))) m_videoMemory = total;
    // Below 16 bits, no primary surface or clipper is made.
    if (m_displayBits >= 16) {
        bool videoMemory = true;
        // Video memory is tried first, one millisecond apart. Running out of video memory, a
        // report of 0 bytes, or a failure on attempt 30 switches to system memory, and a single
        // failure there ends the loop. At most 31 tries in video memory and one in system memory
        // are made.
        for (int attempt = 0; attempt < 32 && !m_primary; ++attempt) {
            const ddraw::Result r = m_dd->CreatePrimarySurface(videoMemory, &m_primary);
            if (ddraw::Succeeded(r)) break;
            m_primary.reset();
            if (!videoMemory) break;  // the system-memory attempt was the last
            if (r == ddraw::Result::OutOfVideoMemory || m_videoMemory == 0 || attempt == 30) {
                videoMemory = false;
                continue;
            }
            std::this_thread::sleep_for(1ms);
        }
        if (!m_primary) return false;
        // The clipper ties the primary surface to the window, so blits to it stay inside the
        // window.
        if (!ddraw::Succeeded(m_dd->CreateClipper(&m_clipper)) ||
            !ddraw::Succeeded(m_dd->SetClipper(m_primary.get(), m_clipper.get(), m_host.Window())))
            return false;
    }
    bool yv12 = false;
    for (uint32_t code : m_dd->GetFourCCCodes()) yv12 = yv12 || code == ddraw::kFourCCYV12;
    m_yv12Flag = yv12;
    // Without YV12, frames are converted to RGB, which needs these tables.
    if (!yv12) BuildYuvToRgbTables();
    m_hasDriver = true;
    return true;
}

bool CVideoShowDDraw::CreateBackBuffer() {
    if (!m_dd || !m_primary) return false;
    m_backBuffer.reset();
    const QSize s = WindowSize();
    // An empty window gets no back buffer, and Render draws nothing until a resize makes one.
    if (s.isEmpty()) return false;
    // false asks for an RGB surface, as in CreateFrameSurface, where true asks for YV12.
    const ddraw::Result r = m_dd->CreateOffscreenSurface(s.width(), s.height(), false, &m_backBuffer);
    if (!ddraw::Succeeded(r)) {
        m_backBuffer.reset();
        HandleError(r);
        return false;
    }
    return true;
}

bool CVideoShowDDraw::CreateFrameSurface() {
    if (!m_dd || !m_primary) return false;
    std::lock_guard<std::mutex> g(m_frameLock);
    m_frameSurface.reset();
    m_surfaceFilled = false;
    const int w = m_frameWidth.load(), h = m_frameHeight.load();
    if (w <= 0 || h <= 0) return false;
    ddraw::Result r = ddraw::Result::Unsupported;
    // YV12 is tried first when the driver lists it. If that surface cannot be made, the tables are
    // built, YV12 is given up for later surfaces, and an RGB surface of the same size is tried.
    if (m_yv12Flag) r = m_dd->CreateOffscreenSurface(w, h, true, &m_frameSurface);
    if (!ddraw::Succeeded(r) || !m_frameSurface) {
        m_frameSurface.reset();
        if (m_yv12Flag) BuildYuvToRgbTables();
        m_yv12Flag = false;
        r = m_dd->CreateOffscreenSurface(w, h, false, &m_frameSurface);
        if (!ddraw::Succeeded(r)) {
            m_frameSurface.reset();
            HandleError(r);
        }
    }
    return m_frameSurface != nullptr;
}

bool CVideoShowDDraw::CreateIntermediateSurface() {
    if (!m_dd || !m_primary) return false;
    m_intermediate.reset();
    m_usesIntermediate = false;
    // Made at the frame's size in RGB, so a YV12 frame is converted by one unscaled blit and
    // scaled by a second.
    const ddraw::Result r = m_dd->CreateOffscreenSurface(m_frameWidth, m_frameHeight, false, &m_intermediate);
    if (!ddraw::Succeeded(r)) {
        m_intermediate.reset();
        HandleError(r);
        return false;
    }
    m_usesIntermediate = true;
    return true;
}

void CVideoShowDDraw::ComputeDestRect() {
    const QSize s = WindowSize();
    const QRect d = AspectFitRect(s.width(), s.height(), m_frameWidth.load(), m_frameHeight.load());
    // Without sizes, the previous rectangle is kept.
    if (d.isNull()) return;
    std::lock_guard<std::mutex> g(m_destLock);
    m_dest = d;
}

bool CVideoShowDDraw::CopyFrameToSurface() {
    if (!m_dd || !m_primary || !m_frameSurface) return false;
    std::lock_guard<std::mutex> g(m_frameLock);
    const I420Picture* picture = m_frames.Take();
    if (!picture) return false;
    ddraw::LockedRect lr;
    ddraw::Result r;
    while ((r = m_frameSurface->Lock(&lr)) == ddraw::Result::WasStillDrawing) {
        if (m_host.Stopping()) return false;
        std::this_thread::sleep_for(1ms);
    }
    if (!ddraw::Succeeded(r)) {
        HandleError(r);
        return false;
    }
    const int w = picture->width, h = picture->height;
    // A surface of another size is not written. FLAG_SURFACE asks the next pass to remake it, and
    // FLAG_COPY stays set so the copy follows.
    if (m_frameSurface->Width() != w || m_frameSurface->Height() != h) {
        m_frameSurface->Unlock();
        SetFlag(FLAG_SURFACE);
        return false;
    }
    const size_t wh = static_cast<size_t>(w) * h;
    const size_t pitch = static_cast<size_t>(lr.pitch);
    if (m_frameSurface->IsYV12()) {
        const uint8_t* y = picture->Y();
        for (int row = 0; row < h; ++row)
            std::memcpy(lr.bits + row * pitch, y + static_cast<ptrdiff_t>(row) * picture->YStride(), w);
        // V first, then U, chroma rows pitch/2 apart.
        uint8_t* first = lr.bits + pitch * h;
        // For h = 480 and a pitch of 640, the V plane begins 307,200 bytes in and the U plane
        // 76,800 bytes after it.
        uint8_t* second = first + pitch * h / 4;
        const uint8_t* u = picture->U();
        const uint8_t* v = picture->V();
        for (int row = 0; row < h / 2; ++row) {
            std::memcpy(first + row * (pitch / 2), v + static_cast<ptrdiff_t>(row) * picture->VStride(), w / 2);
            std::memcpy(second + row * (pitch / 2), u + static_cast<ptrdiff_t>(row) * picture->UStride(), w / 2);
        }
    } else {
        if (!m_rgb || m_rgbWidth != w || m_rgbHeight != h) {
            m_rgb.reset(new uint8_t[wh * 4]());
            m_rgbWidth = w;
            m_rgbHeight = h;
        }
        ConvertI420ToRGB32(picture->Y(), picture->YStride(), picture->U(), picture->UStride(), picture->V(),
                           picture->VStride(), m_rgb.get(), w, h);
        // The converted pixels are B, G, R and a fourth byte. The surface's depth decides how they
        // are written: 32 bits copies them, 24 drops the fourth byte, and 16 packs them as 5-6-5.
        const int bits = m_frameSurface->BitCount();
        for (int row = 0; row < h; ++row) {
            const uint8_t* in = m_rgb.get() + static_cast<size_t>(row) * w * 4;
            uint8_t* out = lr.bits + row * pitch;
            if (bits == 32) {
                std::memcpy(out, in, static_cast<size_t>(w) * 4);
            } else if (bits == 24) {
                for (int x = 0; x < w; ++x) std::memcpy(out + x * 3, in + x * 4, 3);
            } else if (bits == 16) {
                for (int x = 0; x < w; ++x) {
                    const uint8_t b = in[x * 4], gr = in[x * 4 + 1], rd = in[x * 4 + 2];
                    // The background colour's 0x20, 0x1C, 0x17 packs as 0x2000 | 0xE0 | 0x02 =
                    // 0x20E2.
                    const uint16_t px = static_cast<uint16_t>(((rd & 0xF8) << 8) | ((gr & 0xFC) << 3) | (b >> 3));
                    std::memcpy(out + x * 2, &px, 2);
                }
            }
        }
    }
    m_frameSurface->Unlock();
    m_surfaceFilled = true;
    // Only a new serial counts as a drawn frame, so recopies after a restore are not counted.
    if (picture->serial != m_drawnSerial) {
        m_drawnSerial = picture->serial;
        ++m_drawnFrames;
    }
    return true;
}

// Returns true only when the lost surfaces were restored. A busy surface, or a lost one with no
// driver, changes nothing and returns false. A failed restore, and every other error, releases
// everything and raises FLAG_INIT.
bool CVideoShowDDraw::HandleError(ddraw::Result error) {
    if (error == ddraw::Result::SurfaceLost && m_dd) {
        if (ddraw::Succeeded(m_dd->RestoreAllSurfaces())) {
            ++m_restores;
            // The restored surfaces lost their pixels: the next pass copies the frame again
            // (the slot hands out the last picture when no newer one came).
            if (!m_noFrame) SetFlag(FLAG_COPY);
            return true;
        }
    } else if (error == ddraw::Result::SurfaceBusy || error == ddraw::Result::SurfaceLost) {
        return false;
    }
    ReleaseAll();
    SetFlag(FLAG_INIT);
    return false;
}

void CVideoShowDDraw::Render() {
    if (!m_dd || !m_backBuffer || !m_primary) return;
    // The fill is a raw pixel of the back buffer's format.
    uint32_t fill = kBackground;
    // For a 16-bit back buffer, the background 0xff201c17 becomes the 5-6-5 pixel 0x20E2; other
    // depths take the value as it stands.
    if (m_backBuffer->BitCount() == 16) {
        const uint32_t red = (kBackground >> 16) & 0xff, green = (kBackground >> 8) & 0xff, blue = kBackground & 0xff;
        fill = ((red & 0xF8) << 8) | ((green & 0xFC) << 3) | (blue >> 3);
    }
    ddraw::Result r = m_dd->BltColorFill(m_backBuffer.get(), fill);
    // After a fill that failed but was restored, drawing goes on to the picture; any other failure
    // ends this present.
    if (!ddraw::Succeeded(r) && !HandleError(r)) return;
    if (!m_backBuffer) return;
    if (!m_noFrame && m_frameSurface && m_surfaceFilled) {
        const QRect dest = DestRect();
        if (!dest.isEmpty()) {
            if (m_frameSurface->IsYV12()) {
                // A YV12 frame goes through the intermediate surface once one exists. Otherwise it
                // is blitted straight to the back buffer, and if the driver reports that as
                // unsupported, an intermediate is made and later presents use it.
                if (m_intermediate) {
                    r = m_dd->Blt(m_intermediate.get(), QRect(0, 0, m_intermediate->Width(), m_intermediate->Height()),
                                  m_frameSurface.get());
                    if (ddraw::Succeeded(r)) r = m_dd->Blt(m_backBuffer.get(), dest, m_intermediate.get());
                } else {
                    r = m_dd->Blt(m_backBuffer.get(), dest, m_frameSurface.get());
                    if (r == ddraw::Result::Unsupported && CreateIntermediateSurface()) {
                        r = m_dd->Blt(m_intermediate.get(),
                                      QRect(0, 0, m_intermediate->Width(), m_intermediate->Height()),
                                      m_frameSurface.get());
                        if (ddraw::Succeeded(r)) r = m_dd->Blt(m_backBuffer.get(), dest, m_intermediate.get());
                    }
                }
            } else {
                r = m_dd->Blt(m_backBuffer.get(), dest, m_frameSurface.get());
            }
            // A failed blit is handed to HandleError; only a restore lets the present go on to the
            // primary surface.
            if (!ddraw::Succeeded(r) && !HandleError(r)) return;
        }
    }
    if (!m_dd || !m_backBuffer || !m_primary) return;
    // The window's rectangle is (0, 0, width, height) in its own coordinates; the clipper keeps
    // the picture inside the window wherever that lies on the screen.
    const QPoint origin(0, 0);
    r = m_dd->BltToPrimary(m_primary.get(), origin, m_backBuffer.get());
    if (!ddraw::Succeeded(r)) {
        HandleError(r);
        return;
    }
    // Counts only presents that reached the primary surface.
    ++m_renders;
}
