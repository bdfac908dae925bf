#pragma once
// Two pieces of Qt's own set-up that the login window waits for and that need nothing of the
// window: the font database (its first use reads the system's font configuration and lists
// every installed font, which costs about as much as building the login window) and the
// image-format plug-ins (the first picture read by file name loads every one of them to ask
// whether it reads the format). CStartupWarmUp does both on a thread of its own while the GUI
// thread makes the native window (which loads the window system's OpenGL driver) and builds
// the login window, so that the window's first text layout and its first style-sheet pictures
// find them ready. Both are shared between threads behind Qt's own locks; the fonts each thread
// loads stay with that thread (this one loads none), and the plug-ins' objects belong to the
// GUI thread whichever thread loaded them.
//
// Make it right after the application object and let it go before it: the destructor joins
// the thread. GUI thread only.

#include <thread>

class CStartupWarmUp {
public:
    CStartupWarmUp();
    ~CStartupWarmUp();
    CStartupWarmUp(const CStartupWarmUp&) = delete;
    CStartupWarmUp& operator=(const CStartupWarmUp&) = delete;

private:
    std::thread m_thread;
};
