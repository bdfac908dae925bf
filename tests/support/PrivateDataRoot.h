#pragma once
// Points the program's data, runtime and temporary folders into a throw-away folder, for a
// test's own main() before the application object exists.
#include <QByteArray>
#include <QDir>
#include <QFile>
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

}  // namespace omdtest
