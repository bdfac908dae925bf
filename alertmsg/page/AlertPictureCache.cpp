#include "alertmsg/page/AlertPictureCache.h"

#include "app/common/PictureGuard.h"
#include "app/paths/DataPaths.h"

#include <QFile>
#include <QIODevice>
#include <QTemporaryDir>

#include <cmath>

CAlertPictureCache::CAlertPictureCache(qint64 maxBytes, qint64 maxFileBytes, QObject* parent)
    : QObject(parent), m_memory(static_cast<int>(qBound<qint64>(0, maxBytes, INT_MAX))), m_nMaxFileBytes(maxFileBytes) {}

CAlertPictureCache::~CAlertPictureCache() = default;

QString CAlertPictureCache::FolderPath() {
    if (!m_pFolder) {
        // mode 0700, removed with its files when this object goes
        m_pFolder = std::make_unique<QTemporaryDir>(GetTempDirPath() + QStringLiteral("alertpictures-XXXXXX"));
        if (!m_pFolder->isValid()) {
            m_pFolder.reset();
            return QString();
        }
    }
    return m_pFolder->path();
}

void CAlertPictureCache::KeepInMemory(const QString& key, const QImage& picture) {
    // A picture larger than the whole bound is not kept (QCache refuses it).
    m_memory.insert(key, new QImage(picture), static_cast<int>(qMin<qint64>(picture.sizeInBytes(), INT_MAX)));
}

namespace {

// What a write job hands back: the picture scaled to its share of the bound (null when it was
// kept as it came) and the bytes of its file (-1 when none was written).
struct AlertPictureWritten {
    QImage scaled;
    qint64 bytes = -1;
};

}  // namespace

void CAlertPictureCache::Insert(const QString& key, const QImage& given) {
    if (given.isNull()) return;
    // A picture too large for its share of the bound is kept smaller, its shape unchanged: one
    // picture never pushes out all the others, and is never too large to be kept at all. A
    // smooth scale of millions of pixels takes a while: it runs on the worker, before the write,
    // and the picture comes into memory (and is announced) when it is scaled.
    const qint64 share = MaxBytes() / kMinPicturesInMemory;
    QSize scaledTo;
    if (given.sizeInBytes() > share) {
        const double factor = std::sqrt(double(share) / double(given.sizeInBytes()));
        scaledTo = QSize(qMax(1, int(given.width() * factor)), qMax(1, int(given.height() * factor)));
    } else {
        KeepInMemory(key, given);
    }
    Entry& entry = m_entries[key];
    if (!entry.file.isEmpty()) return;  // written already, or being written
    // Each waiting write holds its picture: past a short queue a picture lives only as long as
    // memory keeps it (asked for again, it is reported lost and fetched anew).
    const bool room = m_jobs.Pending() < kMaxQueuedWrites && (!scaledTo.isValid() || m_nScaling < kMaxQueuedScales);
    const QString folder = room ? FolderPath() : QString();
    if (folder.isEmpty()) {
        m_entries.remove(key);
        return;
    }
    // The file's name is a number of this object's own: nothing from outside names a path. Each
    // name is new, so no file is ever replaced, and a file is read only after its write ended.
    entry.file = folder + QStringLiteral("/%1").arg(m_nNextFile++);
    if (scaledTo.isValid()) {
        entry.wanted = true;  // announced once scaled
        ++m_nScaling;
    }
    const QString path = entry.file;
    const quint64 generation = m_nGeneration;
    m_jobs.Run(
        [path, given, scaledTo]() {
            AlertPictureWritten written;
            if (scaledTo.isValid())
                written.scaled = given.scaled(scaledTo, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            const QImage& picture = scaledTo.isValid() ? written.scaled : given;
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return written;
            // the cloud's pictures are JPEG; only transparency needs PNG
            const bool saved = picture.hasAlphaChannel() ? picture.save(&file, "PNG") : picture.save(&file, "JPG", 90);
            if (saved && file.flush()) {
                written.bytes = file.size();
                return written;
            }
            file.close();
            file.remove();
            return written;
        },
        [this, key, path, generation, scaling = scaledTo.isValid()](const AlertPictureWritten& written) {
            if (scaling) --m_nScaling;
            const auto it = m_entries.find(key);
            if (generation != m_nGeneration || it == m_entries.end() || it->file != path) {
                QFile::remove(path);  // cleared meanwhile
                return;
            }
            if (!written.scaled.isNull()) KeepInMemory(key, written.scaled);
            const bool wanted = it->wanted;
            if (written.bytes < 0) {
                m_entries.erase(it);
                if (wanted && m_memory.contains(key))
                    emit signal_pictureReady(key);
                else if (wanted)
                    emit signal_pictureLost(key);
                return;
            }
            it->written = true;
            it->fileBytes = written.bytes;
            m_nFileBytes += written.bytes;
            m_written.append(qMakePair(key, path));
            it->wanted = false;
            if (wanted && !m_memory.contains(key)) StartRead(key, &*it);
            TrimFiles();
            if (wanted && m_memory.contains(key)) emit signal_pictureReady(key);
        });
}

void CAlertPictureCache::TrimFiles() {
    while (m_nFileBytes > m_nMaxFileBytes && !m_written.isEmpty()) {
        const QPair<QString, QString> oldest = m_written.takeFirst();
        const auto it = m_entries.find(oldest.first);
        if (it == m_entries.end() || it->file != oldest.second || !it->written) continue;
        QFile::remove(it->file);
        m_nFileBytes -= it->fileBytes;
        const bool awaited = it->reading;
        m_entries.erase(it);
        if (awaited) emit signal_pictureLost(oldest.first);
    }
}

QImage CAlertPictureCache::Peek(const QString& key) const {
    const QImage* picture = m_memory.object(key);
    return picture ? *picture : QImage();
}

bool CAlertPictureCache::Contains(const QString& key) const {
    return m_memory.contains(key) || m_entries.contains(key);
}

QImage CAlertPictureCache::Find(const QString& key) {
    if (const QImage* picture = m_memory.object(key)) return *picture;
    const auto it = m_entries.find(key);
    if (it == m_entries.end()) return QImage();
    if (!it->written)
        it->wanted = true;  // the write's end hands it over
    else if (!it->reading)
        StartRead(key, &*it);
    return QImage();
}

void CAlertPictureCache::StartRead(const QString& key, Entry* entry) {
    entry->reading = true;
    const QString path = entry->file;
    const quint64 generation = m_nGeneration;
    m_jobs.Run(
        // decoded off the GUI thread, with the size checks of every outside picture
        [path]() { return LoadPictureFile(path); },
        [this, key, path, generation](const QImage& picture) {
            const auto it = m_entries.find(key);
            if (generation != m_nGeneration || it == m_entries.end() || it->file != path) return;
            it->reading = false;
            if (picture.isNull()) {
                QFile::remove(path);
                m_nFileBytes -= it->fileBytes;
                m_entries.erase(it);
                emit signal_pictureLost(key);
                return;
            }
            KeepInMemory(key, picture);
            emit signal_pictureReady(key);
        });
}

void CAlertPictureCache::Clear() {
    ++m_nGeneration;
    m_memory.clear();
    for (const Entry& entry : qAsConst(m_entries))
        if (entry.written) QFile::remove(entry.file);  // the others go when their write ends
    m_entries.clear();
    m_written.clear();
    m_nFileBytes = 0;
}
