#include "cloudbuy/logic/LogicWebImageCache.h"

#include "app/common/CloudAddress.h"
#include "app/common/AtomicFile.h"
#include "app/common/PictureGuard.h"
#include "app/paths/DataPaths.h"
#include "logdll/VQLog.h"
#include "services/stores/DatCodings.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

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

// Beyond this many bytes a journal is not read further: the names after it stay unknown, and
// their files stay.
const qint64 kJournalReadLimit = 1 << 20;

// Whether name, read from the journal, is a plain file name of the folder other than the index
// and the journal themselves: nothing else is ever taken for a picture of the cache.
bool IsPlainOwnName(const QString& name, const QString& indexName, const QString& journalName) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(0)) && name != indexName && name != journalName;
}

// The journal's record of name.
QByteArray JournalRecord(const QString& name) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    WriteDatString(&buffer, name);
    return buffer.data();
}

}  // namespace

// A journal that is a link is not read: whatever it leads to is no record of the cache's. A
// missing journal is read whole.
bool CLogicWebImageCache::ReadJournal(std::set<QString>* names) {
    const QString path = JournalPath();
    const QFileInfo info(path);
    if (info.isSymLink()) return false;
    if (!info.exists()) return true;
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = file.read(kJournalReadLimit);
    const bool whole = file.atEnd();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const QString indexName = QFileInfo(IndexPath()).fileName();
    const QString journalName = info.fileName();
    while (!buffer.atEnd()) {
        QString name;
        if (!ReadDatString(&buffer, &name)) return false;
        if (IsPlainOwnName(name, indexName, journalName)) names->insert(name);
    }
    return whole;
}

bool CLogicWebImageCache::AppendToJournal(const QString& name) {
    const QByteArray record = JournalRecord(name);
    // a link at the journal's place is not written through, and a pipe there holds nothing up
    const int fd = ::open(QFile::encodeName(JournalPath()).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        VQ_LOG(kLog, 3, "CLogicWebImageCache::AppendToJournal", "journal not opened: %s", std::strerror(errno));
        return false;
    }
    bool ok = true;
    for (qint64 done = 0; ok && done < record.size();) {
        const ssize_t n = ::write(fd, record.constData() + done, static_cast<size_t>(record.size() - done));
        if (n > 0) {
            done += n;
        } else if (n == 0 || errno != EINTR) {
            ok = false;
        }
    }
    // the name reaches the disk before the picture does
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok) VQ_LOG(kLog, 3, "CLogicWebImageCache::AppendToJournal", "%s", "journal not written");
    return ok;
}

bool CLogicWebImageCache::WriteJournal() {
    const QString folder = GetWebImageDownloadDirPath();
    for (auto it = m_ownNames.begin(); it != m_ownNames.end();) {
        const QFileInfo info(folder + *it);
        if (info.exists() || info.isSymLink()) {
            ++it;
        } else {
            it = m_ownNames.erase(it);
        }
    }
    return SaveFileAtomically(JournalPath(), [&](QIODevice* device) {
        for (const QString& name : m_ownNames)
            if (!WriteDatString(device, name)) return false;
        return true;
    });
}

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

QString CLogicWebImageCache::JournalPath() {
    return GetWebImageDownloadDirPath() + QStringLiteral("WebImageDownload.journal");
}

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
    // the journal goes on from what the sweep left: a damaged end is not appended to, and the
    // names of the files now gone are dropped
    if (result == DatLoad::Loaded && changed) Save();
    if (m_journalStale) m_journalStale = !WriteJournal();
}

void CLogicWebImageCache::SweepFolder() {
    const QString folder = GetWebImageDownloadDirPath();
    std::set<QString> journal;
    const bool whole = ReadJournal(&journal);
    if (!whole) VQ_LOG(kLog, 2, "CLogicWebImageCache::SweepFolder", "%s", "journal not read whole");
    // the cache's own files: the pictures the journal names and those of the index's entries that
    // lie in the folder
    m_ownNames = journal;
    const QString cleanFolder = QDir::cleanPath(folder);
    for (const auto& item : m_cache) {
        const QFileInfo info(item.second.file);
        if (QDir::cleanPath(info.absolutePath()) == cleanFolder) m_ownNames.insert(info.fileName());
    }
    m_journalStale = !whole || journal != m_ownNames;
    // a folder that is a link leads to another folder, maybe the user's own: nothing is swept
    // through it
    if (QFileInfo(cleanFolder).isSymLink()) {
        VQ_LOG(kLog, 2, "CLogicWebImageCache::SweepFolder", "%s", "the folder is a link, not swept");
        return;
    }
    std::set<QString> named;
    // compared by their real paths: an entry may name its file by another way to the folder
    for (const auto& item : m_cache) named.insert(QFileInfo(item.second.file).canonicalFilePath());
    const QString indexName = QFileInfo(IndexPath()).fileName();
    const QString journalName = QFileInfo(JournalPath()).fileName();
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& info : files) {
        // only what this cache recorded as its own goes: a picture the journal names (written or
        // not yet indexed when a run was cut short), or a temporary file of a cut-short save of
        // a picture, the index or the journal; a file anyone else put here stays, whatever its name
        const QString name = info.fileName();
        const QString temporaryOf = SavedFileNameOfTemporary(name);
        const bool own = temporaryOf.isEmpty() ? journal.count(name) > 0
                                               : temporaryOf == indexName || temporaryOf == journalName ||
                                                     m_ownNames.count(temporaryOf) > 0;
        if (!own) continue;
        const QString real = info.canonicalFilePath();
        if (!real.isEmpty() && named.count(real)) continue;
        if (RemoveFileInFolder(info.absoluteFilePath(), folder)) {
            VQ_LOG(kLog, 1, "CLogicWebImageCache::SweepFolder", "%s", "removed a file of the cache the index does not name");
            m_ownNames.erase(name);
            m_journalStale = true;
        }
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
    // the journal is written again whole without the names of the files gone, so that it holds
    // no more names than the folder has files of the cache
    if (ok) m_journalStale = !WriteJournal();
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
    // a picture that cannot be written is still handed on; its entry then names no file. The
    // journal names the file before it is written, so that the next start knows it for the
    // cache's own even when the run ends before the index names it; a file the journal could
    // not name is not written
    if (!path.isEmpty() && !fileBytes.isEmpty()) {
        const QString name = QFileInfo(path).fileName();
        if (AppendToJournal(name)) {
            m_ownNames.insert(name);
            SaveFileAtomically(path, [&](QIODevice* out) { return out->write(fileBytes) == fileBytes.size(); });
        }
    }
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
