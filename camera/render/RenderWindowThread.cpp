/*
 * Manages the presentation window and its render thread; the window size is kept as a zero-origin
 * rectangle under a lock so the render thread can read it while the GUI thread moves the window.
 */
#include "camera/render/RenderWindowThread.h"

void CRenderWindowThread::CreateWindow(QWidget* parent, const QRect& rect, std::function<void()> onExpose) {
    m_window = d3d::CreatePresentWindow(parent);
    if (m_window) {
        m_window->setGeometry(rect);
        m_window->SetExposeHook(std::move(onExpose));
    }
    std::lock_guard<std::mutex> g(m_rectLock);
    m_rect = QRect(0, 0, rect.width(), rect.height());
}

void CRenderWindowThread::StartThread(std::function<void()> proc) {
    m_stop = false;
    m_thread = std::thread(std::move(proc));
}

void CRenderWindowThread::StopThread() {
    {
        // Setting the flag under the sleep lock means a Sleep that has just checked it cannot miss
        // the notify below.
        std::lock_guard<std::mutex> g(m_sleepLock);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

void CRenderWindowThread::DestroyWindow() {
    // If the window is already gone, the QPointer yields null and the delete does nothing.
    delete m_window.data();
    m_window = nullptr;
}

void CRenderWindowThread::ShowWindow(bool show) {
    if (m_window) m_window->setVisible(show);
}

void CRenderWindowThread::SetPosition(const QRect& rect) {
    if (m_window) m_window->setGeometry(rect);
    std::lock_guard<std::mutex> g(m_rectLock);
    m_rect = QRect(0, 0, rect.width(), rect.height());
}

QSize CRenderWindowThread::WindowSize() const {
    std::lock_guard<std::mutex> g(m_rectLock);
    return m_rect.size();
}

void CRenderWindowThread::Sleep(std::chrono::milliseconds ms) {
    std::unique_lock<std::mutex> g(m_sleepLock);
    // Returns at once when a stop is requested; otherwise waits the full time.
    m_wake.wait_for(g, ms, [this] { return m_stop.load(); });
}
