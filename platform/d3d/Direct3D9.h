#pragma once
// A small presentation layer with the operations the video renderer needs from a 3-D
// device: create a device for a window, offscreen surfaces that are locked and filled
// on the render thread, a stretch of a surface onto the back buffer, alpha-blended
// sprites, text, present, and the lost-device protocol.
//
// The render thread records a scene between Clear and Present; Present hands it to the
// device's PresentWindow, a QOpenGLWidget that draws it on the GUI thread (YV12
// surfaces through a shader, everything else through QPainter's OpenGL engine). The device
// stands for a graphics card: when no OpenGL context can be made, or the display's OpenGL is a
// software rasterizer (ChooseVideoPath below), Direct3D9::Create returns null and the caller
// falls back to its own software drawing, which costs far less than rasterizing on the CPU.
#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>

class QWidget;

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace d3d {

enum class Result {
    Ok,
    WasStillDrawing,      // the surface is being read by the window; try again
    DeviceLost,           // the window's context is gone; wait
    DeviceNotReset,       // the context is back; Reset the device
    DriverInternalError,  // the device cannot be used again; create a new one
    InvalidCall,
    NotAvailable,
};
inline bool Succeeded(Result r) { return r == Result::Ok; }

// R8G8B8 and R5G6B5 are the 24- and 16-bit display formats of the DirectDraw layer (DirectDraw.h).
enum class Format { X8R8G8B8, A8R8G8B8, YV12, R8G8B8, R5G6B5 };
enum class Filter { None, Linear };

struct DisplayMode {
    int width = 0;
    int height = 0;
    Format format = Format::X8R8G8B8;
};

struct PresentParameters {
    int backBufferWidth = 0;
    int backBufferHeight = 0;
};

struct LockedRect {
    int pitch = 0;
    uint8_t* bits = nullptr;
};

// Process-wide switches. OpenGL off makes Direct3D9::Create fail; YV12 off makes the
// device refuse YV12 surfaces, so callers convert to RGB themselves.
void SetOpenGLEnabled(bool enabled);
bool IsOpenGLEnabled();
void SetYV12Enabled(bool enabled);
// Whether an OpenGL context can be made on this display. The first call probes and must
// be made on the GUI thread (PresentWindow's constructor does it); later calls read the
// stored answer from any thread. The probe also reads the context's GL_RENDERER and
// GL_VENDOR strings (ProbedOpenGL).
bool ProbeOpenGL();

struct OpenGLStrings {
    QString renderer;
    QString vendor;
};
// What the probe read; empty before the probe or when no context could be made. Any thread.
OpenGLStrings ProbedOpenGL();
// Whether a context with these strings rasterizes on the CPU (Mesa's llvmpipe, softpipe and
// swrast, "Software Rasterizer", SwiftShader, the GDI Generic and Basic Render drivers, ...),
// or Mesa is told to by LIBGL_ALWAYS_SOFTWARE (its value given here; empty when unset).
bool IsSoftwareRasterizer(const QString& renderer, const QString& vendor, const QString& libglAlwaysSoftware);

// How the video path chooses its renderer. Automatic: OpenGL when a context can be made on a
// device that is no software rasterizer, else the software painter. OpenGL: OpenGL whenever a
// context can be made. Software: the software painter, OpenGL left untouched.
enum class RendererChoice { Automatic, OpenGL, Software };
// The setting's text: "auto", "opengl" or "software" (case and surrounding blanks ignored);
// false for anything else, with out untouched.
bool ParseRendererChoice(const QString& text, RendererChoice* out);
const char* RendererChoiceName(RendererChoice choice);
// The choice in force, any thread: the one set last, or while none is set the environment
// variable OMDESK_VIDEO_RENDERER (tests, benchmarks; Automatic when unset or unknown). The
// program sets it at start-up from its setting OMDESK_VIDEO_RENDERER (environment, else Set.ini).
void SetRendererChoice(RendererChoice choice);
// Back to the environment's choice.
void ClearRendererChoice();
RendererChoice GetRendererChoice();

struct VideoPath {
    bool openGL = false;  // false: the software painter
    QString reason;
};
// The path the video widgets take under the choice in force, and why. GUI thread: probes
// OpenGL when the choice needs it, and logs the path (once for each new answer).
VideoPath ChooseVideoPath();
// What ChooseVideoPath answers under the choice in force, from the stored probe (false while
// OpenGL has not been probed). Any thread: the render threads' devices ask it.
bool VideoPathIsOpenGL();

class PresentWindow;
// The window a device presents to, as a hidden child of `parent`; null when OpenGL is
// switched off or the video path is the software painter (ChooseVideoPath; the caller then
// has no device either). GUI thread.
PresentWindow* CreatePresentWindow(QWidget* parent);

// Pixels shared between a surface or texture and the scenes that refer to it. The
// mutex is held by the owner between lock and unlock and by the window while it reads.
struct PixelStore {
    std::mutex lock;
    int width = 0;
    int height = 0;
    int pitch = 0;
    Format format = Format::X8R8G8B8;
    std::vector<uint8_t> bits;
    uint64_t version = 0;  // bumped by every unlock
};

class Surface {
public:
    int Width() const { return m_store->width; }
    int Height() const { return m_store->height; }
    Format GetFormat() const { return m_store->format; }
    // doNotWait: answer WasStillDrawing instead of waiting while the window reads.
    Result LockRect(LockedRect* out, bool doNotWait);
    void UnlockRect();

private:
    friend class Device;
    explicit Surface(std::shared_ptr<PixelStore> s) : m_store(std::move(s)) {}
    std::shared_ptr<PixelStore> m_store;
    bool m_locked = false;
};

class Texture {
public:
    int Width() const { return m_store->width; }
    int Height() const { return m_store->height; }
    Result LockRect(LockedRect* out);
    void UnlockRect();

private:
    friend class Device;
    friend class Sprite;
    explicit Texture(std::shared_ptr<PixelStore> s) : m_store(std::move(s)) {}
    std::shared_ptr<PixelStore> m_store;
    bool m_locked = false;
};

class Font {
public:
    const QString& Face() const { return m_face; }
    int Height() const { return m_height; }
    void OnLostDevice() {}
    void OnResetDevice() {}

private:
    friend class Device;
    Font(QString face, int height) : m_face(std::move(face)), m_height(height) {}
    QString m_face;
    int m_height;
};

// One recorded drawing operation of a scene.
struct SceneItem {
    enum Kind { Stretch, Sprite, Text } kind = Stretch;
    std::shared_ptr<PixelStore> pixels;  // Stretch, Sprite
    QRectF target;                       // where it lands in back-buffer coordinates
    Filter filter = Filter::None;
    QString text;  // Text
    QString face;
    int fontHeight = 0;
    int align = 0;  // Qt::Alignment of the text
    QRgb color = 0xffffffff;
};

struct Scene {
    int width = 0;  // back buffer
    int height = 0;
    QRgb clear = 0xff000000;
    std::vector<SceneItem> items;
};

class PresentWindow;
class Sprite;

// Shared between a device (render thread) and its window (GUI thread).
struct DeviceLink {
    enum State { Ready, Lost, NotReset, Failed };
    std::atomic<int> state{Ready};
    std::mutex sceneLock;
    std::shared_ptr<const Scene> scene;  // the last presented scene
    std::atomic<int> presents{0};
};

class Device {
public:
    ~Device();
    Result TestCooperativeLevel() const;
    Result Reset(const PresentParameters& params);
    bool CanStretchLinear() const { return true; }

    Result CreateOffscreenPlainSurface(int width, int height, Format format, std::unique_ptr<Surface>* out);
    Result CreateTexture(int width, int height, Format format, std::unique_ptr<Texture>* out);
    Result CreateFont(int height, const QString& face, std::unique_ptr<Font>* out);
    Result CreateSprite(std::unique_ptr<Sprite>* out);

    Result Clear(QRgb color);
    Result BeginScene();
    Result EndScene();
    Result StretchRect(Surface* source, const QRect& dest, Filter filter);
    // Text in the rectangle with Qt alignment flags (top aligned unless told).
    Result DrawText(Font* font, const QString& text, const QRect& rect, int align, QRgb color);
    // Hands the recorded scene to the window. DeviceLost while the window has no context.
    Result Present();

private:
    friend class Direct3D9;
    friend class Sprite;
    Device(PresentWindow* window, std::shared_ptr<DeviceLink> link, const PresentParameters& params);
    PresentWindow* m_window;
    std::shared_ptr<DeviceLink> m_link;
    PresentParameters m_params;
    Scene m_scene;
    bool m_inScene = false;
};

// Draws textures with a scale and an offset: texel (x, y) lands at
// ((position.x + x) * scaleX, (position.y + y) * scaleY).
class Sprite {
public:
    Result Begin();
    void SetTransform(float scaleX, float scaleY);
    Result Draw(Texture* texture, float x, float y, QRgb modulate);
    Result End();
    void OnLostDevice() {}
    void OnResetDevice() {}

private:
    friend class Device;
    explicit Sprite(Device* device) : m_device(device) {}
    Device* m_device;
    float m_scaleX = 1, m_scaleY = 1;
    bool m_begun = false;
};

class Direct3D9 {
public:
    // Null when OpenGL is switched off or the video path is the software painter.
    static std::unique_ptr<Direct3D9> Create();
    Result GetAdapterDisplayMode(DisplayMode* mode) const;
    bool CheckDeviceFormat(Format format) const;
    Result CreateDevice(PresentWindow* window, const PresentParameters& params, std::unique_ptr<Device>* out);

private:
    Direct3D9() = default;
};

}  // namespace d3d
