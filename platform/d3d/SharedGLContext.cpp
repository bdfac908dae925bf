#include "platform/d3d/SharedGLContext.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QSurfaceFormat>

// Qt's own setter of the shared context (exported by QtGui, used the same way by its browser engine).
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace d3d {
namespace {
QOpenGLContext* g_reserved = nullptr;
bool g_created = false;
}  // namespace

void ReserveSharedGLContext() {
    if (g_reserved || QCoreApplication::instance()) return;
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // With a shared context already set, the application object does not create its own.
    g_reserved = new QOpenGLContext;
    qt_gl_set_global_share_context(g_reserved);
}

void EnsureSharedGLContext() {
    if (!g_reserved || g_created || !QGuiApplication::instance()) return;
    g_created = true;
    g_reserved->setScreen(QGuiApplication::primaryScreen());
    g_reserved->setFormat(QSurfaceFormat::defaultFormat());
    g_reserved->create();
}

void ReleaseSharedGLContext() {
    if (!g_reserved) return;
    if (QOpenGLContext::globalShareContext() == g_reserved) qt_gl_set_global_share_context(nullptr);
    delete g_reserved;
    g_reserved = nullptr;
    g_created = false;
}

}  // namespace d3d
