/*
 * Turns quit signals into a window close on the GUI thread through a non-blocking socket pair. The
 * signal handler only writes one byte to the write end. A socket notifier on the application
 * object drains the read end, records that a quit came and closes the window named by
 * SetQuitSignalWindow. That function also drains any bytes still unread, so a signal that came
 * before the event loop ran is still reported.
 */
#include "app/startup/SignalQuit.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int g_quitPipe[2] = {-1, -1};
bool g_quitReceived = false;
QPointer<QWidget> g_window;

// write may change errno, so it is saved and restored; otherwise a system call the signal
// interrupted could see a changed errno. When the socket buffer is full, the write fails and is
// ignored, since unread bytes already mean a quit.
void onQuitSignal(int) {
    const int saved = errno;
    const char c = 1;
    ssize_t r = write(g_quitPipe[1], &c, 1);
    (void)r;
    errno = saved;
}
}  // namespace

void InstallQuitSignalHandlers() {
    // A second call does nothing, so only one notifier and one set of handlers are ever installed.
    if (g_quitPipe[0] >= 0) return;
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_quitPipe) != 0) return;
    auto* notifier = new QSocketNotifier(g_quitPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, QCoreApplication::instance(), [] {
        char buf[16];
        // The socket is non-blocking, so the loop ends when read returns -1 on an empty socket
        // instead of waiting.
        while (read(g_quitPipe[0], buf, sizeof buf) > 0) {
        }
        g_quitReceived = true;
        if (g_window) g_window->close();
    });
    struct sigaction sa {};
    sa.sa_handler = onQuitSignal;
    sigemptyset(&sa.sa_mask);
    // SA_RESTART lets most system calls that the signal interrupted resume rather than fail with
    // EINTR.
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
}

bool SetQuitSignalWindow(QWidget* window) {
    g_window = window;
    if (g_quitPipe[0] >= 0) {
        // a signal whose byte the event loop has not read yet counts as well
        char buf[16];
        while (read(g_quitPipe[0], buf, sizeof buf) > 0) g_quitReceived = true;
    }
    return g_quitReceived;
}
