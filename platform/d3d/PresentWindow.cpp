/*
 * Draws a device's presented scene into an OpenGL widget. paintGL takes the scene from the shared
 * DeviceLink under its lock, or the frozen copy while the device is lost. It paints RGB surfaces,
 * sprites and text with QPainter and hands YV12 surfaces to a shader that converts them on the
 * GPU. initializeGL builds that shader and three plane textures and moves the link from Lost to
 * NotReset; when the context is about to go, the scene is frozen, the GL objects released and the
 * state set to Lost. LoseDevice and RestoreDevice drive the same state changes by hand.
 */
#include "platform/d3d/PresentWindow.h"

#include "logdll/VQLog.h"

#include <QOpenGLContext>
#include <QOpenGLShaderProgram>
#include <QPainter>

namespace d3d {
namespace {

// aSrc is in frame pixels, not 0..1: the fragment shader floors it to whole texel indices and
// clamps against the frame size itself.
const char* kVertexShader = R"(
attribute vec2 aPos;
attribute vec2 aSrc;
varying vec2 vSrc;
void main() {
    gl_Position = vec4(aPos, 0.0, 1.0);
    vSrc = aSrc;
}
)";

// YV12 to RGB with the same integer results as the CPU conversion: each channel is
// floor((Y*76309 + chroma term) / 65536), split so that every float stays an exact
// integer below 2^24. Linear filtering blends four converted texels.
const char* kFragmentShader = R"(
#ifdef GL_ES
precision highp float;
#endif
uniform sampler2D texY;
uniform sampler2D texU;
uniform sampler2D texV;
uniform vec2 ySize;
uniform vec2 cSize;
uniform vec2 frame;
uniform float linearFilter;
varying vec2 vSrc;
float fetch(sampler2D t, vec2 texel, vec2 size) {
    return floor(texture2D(t, (texel + 0.5) / size).r * 255.0 + 0.5);
}
vec3 convert(vec2 p) {
    float y = fetch(texY, p, ySize);
    vec2 c = floor(p * 0.5);
    float u = fetch(texU, c, cSize) - 128.0;
    float v = fetch(texV, c, cSize) - 128.0;
    float yl = y * 10773.0 - 41296.0;
    float b = y + 2.0 * u - 18.0 + floor((yl + u * 1129.0) / 65536.0);
    float g = y - v - 18.0 + floor((yl - u * 25675.0 + v * 12257.0) / 65536.0);
    float r = y + 2.0 * v - 18.0 + floor((yl - v * 26475.0) / 65536.0);
    return clamp(vec3(r, g, b), 0.0, 255.0);
}
void main() {
    vec2 last = frame - 1.0;
    vec3 c;
    if (linearFilter > 0.5) {
        vec2 s = vSrc - 0.5;
        vec2 i0 = floor(s);
        vec2 f = s - i0;
        vec2 a = clamp(i0, vec2(0.0), last);
        vec2 b = clamp(i0 + 1.0, vec2(0.0), last);
        c = mix(mix(convert(a), convert(vec2(b.x, a.y)), f.x), mix(convert(vec2(a.x, b.y)), convert(b), f.x), f.y);
        c = floor(c + 0.5);
    } else {
        c = convert(clamp(floor(vSrc), vec2(0.0), last));
    }
    gl_FragColor = vec4(c / 255.0, 1.0);
}
)";

}  // namespace

PresentWindow::PresentWindow(QWidget* parent) : QOpenGLWidget(parent) {
    ProbeOpenGL();
    // Mouse input passes through to the widget underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAutoFillBackground(false);
}

PresentWindow::~PresentWindow() {
    // The base class destroys the context after this part is gone: its notice must not
    // reach this object any more.
    if (QOpenGLContext* ctx = context()) disconnect(ctx, nullptr, this, nullptr);
    // ReleaseGL deletes GL objects, so this context must be current; m_glReady is false when
    // initializeGL failed or the context notice already released everything.
    if (m_glReady && context()) {
        makeCurrent();
        ReleaseGL();
        doneCurrent();
    }
}

void PresentWindow::LoseDevice() {
    // The copy is taken before the state changes, so paintGL already has it the first time it sees
    // Lost.
    FreezeScene();
    m_link->state = DeviceLink::Lost;
}

// Two steps: the scene pointer is read under sceneLock, then each surface's pixels are copied
// under that surface's own lock, so later writes to the device's surfaces don't show. With no
// scene, the frozen copy is dropped and paintGL reads the link again.
void PresentWindow::FreezeScene() {
    std::shared_ptr<const Scene> scene;
    {
        std::lock_guard<std::mutex> g(m_link->sceneLock);
        scene = m_link->scene;
    }
    if (!scene) {
        m_frozen.reset();
        return;
    }
    // The copied items still refer to the live pixel stores; the loop replaces each with a private
    // copy.
    auto frozen = std::make_shared<Scene>(*scene);
    for (SceneItem& item : frozen->items) {
        if (!item.pixels) continue;
        auto copy = std::make_shared<PixelStore>();
        std::lock_guard<std::mutex> g(item.pixels->lock);
        copy->width = item.pixels->width;
        copy->height = item.pixels->height;
        copy->pitch = item.pixels->pitch;
        copy->format = item.pixels->format;
        copy->bits = item.pixels->bits;
        copy->version = item.pixels->version;
        item.pixels = std::move(copy);
    }
    m_frozen = std::move(frozen);
}

void PresentWindow::RestoreDevice() {
    int st = DeviceLink::Lost;
    // Changes only Lost to NotReset (st holds the expected value), so a Ready or Failed state is
    // left untouched.
    m_link->state.compare_exchange_strong(st, DeviceLink::NotReset);
}

void PresentWindow::ReleaseGL() {
    // The guard makes a second call harmless, e.g. the destructor after the context notice already
    // released.
    if (!m_glReady) return;
    delete m_program;
    m_program = nullptr;
    glDeleteTextures(3, m_textures);
    // Zeroed names mark the textures as gone for any later code.
    for (GLuint& t : m_textures) t = 0;
    m_glReady = false;
}

void PresentWindow::initializeGL() {
    QOpenGLContext* ctx = context();
    // Without a usable context the link reports Failed and m_glReady stays false, so paintGL skips
    // YV12 items.
    if (!ctx || !ctx->isValid()) {
        m_link->state = DeviceLink::Failed;
        return;
    }
    initializeOpenGLFunctions();
    m_program = new QOpenGLShaderProgram();
    bool ok = m_program->addShaderFromSourceCode(QOpenGLShader::Vertex, kVertexShader) &&
              m_program->addShaderFromSourceCode(QOpenGLShader::Fragment, kFragmentShader) && m_program->link();
    if (!ok) {
        // The program log holds the compiler's or linker's reason.
        VQ_LOG(L"video.log", 2, "d3d::PresentWindow", "video window: shader not usable: %s",
               m_program->log().toUtf8().constData());
        delete m_program;
        m_program = nullptr;
        m_link->state = DeviceLink::Failed;
        return;
    }
    glGenTextures(3, m_textures);
    for (GLuint t : m_textures) {
        glBindTexture(GL_TEXTURE_2D, t);
        // Nearest sampling returns exact bytes per texel; the shader does its own bilinear
        // blending after conversion, which linear sampling of the raw planes would break.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    m_glReady = true;
    // The context goes when the window moves to another top-level window; until a new
    // one is made here the device is lost, then it must be reset.
    connect(ctx, &QOpenGLContext::aboutToBeDestroyed, this, [this] {
        FreezeScene();
        makeCurrent();
        ReleaseGL();
        doneCurrent();
        m_link->state = DeviceLink::Lost;
    });
    int st = DeviceLink::Lost;
    // A new context after a loss leaves the device in NotReset, i.e. it must be reset before
    // presenting again.
    m_link->state.compare_exchange_strong(st, DeviceLink::NotReset);
}

bool PresentWindow::event(QEvent* e) {
    // Show and Resize reach the hook before the base class handles them; with no hook set nothing
    // extra happens.
    if ((e->type() == QEvent::Show || e->type() == QEvent::Resize) && m_exposeHook) m_exposeHook();
    return QOpenGLWidget::event(e);
}

void PresentWindow::paintGL() {
    // Counts every call, black frames included.
    ++m_paints;
    std::shared_ptr<const Scene> scene;
    const int state = m_link->state;
    // The frozen copy lasts only while the state is Lost or NotReset; once the device is Ready
    // again, or has Failed, the live scene shows.
    if (state == DeviceLink::Ready || state == DeviceLink::Failed) m_frozen.reset();
    if (m_frozen) {
        scene = m_frozen;
    } else {
        std::lock_guard<std::mutex> g(m_link->sceneLock);
        scene = m_link->scene;
    }
    QPainter p(this);
    // Nothing presented yet, or an empty back buffer: the window is black.
    if (!scene || scene->width <= 0 || scene->height <= 0) {
        p.fillRect(rect(), Qt::black);
        return;
    }
    // The back buffer is stretched over the whole window.
    p.scale(double(width()) / scene->width, double(height()) / scene->height);
    p.fillRect(QRect(0, 0, scene->width, scene->height), QColor::fromRgba(scene->clear));
    for (const SceneItem& item : scene->items) {
        switch (item.kind) {
        case SceneItem::Stretch: {
            PixelStore& s = *item.pixels;
            std::lock_guard<std::mutex> g(s.lock);
            if (s.format == Format::YV12) {
                // Without the shader the YV12 item is skipped and the rest of the scene still
                // draws.
                if (!m_glReady) break;
                p.beginNativePainting();
                // Native painting ignores the painter's transform, so the target is mapped to
                // widget coordinates first: (0,0,640,480) becomes (0,0,1280,960) in the example
                // above.
                DrawYV12(s, p.transform().mapRect(item.target), item.filter);
                p.endNativePainting();
            } else {
                // Any other format is drawn as 32-bit RGB.
                const QImage::Format f = s.format == Format::R8G8B8   ? QImage::Format_BGR888
                                         : s.format == Format::R5G6B5 ? QImage::Format_RGB16
                                                                      : QImage::Format_RGB32;
                // The QImage reads the store's bytes in place; the lock held above keeps them
                // steady until drawImage returns.
                QImage img(s.bits.data(), s.width, s.height, s.pitch, f);
                p.setRenderHint(QPainter::SmoothPixmapTransform, item.filter == Filter::Linear);
                p.drawImage(item.target, img);
            }
            break;
        }
        case SceneItem::Sprite: {
            PixelStore& s = *item.pixels;
            std::lock_guard<std::mutex> g(s.lock);
            QImage img(s.bits.data(), s.width, s.height, s.pitch, QImage::Format_ARGB32);
            p.setRenderHint(QPainter::SmoothPixmapTransform, true);
            // The item colour's alpha sets the opacity, e.g. 128 gives about 0.5; it is reset so
            // later items draw opaque.
            p.setOpacity(qAlpha(item.color) / 255.0);
            p.drawImage(item.target, img);
            p.setOpacity(1.0);
            break;
        }
        case SceneItem::Text: {
            QFont f(item.face);
            // fontHeight is in pixels of the back buffer, since the painter is already scaled.
            f.setPixelSize(item.fontHeight);
            p.setFont(f);
            p.setPen(QColor::fromRgba(item.color));
            p.drawText(item.target, item.align, item.text);
            break;
        }
        }
    }
}

// Draws one YV12 surface into target (widget logical coordinates) with the shader, uploading the
// three planes each call.
void PresentWindow::DrawYV12(PixelStore& s, const QRectF& target, Filter filter) {
    const qreal dpr = devicePixelRatioF();
    // GL works in device pixels: a 1280x960 widget at ratio 1.5 gives a 1920x1440 viewport.
    const float W = float(width() * dpr), H = float(height() * dpr);
    const QRectF t(target.x() * dpr, target.y() * dpr, target.width() * dpr, target.height() * dpr);
    glViewport(0, 0, int(W), int(H));
    // Tests QPainter may have left enabled would clip or blend the converted picture.
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);

    const int cw = s.pitch / 2, ch = s.height / 2;
    // Y fills pitch*height bytes, V follows, then U. E.g. pitch 704, height 480: V starts at
    // 337920, U at 337920 + 352*240 = 422400.
    const uint8_t* planes[3] = {s.bits.data(), s.bits.data() + s.pitch * s.height + cw * ch,  // U is the second
                                s.bits.data() + s.pitch * s.height};                          // V comes first
    // The Y texture is pitch wide, not width; the shader's frame clamp keeps the padding columns
    // out.
    const int widths[3] = {s.pitch, cw, cw}, heights[3] = {s.height, ch, ch};
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    // Chroma rows may have odd widths; alignment 1 uploads them tightly, and the old value is put
    // back after.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (int i = 0; i < 3; ++i) {
        glActiveTexture(GL_TEXTURE0 + i);
        glBindTexture(GL_TEXTURE_2D, m_textures[i]);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, widths[i], heights[i], 0, GL_LUMINANCE, GL_UNSIGNED_BYTE,
                     planes[i]);
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);  // QPainter's glyph uploads rely on it
    m_program->bind();
    m_program->setUniformValue("texY", 0);
    m_program->setUniformValue("texU", 1);
    m_program->setUniformValue("texV", 2);
    m_program->setUniformValue("ySize", QVector2D(float(s.pitch), float(s.height)));
    m_program->setUniformValue("cSize", QVector2D(float(cw), float(ch)));
    m_program->setUniformValue("frame", QVector2D(float(s.width), float(s.height)));
    m_program->setUniformValue("linearFilter", filter == Filter::Linear ? 1.0f : 0.0f);
    // Target to clip space with y flipped: left 0 gives -1, right W gives 1, top 0 gives 1.
    const float x0 = float(t.left()) / W * 2 - 1, x1 = float(t.right()) / W * 2 - 1;
    const float y0 = 1 - float(t.top()) / H * 2, y1 = 1 - float(t.bottom()) / H * 2;
    const GLfloat pos[] = {x0, y0, x1, y0, x0, y1, x1, y1};
    const GLfloat src[] = {0, 0, float(s.width), 0, 0, float(s.height), float(s.width), float(s.height)};
    // With no buffer bound, setAttributeArray reads the arrays above from client memory.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    const int aPos = m_program->attributeLocation("aPos"), aSrc = m_program->attributeLocation("aSrc");
    m_program->enableAttributeArray(aPos);
    m_program->enableAttributeArray(aSrc);
    m_program->setAttributeArray(aPos, pos, 2);
    m_program->setAttributeArray(aSrc, src, 2);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    m_program->disableAttributeArray(aPos);
    m_program->disableAttributeArray(aSrc);
    m_program->release();
    // Unbinds from unit 2 down, so unit 0 is the active unit when QPainter resumes.
    for (int i = 2; i >= 0; --i) {
        glActiveTexture(GL_TEXTURE0 + i);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
}

}  // namespace d3d
