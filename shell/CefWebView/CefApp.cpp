#include "shell/CefWebView/CefApp.h"

#include <QCoreApplication>

int InitCef(int argc, char** argv) {
    (void)argc;
    (void)argv;
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    // the browser engine shares OpenGL contexts with the widgets; this must precede the application object
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return -1;
}

void UnInitCef() {}
