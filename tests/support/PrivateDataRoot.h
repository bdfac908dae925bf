#pragma once
// Points the program's data, runtime and temporary folders into a throw-away folder, for a
// test's own main() before the application object exists.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QString>
#include <QtGlobal>

namespace omdtest {

inline void UsePrivateDataRoot(const QString& root) {
    qputenv("XDG_DATA_HOME", root.toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", (root + "/run").toLocal8Bit());
    QDir().mkpath(root + "/run");
    QFile::setPermissions(root + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("TMPDIR", root.toLocal8Bit());
}

// The environment for starting the program as a child process with its data, runtime and
// temporary folders under `root` (made here) on the Qt platform `platform`.
inline QProcessEnvironment PrivateProgramEnvironment(const QString& root, const QString& platform) {
    for (const char* d : {"tmp", "run", "data"}) QDir(root).mkpath(d);
    QFile::setPermissions(root + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TMPDIR", root + "/tmp");
    env.insert("XDG_RUNTIME_DIR", root + "/run");
    env.insert("XDG_DATA_HOME", root + "/data");
    env.insert("QT_QPA_PLATFORM", platform);
    return env;
}

}  // namespace omdtest
