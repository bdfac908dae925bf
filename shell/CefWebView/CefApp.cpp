#include "shell/CefWebView/CefApp.h"

#include <QCoreApplication>

#include "platform/d3d/SharedGLContext.h"
#include "shell/CefWebView/CefClientBase.h"

int InitCef(int argc, char** argv) {
    (void)argc;
    (void)argv;
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    // The browser engine shares OpenGL contexts with the widgets; sharing must be asked
    // for before the application object, but the shared context itself is only created
    // by its first user (an OpenGL video widget or a browser view), not at start-up.
    d3d::ReserveSharedGLContext();
    return -1;
}

void UnInitCef() {
    ReleaseWebProfile();
    d3d::ReleaseSharedGLContext();
}
