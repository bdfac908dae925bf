#include "app/paths/DataPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTextBoundaryFinder>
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

namespace {

bool IsUnsafeInFileName(char32_t c) {
    switch (c) {
    case '/': case '\\': case ':': case '*': case '?': case '"': case '<': case '>': case '|': return true;
    case 0x200C: case 0x200D: return false;  // zero-width non-joiner and joiner
    default: break;
    }
    const QChar::Category category = QChar::category(c);
    return category == QChar::Other_Control || category == QChar::Other_Format || category == QChar::Other_Surrogate;
}

}  // namespace

QString ShownNameAsFileName(const QString& shownName, int maxBytes) {
    QString name;
    name.reserve(shownName.size());
    bool leading = true;
    for (int i = 0; i < shownName.size(); ++i) {
        char32_t c = shownName.at(i).unicode();
        int units = 1;
        if (QChar::isHighSurrogate(c) && i + 1 < shownName.size() && shownName.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(shownName.at(i), shownName.at(i + 1));
            units = 2;
        }
        if (IsUnsafeInFileName(c) || (leading && c == '.')) {
            name += QLatin1Char('_');
        } else {
            name += shownName.midRef(i, units);
        }
        leading = leading && c == '.';
        i += units - 1;
    }
    if (name.toUtf8().size() > maxBytes) {
        // The longest run of whole graphemes that fits; whole code points where a grapheme alone is
        // too long. The name holds no lone surrogate any more, so a piece that keeps each surrogate
        // pair whole has a UTF-8 length (4 bytes a pair) that adds up. After a letter of a script that
        // Qt's grapheme finder tailors (Devanagari, Thai, ...), it reports a boundary after every
        // UTF-16 unit of the rest of that script run, between the halves of a pair too: such a
        // boundary is passed over.
        const auto insidePair = [&name](int at) {
            return at > 0 && at < name.size() && name.at(at - 1).isHighSurrogate() && name.at(at).isLowSurrogate();
        };
        int cut = 0;
        int bytes = 0;
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
        for (int at = graphemes.toNextBoundary(); at > 0; at = graphemes.toNextBoundary()) {
            if (insidePair(at)) continue;
            bytes += name.midRef(cut, at - cut).toUtf8().size();
            if (bytes > maxBytes) break;
            cut = at;
        }
        if (cut == 0) {
            bytes = 0;
            while (cut < name.size()) {
                const int units = insidePair(cut + 1) ? 2 : 1;
                bytes += name.midRef(cut, units).toUtf8().size();
                if (bytes > maxBytes) break;
                cut += units;
            }
        }
        name.truncate(cut);
    }
    if (name.isEmpty()) name = QStringLiteral("_");
    return name;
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
