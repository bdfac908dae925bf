#include "shell/chrome/WindowSystem.h"

#include <QBitmap>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <QX11Info>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace windowsystem {
namespace {

// An existing atom of the X server; XCB_ATOM_NONE when nobody has made it.
xcb_atom_t ExistingAtom(xcb_connection_t* c, const char* name) {
    xcb_generic_error_t* error = nullptr;
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(std::strlen(name)), name), &error);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    std::free(error);
    return atom;
}

// The 32-bit values of a window property of that type; empty when it is missing.
std::vector<uint32_t> Property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                               uint32_t maxValues) {
    std::vector<uint32_t> values;
    if (property == XCB_ATOM_NONE) return values;
    xcb_generic_error_t* error = nullptr;
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, maxValues), &error);
    if (reply && reply->format == 32 && reply->type == type) {
        const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    std::free(error);
    return values;
}

// Whether a running window manager names that atom among the hints it supports. A manager
// that is running keeps a window of its own that names itself as the supporting window; a
// manager that has gone may leave the root's properties behind.
bool ManagerSupports(const char* hint) {
    if (!QX11Info::isPlatformX11()) return false;
    xcb_connection_t* c = QX11Info::connection();
    const xcb_window_t root = QX11Info::appRootWindow();
    if (!c || !root) return false;
    const xcb_atom_t check = ExistingAtom(c, "_NET_SUPPORTING_WM_CHECK");
    const std::vector<uint32_t> manager = Property(c, root, check, XCB_ATOM_WINDOW, 1);
    if (manager.empty()) return false;
    const std::vector<uint32_t> self = Property(c, manager.front(), check, XCB_ATOM_WINDOW, 1);
    if (self.empty() || self.front() != manager.front()) return false;
    const xcb_atom_t wanted = ExistingAtom(c, hint);
    if (wanted == XCB_ATOM_NONE) return false;
    const std::vector<uint32_t> supported =
        Property(c, root, ExistingAtom(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 4096);
    return std::find(supported.begin(), supported.end(), wanted) != supported.end();
}

// Gives the window that geometry the way a window manager would: through its native window,
// so that the widget keeps its window state and its normal geometry (QWidget::setGeometry
// would take both as a return to the normal state).
void SetNativeGeometry(QWidget* window, const QRect& geometry) {
    if (QWindow* handle = window->windowHandle())
        handle->setGeometry(geometry);
    else
        window->setGeometry(geometry);
}

QScreen* ScreenOf(QWidget* window) {
    if (QScreen* s = QGuiApplication::screenAt(window->geometry().center())) return s;
    return window->screen();
}

}  // namespace

bool ManagerCarriesOut(Qt::WindowState state) {
    // Other window systems (and Qt's own offscreen one) carry every state out themselves.
    if (!QX11Info::isPlatformX11()) return true;
    switch (state) {
    case Qt::WindowMaximized:
        return ManagerSupports("_NET_WM_STATE_MAXIMIZED_VERT") && ManagerSupports("_NET_WM_STATE_MAXIMIZED_HORZ");
    case Qt::WindowFullScreen: return ManagerSupports("_NET_WM_STATE_FULLSCREEN");
    default: return true;
    }
}

bool PlacesWindowsItself() { return QX11Info::isPlatformX11(); }

bool HasAlpha() { return !QX11Info::isPlatformX11() || QX11Info::isCompositingManagerRunning(); }

QPoint ServerPosition(QWidget* window) {
    if (!window) return QPoint();
    if (!QX11Info::isPlatformX11() || !window->windowHandle()) return window->pos();
    xcb_connection_t* c = QX11Info::connection();
    xcb_generic_error_t* error = nullptr;
    xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, xcb_window_t(window->winId()), QX11Info::appRootWindow(), 0, 0), &error);
    const QPoint at = reply ? QPoint(reply->dst_x, reply->dst_y) : window->pos();
    std::free(reply);
    std::free(error);
    return at;
}

void ShowMaximized(QWidget* window) {
    if (!window) return;
    window->showMaximized();
    if (!ManagerCarriesOut(Qt::WindowMaximized)) SetNativeGeometry(window, ScreenOf(window)->availableGeometry());
}

void ShowFullScreen(QWidget* window, QScreen* screen) {
    if (!window) return;
    if (!screen) screen = ScreenOf(window);
    window->showFullScreen();
    if (!ManagerCarriesOut(Qt::WindowFullScreen)) {
        SetNativeGeometry(window, screen->geometry());
        window->raise();
        window->activateWindow();
    }
}

void ShowNormal(QWidget* window) {
    if (!window) return;
    const Qt::WindowStates before = window->windowState();
    // Qt keeps the normal geometry while the window is maximised or full screen.
    const QRect normal = window->normalGeometry();
    window->showNormal();
    const bool sized = before & (Qt::WindowMaximized | Qt::WindowFullScreen);
    const Qt::WindowState left = (before & Qt::WindowFullScreen) ? Qt::WindowFullScreen : Qt::WindowMaximized;
    if (sized && !ManagerCarriesOut(left) && normal.isValid()) window->setGeometry(normal);
}

void ShapeByPicture(QWidget* window, const QImage& picture) {
    if (!window) return;
    if (HasAlpha() || picture.isNull() || !picture.hasAlphaChannel()) {
        window->clearMask();
        return;
    }
    // (the mask is taken from 8-bit alpha: Qt builds none from 16-bit pictures)
    const QImage scaled = picture.convertToFormat(QImage::Format_ARGB32)
                              .scaled(window->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // pixels at least half opaque stay; what lies outside shows the windows below
    window->setMask(QBitmap::fromImage(scaled.createAlphaMask(Qt::ThresholdAlphaDither)));
}

}  // namespace windowsystem
