#include "cloudbuy/logic/LogicWebImageCache.h"

#include "app/common/CloudAddress.h"
#include "app/common/AtomicFile.h"
#include "app/common/PictureGuard.h"
#include "app/paths/DataPaths.h"
#include "logdll/VQLog.h"
#include "services/stores/DatCodings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QUrl>

#include <set>

namespace {

const char kRequestKey[] = "DEF_VQHTTP_REQUEST_URL_WebImageLoad";
const std::wstring kLog = L"logicWebImageCache.log";
const int kIndexVersion = 1;
const int kMaxAttempts = 4;
const uint kKeepSeconds = 604799;  // less than seven days

uint Now() { return QDateTime::currentDateTimeUtc().toTime_t(); }

// The file suffix of a picture's URL text, the dot included.
QString PictureSuffix(const QString& text) {
    // the suffix of a URL whose only dots are in the host name would hold slashes and name a
    // folder that does not exist: such a picture is stored as ".jpg" too
    const int dot = text.lastIndexOf(QLatin1Char('.'));
    QString suffix = dot < 0 ? QStringLiteral(".jpg") : text.mid(dot);
    if (suffix.contains(QLatin1Char('/')) || suffix.contains(QLatin1Char('\\'))) suffix = QStringLiteral(".jpg");
    return suffix;
}

// The name a picture of text is stored under, without its counter and suffix: the last 32
// characters of the URL's Base64 text, less the characters a file name cannot hold.
QString PictureStem(const QString& text) {
    QString name = QString::fromLatin1(text.toUtf8().toBase64());
    for (QChar c : QStringLiteral("\\/:\"?<>|")) name.remove(c);
    if (name.size() > 32) name = name.right(32);
    return name;
}

// The name StoreImage gives the picture of text with counter.
QString PictureName(const QString& text, uint counter) {
    return PictureStem(text) + QString::number(counter) + PictureSuffix(text);
}

// Whether name is one PictureName gives. A stem of 32 characters, the end of a long URL's
// Base64 text, is told by its shape: Base64 characters, the padding only at the end, then the
// counter and the suffix. A shorter stem is a URL's whole Base64 text: the name is the cache's
// when that text decodes to a web address that PictureName gives this very name.
bool IsPictureName(const QString& name) {
    static const QRegularExpression longName(
        QStringLiteral("\\A(?:[A-Za-z0-9+]{32}|[A-Za-z0-9+]{31}=|[A-Za-z0-9+]{30}==)[0-9]+\\."));
    if (longName.match(name).hasMatch()) return true;
    for (int end = 4; end < 32 && end < name.size(); end += 4) {
        const auto decoded =
            QByteArray::fromBase64Encoding(name.left(end).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) continue;
        const QString url = QString::fromUtf8(decoded.decoded);
        if (!url.startsWith(QLatin1String("http://")) && !url.startsWith(QLatin1String("https://"))) continue;
        bool counted = false;
        const uint counter = name.mid(end, name.size() - end - PictureSuffix(url).size()).toUInt(&counted);
        if (counted && PictureName(url, counter) == name) return true;
    }
    return false;
}

// Whether name is a file this cache writes in its folder: a picture, the index, or the
// temporary file of a save of either that was cut short.
bool IsOwnFileName(const QString& name, const QString& indexName) {
    const QString temporaryOf = SavedFileNameOfTemporary(name);
    const QString saved = temporaryOf.isEmpty() ? name : temporaryOf;
    return saved == indexName || IsPictureName(saved);
}

}  // namespace

CLogicWebImageCache::CLogicWebImageCache() {
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(kSaveDelayMs);
    connect(&m_saveTimer, &QTimer::timeout, this, [this] { Save(); });
    Load();
}

CLogicWebImageCache::~CLogicWebImageCache() {
    m_saveTimer.stop();
    Save();
}

void CLogicWebImageCache::ScheduleSave() {
    if (!m_saveTimer.isActive()) m_saveTimer.start();
}

QString CLogicWebImageCache::IndexPath() { return GetWebImageDownloadDirPath() + QStringLiteral("WebImageDownload.dat"); }

void CLogicWebImageCache::Load() {
    m_cache.clear();
    const QString folder = GetWebImageDownloadDirPath();
    bool changed = false;
    std::map<QString, Entry> loaded;
    const DatLoad result = LoadDatFile(IndexPath(), kIndexVersion, [&](QIODevice* device) {
        int count = 0;
        if (!ReadDatCount(device, &count)) return false;
        const uint now = Now();
        for (int i = 0; i < count; ++i) {
            QString url, file;
            unsigned time = 0;
            if (!ReadDatString(device, &url) || !ReadDatString(device, &file) || !ReadDatUInt32(device, &time)) {
                loaded.clear();
                return false;
            }
            if (!QFileInfo(file).isFile()) {
                changed = true;
                continue;
            }
            // a picture stored in this very second (a quick restart) is no future stamp
            if (time <= now && now - time <= kKeepSeconds) {
                loaded[url] = Entry{file, time, false};
            } else {
                // only files inside the cache folder are ever deleted
                RemoveFileInFolder(file, folder);
                changed = true;
            }
        }
        return true;
    });
    if (result == DatLoad::Loaded) {
        m_cache = std::move(loaded);
    } else if (result == DatLoad::Failed) {
        VQ_LOG(kLog, 3, "CLogicWebImageCache::Load", "%s", "invalid index, removed");
    }
    SweepFolder();
    if (result == DatLoad::Loaded && changed) Save();
}

void CLogicWebImageCache::SweepFolder() {
    const QString folder = GetWebImageDownloadDirPath();
    // a folder that is a link leads to another folder, maybe the user's own: nothing is swept
    // through it
    if (QFileInfo(QDir::cleanPath(folder)).isSymLink()) {
        VQ_LOG(kLog, 2, "CLogicWebImageCache::SweepFolder", "%s", "the folder is a link, not swept");
        return;
    }
    std::set<QString> named;
    // compared by their real paths: an entry may name its file by another way to the folder
    for (const auto& item : m_cache) named.insert(QFileInfo(item.second.file).canonicalFilePath());
    const QString indexName = QFileInfo(IndexPath()).fileName();
    const QString index = QFileInfo(IndexPath()).canonicalFilePath();
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& info : files) {
        // only what this cache writes goes; a file anyone else put here stays
        if (!IsOwnFileName(info.fileName(), indexName)) continue;
        const QString real = info.canonicalFilePath();
        if (!real.isEmpty() && (real == index || named.count(real))) continue;
        const QString path = info.absoluteFilePath();
        if (RemoveFileInFolder(path, folder))
            VQ_LOG(kLog, 1, "CLogicWebImageCache::SweepFolder", "%s", "removed a file the index does not name");
    }
}

bool CLogicWebImageCache::Save() {
    const bool ok = SaveDatFile(IndexPath(), kIndexVersion, [&](QIODevice* device) {
        if (!WriteDatInt32(device, static_cast<int>(m_cache.size()))) return false;
        for (const auto& item : m_cache) {
            if (!WriteDatString(device, item.first) || !WriteDatString(device, item.second.file) ||
                !WriteDatUInt32(device, item.second.time))
                return false;
        }
        return true;
    });
    return ok;
}

bool CLogicWebImageCache::GetCachedImagePath(const QString& url, QString* file) {
    auto it = m_cache.find(url);
    if (it == m_cache.end()) return false;
    if (!it->second.file.isEmpty() && QFileInfo(it->second.file).isFile()) {
        if (file) *file = it->second.file;
        return true;
    }
    if (!it->second.downloading) {
        m_cache.erase(it);
        ScheduleSave();
    }
    return false;
}

bool CLogicWebImageCache::IsDownloading(const QString& url) {
    auto it = m_cache.find(url);
    return it != m_cache.end() && it->second.downloading;
}

void CLogicWebImageCache::ConnectWebImageDownloadResult(QObject* receiver, const QString& slot, bool connect) {
    if (!receiver) return;
    const QByteArray method = slot.toLatin1();
    if (connect) {
        QObject::connect(this, SIGNAL(signal_WebImageDownloadResult(bool, QString, QImage)), receiver,
                         method.constData());
    } else {
        QObject::disconnect(this, SIGNAL(signal_WebImageDownloadResult(bool, QString, QImage)), receiver,
                            method.constData());
    }
}

void CLogicWebImageCache::DownloadWebImage(const QString& url) {
    QString why;
    if (!CheckCloudAddress(QUrl(url, QUrl::TolerantMode), ECloudAddressUse::Fetch, &why)) {
        VQ_LOG(kLog, 3, "CLogicWebImageCache::DownloadWebImage", "picture address refused: %s", why.toUtf8().constData());
        emit signal_WebImageDownloadResult(false, url, QImage());
        return;
    }
    m_cache[url].downloading = true;
    Request(url, 0);
}

void CLogicWebImageCache::Request(const QString& url, int attempt) {
    SendRequest(QUrl(url, QUrl::TolerantMode), QString::fromLatin1(kRequestKey), false,
                STRU_HTTP_REQUEST_PARAM(attempt));
}

namespace {

// On the worker: the header, the decode, and the file's bytes in the type that the suffix names
// (the type a save to the file would take from its name).
PictureForFile PreparePicture(const QString& text, const QByteArray& body) {
    return PreparePictureForFile(body, PictureSuffix(text).mid(1));
}

}  // namespace

void CLogicWebImageCache::StoreImage(const QString& text, const QImage& image, const QByteArray& fileBytes) {
    const QString folder = GetWebImageDownloadDirPath();
    QString path;
    for (uint counter = 0; counter < 1000000; ++counter) {
        const QString candidate = folder + PictureName(text, counter);
        if (!QFileInfo::exists(candidate)) {
            path = candidate;
            break;
        }
    }
    // a picture that cannot be written is still handed on; its entry then names no file
    if (!path.isEmpty() && !fileBytes.isEmpty())
        SaveFileAtomically(path, [&](QIODevice* out) { return out->write(fileBytes) == fileBytes.size(); });
    Entry& entry = m_cache[text];
    entry.file = path;
    entry.time = Now();
    entry.downloading = false;
    ScheduleSave();
    emit signal_WebImageDownloadResult(true, text, image);
}

void CLogicWebImageCache::DealHttpReplayData(QString requestKey, QNetworkReply* reply,
                                             const STRU_HTTP_REQUEST_PARAM& param) {
    if (requestKey != QLatin1String(kRequestKey)) return;
    const QString text = reply->url().toString();
    const int attempt = param.var0.toInt();
    if (reply->error() != QNetworkReply::NoError) {
        if (attempt + 1 < kMaxAttempts) {
            Request(text, attempt + 1);
            return;
        }
        VQ_LOG(kLog, 3, "CLogicWebImageCache::DealHttpReplayData", "%s(%s)", "download failed",
               UrlForLog(reply->url()).toUtf8().constData());
        auto it = m_cache.find(text);
        if (it != m_cache.end()) it->second.downloading = false;
        emit signal_WebImageDownloadResult(false, text, QImage());
        return;
    }
    const QByteArray body = reply->readAll();
    m_pictureJobs.Run([text, body] { return PreparePicture(text, body); },
                      [this, text](const PictureForFile& picture) {
                          if (picture.image.isNull()) {
                              // a refused picture is a failed download for whoever waits for it
                              VQ_LOG(kLog, 3, "CLogicWebImageCache::DealHttpReplayData", "picture refused, %s",
                                     PictureCheckText(picture.check));
                              auto it = m_cache.find(text);
                              if (it != m_cache.end()) it->second.downloading = false;
                              emit signal_WebImageDownloadResult(false, text, QImage());
                              return;
                          }
                          StoreImage(text, picture.image, picture.fileBytes);
                      });
}

void CLogicWebImageCache::DealHttpReplayJson(QString, QString, cJSON*, const STRU_HTTP_REQUEST_PARAM&) {}

void CLogicWebImageCache::DealHttpReplayJsonError(QString, QString, int, const STRU_HTTP_REQUEST_PARAM&) {}
