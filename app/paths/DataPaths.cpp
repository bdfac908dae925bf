#include "app/paths/DataPaths.h"

#include <QDir>

namespace {
QString ensureDir(const QString& path) {
    QDir().mkdir(path);
    return path;
}
}  // namespace

QString GetTempDirPath() { return ensureDir(QDir::tempPath() + "/OMDeskClient/"); }

QString GetLogDirPath() { return ensureDir(GetTempDirPath() + "logs/"); }
