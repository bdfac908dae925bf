#include "app/startup/SingleInstance.h"

#include <QDir>
#include <QTranslator>
#include <QCoreApplication>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

QString SingleInstanceRuntimeDir() {
    QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    QString dir;
    if (!runtime.isEmpty() && QDir(QString::fromLocal8Bit(runtime)).exists())
        dir = QString::fromLocal8Bit(runtime) + "/OMDeskClient";
    else
        dir = QDir::tempPath() + QString("/OMDeskClient-%1").arg(getuid());
    QByteArray d = QFile::encodeName(dir);
    if (mkdir(d.constData(), 0700) != 0 && errno != EEXIST) return dir;
    // refuse a folder that belongs to someone else
    struct stat st {};
    if (lstat(d.constData(), &st) == 0 && (st.st_uid != getuid() || !S_ISDIR(st.st_mode)))
        dir = QDir::tempPath() + QString("/OMDeskClient-%1-%2").arg(getuid()).arg(getpid());
    return dir;
}

QString MainWindowTagSocketPath() { return SingleInstanceRuntimeDir() + "/" + kMainWindowTag; }

namespace {

// Sends the activation message to the main window's socket; false when nobody listens.
bool postActivateMessage(const QByteArray& socketPath) {
    sockaddr_un addr {};
    if (socketPath.size() >= static_cast<int>(sizeof addr.sun_path)) return false;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, socketPath.constData(), static_cast<size_t>(socketPath.size()));
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool ok = false;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        const unsigned char msg[4] = {static_cast<unsigned char>(kActivateMessage & 0xFF),
                                      static_cast<unsigned char>((kActivateMessage >> 8) & 0xFF), 0, 0};
        ok = send(fd, msg, sizeof msg, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof msg);
    }
    close(fd);
    return ok;
}

}  // namespace

bool CheckSingleInstance(int rounds, int pauseMs) {
    const QString dir = SingleInstanceRuntimeDir();
    const QByteArray lockPath = QFile::encodeName(dir + "/" + kSingleInstanceLockName);
    int fd = open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0) {
        return false;  // first copy: the descriptor stays open, and locked, for the life of the process
    }
    if (fd < 0) return false;  // no lock can be had at all: run rather than refuse to start

    const QByteArray sock = QFile::encodeName(MainWindowTagSocketPath());
    for (int i = 0; i < rounds; ++i) {
        if (postActivateMessage(sock)) break;
        usleep(static_cast<useconds_t>(pauseMs) * 1000);
    }
    close(fd);
    return true;
}

int AllowWindowMessage(unsigned message, bool add) {
    (void)message;
    (void)add;
    return 0;
}

void InstallChineseTranslators() {
    // owned by the application object: they go (and leave its list) with it
    auto* app = new QTranslator(QCoreApplication::instance());
    app->load(":/QM/Resources/qm/zh-rCH.qm", QString(), QString(), QString());
    QCoreApplication::installTranslator(app);
    auto* qt = new QTranslator(QCoreApplication::instance());
    qt->load(":/QM/Resources/qm/qt_zh_CN.qm", QString(), QString(), QString());
    QCoreApplication::installTranslator(qt);
}
