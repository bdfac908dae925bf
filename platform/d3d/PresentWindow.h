#pragma once
#include <QEvent>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>

#include <functional>
#include <memory>

#include "platform/d3d/Direct3D9.h"

class QOpenGLShaderProgram;

namespace d3d {

// The window a device presents to: a child widget laid over the video widget, letting
// mouse input through to it. It draws the last presented scene whenever Qt asks; while the
// device is lost it draws that scene as it was when the device went, since the surfaces it
// refers to may already hold pictures that were never presented. Everything here runs on the
// GUI thread; the device reaches the window only through the shared link.
class PresentWindow : public QOpenGLWidget, protected QOpenGLFunctions {
    Q_OBJECT
public:
    explicit PresentWindow(QWidget* parent);
    ~PresentWindow() override;

    const std::shared_ptr<DeviceLink>& Link() const { return m_link; }
    // Called on the GUI thread when the window is shown or resized (it must be drawn again).
    void SetExposeHook(std::function<void()> hook) { m_exposeHook = std::move(hook); }
    int PaintCount() const { return m_paints; }

    // Losing and regaining the context without a real driver event (tests, diagnostics).
    void LoseDevice();
    void RestoreDevice();

protected:
    void initializeGL() override;
    void paintGL() override;
    bool event(QEvent* e) override;

private:
    void ReleaseGL();
    void DrawYV12(PixelStore& store, const QRectF& target, Filter filter);
    // Keeps a copy of the last presented scene, pixels included, for the time the device is lost.
    void FreezeScene();

    std::shared_ptr<DeviceLink> m_link = std::make_shared<DeviceLink>();
    std::function<void()> m_exposeHook;
    QOpenGLShaderProgram* m_program = nullptr;
    GLuint m_textures[3] = {0, 0, 0};
    bool m_glReady = false;
    int m_paints = 0;
    std::shared_ptr<const Scene> m_frozen;  // what shows while the device is lost
};

}  // namespace d3d
