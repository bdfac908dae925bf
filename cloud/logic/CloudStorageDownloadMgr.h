#pragma once
// The user's cloud-video downloads: time windows of cameras, run one at a time in the background.
// For each window the manager asks the cloud for the window's playlist address (interface 20,
// purpose 2), copies the playlist into one ".mp4" in the save folder with the engine's HLS
// downloader, and confirms the finished download with a second video-list request (purpose 3).
// The list is saved per user in CloudStorageDownloadInfo.dat after every change of state,
// reloaded after the next sign-in, and the waiting downloads resume.
//
//   CCloudStorageDownloadMgr* mgr = CCloudStorageDownloadMgr::GetInstance();
//   mgr->AddDownload({uid, start, end}, pinCode, recordedSeconds);   // from the selection bar
//   mgr->ConnectDownloadSignals(true, true, listWindow,
//                               SLOT(slot_downloadItemCacheChange(STRU_CLOUDSTORAGEDOWNLOAD_CACHE)));
//
// The program installs it: the main window's services call LoadAndResume after each sign-in and
// SaveAndStopAll at sign-out and when the main window closes; interface 20 hands it the results
// of purposes 2 and 3.
//
// File of a new download: "<name>(<MMdd_hhmmss>-<MMdd_hhmmss>).mp4" (start and end in local
// time) in the Set.ini folder "CloudStorageVideoSavePath" (a folder that no longer exists is
// cleared there), else in the user's movies folder; "<name>(...)<n>.mp4" with n = 1, 2, ... while
// that file exists. The name is the camera's name with every character that a file name cannot
// safely hold replaced.
//
// Threads: a process-wide singleton that lives on the GUI thread; every operation, slot and
// signal to the list runs there. Only the two downloader reports (onDownloadProgress,
// onDownloadState) come on the downloader's worker thread; they only emit a queued signal.
// Reports of a download that was stopped in the meantime are ignored, also when the same
// window has been started again since.
#include "services/stores/CloudStorageStores.h"

#include "cloud/logic/DownloadRateMeter.h"
#include "pbase/media/PBHLSDownloader.h"

#include <QDateTime>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <atomic>
#include <map>

// The running download.
struct STRU_CLOUDSTORAGEDOWNLOAD_DOWNLOADING_INFO {
    QString playlistUrl;                              // empty while the address is being requested
    pbase::PBHLSDownloader* downloader = nullptr;     // owned; null before the copy and while confirming
    int progress = 0;                                 // 0 to 99
    uint serial = 0;                                  // which start of the window this is
    CDownloadRateMeter rate;                          // the bytes received, from the copy's start
};

struct CloudStorageDownloadKeyLess {
    bool operator()(const STRU_CLOUDSTORAGEDOWNLOAD_KEY& a, const STRU_CLOUDSTORAGEDOWNLOAD_KEY& b) const {
        if (a.cameraId != b.cameraId) return a.cameraId < b.cameraId;
        if (a.startTime != b.startTime) return a.startTime < b.startTime;
        return a.endTime < b.endTime;
    }
};

Q_DECLARE_METATYPE(STRU_CLOUDSTORAGEDOWNLOAD_KEY)
Q_DECLARE_METATYPE(STRU_CLOUDSTORAGEDOWNLOAD_CACHE)
Q_DECLARE_METATYPE(STRU_CLOUDSTORAGEDOWNLOAD_DOWNLOADING_INFO)

class CCloudStorageDownloadMgr : public QObject, public pbase::PBHLSDownloaderHandler {
    Q_OBJECT
public:
    // The purposes of the video-list requests of the manager.
    enum { PurposePlaylist = 2, PurposeConfirm = 3 };

    // Created at the first call, never deleted (SaveAndStopAll ends its work).
    static CCloudStorageDownloadMgr* GetInstance();

    // After a sign-in: the signed-in user's saved list replaces the records; the first waiting
    // download starts.
    void LoadAndResume();
    // At sign-out and close: saves the list (a running download is saved as waiting), stops
    // and joins the running download and empties the manager.
    void SaveAndStopAll();

    // Queues a window. False when the window is already in the list (a failed or stopped one
    // is started again, or waits).
    bool AddDownload(const STRU_CLOUDSTORAGEDOWNLOAD_KEY& key, const QString& pinCode, uint recordedSeconds);
    // Stops the window (running or waiting); it becomes stopped.
    void StopDownload(const STRU_CLOUDSTORAGEDOWNLOAD_KEY& key);
    // A failed or stopped window starts again, or waits while another one runs.
    void RetryDownload(const STRU_CLOUDSTORAGEDOWNLOAD_KEY& key);
    // Removes the finished, failed and stopped records.
    void ClearFinishedDownloads();
    // Shows the record's file in the desktop's file manager (its folder when that cannot select).
    void OpenDownloadFolder(const STRU_CLOUDSTORAGEDOWNLOAD_KEY& key);

    // The records in list order (the order in which waiting ones start).
    const CloudStorageDownloadList& GetDownloadRecords() const { return m_records; }
    bool GetDownloadRecord(const STRU_CLOUDSTORAGEDOWNLOAD_KEY& key, STRU_CLOUDSTORAGEDOWNLOAD_CACHE* out) const;
    // The running window's progress (0 to 99); 0 when the window is not running.
    int GetDownloadProgress(const STRU_CLOUDSTORAGEDOWNLOAD_KEY& key) const;
    // The running window's speed in bytes per second: what its downloader received from the
    // network, averaged over the last few seconds (CDownloadRateMeter); 0 when the window's copy
    // is not running. Each call takes the downloader's count (PBHLSDownloader::takeResult): the
    // list row asks once a second, and nothing else takes that count.
    int GetDownloadSpeed(const STRU_CLOUDSTORAGEDOWNLOAD_KEY& key);
    // Connects (connect false: disconnects) signal_downloadItemCacheChagne (recordSignal true)
    // or signal_downloadItemDownloadingChange to the receiver's slot, given as SLOT(...) text.
    bool ConnectDownloadSignals(bool connect, bool recordSignal, QObject* receiver, const char* slot);

    // The video-list result of a request of the manager (interface 20). serial is the value the
    // manager sent with the request: a result of an earlier start of the window is ignored.
    void OnV5CloudVideosResult(QString uid, QDateTime start, QDateTime end, bool ok, QString playlistUrl, int purpose,
                               uint serial);

    // The file a new download of the key would get now: "<name>(MMdd_hhmmss-MMdd_hhmmss).mp4" in
    // the save folder, the camera's name made safe by ShownNameAsFileName.
    static QString MakeDownloadFilePath(const STRU_CLOUDSTORAGEDOWNLOAD_KEY& key);

    // Downloader reports (the downloader's worker thread).
    void onDownloadProgress(const char* url, int percent) override;
    void onDownloadState(const char* url, int state) override;

signals:
    void signal_downloadItemCacheChagne(STRU_CLOUDSTORAGEDOWNLOAD_CACHE record);
    void signal_downloadItemDownloadingChange(STRU_CLOUDSTORAGEDOWNLOAD_KEY key,
                                              STRU_CLOUDSTORAGEDOWNLOAD_DOWNLOADING_INFO info);
    // Emitted on the downloader's thread. stops: the count of stopped downloads when the report
    // was made.
    void signal_onDownloadProgress(QString url, unsigned int progress, unsigned int stops);
    void signal_onDownLoadState(QString url, int state, unsigned int stops);

private slots:
    void slot_onDownloadProgress(QString url, unsigned int progress, unsigned int stops);
    void slot_onDownLoadState(QString url, int state, unsigned int stops);

private:
    CCloudStorageDownloadMgr();

    using Running = std::map<STRU_CLOUDSTORAGEDOWNLOAD_KEY, STRU_CLOUDSTORAGEDOWNLOAD_DOWNLOADING_INFO,
                             CloudStorageDownloadKeyLess>;

    STRU_CLOUDSTORAGEDOWNLOAD_CACHE* FindRecord(const STRU_CLOUDSTORAGEDOWNLOAD_KEY& key);
    Running::iterator FindRunningUrl(const QString& url);
    void StartNextDownload();
    // Sets state 1, adds the running entry and asks for the playlist address.
    void StartRecord(STRU_CLOUDSTORAGEDOWNLOAD_CACHE& record);
    void SendVideos(const STRU_CLOUDSTORAGEDOWNLOAD_CACHE& record, int purpose, uint serial);
    // cancel, wait, delete; reports it made before are ignored from now on.
    void StopDownloader(STRU_CLOUDSTORAGEDOWNLOAD_DOWNLOADING_INFO& info);
    // The record (when found) fails: state 3, the main frame's new-download mark, signal, save.
    void FailRecord(const STRU_CLOUDSTORAGEDOWNLOAD_KEY& key);
    void Save();
    void SetNewDownloadMark();

    CloudStorageDownloadList m_records;
    Running m_running;  // at most one entry
    uint m_serial = 0;
    std::atomic<unsigned int> m_stops{0};
};
