#pragma once
// What both video renderers share: the presentation window laid over a video widget and the
// render thread that draws into it, with the window's size for that thread and a sleep that a
// stop request cuts short.
//
// Threads: CreateWindow, StartThread, StopThread, DestroyWindow, ShowWindow and SetPosition on
// the GUI thread; WindowSize, Sleep and Stopping on any thread (the render thread).
#include <QPointer>
#include <QRect>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/d3d/PresentWindow.h"

class QWidget;

class CRenderWindowThread {
public:
    ~CRenderWindowThread() { StopThread(); }

    // The hidden window over `parent` at `rect` (none when no OpenGL context can be made);
    // `onExpose` runs on the GUI thread when it is shown or resized.
    void CreateWindow(QWidget* parent, const QRect& rect, std::function<void()> onExpose);
    void StartThread(std::function<void()> proc);
    // Asks the render thread to stop, wakes it and joins it.
    void StopThread();
    void DestroyWindow();
    void ShowWindow(bool show);
    // The window's new place in the parent.
    void SetPosition(const QRect& rect);

    bool IsRunning() const { return m_thread.joinable(); }
    bool Stopping() const { return m_stop.load(); }
    QSize WindowSize() const;
    void Sleep(std::chrono::milliseconds ms);
    d3d::PresentWindow* Window() const { return m_window; }

private:
    QPointer<d3d::PresentWindow> m_window;
    mutable std::mutex m_rectLock;
    QRect m_rect;  // always (0, 0, width, height)
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::mutex m_sleepLock;
    std::condition_variable m_wake;
};
