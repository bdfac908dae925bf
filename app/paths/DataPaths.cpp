#include "app/paths/DataPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One folder level; an existing folder or a failure is no error.
QString makeDir(const QString& path) {
    ::mkdir(QFile::encodeName(path).constData(), 0700);
    return path;
}

QString userSub(qint64 uid, const QString& sub) { return makeDir(GetUserDirPath(uid) + sub); }

QString executableDir() {
    char buffer[PATH_MAX + 1];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, PATH_MAX);
    if (n <= 0) return QString();
    return QFileInfo(QFile::decodeName(QByteArray(buffer, int(n)))).absolutePath();
}

}  // namespace

QString SafeFileName(const QString& name) {
    QByteArray encoded = QUrl::toPercentEncoding(name);
    if (!encoded.isEmpty() && encoded.count('.') == encoded.size()) encoded.replace(".", "%2E");
    return QString::fromLatin1(encoded);
}

QString GetTempDirPath() { return makeDir(QDir::tempPath() + "/OMDeskClient/"); }

QString GetLogDirPath() { return makeDir(GetTempDirPath() + "logs/"); }

QString GetDataRootPath() {
    // Unlike the local application-data folder elsewhere, the XDG data folder may not exist yet
    // on a fresh account.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!QFileInfo::exists(base)) QDir().mkpath(base);
    return makeDir(base + "/OMDeskClient/");
}

QString GetUserDirPath(qint64 uid) {
    const QString users = makeDir(GetDataRootPath() + "users/");
    return makeDir(users + QString::number(uid) + "/");
}

QString GetUserPhotoDirPath(const QString& name) {
    const QString users = makeDir(GetDataRootPath() + "users/");
    const QString photos = makeDir(users + "photos/");
    return makeDir(photos + SafeFileName(name) + "/");
}

QString GetLastFramesDatPath(qint64 uid) { return userSub(uid, "lastframes/") + "lastframes.dat"; }

QString GetLastFrameImagePath(qint64 uid, const QString& cameraId) {
    const QString imgs = makeDir(userSub(uid, "lastframes/") + "imgs/");
    return imgs + SafeFileName(cameraId) + ".png";
}

QString GetLastFrameThumbPath(qint64 uid, const QString& cameraId) {
    const QString imgs = makeDir(userSub(uid, "lastframes/") + "imgs/");
    return imgs + SafeFileName(cameraId) + "_tumb.png";
}

QString GetCefCachePath() { return makeDir(GetDataRootPath() + "CefCache/"); }

QString GetPinCodeErrorCountPath() { return GetDataRootPath() + "pincodeerrorcount.dat"; }

QString GetUpdateDirPath() { return makeDir(GetDataRootPath() + "update/"); }

QString GetCameraTnpInfoPath() { return GetDataRootPath() + "cameratnpinfo.dat"; }

QString GetVideoResolutionPath() { return GetDataRootPath() + "videoresulotion.dat"; }

QString GetADSDatPath() { return makeDir(GetDataRootPath() + "ADS/") + "ADS.dat"; }

QString GetADSImageDirPath() { return makeDir(makeDir(GetDataRootPath() + "ADS/") + "Images/"); }

QString GetAlertMsgDbPath(qint64 uid) { return userSub(uid, "alertmsg/") + "alertmsg.db"; }

QString GetAlertMsgVideoPath(qint64 uid) { return userSub(uid, "alertmsg/") + "alertvideo.mp4"; }

QString GetCameraGroupsPath(qint64 uid) {
    const QString users = makeDir(GetDataRootPath() + "users/");
    return makeDir(users + "cameragroups/") + QString::number(uid) + ".dat";
}

QString GetCloudStorageDownloadInfoPath(qint64 uid) { return GetUserDirPath(uid) + "CloudStorageDownloadInfo.dat"; }

QString GetWebImageDownloadDirPath() { return makeDir(GetDataRootPath() + "WebImageDownload/"); }

QString GetCloudStorageLastTipBuyPath(qint64 uid) { return GetUserDirPath(uid) + "CloudStorageLastTipBuy.dat"; }

QString GetCloudImagesDbPath(qint64 uid) { return userSub(uid, "CloudStorage/") + "cloudimages.db"; }

QString GetSetIniPath() { return GetDataRootPath() + "Set.ini"; }

bool ReadSetIni(const QString& key, QString& out) {
    QSettings settings(GetSetIniPath(), QSettings::IniFormat);
    const QVariant value = settings.value(key);
    if (!value.isValid()) return false;
    // A value with a comma reads back as a list when written by another program.
    out = value.type() == QVariant::StringList ? value.toStringList().join(",") : value.toString();
    return true;
}

void WriteSetIni(const QString& key, const QString& value) {
    QSettings settings(GetSetIniPath(), QSettings::IniFormat);
    settings.setValue(key, value);
}

QString ReadConfigValue(const QString& name) {
    const QString dir = executableDir();
    if (dir.isEmpty()) return QString();
    QSettings config(dir + "/set/config.ini", QSettings::IniFormat);
    return config.value("Config/" + name).toString();
}

bool ReadEnvOrSetIni(const QString& key, QString& out) {
    const QByteArray env = qgetenv(key.toLatin1().constData());
    if (!env.isEmpty()) {
        out = QString::fromLocal8Bit(env);
        return true;
    }
    return ReadSetIni(key, out);
}
