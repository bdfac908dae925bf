#pragma once
#include <QString>

// Prepares the embedded browser (Qt WebEngine). Its sandbox stays on; only a test environment
// that runs as root turns it off (QTWEBENGINE_DISABLE_SANDBOX, read by Qt WebEngine itself). The browser engine runs its renderers in its own
// helper program, so this process is never one of its children: the result is always
// negative, and the caller goes on as the client. Main thread, before the application object.
// The shared OpenGL context is only reserved here: a browser view calls
// d3d::EnsureSharedGLContext() (platform/d3d/SharedGLContext.h) before it is made.
int InitCef(int argc, char** argv);
// Installs the program's web engine (omdweb::SetWebEngine, shell/CefWebView/WebEngine.h): the
// engine module (omdweb::kEngineModuleFile) in dir, opened when the first page view is made,
// with the profile under the data root's CefCache folder and pages asked for in "zh-cn". When
// the module cannot be opened the reason is logged and no page view is made. GUI thread, while
// the application object exists; a later call replaces the directory of a module not yet opened.
void InstallWebEngineModule(const QString& dir);
// Shuts the embedded browser down (its profile goes) and releases the shared OpenGL context; once, while
// the application object still exists (after the event loop), or on the second-copy path.
void UnInitCef();
