/*
 * Offers a small Direct3D 9-style API on top of Qt, in which surfaces and textures are CPU pixel
 * stores guarded by a mutex. The device records clear, stretch, text and sprite items into a
 * Scene, and Present publishes a copy to the PresentWindow's DeviceLink, then queues a repaint.
 * Whether OpenGL is used is decided by ProbeOpenGL, which runs once on the GUI thread. It records
 * whether a context works, the renderer strings, whether they name a software rasterizer, and the
 * screen size. ChooseVideoPath, VideoPathIsOpenGL and Direct3D9::Create combine those results with
 * the renderer choice. Device calls map DeviceLink::state to their result codes.
 */
#include "platform/d3d/Direct3D9.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QScreen>
#include <QThread>

#include "logdll/VQLog.h"
#include "platform/d3d/PresentWindow.h"
#include "platform/d3d/SharedGLContext.h"

namespace d3d {
namespace {

std::atomic<bool> g_openGLEnabled{true};
std::atomic<bool> g_yv12Enabled{true};
// A call off the GUI thread, or before a QGuiApplication exists, leaves this at -1, so a later
// call on the GUI thread still probes.
std::atomic<int> g_probe{-1};  // -1 not probed, 0 no context, 1 contexts work
std::atomic<bool> g_softwareRasterizer{false};  // what the probe found
std::atomic<int> g_displayWidth{0}, g_displayHeight{0};
// Holds the enum's int value; at -1, GetRendererChoice parses the environment variable on every
// call.
std::atomic<int> g_choice{-1};  // a RendererChoice, or -1: the environment's

std::mutex g_stringsLock;
OpenGLStrings g_strings;      // the probe's, under g_stringsLock
// ChooseVideoPath logs only when the path or its reason differs from the last one it logged, so
// repeated calls on the same setup write nothing.
bool g_logged = false;        // GUI thread: the path logged last
VideoPath g_loggedPath;

const char* const kChoiceVariable = "OMDESK_VIDEO_RENDERER";

// A null from glGetString gives an empty string; otherwise the result is the Latin-1 text with
// surrounding spaces removed.
QString GLString(QOpenGLFunctions* f, GLenum name) {
    const GLubyte* text = f->glGetString(name);
    return text ? QString::fromLatin1(reinterpret_cast<const char*>(text)).trimmed() : QString();
}

QString Described(const OpenGLStrings& s) {
    return QStringLiteral("renderer \"%1\", vendor \"%2\"").arg(s.renderer, s.vendor);
}

// Each Surface or Texture allows one lock at a time: a second LockRect before UnlockRect returns
// InvalidCall. The store's mutex stays held from here until UnlockStore. With doNotWait,
// contention returns WasStillDrawing instead of blocking.
Result LockStore(PixelStore& s, LockedRect* out, bool doNotWait, bool& locked) {
    if (!out || locked) return Result::InvalidCall;
    if (doNotWait) {
        if (!s.lock.try_lock()) return Result::WasStillDrawing;
    } else {
        s.lock.lock();
    }
    locked = true;
    out->pitch = s.pitch;
    out->bits = s.bits.data();
    return Result::Ok;
}

void UnlockStore(PixelStore& s, bool& locked) {
    if (!locked) return;
    // The version is bumped before the mutex is released, so the new count and the bytes written
    // under the lock become visible together to the next holder of the lock.
    ++s.version;
    locked = false;
    s.lock.unlock();
}

std::shared_ptr<PixelStore> MakeStore(int width, int height, Format format) {
    auto s = std::make_shared<PixelStore>();
    s->width = width;
    s->height = height;
    s->format = format;
    if (format == Format::YV12) {
        // For YV12 the pitch is the width rounded up to 16, and the buffer holds pitch*height for
        // luma plus half that again for chroma. For example, 1918x1080 gives pitch 1920 and
        // 3,110,400 bytes.
        s->pitch = (width + 15) & ~15;
        s->bits.assign(static_cast<size_t>(s->pitch) * height * 3 / 2, 0);
    } else {
        // Other formats use 4 bytes per pixel with no padding, so 640 wide gives pitch 2560.
        s->pitch = width * 4;
        s->bits.assign(static_cast<size_t>(s->pitch) * height, 0);
    }
    return s;
}

}  // namespace

void SetOpenGLEnabled(bool enabled) { g_openGLEnabled = enabled; }
bool IsOpenGLEnabled() { return g_openGLEnabled; }
void SetYV12Enabled(bool enabled) { g_yv12Enabled = enabled; }

bool ProbeOpenGL() {
    int p = g_probe.load();
    // Once a probe has finished, its cached result is returned without touching OpenGL again.
    if (p >= 0) return p == 1;
    bool ok = false;
    if (QGuiApplication::instance() && QThread::currentThread() == QGuiApplication::instance()->thread()) {
        EnsureSharedGLContext();  // before the first OpenGL widget takes its share
        QOffscreenSurface surface;
        surface.create();
        QOpenGLContext ctx;
        ok = surface.isValid() && ctx.create() && ctx.makeCurrent(&surface);
        if (ok) {
            OpenGLStrings strings;
            strings.renderer = GLString(ctx.functions(), GL_RENDERER);
            strings.vendor = GLString(ctx.functions(), GL_VENDOR);
            ctx.doneCurrent();
            // The environment variable is part of the test, so LIBGL_ALWAYS_SOFTWARE=1 marks even
            // a hardware renderer as software.
            g_softwareRasterizer = IsSoftwareRasterizer(strings.renderer, strings.vendor,
                                                        qEnvironmentVariable("LIBGL_ALWAYS_SOFTWARE"));
            std::lock_guard<std::mutex> g(g_stringsLock);
            g_strings = std::move(strings);
        }
        // The screen size is recorded even when no context could be made. It stays 0x0 before a
        // probe or when there is no primary screen, and GetAdapterDisplayMode reports these
        // values.
        if (QScreen* s = QGuiApplication::primaryScreen()) {
            g_displayWidth = s->size().width();
            g_displayHeight = s->size().height();
        }
        // This is stored after the rasterizer flag and the screen size, so a thread that reads
        // g_probe as 1 also sees those values.
        g_probe = ok ? 1 : 0;
    }
    return ok;
}

OpenGLStrings ProbedOpenGL() {
    std::lock_guard<std::mutex> g(g_stringsLock);
    return g_strings;
}

bool IsSoftwareRasterizer(const QString& renderer, const QString& vendor, const QString& libglAlwaysSoftware) {
    // Mesa reads the variable as a truth value; an older Mesa took any value as true.
    const QString always = libglAlwaysSoftware.trimmed().toLower();
    // Any value other than empty, 0, false, no or n forces software, ignoring case and spaces; for
    // example "1", "true" and "yes" all do.
    if (!always.isEmpty() && always != "0" && always != "false" && always != "no" && always != "n") return true;
    static const char* const kSoftware[] = {
        "llvmpipe", "softpipe", "swrast", "software rasterizer", "software renderer", "lavapipe",
        "swiftshader", "gdi generic", "microsoft basic render",
    };
    // Joining the two with a newline lets one case-insensitive search cover both strings without
    // matching a word that spans them.
    const QString both = renderer + QLatin1Char('\n') + vendor;
    for (const char* word : kSoftware)
        if (both.contains(QLatin1String(word), Qt::CaseInsensitive)) return true;
    return false;
}

// Accepts only auto, opengl or software, ignoring case and surrounding spaces. Any other text
// returns false and leaves *out untouched, which keeps GetRendererChoice at Automatic for an unset
// or unknown variable.
bool ParseRendererChoice(const QString& text, RendererChoice* out) {
    const QString t = text.trimmed().toLower();
    RendererChoice c;
    if (t == "auto") c = RendererChoice::Automatic;
    else if (t == "opengl") c = RendererChoice::OpenGL;
    else if (t == "software") c = RendererChoice::Software;
    else return false;
    if (out) *out = c;
    return true;
}

const char* RendererChoiceName(RendererChoice choice) {
    switch (choice) {
    case RendererChoice::OpenGL: return "opengl";
    case RendererChoice::Software: return "software";
    // Automatic, and any value outside the enum, reads as "auto".
    default: return "auto";
    }
}

void SetRendererChoice(RendererChoice choice) { g_choice = static_cast<int>(choice); }
void ClearRendererChoice() { g_choice = -1; }

// An explicit choice wins. Without one, the variable is read again on each call, so a change to it
// takes effect at the next call.
RendererChoice GetRendererChoice() {
    const int c = g_choice.load();
    if (c >= 0) return static_cast<RendererChoice>(c);
    RendererChoice fromEnvironment = RendererChoice::Automatic;
    ParseRendererChoice(qEnvironmentVariable(kChoiceVariable), &fromEnvironment);
    return fromEnvironment;
}

// The checks run in order. A software setting skips probing; otherwise a failed probe forces
// software even when opengl was chosen. An opengl choice then bypasses the rasterizer check, and
// only Automatic consults g_softwareRasterizer.
VideoPath ChooseVideoPath() {
    const RendererChoice choice = GetRendererChoice();
    VideoPath path;
    if (choice == RendererChoice::Software) {
        path.reason = QStringLiteral("chosen by the setting %1=software").arg(kChoiceVariable);
    } else if (!ProbeOpenGL()) {
        path.reason = QStringLiteral("no OpenGL context can be made");
    } else {
        const OpenGLStrings strings = ProbedOpenGL();
        const QString always = qEnvironmentVariable("LIBGL_ALWAYS_SOFTWARE");
        if (choice == RendererChoice::OpenGL) {
            path.openGL = true;
            path.reason = QStringLiteral("chosen by the setting %1=opengl; %2").arg(kChoiceVariable, Described(strings));
        } else if (g_softwareRasterizer) {
            path.reason = QStringLiteral("%1 is a software rasterizer%2")
                              .arg(Described(strings),
                                   IsSoftwareRasterizer(QString(), QString(), always)
                                       ? QStringLiteral(" (LIBGL_ALWAYS_SOFTWARE=%1)").arg(always)
                                       : QString());
        } else {
            path.openGL = true;
            path.reason = QStringLiteral("%1 is a graphics device").arg(Described(strings));
        }
    }
    if (!g_logged || g_loggedPath.openGL != path.openGL || g_loggedPath.reason != path.reason) {
        g_logged = true;
        g_loggedPath = path;
        VQ_LOG(L"video.log", 4, "d3d::ChooseVideoPath", "video path: %s (%s)",
               path.openGL ? "OpenGL" : "software painter", path.reason.toUtf8().constData());
    }
    return path;
}

// Makes the same decision as ChooseVideoPath but never probes or logs. Before a successful probe
// it returns false, so Direct3D9::Create gives null until ProbeOpenGL has succeeded on the GUI
// thread.
bool VideoPathIsOpenGL() {
    const RendererChoice choice = GetRendererChoice();
    if (choice == RendererChoice::Software || g_probe.load() != 1) return false;
    return choice == RendererChoice::OpenGL || !g_softwareRasterizer;
}

PresentWindow* CreatePresentWindow(QWidget* parent) {
    // Null means the software painter is used; a window that is made starts hidden.
    if (!g_openGLEnabled || !ChooseVideoPath().openGL) return nullptr;
    auto* w = new PresentWindow(parent);
    w->hide();
    return w;
}

// ---- surfaces and textures ----

Result Surface::LockRect(LockedRect* out, bool doNotWait) { return LockStore(*m_store, out, doNotWait, m_locked); }
void Surface::UnlockRect() { UnlockStore(*m_store, m_locked); }
// A texture lock always blocks, because doNotWait is fixed to false.
Result Texture::LockRect(LockedRect* out) { return LockStore(*m_store, out, false, m_locked); }
void Texture::UnlockRect() { UnlockStore(*m_store, m_locked); }

// ---- Direct3D9 ----

std::unique_ptr<Direct3D9> Direct3D9::Create() {
    if (!g_openGLEnabled || !VideoPathIsOpenGL()) return nullptr;
    return std::unique_ptr<Direct3D9>(new Direct3D9());
}

Result Direct3D9::GetAdapterDisplayMode(DisplayMode* mode) const {
    if (!mode) return Result::InvalidCall;
    // These are the sizes recorded by the probe, and the format is always reported as X8R8G8B8.
    mode->width = g_displayWidth;
    mode->height = g_displayHeight;
    mode->format = Format::X8R8G8B8;
    return Result::Ok;
}

bool Direct3D9::CheckDeviceFormat(Format format) const {
    // Only YV12 depends on a setting. Every other format is reported as supported here, although
    // CreateOffscreenPlainSurface still refuses A8R8G8B8.
    if (format == Format::YV12) return g_yv12Enabled;
    return true;
}

Result Direct3D9::CreateDevice(PresentWindow* window, const PresentParameters& params, std::unique_ptr<Device>* out) {
    if (!window || !out || params.backBufferWidth < 0 || params.backBufferHeight < 0) return Result::InvalidCall;
    std::shared_ptr<DeviceLink> link = window->Link();
    if (link->state == DeviceLink::Failed || !g_openGLEnabled) return Result::NotAvailable;
    // A new device starts from a fresh context state.
    int st = link->state;
    // A link in NotReset becomes Ready for the new device. If the state changed in the meantime,
    // for example to Lost, the exchange fails and leaves it as it is.
    if (st == DeviceLink::NotReset) link->state.compare_exchange_strong(st, DeviceLink::Ready);
    out->reset(new Device(window, std::move(link), params));
    return Result::Ok;
}

// ---- Device ----

Device::Device(PresentWindow* window, std::shared_ptr<DeviceLink> link, const PresentParameters& params)
    : m_window(window), m_link(std::move(link)), m_params(params) {}

Device::~Device() = default;

Result Device::TestCooperativeLevel() const {
    switch (m_link->state.load()) {
    case DeviceLink::Ready: return Result::Ok;
    case DeviceLink::Lost: return Result::DeviceLost;
    case DeviceLink::NotReset: return Result::DeviceNotReset;
    // Failed, and any other state, maps to DriverInternalError.
    default: return Result::DriverInternalError;
    }
}

Result Device::Reset(const PresentParameters& params) {
    int st = m_link->state.load();
    if (st == DeviceLink::Lost) return Result::DeviceLost;
    if (st == DeviceLink::Failed) return Result::DriverInternalError;
    // If the state has moved on from NotReset since the load, the exchange fails and the reset
    // reports DeviceLost.
    if (st == DeviceLink::NotReset && !m_link->state.compare_exchange_strong(st, DeviceLink::Ready))
        return Result::DeviceLost;
    m_params = params;
    // A reset discards the recorded scene and ends any scene opened by BeginScene.
    m_scene = Scene();
    m_inScene = false;
    return Result::Ok;
}

Result Device::CreateOffscreenPlainSurface(int width, int height, Format format, std::unique_ptr<Surface>* out) {
    // Each side must be 1 to 16384.
    if (!out || width <= 0 || height <= 0 || width > 16384 || height > 16384) return Result::InvalidCall;
    // YV12 needs the setting to be on and even sizes for its half-size chroma planes; A8R8G8B8 is
    // reserved for textures.
    if (format == Format::YV12 && (!g_yv12Enabled || (width & 1) || (height & 1))) return Result::NotAvailable;
    if (format == Format::A8R8G8B8) return Result::InvalidCall;
    out->reset(new Surface(MakeStore(width, height, format)));
    return Result::Ok;
}

Result Device::CreateTexture(int width, int height, Format format, std::unique_ptr<Texture>* out) {
    // Textures are A8R8G8B8 only and, unlike surfaces, have no upper size bound.
    if (!out || width <= 0 || height <= 0 || format != Format::A8R8G8B8) return Result::InvalidCall;
    out->reset(new Texture(MakeStore(width, height, format)));
    return Result::Ok;
}

Result Device::CreateFont(int height, const QString& face, std::unique_ptr<Font>* out) {
    if (!out || height <= 0) return Result::InvalidCall;
    out->reset(new Font(face, height));
    return Result::Ok;
}

Result Device::CreateSprite(std::unique_ptr<Sprite>* out) {
    if (!out) return Result::InvalidCall;
    out->reset(new Sprite(this));
    return Result::Ok;
}

Result Device::Clear(QRgb color) {
    // Clear starts a new scene: the recorded items are dropped and the color becomes the
    // background.
    m_scene.items.clear();
    m_scene.clear = color;
    return Result::Ok;
}

Result Device::BeginScene() {
    // BeginScene and EndScene only check that they are paired; items are recorded whether or not a
    // scene is open.
    if (m_inScene) return Result::InvalidCall;
    m_inScene = true;
    return Result::Ok;
}

Result Device::EndScene() {
    if (!m_inScene) return Result::InvalidCall;
    m_inScene = false;
    return Result::Ok;
}

Result Device::StretchRect(Surface* source, const QRect& dest, Filter filter) {
    if (!source || dest.isEmpty()) return Result::InvalidCall;
    SceneItem item;
    item.kind = SceneItem::Stretch;
    // The item shares the surface's store instead of copying its pixels. A published scene keeps
    // the store alive and shows writes made under later locks.
    item.pixels = source->m_store;
    item.target = QRectF(dest);
    item.filter = filter;
    m_scene.items.push_back(std::move(item));
    return Result::Ok;
}

Result Device::DrawText(Font* font, const QString& text, const QRect& rect, int align, QRgb color) {
    if (!font) return Result::InvalidCall;
    SceneItem item;
    item.kind = SceneItem::Text;
    item.text = text;
    item.face = font->Face();
    item.fontHeight = font->Height();
    item.target = QRectF(rect);
    item.align = align;
    item.color = color;
    m_scene.items.push_back(std::move(item));
    return Result::Ok;
}

Result Device::Present() {
    switch (m_link->state.load()) {
    case DeviceLink::Ready: break;
    case DeviceLink::Failed: return Result::DriverInternalError;
    default: return Result::DeviceLost;
    }
    // The scene is copied so the device can go on recording. The copy takes the back-buffer size
    // and replaces the link's scene, so only the latest presented scene is kept.
    auto scene = std::make_shared<Scene>(m_scene);
    scene->width = m_params.backBufferWidth;
    scene->height = m_params.backBufferHeight;
    {
        std::lock_guard<std::mutex> g(m_link->sceneLock);
        m_link->scene = std::move(scene);
    }
    ++m_link->presents;
    // The update is queued, so it runs later on the window's thread instead of inside Present.
    QMetaObject::invokeMethod(m_window, "update", Qt::QueuedConnection);
    return Result::Ok;
}

// ---- Sprite ----

Result Sprite::Begin() {
    // Begin and End only check pairing; Draw refuses to draw outside such a pair.
    if (m_begun) return Result::InvalidCall;
    m_begun = true;
    return Result::Ok;
}

void Sprite::SetTransform(float scaleX, float scaleY) {
    m_scaleX = scaleX;
    m_scaleY = scaleY;
}

Result Sprite::Draw(Texture* texture, float x, float y, QRgb modulate) {
    if (!m_begun || !texture) return Result::InvalidCall;
    SceneItem item;
    item.kind = SceneItem::Sprite;
    item.pixels = texture->m_store;
    // Both position and size are scaled. At scale 2,2, a 100x50 texture drawn at (10,5) covers
    // (20,10) with size 200x100.
    item.target = QRectF(x * m_scaleX, y * m_scaleY, texture->Width() * m_scaleX, texture->Height() * m_scaleY);
    item.filter = Filter::Linear;
    item.color = modulate;
    // Sprite items go straight into the device's scene, in order with the StretchRect and DrawText
    // items.
    m_device->m_scene.items.push_back(std::move(item));
    return Result::Ok;
}

Result Sprite::End() {
    if (!m_begun) return Result::InvalidCall;
    m_begun = false;
    return Result::Ok;
}

}  // namespace d3d
