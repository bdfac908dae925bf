#pragma once
// What the window system does for the program's frameless windows, and what the program does
// in its place where nobody else does it.
//
// Under X11 a window manager carries out the maximised and full-screen states; a compositing
// manager blends translucent windows with what lies below them. A bare X server (Xvfb alone, a kiosk session) has neither: there the program gives its
// windows the maximised or full-screen geometry itself, and translucent popups get the shape
// of their picture instead of black corners. Other window systems do all of it themselves.
//
// GUI thread only.
#include <QPoint>
#include <Qt>

class QImage;
class QScreen;
class QWidget;

namespace windowsystem {

// True when the window manager carries out that window state (Qt::WindowMaximized or
// Qt::WindowFullScreen) itself.
bool ManagerCarriesOut(Qt::WindowState state);
// True when the program may place its top-level windows itself (X11), so that it moves them
// for the user the same way with and without a window manager.
bool PlacesWindowsItself();
// True when translucent windows are blended with what lies below them.
bool HasAlpha();
// Where the X server shows the top-level window (Qt's own idea of it can lag behind a window
// manager that placed the window without telling it); elsewhere the window's position.
QPoint ServerPosition(QWidget* window);

// Qt's showMaximized, showFullScreen and showNormal for a top-level window; where the window
// manager does not carry the state out, the window gets the work area of its screen, the
// whole screen (the given one, else its own) or its normal geometry again.
void ShowMaximized(QWidget* window);
void ShowFullScreen(QWidget* window, QScreen* screen = nullptr);
void ShowNormal(QWidget* window);

// Where windows have no alpha: the window's shape becomes the pixels of picture (scaled to the
// window) that are at least half opaque; with alpha, any shape is removed.
void ShapeByPicture(QWidget* window, const QImage& picture);

}  // namespace windowsystem
