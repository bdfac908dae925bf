#pragma once
// The web-picture cache (interface 24): downloads pictures by URL into the data root's
// "WebImageDownload/" folder and remembers across runs which file holds which URL, in the
// index "WebImageDownload.dat" of that folder:
//   int32 version 1, int32 count, then count times: string URL, string file, uint32 time
//   (seconds since 1970 when stored); strings as int32 byte length + UTF-8, little-endian.
// Pictures stored seven days ago or more (or stamped in the future) are purged at start. A
// failed download is tried again at once, four attempts in all, then reported as failed.
// A downloaded picture is read, decoded and encoded for its file on a worker thread; one whose
// header tells a size beyond the limits of app/common/PictureGuard.h is refused undecoded, like a
// body that is no picture, and both are reported as failed. Results go out by
// signal_WebImageDownloadResult. The index is replaced as a whole: a failed save keeps the
// older index. It is saved a second after it changes (a burst of stored pictures is one write)
// and at the end of the run, so that a run that is killed loses at most its last second of
// pictures.
//
// The journal "WebImageDownload.journal" beside the index records which files of the folder are the
// cache's own: each picture's file name is appended to it (and flushed to the disk) before the file
// is written, so a picture written by a run that ended before the index named it is still known; a
// picture whose name cannot be appended is not written. Each record is one string (coded as in the
// index): a file name. After each successful save of the index the journal is written again as a
// whole (temporary file and rename) with the names of the cache's files that still exist, so it
// holds no more names than the folder has pictures of the cache. At start, the files the journal
// names and the index does not are deleted, and so are the temporary files of cut-short saves of
// those, of the index and of the journal. Nothing else is ever deleted, whatever its name: a name
// of the journal that is no plain file name of the folder counts for nothing, a journal that is a
// link is not read, a damaged journal counts up to its damage and is written again, and a folder
// that is a link is not swept at all. (Pictures left by versions that kept no journal, and that the
// index no longer names, therefore stay.) GUI thread only.
#include "app/common/BackgroundJobs.h"
#include "services/http/LogicHttpBase.h"
#include "shell/interface/ILogicWebImageCache.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QTimer>

#include <map>
#include <set>

class CLogicWebImageCache : public QObject, public ILogicWebImageCache, public CLogicHttpBase {
    Q_OBJECT
public:
    struct Entry {
        QString file;  // full path of the stored picture; empty while never stored
        uint time = 0;  // when it was stored; 0 while never stored
        bool downloading = false;
    };

    CLogicWebImageCache();
    ~CLogicWebImageCache() override;  // saves the index

    bool GetCachedImagePath(const QString& url, QString* file) override;
    bool IsDownloading(const QString& url) override;
    void ConnectWebImageDownloadResult(QObject* receiver, const QString& slot, bool connect) override;
    void DownloadWebImage(const QString& url) override;

    void DealHttpReplayData(QString requestKey, QNetworkReply* reply, const STRU_HTTP_REQUEST_PARAM& param) override;
    void DealHttpReplayJson(QString url, QString requestKey, cJSON* root, const STRU_HTTP_REQUEST_PARAM& param) override;
    void DealHttpReplayJsonError(QString url, QString requestKey, int networkError,
                                 const STRU_HTTP_REQUEST_PARAM& param) override;

    // The index file's path.
    static QString IndexPath();
    // The journal file's path.
    static QString JournalPath();
    // Writes the index now, and after it the journal; false when the index could not be written
    // (the older index then stays).
    bool Save();
    // How long after a change the index is saved.
    static constexpr int kSaveDelayMs = 1000;
    // Whether a save of a change is waiting.
    bool IsSavePending() const { return m_saveTimer.isActive(); }
    const std::map<QString, Entry>& Entries() const { return m_cache; }

signals:
    void signal_WebImageDownloadResult(bool abSuccess, QString astrUrl, QImage aoImage);

private:
    void Load();
    // Deletes the cache's own files of the folder that no entry names (see above); sets
    // m_ownNames and m_journalStale.
    void SweepFolder();
    // Adds the names the journal holds to names; false when it was not read whole (a link, a
    // damaged record, beyond the read limit), the names before the damage still added.
    static bool ReadJournal(std::set<QString>* names);
    // Appends name to the journal and flushes it to the disk; false when it failed.
    static bool AppendToJournal(const QString& name);
    // Writes the journal again as a whole with the names of m_ownNames whose files exist.
    bool WriteJournal();
    // Saves the index kSaveDelayMs after the first change not yet saved.
    void ScheduleSave();
    void Request(const QString& url, int attempt);
    // The decoded picture of text and its file's bytes (empty when its type cannot be written).
    void StoreImage(const QString& text, const QImage& image, const QByteArray& fileBytes);

    std::map<QString, Entry> m_cache;
    // Names of files of the folder that the cache wrote or its index names.
    std::set<QString> m_ownNames;
    // Whether the journal on the disk needs writing again (damaged, or names of files gone).
    bool m_journalStale = false;
    QTimer m_saveTimer;
    // Last member: it goes first, with the pictures it has not handed back.
    CBackgroundJobs m_pictureJobs;
};
