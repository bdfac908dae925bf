/*
 * Maps the DirectDraw layer onto shared PixelStore buffers and the window's DeviceLink. Blits copy
 * no pixels: each one records items in the destination surface's scene record (a fill colour and
 * stretched sources), or makes the destination stand for the source's pixels, and BltToPrimary
 * publishes the back buffer's record as one scene for the window to draw. Lost surfaces are
 * tracked by a global generation counter that LoseAllSurfaces bumps, Check compares and
 * RestoreAllSurfaces catches up with. SetCooperativeLevel must come first, because every create
 * and blit call needs the link it stores.
 */
#include "platform/d3d/DirectDraw.h"

#include <QMetaObject>
#include <QPointer>

#include <atomic>

#include "platform/d3d/PresentWindow.h"

namespace ddraw {
namespace {

// Process-wide switches are atomics, so any thread may set them while a render thread reads them.
std::atomic<int> g_depth{32};
std::atomic<bool> g_yv12{true};
std::atomic<bool> g_yv12Stretch{true};
std::atomic<int> g_videoMemory{256 * 1024 * 1024};
// Display generations: LoseAllSurfaces starts a new one; surfaces of older ones are lost.
std::atomic<uint64_t> g_generation{1};
// Cleared only by LoseAllSurfaces(false); RestoreAllSurfaces sets it back, so restoring fails
// exactly once.
std::atomic<bool> g_restorable{true};

// Depth 32 or more gives X8R8G8B8, 24 to 31 gives R8G8B8, and anything lower (16, 8) gives R5G6B5.
d3d::Format DisplayFormat() {
    const int depth = g_depth.load();
    return depth >= 32 ? d3d::Format::X8R8G8B8 : depth >= 24 ? d3d::Format::R8G8B8 : d3d::Format::R5G6B5;
}

// A stretch of `pixels` over (0, 0, width, height) of the surface it lands on.
d3d::SceneItem WholeSurface(std::shared_ptr<d3d::PixelStore> pixels, int width, int height) {
    d3d::SceneItem item;
    item.kind = d3d::SceneItem::Stretch;
    item.pixels = std::move(pixels);
    item.target = QRectF(0, 0, width, height);
    item.filter = d3d::Filter::Linear;
    return item;
}

// YV12 falls to the default here, but MakeStore sizes it separately and BitCount reports 12 for
// it.
int BytesPerPixel(d3d::Format f) {
    switch (f) {
    case d3d::Format::R8G8B8: return 3;
    case d3d::Format::R5G6B5: return 2;
    default: return 4;
    }
}

std::shared_ptr<d3d::PixelStore> MakeStore(int width, int height, d3d::Format format) {
    auto s = std::make_shared<d3d::PixelStore>();
    s->width = width;
    s->height = height;
    s->format = format;
    if (format == d3d::Format::YV12) {
        // YV12 luma rows are rounded up to 16 bytes, and the two quarter-size chroma planes add
        // half again: width 100, height 50 gives pitch 112 and 112*50*3/2 = 8400 bytes.
        s->pitch = (width + 15) & ~15;
        s->bits.assign(static_cast<size_t>(s->pitch) * height * 3 / 2, 0);
    } else {
        // RGB rows are padded to 4 bytes: width 5 at R8G8B8 is 15 bytes, so the pitch is 16.
        s->pitch = (width * BytesPerPixel(format) + 3) & ~3;
        s->bits.assign(static_cast<size_t>(s->pitch) * height, 0);
    }
    return s;
}

// A raw pixel value of the display format as a colour.
QRgb FillColour(uint32_t fill, d3d::Format f) {
    if (f == d3d::Format::R5G6B5) {
        // Each field is scaled to 0..255: 0xF800 gives r = 31, so the result is qRgb(255, 0, 0).
        const int r = (fill >> 11) & 0x1f, g = (fill >> 5) & 0x3f, b = fill & 0x1f;
        return qRgb(r * 255 / 31, g * 255 / 63, b * 255 / 31);
    }
    // For the other formats the low 24 bits are taken as 0xRRGGBB and made opaque.
    return 0xff000000u | (fill & 0xffffffu);
}

}  // namespace

void SetDisplayBitDepth(int bits) { g_depth = bits; }
int DisplayBitDepth() { return g_depth; }
void SetYV12Supported(bool supported) { g_yv12 = supported; }
void SetYV12StretchSupported(bool supported) { g_yv12Stretch = supported; }
void SetVideoMemory(int bytes) { g_videoMemory = bytes; }

int Surface::BitCount() const { return IsYV12() ? 12 : BytesPerPixel(m_store->format) * 8; }

Result Surface::Lock(LockedRect* out) {
    // Primary surfaces hold only a 1x1 store and can only be a target of BltToPrimary, so they
    // cannot be locked.
    if (!out || m_locked || m_primary) return Result::InvalidCall;
    // try_lock instead of waiting, because the window holds this mutex while it reads; on success
    // it stays held until Unlock.
    if (!m_store->lock.try_lock()) return Result::WasStillDrawing;
    m_locked = true;
    out->pitch = m_store->pitch;
    out->bits = m_store->bits.data();
    return Result::Ok;
}

void Surface::Unlock() {
    if (!m_locked) return;
    ++m_store->version;
    m_locked = false;
    m_store->lock.unlock();
}

std::unique_ptr<DirectDraw7> DirectDraw7::Create() {
    if (!d3d::IsOpenGLEnabled() || !d3d::VideoPathIsOpenGL()) return nullptr;
    std::unique_ptr<DirectDraw7> dd(new DirectDraw7());
    // A new object counts as restored up to the current generation, so only a later
    // LoseAllSurfaces makes its surfaces lost.
    dd->m_restored = g_generation.load();
    return dd;
}

DirectDraw7::~DirectDraw7() = default;

void DirectDraw7::LoseAllSurfaces(bool restorable) {
    g_restorable = restorable;
    // Every existing surface now has a generation older than the current one.
    ++g_generation;
}

Result DirectDraw7::SetCooperativeLevel(d3d::PresentWindow* window) {
    if (!window) return Result::InvalidCall;
    if (window->Link()->state == d3d::DeviceLink::Failed) return Result::Generic;
    m_window = window;
    m_link = window->Link();
    return Result::Ok;
}

Result DirectDraw7::GetAvailableVidMem(int* total) const {
    if (!total) return Result::InvalidCall;
    *total = g_videoMemory;
    return Result::Ok;
}

std::vector<uint32_t> DirectDraw7::GetFourCCCodes() const {
    std::vector<uint32_t> codes{MakeFourCC('Y', 'U', 'Y', '2'), MakeFourCC('U', 'Y', 'V', 'Y')};
    if (g_yv12) codes.push_back(kFourCCYV12);
    return codes;
}

Result DirectDraw7::CreatePrimarySurface(bool videoMemory, std::unique_ptr<Surface>* out) {
    if (!out || !m_link) return Result::InvalidCall;
    // A Failed link or a display depth below 8 makes no primary surface.
    if (m_link->state == d3d::DeviceLink::Failed || g_depth < 8) return Result::Generic;
    if (videoMemory && g_videoMemory <= 0) return Result::OutOfVideoMemory;
    out->reset(new Surface(MakeStore(1, 1, DisplayFormat()), true));
    (*out)->m_generation = g_generation;
    return Result::Ok;
}

Result DirectDraw7::CreateClipper(std::unique_ptr<Clipper>* out) {
    if (!out) return Result::InvalidCall;
    out->reset(new Clipper());
    return Result::Ok;
}

Result DirectDraw7::SetClipper(Surface* primary, Clipper* clipper, d3d::PresentWindow* window) {
    if (!primary || !primary->m_primary || !clipper || !window) return Result::InvalidCall;
    clipper->m_window = window;
    return Result::Ok;
}

Result DirectDraw7::CreateOffscreenSurface(int width, int height, bool yv12, std::unique_ptr<Surface>* out) {
    if (!out || !m_link || width <= 0 || height <= 0 || width > 16384 || height > 16384) return Result::InvalidCall;
    // YV12 needs even sizes because its chroma planes have half the width and half the height.
    if (yv12 && (!g_yv12 || (width & 1) || (height & 1))) return Result::Unsupported;
    out->reset(new Surface(MakeStore(width, height, yv12 ? d3d::Format::YV12 : DisplayFormat()), false));
    (*out)->m_generation = g_generation;
    return Result::Ok;
}

Result DirectDraw7::Check(const Surface* s) const {
    // The order matters: Failed answers Generic before any other non-Ready state answers
    // SurfaceLost.
    if (!m_link) return Result::InvalidCall;
    if (m_link->state == d3d::DeviceLink::Failed) return Result::Generic;
    if (m_link->state != d3d::DeviceLink::Ready) return Result::SurfaceLost;
    const uint64_t now = g_generation;
    // A surface is lost only if it predates the latest LoseAllSurfaces and this object has not
    // restored since. With surface generation 1 and now 2, m_restored 1 means lost; after
    // RestoreAllSurfaces m_restored is 2 and the same surface passes.
    if (s && s->m_generation < now && m_restored < now) return Result::SurfaceLost;
    return Result::Ok;
}

std::shared_ptr<d3d::PixelStore> DirectDraw7::SourcePixels(Surface* source) const {
    // Because m_standsFor is always set through this function, chains of 1:1 copies resolve to the
    // first pixels.
    return source->m_standsFor ? source->m_standsFor : source->m_store;
}

Result DirectDraw7::BltColorFill(Surface* dest, uint32_t fill) {
    if (!dest || dest->m_primary) return Result::InvalidCall;
    const Result r = Check(dest);
    if (r != Result::Ok) return r;
    // A fill covers the whole surface, so earlier items and any 1:1 copy are dropped.
    dest->m_record.items.clear();
    dest->m_record.clear = FillColour(fill, dest->m_store->format);
    dest->m_standsFor.reset();
    return Result::Ok;
}

Result DirectDraw7::Blt(Surface* dest, const QRect& destRect, Surface* source) {
    if (!dest || !source || dest->m_primary || source->m_primary || destRect.isEmpty()) return Result::InvalidCall;
    Result r = Check(dest);
    if (r == Result::Ok) r = Check(source);
    if (r != Result::Ok) return r;
    const bool whole = destRect == QRect(0, 0, dest->Width(), dest->Height()) && dest->Width() == source->Width() &&
                       dest->Height() == source->Height();
    if (whole && !dest->IsYV12()) {
        // A 1:1 copy: the destination stands for the source's pixels.
        dest->m_record.items.clear();
        dest->m_standsFor = SourcePixels(source);
        return Result::Ok;
    }
    // A YV12 source that stands for other pixels can still be stretched when the driver cannot
    // stretch YV12.
    if (source->IsYV12() && !source->m_standsFor && !g_yv12Stretch) return Result::Unsupported;
    // A blit onto part of a surface that holds a 1:1 copy lands on that copy.
    if (dest->m_standsFor) {
        // The copy becomes an explicit whole-surface item first, so the partial blit draws over
        // it.
        dest->m_record.items.push_back(WholeSurface(dest->m_standsFor, dest->Width(), dest->Height()));
        dest->m_standsFor.reset();
    }
    // WholeSurface is given a zero size; its target is replaced by destRect on the next line.
    dest->m_record.items.push_back(WholeSurface(SourcePixels(source), 0, 0));
    dest->m_record.items.back().target = QRectF(destRect);
    return Result::Ok;
}

Result DirectDraw7::BltToPrimary(Surface* primary, const QPoint& screenOrigin, Surface* backBuffer) {
    (void)screenOrigin;  // the window is the clipper's: it draws at its own place
    if (!primary || !primary->m_primary || !backBuffer || backBuffer->m_primary || !m_window)
        return Result::InvalidCall;
    Result r = Check(primary);
    if (r == Result::Ok) r = Check(backBuffer);
    if (r != Result::Ok) return r;
    // The record is copied, so later blits onto the back buffer leave the published scene
    // unchanged; its fill colour becomes the scene's clear colour.
    auto scene = std::make_shared<d3d::Scene>(backBuffer->m_record);
    scene->width = backBuffer->Width();
    scene->height = backBuffer->Height();
    // A back buffer that holds a 1:1 copy of a picture shows that picture.
    if (backBuffer->m_standsFor)
        scene->items.insert(scene->items.begin(), WholeSurface(backBuffer->m_standsFor, scene->width, scene->height));
    {
        // The window reads the scene on the GUI thread, so it is swapped under the lock.
        std::lock_guard<std::mutex> g(m_link->sceneLock);
        m_link->scene = std::move(scene);
    }
    ++m_link->presents;
    // Queued, so the update runs on the window's GUI thread.
    QMetaObject::invokeMethod(m_window, "update", Qt::QueuedConnection);
    return Result::Ok;
}

Result DirectDraw7::RestoreAllSurfaces() {
    if (!m_link) return Result::InvalidCall;
    int st = m_link->state;
    if (st == d3d::DeviceLink::Lost || st == d3d::DeviceLink::Failed) return Result::Generic;
    // compare_exchange moves NotReset to Ready only if the state has not changed meanwhile.
    if (st == d3d::DeviceLink::NotReset) m_link->state.compare_exchange_strong(st, d3d::DeviceLink::Ready);
    // After LoseAllSurfaces(false) this call fails once and re-arms restoring, so the next call
    // succeeds.
    if (!g_restorable.exchange(true)) return Result::Generic;
    // Every surface made before now passes Check again.
    m_restored = g_generation;
    return Result::Ok;
}

}  // namespace ddraw
