/*
 * Drives a hardware video renderer from two sides. Decoder threads hand I420 frames to SetFrame,
 * which copies them into a newest-picture slot and raises dirty flags. A render thread started by
 * Create wakes about every 50 ms, turns those flags into device work and presents the frame
 * letter-boxed with its overlay. The device, its surface, font, textures and sprite are made and
 * used on that thread, and Destroy stops the thread before releasing them. A device that cannot be
 * made ends the thread after OnD3DNotSupport; a lost device is reset in place or rebuilt through
 * FLAG_INIT.
 */
#include "camera/render/VideoShowD3D.h"

#include <QWidget>

#include <climits>
#include <cmath>
#include <cstring>

#include "camera/render/YuvToRgb.h"
#include "logdll/VQLog.h"

using namespace std::chrono_literals;

// Compares the two aspect ratios: a wider area keeps its full height and narrows the picture,
// otherwise the full width is kept. For an 800 x 600 area and a 1920 x 1080 frame, 1.33 is not
// above 1.78, so the height is 800 * 1080 / 1920 = 450 and the result is (0, 75, 800, 450). For a
// 1000 x 400 area and a 640 x 480 frame, the width is 533 at left 233.
QRect AspectFitRect(int W, int H, int w, int h) {
    if (W <= 0 || H <= 0 || w <= 0 || h <= 0) return QRect();
    if (static_cast<float>(W) / H > static_cast<float>(w) / h) {
        const int width = static_cast<int>(H * (static_cast<float>(w) / h));
        return QRect((W - width) / 2, 0, width, H);
    }
    // The product is formed in 64 bits so large sizes do not overflow before the division.
    const int height = static_cast<int>(static_cast<int64_t>(W) * h / w);
    return QRect(0, (H - height) / 2, W, height);
}

CVideoShowD3D::CVideoShowD3D() = default;

CVideoShowD3D::~CVideoShowD3D() { Destroy(); }

bool CVideoShowD3D::Create(QWidget* parent, const QRect& rect, IVideoShowD3DCallBack* callback, int /*exStyle*/) {
    // A second call while the thread runs keeps the first callback and window.
    if (m_host.IsRunning()) return true;
    m_callback = callback;
    // Without a window the render thread finds no device and reports it.
    m_host.CreateWindow(parent, rect, [this] { WndProc(); });
    {
        // Gives the bit-rate text a value before the thread first draws it; later changes come
        // through FLAG_BITRATE.
        std::lock_guard<std::mutex> g(m_textLock);
        m_bitRateText = QString::number(m_bitRate.load()) + "k/s";
    }
    // Set before the thread starts so its first pass makes the device.
    SetFlag(FLAG_INIT);
    m_host.StartThread([this] { RenderThreadProc(); });
    return true;
}

void CVideoShowD3D::Destroy() {
    // The thread is joined first, so nothing still uses the device objects, the frame slot or the
    // RGB buffer when they are released below.
    m_host.StopThread();
    ReleaseAll();
    {
        std::lock_guard<std::recursive_mutex> g(m_frameLock);
        m_frames.Clear();
        m_frameWidth = m_frameHeight = m_frameSize = 0;
    }
    m_rgb.reset();
    m_rgbWidth = m_rgbHeight = 0;
    m_host.DestroyWindow();
}

void CVideoShowD3D::ShowWindow(bool show) { m_host.ShowWindow(show); }

void CVideoShowD3D::SetFrame(const uint8_t* data, int length, int width, int height,
                            std::shared_ptr<const void> keeper) {
    // Describes the contiguous Y, U and V planes of a packed width x height frame and takes the
    // general path.
    SetFrame(data, length, width, height, I420Layout::Packed(width, height), std::move(keeper));
}

void CVideoShowD3D::SetFrame(const uint8_t* data, int length, int width, int height, const I420Layout& layout,
                            std::shared_ptr<const void> keeper) {
    // A null buffer, a size of zero or less, or a negative length leaves every state unchanged.
    if (!data || width <= 0 || height <= 0 || length < 0) return;
    // Sizes are kept in 16 bits and the buffer size in an int; larger frames cannot be held.
    const int64_t size = static_cast<int64_t>(width) * height * 3 / 2;
    // The 16-bit limit matches the stored width and height of the RGB buffer. A 1920 x 1080 frame
    // gives 3,110,400 bytes, well within both limits.
    if (width > 0xffff || height > 0xffff || size > INT_MAX) return;
    // A new size is recorded and FLAG_SURFACE raised even when the frame is then dropped, so the
    // render thread remakes the surface for the size last offered.
    if (width != m_frameWidth.load() || height != m_frameHeight.load()) {
        m_frameWidth = width;
        m_frameHeight = height;
        m_frameSize = static_cast<int>(size);
        SetFlag(FLAG_SURFACE);
    }
    // A packed frame longer than its picture is dropped; a laid-out one is read plane by plane,
    // whatever lies beyond its planes (a decoder's buffer goes on).
    const bool packed = layout.IsPacked(width, height);
    // A failed Put leaves m_noFrame and FLAG_COPY untouched, so nothing new is copied.
    if ((packed && length > size) || !m_frames.Put(data, length, width, height, layout, std::move(keeper))) return;
    // Undoes SetNoFrame, so Render draws the surface again once this frame is copied.
    m_noFrame = false;
    SetFlag(FLAG_COPY);
}

// Returns with the lock held; the caller must call UnlockFrame. Take makes the newest picture the
// current one that LentFrame and FrameBuffer report. The render thread's copy takes the same lock
// and so waits until the lend ends.
void CVideoShowD3D::LockFrame() {
    m_frameLock.lock();
    m_frames.Take();
}

uint8_t* CVideoShowD3D::FrameBuffer() const {
    const I420Picture* p = m_frames.Current();
    // This is only the Y plane's address; with a laid-out frame the U and V planes need not follow
    // it, so they are read through the picture.
    return p ? const_cast<uint8_t*>(p->Y()) : nullptr;
}

void CVideoShowD3D::SetPosition(const QRect& rect) {
    m_host.SetPosition(rect);
    SetFlag(FLAG_RESIZE);
}

void CVideoShowD3D::SetBitRate(int bitRate) {
    // exchange returns the previous value, so only a real change raises FLAG_BITRATE.
    if (m_bitRate.exchange(bitRate) != bitRate) SetFlag(FLAG_BITRATE);
}

bool CVideoShowD3D::ToggleShowInfo() {
    // Returns the new state.
    bool now = !m_showInfo.load();
    m_showInfo = now;
    return now;
}

void CVideoShowD3D::SetInfoText(const QString& line1, const QString& line2, const QString& line3) {
    std::lock_guard<std::mutex> g(m_textLock);
    m_info[0] = line1;
    m_info[1] = line2;
    m_info[2] = line3;
}

QString CVideoShowD3D::BitRateText() const {
    std::lock_guard<std::mutex> g(m_textLock);
    return m_bitRateText;
}

QRect CVideoShowD3D::DestRect() const {
    std::lock_guard<std::mutex> g(m_rectsLock);
    return m_dest;
}

// Any event of the window only asks for a present; the drawing itself happens on the render
// thread.
void CVideoShowD3D::WndProc() { SetFlag(FLAG_REPAINT); }

void CVideoShowD3D::RenderThreadProc() {
    auto last = std::chrono::steady_clock::now();
    while (!m_host.Stopping()) {
        ++m_passes;
        bool present = false;
        const auto now = std::chrono::steady_clock::now();
        // A present is forced whenever more than 180 ms have passed since the last forced one, so
        // the window is redrawn several times a second even with no new work.
        if (now - last > 180ms) {
            present = true;
            last = now;
        }
        // The flags are handled in this order so that a device exists before a surface is made,
        // and a surface exists before a frame is copied into it.
        if (HasFlag(FLAG_INIT)) {
            // A failed initialisation is final for this thread: everything is released, the
            // callback is told and the loop ends, so only a new Create starts again.
            if (!InitD3D()) {
                ReleaseAll();
                if (m_callback) m_callback->OnD3DNotSupport();
                return;
            }
            ClearFlag(FLAG_INIT);
            // A frame that arrived before the device existed is copied now.
            if (!m_noFrame && CreateFrameSurface()) CopyFrameToSurface();
            ComputeDestRect();
        }
        if (HasFlag(FLAG_SURFACE)) {
            // FLAG_SURFACE stays set while the surface cannot be made, so the next pass tries
            // again.
            if (CreateFrameSurface()) ClearFlag(FLAG_SURFACE);
            ComputeDestRect();
            present = true;
        }
        if (HasFlag(FLAG_RESIZE)) {
            ClearFlag(FLAG_RESIZE);
            const QSize s = WindowSize();
            // The resize goes through a device reset so the back buffer matches the new window
            // size.
            ResetDevice(s.width(), s.height());
            ComputeDestRect();
            present = true;
        }
        if (HasFlag(FLAG_COPY)) {
            // A reset while no picture was shown left no surface, and a picture of the same
            // size asks for none: make it for this picture.
            if (m_device && !m_surface && CreateFrameSurface()) ComputeDestRect();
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
        if (HasFlag(FLAG_BITRATE)) {
            ClearFlag(FLAG_BITRATE);
            std::lock_guard<std::mutex> g(m_textLock);
            // Rebuilt only when the rate changed; a rate of 512 gives "512KB/s".
            m_bitRateText = QString::number(m_bitRate.load()) + "KB/s";
        }
        if (present) Render();
        ++m_sleeps;
        Sleep(50ms);
    }
}

// Dependent objects are released before the device, and the device before the Direct3D object.
// m_hasDevice is cleared first so readers see no device while they go.
void CVideoShowD3D::ReleaseAll() {
    m_hasDevice = false;
    m_sprite.reset();
    m_infoTexture.reset();
    m_gradient.reset();
    m_font.reset();
    m_surface.reset();
    m_surfaceFilled = false;
    m_device.reset();
    m_d3d.reset();
}

bool CVideoShowD3D::InitD3D() {
    // Starts from nothing, so the same call serves the first initialisation and every rebuild
    // raised through FLAG_INIT.
    ReleaseAll();
    m_d3d = d3d::Direct3D9::Create();
    if (!m_d3d) return false;
    d3d::DisplayMode mode;
    if (!d3d::Succeeded(m_d3d->GetAdapterDisplayMode(&mode))) return false;
    const QSize s = WindowSize();
    // The back buffer takes the window's current size.
    m_params.backBufferWidth = s.width();
    m_params.backBufferHeight = s.height();
    if (!d3d::Succeeded(m_d3d->CreateDevice(m_host.Window(), m_params, &m_device)) || !m_device) return false;
    if (!d3d::Succeeded(m_d3d->GetAdapterDisplayMode(&mode))) return false;
    m_linear = m_device->CanStretchLinear();
    m_yv12 = m_d3d->CheckDeviceFormat(d3d::Format::YV12);
    // Without YV12 surfaces, every frame goes through ConvertI420ToRGB32, which needs these
    // tables.
    if (!m_yv12) BuildYuvToRgbTables();
    // A failure to make the font, gradient or sprite does not fail initialisation; Render draws
    // only what exists.
    m_device->CreateFont(18, QStringLiteral("Arial"), &m_font);
    if (d3d::Succeeded(m_device->CreateTexture(10, 50, d3d::Format::A8R8G8B8, &m_gradient))) {
        d3d::LockedRect lr;
        if (d3d::Succeeded(m_gradient->LockRect(&lr))) {
            for (int i = 0; i < 50; ++i) {
                // Each row's alpha follows a quarter circle of radius 180. Row 0 gives d = 2500
                // and alpha 180; row 25 gives 180 - sqrt(32400 * 0.75) = 24; row 49 gives almost
                // 0. The strip therefore fades from dark at its top to clear at its bottom.
                const float d = static_cast<float>((i - 50) * (i - 50));
                const float a = 180.0f - std::sqrt(32400.0f * (1.0f - d / 2500.0f));
                const uint8_t alpha = static_cast<uint8_t>(static_cast<int>(a));
                for (int x = 0; x < 10; ++x) {
                    uint8_t* px = lr.bits + i * lr.pitch + x * 4;
                    // The colour bytes are black, and the alpha is the fourth byte of each 4-byte
                    // pixel.
                    px[0] = px[1] = px[2] = 0;
                    px[3] = alpha;
                }
            }
            m_gradient->UnlockRect();
        }
    }
    m_device->CreateSprite(&m_sprite);
    // Set last, so HasDevice is true only after a full initialisation.
    m_hasDevice = true;
    return true;
}

bool CVideoShowD3D::CreateFrameSurface() {
    if (!m_device) return false;
    // The old surface is dropped first, so a failed attempt leaves no surface and m_surfaceFilled
    // false; Render and the FLAG_COPY branch both check these.
    m_surface.reset();
    m_surfaceFilled = false;
    const int w = m_frameWidth.load(), h = m_frameHeight.load();
    // YV12 surfaces need even sizes; other frames go through the RGB conversion.
    const bool yv12 = m_yv12 && !(w & 1) && !(h & 1);
    const d3d::Format format = yv12 ? d3d::Format::YV12 : d3d::Format::X8R8G8B8;
    if (!d3d::Succeeded(m_device->CreateOffscreenPlainSurface(w, h, format, &m_surface)) || !m_surface) {
        m_surface.reset();
        // Logged once per run of failures; the success at the end re-arms the log.
        if (!m_surfaceFailLogged)
            VQ_LOG(L"video.log", 2, "CVideoShowD3D::CreateFrameSurface", "video renderer: no %dx%d frame surface", w, h);
        m_surfaceFailLogged = true;
        return false;
    }
    m_surfaceFailLogged = false;
    return true;
}

bool CVideoShowD3D::CopyFrameToSurface() {
    if (!m_d3d || !m_device || !m_surface) return false;
    // Held across the copy, so Take does not move past a picture that a lender is still reading.
    std::lock_guard<std::recursive_mutex> g(m_frameLock);
    const I420Picture* picture = m_frames.Take();
    // With no picture there is nothing to copy, and FLAG_COPY stays set.
    if (!picture) return false;
    d3d::LockedRect lr;
    d3d::Result r;
    // WasStillDrawing is retried every millisecond; the wait gives up only when the thread is
    // being stopped.
    while ((r = m_surface->LockRect(&lr, true)) == d3d::Result::WasStillDrawing) {
        if (m_host.Stopping()) return false;
        std::this_thread::sleep_for(1ms);
    }
    if (!d3d::Succeeded(r)) return false;
    const int w = picture->width, h = picture->height;
    // A surface made for another size is not written. FLAG_COPY stays set, and the FLAG_SURFACE
    // that SetFrame raised on the size change remakes the surface.
    if (m_surface->Width() != w || m_surface->Height() != h) {
        m_surface->UnlockRect();
        return false;
    }
    const size_t wh = static_cast<size_t>(w) * h;
    if (m_surface->GetFormat() == d3d::Format::YV12) {
        const uint8_t* y = picture->Y();
        for (int row = 0; row < h; ++row)
            std::memcpy(lr.bits + static_cast<size_t>(row) * lr.pitch,
                        y + static_cast<ptrdiff_t>(row) * picture->YStride(), w);
        // V first, then U, each at half pitch.
        uint8_t* first = lr.bits + static_cast<size_t>(lr.pitch) * h;
        // Each chroma plane is h/2 rows of pitch/2 bytes, pitch*h/4 in all. With a 2048 pitch and
        // h = 1080, the V plane starts 2,211,840 bytes in and the U plane 552,960 bytes after it.
        uint8_t* second = first + static_cast<size_t>(lr.pitch) * h / 4;
        const uint8_t* v = picture->V();
        const uint8_t* u = picture->U();
        for (int row = 0; row < h / 2; ++row) {
            std::memcpy(first + static_cast<size_t>(row) * (lr.pitch / 2),
                        v + static_cast<ptrdiff_t>(row) * picture->VStride(), w / 2);
            std::memcpy(second + static_cast<size_t>(row) * (lr.pitch / 2),
                        u + static_cast<ptrdiff_t>(row) * picture->UStride(), w / 2);
        }
    } else {
        // The conversion buffer is kept between frames and remade only on a size change. It holds
        // w*4 bytes per row and is copied row by row because the surface pitch may be wider.
        if (!m_rgb || m_rgbWidth != w || m_rgbHeight != h) {
            m_rgb.reset(new uint8_t[wh * 4]());
            m_rgbWidth = static_cast<uint16_t>(w);
            m_rgbHeight = static_cast<uint16_t>(h);
        }
        ConvertI420ToRGB32(picture->Y(), picture->YStride(), picture->U(), picture->UStride(), picture->V(),
                           picture->VStride(), m_rgb.get(), w, h);
        for (int row = 0; row < h; ++row)
            std::memcpy(lr.bits + static_cast<size_t>(row) * lr.pitch, m_rgb.get() + static_cast<size_t>(row) * w * 4, static_cast<size_t>(w) * 4);
    }
    m_surface->UnlockRect();
    m_surfaceFilled = true;
    // Only a new serial counts as a drawn frame, so recopies of the same picture after a reset are
    // not counted.
    if (picture->serial != m_drawnSerial) {
        m_drawnSerial = picture->serial;
        ++m_drawnFrames;
    }
    return true;
}

void CVideoShowD3D::ComputeDestRect() {
    const QSize s = WindowSize();
    const int w = m_frameWidth.load(), h = m_frameHeight.load();
    const QRect d = AspectFitRect(s.width(), s.height(), w, h);
    // With no frame size or window size yet, the previous rectangles are kept.
    if (d.isNull()) return;
    const int right = d.left() + d.width();
    const int top = d.top();
    // The gradient and info textures are 10 pixels wide, so a horizontal scale of width/10 makes
    // the strip as wide as the picture. The x position is stored divided by that scale so that,
    // once scaled, it lands at the picture's left edge. For a picture at (0, 75, 800, 450), the
    // scale is 80 and the text rectangle is (715, 80, 80, 30).
    m_overlayScale = d.width() / 10.0f;
    m_overlayPos[0] = m_overlayScale > 0 ? d.left() / m_overlayScale : 0.0f;
    m_overlayPos[1] = static_cast<float>(top);
    m_overlayPos[2] = 0;
    // The rectangles are published under m_rectsLock for Render and for DestRect callers on other
    // threads.
    std::lock_guard<std::mutex> g(m_rectsLock);
    m_dest = d;
    m_textRect = QRect(right - 85, top + 5, 80, 30);
}

bool CVideoShowD3D::CreateInfoTexture() {
    // Made by Render on first need: 10 x 100 black pixels at alpha 150, drawn behind the
    // information lines.
    if (!d3d::Succeeded(m_device->CreateTexture(10, 100, d3d::Format::A8R8G8B8, &m_infoTexture)) || !m_infoTexture)
        return false;
    d3d::LockedRect lr;
    if (d3d::Succeeded(m_infoTexture->LockRect(&lr))) {
        for (int row = 0; row < 100; ++row)
            for (int x = 0; x < 10; ++x) {
                uint8_t* px = lr.bits + row * lr.pitch + x * 4;
                px[0] = px[1] = px[2] = 0;
                px[3] = 150;
            }
        m_infoTexture->UnlockRect();
    }
    return true;
}

void CVideoShowD3D::Render() {
    if (!m_device) return;
    // The whole back buffer is cleared on each present, so with no frame, or after SetNoFrame,
    // only the background shows.
    m_device->Clear(kBackground);
    // m_surfaceFilled keeps a freshly made, still empty surface off the screen.
    if (!m_noFrame && m_surface && m_surfaceFilled) {
        QRect dest, textRect;
        {
            std::lock_guard<std::mutex> g(m_rectsLock);
            // Copied under the lock and used after it, so readers of DestRect are not held up by
            // the drawing.
            dest = m_dest;
            textRect = m_textRect;
        }
        m_device->BeginScene();
        m_device->StretchRect(m_surface.get(), dest, m_linear ? d3d::Filter::Linear : d3d::Filter::None);
        if (m_showOverlay) {
            // Read once, so the strip and the text agree within one present.
            const bool info = m_showInfo;
            if (m_sprite && m_gradient) {
                m_sprite->Begin();
                m_sprite->SetTransform(m_overlayScale, 1.0f);
                m_sprite->Draw(m_gradient.get(), m_overlayPos[0], m_overlayPos[1], 0xffffffff);
                if (info) {
                    if (m_infoTexture)
                        m_sprite->Draw(m_infoTexture.get(), m_overlayPos[0], m_overlayPos[1], 0xffffffff);
                    else
                        CreateInfoTexture();  // drawn from the next frame on
                }
                m_sprite->End();
            }
            if (m_font) {
                std::lock_guard<std::mutex> g(m_textLock);
                m_device->DrawText(m_font.get(), m_bitRateText, textRect, Qt::AlignRight | Qt::AlignTop, 0xffffffff);
                if (info) {
                    // The three lines start at the picture's top, 25 pixels apart.
                    int y = dest.top();
                    for (const QString& line : m_info) {
                        m_device->DrawText(m_font.get(), line, QRect(dest.left(), y, dest.width(), 25),
                                           Qt::AlignLeft | Qt::AlignTop, 0xffffffff);
                        y += 25;
                    }
                }
            }
        }
        m_device->EndScene();
    }
    ++m_renders;
    // A failed present is handled by a device reset to the window's current size.
    if (!d3d::Succeeded(m_device->Present())) {
        const QSize s = WindowSize();
        ResetDevice(s.width(), s.height());
    }
}

bool CVideoShowD3D::ResetDevice(int width, int height) {
    if (!m_device) return false;
    // Waits out a lost device in 25 ms steps. A device that can be reset goes on below; any other
    // result drops everything and asks for a full initialisation. While stopping, the call returns
    // true at once so the thread can end.
    for (;;) {
        if (m_host.Stopping()) return true;
        const d3d::Result r = m_device->TestCooperativeLevel();
        if (r == d3d::Result::Ok || r == d3d::Result::DeviceNotReset) break;
        if (r == d3d::Result::DeviceLost) {
            Sleep(25ms);
            continue;
        }
        ReleaseAll();
        SetFlag(FLAG_INIT);
        return false;
    }
    // The frame surface, and the font's and sprite's device state, are let go before Reset and
    // restored after it.
    m_surface.reset();
    m_surfaceFilled = false;
    if (m_font) m_font->OnLostDevice();
    if (m_sprite) m_sprite->OnLostDevice();
    d3d::DisplayMode mode;
    m_d3d->GetAdapterDisplayMode(&mode);
    m_params.backBufferWidth = width;
    m_params.backBufferHeight = height;
    if (!d3d::Succeeded(m_device->Reset(m_params))) {
        ReleaseAll();
        SetFlag(FLAG_INIT);
        return false;
    }
    if (m_sprite) m_sprite->OnResetDevice();
    if (m_font) m_font->OnResetDevice();
    // With a frame held, the surface is remade and refilled at once. Otherwise none is made, and
    // the FLAG_COPY branch makes one for the next frame.
    if (!m_noFrame) {
        if (CreateFrameSurface()) CopyFrameToSurface();
        ComputeDestRect();
    }
    ++m_resets;
    return true;
}
