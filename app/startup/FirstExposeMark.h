#pragma once
// Start-up timing for the start-up benchmark: when OMDESK_STARTUP_MARK names a file, the
// first time a window is exposed the system-wide monotonic clock (nanoseconds) is written
// to that file. Header-only so that the benchmark's bare Qt window marks the same moment
// the same way without linking anything of the client. GUI thread only.

#include <time.h>

#include <QEvent>
#include <QSaveFile>
#include <QWindow>

namespace omdstartup {

class CFirstExposeMark : public QObject {
public:
    CFirstExposeMark(QWindow* window, QString path) : QObject(window), m_window(window), m_path(std::move(path)) {}

    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == m_window && e->type() == QEvent::Expose && m_window->isExposed()) {
            timespec ts{};
            clock_gettime(CLOCK_MONOTONIC, &ts);
            QSaveFile f(m_path);
            if (f.open(QIODevice::WriteOnly)) {
                f.write(QByteArray::number(qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec) + '\n');
                f.commit();
            }
            m_window->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

private:
    QWindow* m_window;
    QString m_path;
};

// Installs the mark on `window` when OMDESK_STARTUP_MARK is set; call before the window is shown.
inline void InstallFirstExposeMark(QWindow* window) {
    const QString path = qEnvironmentVariable("OMDESK_STARTUP_MARK");
    if (path.isEmpty() || !window) return;
    window->installEventFilter(new CFirstExposeMark(window, path));
}

}  // namespace omdstartup
