#pragma once
// The process-wide OpenGL context that every OpenGL widget and the embedded browser share.
// Creating it costs a driver load and a context, so the program only reserves it before the
// application object (which keeps Qt's sharing rules for widgets moved between windows)
// and creates it when the first OpenGL user needs it. GUI thread only.
namespace d3d {

// Before the application object exists: asks Qt for shared contexts and installs the
// still uncreated shared context; no OpenGL is touched.
void ReserveSharedGLContext();
// Creates the reserved context on the primary screen if that has not happened yet; does
// nothing when none was reserved. Call before the first OpenGL widget or browser view.
void EnsureSharedGLContext();
// Deletes the reserved context while the application object still exists.
void ReleaseSharedGLContext();

}  // namespace d3d
