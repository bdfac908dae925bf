#pragma once
// The 2-D twin of Direct3D9.h: the DirectDraw operations the second video renderer uses (a
// DirectDraw object for a window, a primary surface with a clipper, off-screen plain surfaces
// that are locked and filled, colour fills and stretching blits, lost surfaces and their
// restoring), mapped onto the same presentation window.
//
// A blit onto an off-screen surface records what lands there (a fill colour and stretched
// source pixels), and the blit of a back buffer onto the primary surface hands that record to
// the device's PresentWindow as one scene, which the window draws on the GUI thread. A 1:1 blit
// of a whole surface onto an equal one (the intermediate surface of a YV12 frame) makes the
// destination stand for the source's pixels. When the video path is the software painter (no
// OpenGL context, or a software rasterizer: d3d::ChooseVideoPath), Create returns null and the
// caller falls back to its own software drawing.
//
// Threads: the object and its surfaces belong to one thread (the render thread); only
// CreatePresentWindow and the window itself belong to the GUI thread.
#include <QPoint>
#include <QRect>
#include <QRgb>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/d3d/Direct3D9.h"

namespace ddraw {

enum class Result {
    Ok,
    WasStillDrawing,   // the window reads the surface; try again
    SurfaceLost,       // the display changed: RestoreAllSurfaces, then refill
    SurfaceBusy,       // skip this frame
    OutOfVideoMemory,  // try again with system memory
    Unsupported,       // the driver cannot do this blit
    Generic,           // anything else: release everything and start again
    InvalidCall,
};
inline bool Succeeded(Result r) { return r == Result::Ok; }

constexpr uint32_t MakeFourCC(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}
constexpr uint32_t kFourCCYV12 = MakeFourCC('Y', 'V', '1', '2');

// Process-wide switches of the simulated display and driver (tests and diagnostics). The
// display depth (32 by default; 24 and 16 give packed display formats, below 16 no primary
// surface can be made); whether the driver offers YV12 surfaces; whether it stretches YV12
// surfaces itself (off: such a blit answers Unsupported and the caller needs an intermediate
// surface); the total video memory it reports (0: primary surfaces need system memory).
void SetDisplayBitDepth(int bits);
int DisplayBitDepth();
void SetYV12Supported(bool supported);
void SetYV12StretchSupported(bool supported);
void SetVideoMemory(int bytes);

struct LockedRect {
    int pitch = 0;
    uint8_t* bits = nullptr;
};

class DirectDraw7;

class Surface {
public:
    int Width() const { return m_store->width; }
    int Height() const { return m_store->height; }
    bool IsYV12() const { return m_store->format == d3d::Format::YV12; }
    // Bits per pixel of an RGB surface (32, 24 or 16); 12 for YV12.
    int BitCount() const;
    // DDLOCK_WRITEONLY over the whole surface. WasStillDrawing while the window reads the pixels.
    Result Lock(LockedRect* out);
    void Unlock();

private:
    friend class DirectDraw7;
    Surface(std::shared_ptr<d3d::PixelStore> s, bool primary) : m_store(std::move(s)), m_primary(primary) {}
    std::shared_ptr<d3d::PixelStore> m_store;
    bool m_primary;
    bool m_locked = false;
    uint64_t m_generation = 0;  // the display generation the surface was made or restored in
    d3d::Scene m_record;        // what blits left on it
    std::shared_ptr<d3d::PixelStore> m_standsFor;  // a 1:1 copy of another surface
};

class Clipper {
private:
    friend class DirectDraw7;
    Clipper() = default;
    d3d::PresentWindow* m_window = nullptr;
};

class DirectDraw7 {
public:
    // DirectDrawCreateEx: null when OpenGL is switched off or no context can be made.
    static std::unique_ptr<DirectDraw7> Create();
    ~DirectDraw7();

    // DDSCL_NORMAL for the window; InvalidCall without one, Generic when its context failed.
    Result SetCooperativeLevel(d3d::PresentWindow* window);
    // GetAvailableVidMem (total) and the FourCC codes the driver offers.
    Result GetAvailableVidMem(int* total) const;
    std::vector<uint32_t> GetFourCCCodes() const;

    Result CreatePrimarySurface(bool videoMemory, std::unique_ptr<Surface>* out);
    Result CreateClipper(std::unique_ptr<Clipper>* out);
    Result SetClipper(Surface* primary, Clipper* clipper, d3d::PresentWindow* window);
    // An off-screen plain surface: YV12 (fourcc) or the display format.
    Result CreateOffscreenSurface(int width, int height, bool yv12, std::unique_ptr<Surface>* out);

    // DDBLT_COLORFILL over the whole surface; `fill` is the raw pixel value (0x00RRGGBB).
    Result BltColorFill(Surface* dest, uint32_t fill);
    // Stretches the whole source onto dest's rectangle.
    Result Blt(Surface* dest, const QRect& destRect, Surface* source);
    // The back buffer onto the primary surface at `screenOrigin` (DDBLT_ASYNC): the window
    // shows it, clipped to itself.
    Result BltToPrimary(Surface* primary, const QPoint& screenOrigin, Surface* backBuffer);
    Result RestoreAllSurfaces();

    // Simulated display-mode change: every surface made so far answers SurfaceLost until
    // RestoreAllSurfaces; `restorable` false makes restoring fail once (tests, diagnostics).
    static void LoseAllSurfaces(bool restorable);

private:
    DirectDraw7() = default;
    Result Check(const Surface* s) const;
    std::shared_ptr<d3d::PixelStore> SourcePixels(Surface* source) const;
    d3d::PresentWindow* m_window = nullptr;
    std::shared_ptr<d3d::DeviceLink> m_link;
    uint64_t m_restored = 0;  // the display generation RestoreAllSurfaces caught up with
};

}  // namespace ddraw
