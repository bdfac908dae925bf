#pragma once
// The alert list's pictures, kept within a bound of memory. Each picture handed in is kept in
// memory (least recently used first out once the pictures together pass the bound) and written
// to a file of its own in a private folder under the client's temporary folder (JPEG, PNG for
// pictures with transparency); a picture that memory let go is read back from its file when
// asked for again, and is announced when it is there. The files are bounded as well: past their
// bound the oldest go, and a picture with neither memory nor a file is forgotten (its owner
// fetches it anew). The folder and its files go with this object, or with Clear.
//
// GUI thread only. Scaling pictures down, writing and reading the files run on a worker thread of
// this object's own (CBackgroundJobs), which the destructor waits for.
#include "app/common/BackgroundJobs.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <memory>

class QTemporaryDir;

class CAlertPictureCache : public QObject {
    Q_OBJECT
public:
    // The default bound: a few hundred alert pictures, far more than a list shows at once.
    static constexpr qint64 kDefaultMaxBytes = 32LL * 1024 * 1024;
    // The default bound of the files (the temporary folder may live in memory too).
    static constexpr qint64 kDefaultMaxFileBytes = 64LL * 1024 * 1024;
    // The bound holds at least this many pictures.
    static constexpr int kMinPicturesInMemory = 8;
    // Writes waiting for the worker at most; pictures beyond are kept in memory only.
    static constexpr int kMaxQueuedWrites = 64;
    // Pictures waiting to be scaled down at most (each holds its full size); more are not kept.
    static constexpr int kMaxQueuedScales = 4;

    explicit CAlertPictureCache(qint64 maxBytes = kDefaultMaxBytes, qint64 maxFileBytes = kDefaultMaxFileBytes,
                                QObject* parent = nullptr);
    ~CAlertPictureCache() override;

    // Keeps the picture of that key (a null picture is not kept) and writes its file. A picture
    // larger than the bound's share of one picture (MaxBytes / kMinPicturesInMemory) is kept
    // scaled down to that share: it is scaled on the worker, and is in memory, announced by
    // signal_pictureReady, once scaled (Contains answers true meanwhile). Past kMaxQueuedScales
    // such pictures waiting, another is not kept (its owner fetches it anew).
    void Insert(const QString& key, const QImage& picture);
    // The picture when memory holds it. Otherwise a null picture, and when a file holds it, the
    // file is read (once, however often this is asked meanwhile): signal_pictureReady follows, or
    // signal_pictureLost when the file is gone, unreadable or dropped for the bound of the files
    // meanwhile (the key is then forgotten).
    QImage Find(const QString& key);
    // The picture when memory holds it; never reads a file.
    QImage Peek(const QString& key) const;
    // Whether memory or a file holds (or is about to hold) the key's picture.
    bool Contains(const QString& key) const;
    // Forgets every picture and removes their files.
    void Clear();

    qint64 MemoryBytes() const { return m_memory.totalCost(); }
    qint64 MaxBytes() const { return m_memory.maxCost(); }
    qint64 FileBytes() const { return m_nFileBytes; }
    qint64 MaxFileBytes() const { return m_nMaxFileBytes; }
    // Jobs started whose result has not been handed back (for tests).
    int PendingJobs() const { return m_jobs.Pending(); }

signals:
    void signal_pictureReady(QString key);
    void signal_pictureLost(QString key);

private:
    struct Entry {
        QString file;          // where the picture is written; empty while no file was made
        bool written = false;  // the file holds the picture
        qint64 fileBytes = 0;
        bool reading = false;  // a read of the file runs
        bool wanted = false;   // asked for while its file was still being written
    };
    QString FolderPath();
    void StartRead(const QString& key, Entry* entry);
    void KeepInMemory(const QString& key, const QImage& picture);
    // Drops the oldest files while the files pass their bound.
    void TrimFiles();

    QCache<QString, QImage> m_memory;  // cost: the picture's bytes
    QHash<QString, Entry> m_entries;
    QList<QPair<QString, QString>> m_written;  // (key, file), oldest first
    qint64 m_nFileBytes = 0;
    qint64 m_nMaxFileBytes;
    std::unique_ptr<QTemporaryDir> m_pFolder;
    quint64 m_nNextFile = 0;
    quint64 m_nGeneration = 0;  // Clear moves it on: results of earlier jobs are dropped
    int m_nScaling = 0;         // pictures handed to the worker to be scaled down
    CBackgroundJobs m_jobs;     // last: its threads end before the folder goes
};
