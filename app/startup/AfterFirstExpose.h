#pragma once
// Work that may wait until the program's window is on screen: the call runs from the event
// loop right after the window's first exposure has been handled (so after its first paint),
// or after fallbackMs when the window is never exposed (started hidden or minimised). It runs
// at most once, and never once the window is gone. GUI thread only.

#include <QEvent>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <utility>

namespace omdstartup {

class CAfterFirstExpose : public QObject {
public:
    CAfterFirstExpose(QWindow* window, std::function<void()> call, int fallbackMs)
        : QObject(window), m_window(window), m_call(std::move(call)) {
        window->installEventFilter(this);
        QTimer::singleShot(fallbackMs, this, [this] { Run(); });
    }

    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == m_window && e->type() == QEvent::Expose && m_window->isExposed()) {
            m_window->removeEventFilter(this);
            // queued: the window handles this exposure (and paints) first
            QTimer::singleShot(0, this, [this] { Run(); });
        }
        return false;
    }

private:
    void Run() {
        if (!m_call) return;
        const std::function<void()> call = std::move(m_call);
        m_call = nullptr;
        m_window->removeEventFilter(this);
        deleteLater();
        call();
    }

    QWindow* m_window;
    std::function<void()> m_call;
};

// Installs the call on `window`; install before the window is shown.
inline void CallAfterFirstExpose(QWindow* window, std::function<void()> call, int fallbackMs = 3000) {
    if (window) new CAfterFirstExpose(window, std::move(call), fallbackMs);
}

}  // namespace omdstartup
