/*
 * Runs the user's queued cloud-video downloads one at a time on the GUI thread. m_records is the
 * saved list in start order, and m_running holds the started window with the serial of its start.
 * A start asks the cloud for the playlist address (purpose 2). OnV5CloudVideosResult then creates
 * the HLS downloader, whose reports reach the GUI thread as queued self-signals stamped with
 * m_stops. On success the downloader is joined and the confirming request (purpose 3) goes out;
 * its answer finishes or fails the record. Each path that finishes, fails or stops a record moves
 * the queue on with StartNextDownload.
 */
#include "cloud/logic/CloudStorageDownloadMgr.h"

#include "app/common/CloudAddress.h"
#include "app/common/CommonHelpers.h"
#include "app/paths/DataPaths.h"
#include "logdll/VQLog.h"
#include "services/analytics/VQClientDAMgr.h"
#include "services/session/VQUserInfoMgr.h"
#include "shell/interface/ILogicCameraShowCloudStorageHttp.h"
#include "shell/interface/IUIMainFrame.h"
#include "shell/interface/IVQInterface.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

const wchar_t kLog[] = L"logicVideoShowCloudStorage.log";
const char kSavePathKey[] = "CloudStorageVideoSavePath";

// Keys hold seconds since 1970, and OnV5CloudVideosResult turns the answer's date-times back with
// toSecsSinceEpoch, so a window sent through Local comes back as the same key.
QDateTime Local(uint seconds) { return QDateTime::fromSecsSinceEpoch(qint64(seconds)); }

// Milliseconds of a monotonic clock, for the download speed.
qint64 NowMs() {
    static QElapsedTimer clock;
    if (!clock.isValid()) clock.start();
    return clock.elapsed();
}

}  // namespace

CCloudStorageDownloadMgr* CCloudStorageDownloadMgr::GetInstance() {
    static CCloudStorageDownloadMgr* instance = new CCloudStorageDownloadMgr();
    return instance;
}

CCloudStorageDownloadMgr::CCloudStorageDownloadMgr() {
    qRegisterMetaType<STRU_CLOUDSTORAGEDOWNLOAD_KEY>("STRU_CLOUDSTORAGEDOWNLOAD_KEY");
    qRegisterMetaType<STRU_CLOUDSTORAGEDOWNLOAD_CACHE>("STRU_CLOUDSTORAGEDOWNLOAD_CACHE");
    qRegisterMetaType<STRU_CLOUDSTORAGEDOWNLOAD_DOWNLOADING_INFO>("STRU_CLOUDSTORAGEDOWNLOAD_DOWNLOADING_INFO");
    // These use the default connection type: emitted on the downloader's worker thread, they are
    // queued to this object's GUI thread, where the slots read and change m_running.
    connect(this, &CCloudStorageDownloadMgr::signal_onDownloadProgress, this,
            &CCloudStorageDownloadMgr::slot_onDownloadProgress);
    connect(this, &CCloudStorageDownloadMgr::signal_onDownLoadState, this,
            &CCloudStorageDownloadMgr::slot_onDownLoadState);
}

// ---- file names ----

QString CCloudStorageDownloadMgr::MakeDownloadFilePath(const STRU_CLOUDSTORAGEDOWNLOAD_KEY& key) {
    QString folder;
    // A stored folder that no longer exists is erased from Set.ini, so later downloads also fall
    // back to the movies folder.
    if (ReadSetIni(kSavePathKey, folder) && !folder.isEmpty() && !QFileInfo(folder).isDir()) {
        WriteSetIni(kSavePathKey, QString());
        folder.clear();
    }
    if (folder.isEmpty()) folder = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    if (!folder.endsWith('/')) folder += '/';
    QDir().mkpath(folder);

    STRU_DEVICE_INFO device;
    const QString name = CVQUserInfoMgr::GetInstance()->GetDeviceInfo(key.cameraId, &device)
                             ? device.name
                             : QCoreApplication::translate("CCloudStorageDownloadMgr", "lang_keyword_defaultcameraname");
    const QString base = ShownNameAsFileName(name);
    const QString from = Local(key.startTime).toString("MMdd_hhmmss");
    const QString to = Local(key.endTime).toString("MMdd_hhmmss");
    QString path = folder + QStringLiteral("%1(%2-%3).mp4").arg(base, from, to);
    // Example: camera "Door", 10:00:00 to 10:05:00 on 14 December, gives
    // "Door(1214_100000-1214_100500).mp4"; while that exists, "...)1.mp4", then "...)2.mp4" and so
    // on. The first arg call fills %1 to %3, and the second puts n into %4.
    for (int n = 1; QFileInfo::exists(path); ++n)
        path = folder + QStringLiteral("%1(%2-%3)%4.mp4").arg(base, from, to).arg(n);
    return path;
}

// ---- records ----

STRU_CLOUDSTORAGEDOWNLOAD_CACHE* CCloudStorageDownloadMgr::FindRecord(const STRU_CLOUDSTORAGEDOWNLOAD_KEY& key) {
    for (STRU_CLOUDSTORAGEDOWNLOAD_CACHE& record : m_records)
        if (record.key == key) return &record;
    return nullptr;
}

bool CCloudStorageDownloadMgr::GetDownloadRecord(const STRU_CLOUDSTORAGEDOWNLOAD_KEY& key,
                                                 STRU_CLOUDSTORAGEDOWNLOAD_CACHE* out) const {
    for (const STRU_CLOUDSTORAGEDOWNLOAD_CACHE& record : m_records) {
        if (record.key != key) continue;
        if (out) *out = record;
        return true;
    }
    return false;
}

int CCloudStorageDownloadMgr::GetDownloadProgress(const STRU_CLOUDSTORAGEDOWNLOAD_KEY& key) const {
    auto it = m_running.find(key);
    // Progress lives only in the running entry. It reads 0 for waiting, stopped and finished
    // windows, and keeps its last value while the copied window is being confirmed.
    return it == m_running.end() ? 0 : it->second.progress;
}

int CCloudStorageDownloadMgr::GetDownloadSpeed(const STRU_CLOUDSTORAGEDOWNLOAD_KEY& key) {
    auto it = m_running.find(key);
    if (it == m_running.end() || !it->second.downloader) return 0;
    const qint64 now = NowMs();
    // takeResult hands over the bytes counted since the previous call; as a sample ending now,
    // they are spread over the time since the last poll.
    it->second.rate.Add(now, it->second.downloader->takeResult());
    return it->second.rate.BytesPerSecond(now);
}

bool CCloudStorageDownloadMgr::ConnectDownloadSignals(bool connectIt, bool recordSignal, QObject* receiver,
                                                      const char* slot) {
    if (!receiver || !slot) return false;
    const char* signal = recordSignal
                             ? SIGNAL(signal_downloadItemCacheChagne(STRU_CLOUDSTORAGEDOWNLOAD_CACHE))
                             : SIGNAL(signal_downloadItemDownloadingChange(STRU_CLOUDSTORAGEDOWNLOAD_KEY,
                                                                           STRU_CLOUDSTORAGEDOWNLOAD_DOWNLOADING_INFO));
    if (connectIt) return bool(connect(this, signal, receiver, slot));
    return disconnect(this, signal, receiver, slot);
}

void CCloudStorageDownloadMgr::Save() {
    if (!SaveCloudStorageDownloadInfo(m_records))
        VQ_LOG(kLog, 2, "CCloudStorageDownloadMgr::Save", "%s", "the download list could not be saved");
}

void CCloudStorageDownloadMgr::SetNewDownloadMark() {
    if (auto* frame = QueryInterface<IUIMainFrame>(GetInterfaceMgr())) frame->SetCloudStorageDownloadNew(true);
}

// ---- running ----

void CCloudStorageDownloadMgr::SendVideos(const STRU_CLOUDSTORAGEDOWNLOAD_CACHE& record, int purpose, uint serial) {
    auto* http = QueryInterface<ILogicCameraShowCloudStorageHttp>(GetInterfaceMgr());
    if (!http) {
        // It stays running until it is stopped or the user signs out.
        VQ_LOG(kLog, 2, "CCloudStorageDownloadMgr::SendVideos", "%s", "no cloud-video requests; the download waits");
        return;
    }
    http->SendV5CloudVideos(record.key.cameraId, Local(record.key.startTime), Local(record.key.endTime),
                            record.pinCode, purpose, 0, 0, serial);
}

void CCloudStorageDownloadMgr::StartRecord(STRU_CLOUDSTORAGEDOWNLOAD_CACHE& record) {
    // The running entry exists before the request goes out, so the answer finds it with the
    // matching serial unless the window was stopped in between.
    record.state = STRU_CLOUDSTORAGEDOWNLOAD_CACHE::StateDownloading;
    STRU_CLOUDSTORAGEDOWNLOAD_DOWNLOADING_INFO info;
    // Each start gets a new serial, so an answer to an earlier start of the same window no longer
    // matches.
    info.serial = ++m_serial;
    m_running[record.key] = info;
    const STRU_CLOUDSTORAGEDOWNLOAD_CACHE copy = record;
    SendVideos(copy, PurposePlaylist, info.serial);
    emit signal_downloadItemCacheChagne(copy);
}

void CCloudStorageDownloadMgr::StartNextDownload() {
    if (!m_running.empty()) return;
    for (STRU_CLOUDSTORAGEDOWNLOAD_CACHE& record : m_records) {
        if (record.state != STRU_CLOUDSTORAGEDOWNLOAD_CACHE::StateWaiting) continue;
        StartRecord(record);
        return;
    }
}

void CCloudStorageDownloadMgr::StopDownloader(STRU_CLOUDSTORAGEDOWNLOAD_DOWNLOADING_INFO& info) {
    if (!info.downloader) return;
    info.downloader->cancel();
    info.downloader->wait();
    delete info.downloader;
    info.downloader = nullptr;
    // Whatever it reported is still queued for the GUI thread: from now on it is stale.
    ++m_stops;
}

void CCloudStorageDownloadMgr::FailRecord(const STRU_CLOUDSTORAGEDOWNLOAD_KEY& key) {
    STRU_CLOUDSTORAGEDOWNLOAD_CACHE* record = FindRecord(key);
    if (!record) return;
    // A failure ends as StateStopped, the same state StopDownload sets, so RetryDownload and
    // ClearFinishedDownloads treat both alike.
    record->state = STRU_CLOUDSTORAGEDOWNLOAD_CACHE::StateStopped;
    SetNewDownloadMark();
    emit signal_downloadItemCacheChagne(*record);
    Save();
}

CCloudStorageDownloadMgr::Running::iterator CCloudStorageDownloadMgr::FindRunningUrl(const QString& url) {
    // Reports name their playlist URL. An entry still asking for its address has an empty one and
    // never matches, not even an empty reported URL.
    for (auto it = m_running.begin(); it != m_running.end(); ++it)
        if (!it->second.playlistUrl.isEmpty() && it->second.playlistUrl == url) return it;
    return m_running.end();
}

// ---- operations ----

void CCloudStorageDownloadMgr::LoadAndResume() {
    m_records.clear();
    LoadCloudStorageDownloadInfo(m_records);
    // Nothing runs before the first start after loading.
    for (STRU_CLOUDSTORAGEDOWNLOAD_CACHE& record : m_records)
        if (record.state == STRU_CLOUDSTORAGEDOWNLOAD_CACHE::StateDownloading)
            record.state = STRU_CLOUDSTORAGEDOWNLOAD_CACHE::StateWaiting;
    VQ_LOG(kLog, 1, "CCloudStorageDownloadMgr::LoadAndResume", "%d saved downloads", int(m_records.size()));
    StartNextDownload();
}

void CCloudStorageDownloadMgr::SaveAndStopAll() {
    // The list is saved before the running entry is dropped, so the running record goes to the
    // file marked downloading; LoadAndResume turns it back into waiting.
    Save();
    for (auto& entry : m_running) StopDownloader(entry.second);
    m_running.clear();
    m_records.clear();
}

bool CCloudStorageDownloadMgr::AddDownload(const STRU_CLOUDSTORAGEDOWNLOAD_KEY& key, const QString& pinCode,
                                           uint recordedSeconds) {
    // Camera, start second and end second identify a window, and it is queued only once. A stopped
    // one is retried; a waiting, running or finished one is left as it is.
    if (STRU_CLOUDSTORAGEDOWNLOAD_CACHE* existing = FindRecord(key)) {
        if (existing->state == STRU_CLOUDSTORAGEDOWNLOAD_CACHE::StateStopped) RetryDownload(key);
        return false;
    }
    STRU_CLOUDSTORAGEDOWNLOAD_CACHE record;
    record.key = key;
    record.state = STRU_CLOUDSTORAGEDOWNLOAD_CACHE::StateWaiting;
    record.pinCode = pinCode;
    // The path is fixed when the window is queued and is kept in the saved record, so it holds
    // across sign-ins.
    record.filePath = MakeDownloadFilePath(key);
    record.duration = recordedSeconds;
    m_records.push_back(record);
    emit signal_downloadItemCacheChagne(record);
    StartNextDownload();
    Save();
    return true;
}

void CCloudStorageDownloadMgr::RetryDownload(const STRU_CLOUDSTORAGEDOWNLOAD_KEY& key) {
    STRU_CLOUDSTORAGEDOWNLOAD_CACHE* record = FindRecord(key);
    if (!record || record->state != STRU_CLOUDSTORAGEDOWNLOAD_CACHE::StateStopped) return;
    if (!m_running.empty()) {
        record->state = STRU_CLOUDSTORAGEDOWNLOAD_CACHE::StateWaiting;
        emit signal_downloadItemCacheChagne(*record);
    } else {
        StartRecord(*record);
    }
    Save();
}

void CCloudStorageDownloadMgr::StopDownload(const STRU_CLOUDSTORAGEDOWNLOAD_KEY& key) {
    auto running = m_running.find(key);
    // The entry is dropped before StartNextDownload below so that another window can start. A
    // window still asking for its address is forgotten here, and its answer will find no entry.
    if (running != m_running.end()) {
        StopDownloader(running->second);
        m_running.erase(running);
    }
    if (STRU_CLOUDSTORAGEDOWNLOAD_CACHE* record = FindRecord(key)) {
        record->state = STRU_CLOUDSTORAGEDOWNLOAD_CACHE::StateStopped;
        emit signal_downloadItemCacheChagne(*record);
    }
    StartNextDownload();
    Save();
}

void CCloudStorageDownloadMgr::ClearFinishedDownloads() {
    m_records.remove_if([](const STRU_CLOUDSTORAGEDOWNLOAD_CACHE& record) {
        return record.state == STRU_CLOUDSTORAGEDOWNLOAD_CACHE::StateFinished ||
               record.state == STRU_CLOUDSTORAGEDOWNLOAD_CACHE::StateStopped;
    });
    Save();
}

void CCloudStorageDownloadMgr::OpenDownloadFolder(const STRU_CLOUDSTORAGEDOWNLOAD_KEY& key) {
    STRU_CLOUDSTORAGEDOWNLOAD_CACHE record;
    if (GetDownloadRecord(key, &record)) ShowFileInExplorer(record.filePath);
}

// ---- results ----

void CCloudStorageDownloadMgr::OnV5CloudVideosResult(QString uid, QDateTime start, QDateTime end, bool ok,
                                                     QString playlistUrl, int purpose, uint serial) {
    // The key is rebuilt from the answer's window. The request keeps the window's own end (only
    // its URL clamps the end to now), so this key equals the running key.
    STRU_CLOUDSTORAGEDOWNLOAD_KEY key;
    key.cameraId = uid;
    key.startTime = uint(start.toSecsSinceEpoch());
    key.endTime = uint(end.toSecsSinceEpoch());
    auto running = m_running.find(key);
    // An answer to an earlier start of the window (stopped meanwhile) changes nothing.
    if (running == m_running.end() || running->second.serial != serial) return;

    if (purpose == PurposePlaylist) {
        QString why;
        // why is filled only when the check ran and refused, so only a refused address is logged,
        // not an error answer.
        const bool allowed = ok && !playlistUrl.isEmpty() &&
                             CheckCloudAddress(QUrl::fromEncoded(playlistUrl.toUtf8(), QUrl::TolerantMode),
                                               ECloudAddressUse::Fetch, &why);
        if (!why.isEmpty())
            VQ_LOG(kLog, 3, "CCloudStorageDownloadMgr::OnV5CloudVideosResult", "playlist address refused: %s",
                   why.toUtf8().constData());
        // The entry is dropped before StartNextDownload, which would otherwise see it and start
        // nothing; the failed record stays in the list.
        if (!allowed) {
            StopDownloader(running->second);
            m_running.erase(running);
            FailRecord(key);
            StartNextDownload();
            return;
        }
        // The address is known only now: a download is never already running here.
        if (running->second.downloader) return;
        STRU_CLOUDSTORAGEDOWNLOAD_CACHE* record = FindRecord(key);
        if (!record) {
            m_running.erase(running);
            return;
        }
        // Set before the downloader starts, so its first report already finds the entry by URL.
        running->second.playlistUrl = playlistUrl;
        pbase::PBHLSDownloader* downloader = pbase::PBHLSDownloader::create(
            playlistUrl.toUtf8().constData(), QFile::encodeName(record->filePath).constData(), this);
        if (!downloader) {
            m_running.erase(running);
            return;
        }
        running->second.downloader = downloader;
        // The meter starts now, so the first speed sample covers the time since the copy began.
        running->second.rate = CDownloadRateMeter(NowMs());
        downloader->start();
        return;
    }

    // Other purposes, and a confirm answer that arrives while a copy runs, are ignored; the
    // confirm request is sent only after the downloader was cleared.
    if (purpose != PurposeConfirm || running->second.downloader) return;
    m_running.erase(running);
    STRU_CLOUDSTORAGEDOWNLOAD_CACHE* record = FindRecord(key);
    if (record && ok) {
        record->state = STRU_CLOUDSTORAGEDOWNLOAD_CACHE::StateFinished;
        CVQClientDAMgr::GetInstance()->SendCloudStorageDownloadDuration(int(record->duration));
        Save();
        emit signal_downloadItemCacheChagne(*record);
    } else if (record) {
        FailRecord(key);
    }
    StartNextDownload();
}

// ---- downloader reports ----

void CCloudStorageDownloadMgr::onDownloadProgress(const char* url, int percent) {
    // Runs on the worker thread: it reads the atomic m_stops and only emits, so the queued report
    // carries that count for the slot to compare.
    emit signal_onDownloadProgress(QString::fromUtf8(url), unsigned(percent), m_stops.load());
}

void CCloudStorageDownloadMgr::onDownloadState(const char* url, int state) {
    emit signal_onDownLoadState(QString::fromUtf8(url), state, m_stops.load());
}

void CCloudStorageDownloadMgr::slot_onDownloadProgress(QString url, unsigned int progress, unsigned int stops) {
    // A report made before the latest StopDownloader belongs to a stopped downloader, even when
    // the same window and URL are running again.
    if (stops != m_stops.load()) return;
    auto running = FindRunningUrl(url);
    if (running == m_running.end() || !running->second.downloader) return;
    // Capped at 99, so the running entry never shows 100; completion shows as StateFinished after
    // the confirm answer.
    const int value = int(qMin(progress, 99u));
    if (running->second.progress == value) return;
    running->second.progress = value;
    emit signal_downloadItemDownloadingChange(running->first, running->second);
}

void CCloudStorageDownloadMgr::slot_onDownLoadState(QString url, int state, unsigned int stops) {
    // Stale reports, unknown URLs and entries whose copy has already ended are all treated as not
    // found.
    auto running = stops == m_stops.load() ? FindRunningUrl(url) : m_running.end();
    if (running != m_running.end() && !running->second.downloader) running = m_running.end();
    // State 0 is success: the downloader is joined, the entry stays with a null downloader, and
    // the confirm request goes out with the same serial.
    if (state == 0) {
        if (running == m_running.end()) return;
        StopDownloader(running->second);
        STRU_CLOUDSTORAGEDOWNLOAD_CACHE record;
        if (GetDownloadRecord(running->first, &record)) SendVideos(record, PurposeConfirm, running->second.serial);
        return;
    }
    VQ_LOG(kLog, 2, "CCloudStorageDownloadMgr::slot_onDownLoadState", "download failed: %d", state);
    if (running == m_running.end()) {
        StartNextDownload();
        return;
    }
    // The key is copied before the erase, since running->first goes away with the entry.
    const STRU_CLOUDSTORAGEDOWNLOAD_KEY key = running->first;
    StopDownloader(running->second);
    m_running.erase(running);
    FailRecord(key);
    StartNextDownload();
}
