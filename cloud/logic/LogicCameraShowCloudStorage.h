#pragma once
// The HTTP half of cloud playback (interface 20): the four signed cloud-video requests of one
// camera, the playlist downloads and their parsing, and the delivery of every result to the
// playback logic (interface 19) while the right-hand pane shows cloud playback. It owns the
// cloud-picture logic (GetCloudStorageImage). Created and deleted by the main window.
//
// Threads: every operation and every result on the GUI thread. A downloaded playlist is read on
// a worker thread of this object's own (a day's playlist takes longer than a frame); the reading
// hands its result back to the GUI thread. A new playlist run and the destructor stop a reading
// in progress (it checks a stop flag as it goes), and the destructor waits for it to end.
#include "services/http/LogicHttpBase.h"
#include "shell/interface/ILogicCameraShowCloudStorageHttp.h"

#include <QObject>
#include <QThreadPool>

#include <atomic>
#include <memory>

class CLogicCloudStorageImage;

class CLogicCameraShowCloudStorage : public CLogicHttpBase, public ILogicCameraShowCloudStorageHttp {
public:
    CLogicCameraShowCloudStorage();
    ~CLogicCameraShowCloudStorage() override;

    void DealHttpReplayData(QString requestKey, QNetworkReply* reply, const STRU_HTTP_REQUEST_PARAM& param) override;
    void DealHttpReplayJson(QString url, QString requestKey, cJSON* root, const STRU_HTTP_REQUEST_PARAM& param) override;
    void DealHttpReplayJsonError(QString url, QString requestKey, int networkError,
                                 const STRU_HTTP_REQUEST_PARAM& param) override;
    // The raw GET of playlist number index of the run with the given generation; an address the
    // client may not fetch from (CheckCloudAddress, use Fetch) fails the run at once. A run asks
    // for all its playlists at once (SetDownloadSegments).
    virtual void SendCloudVideosM3U8Request(QString uid, QString url, int generation, int index);

    void SendV5CloudStats(QString uid) override;
    void SendV5CloudVideosQuickview(QString uid, int daysBack) override;
    void SendV5CloudVideos(QString uid, QDateTime start, QDateTime end, QString pinCode, int purpose, int value1,
                           int value2, uint value3) override;
    void SetDownloadSegments(QString uid, QVector<QString> urls) override;
    void SendDeleteV5CloudVideos(QString uid, QDateTime start, QDateTime end, uint tag) override;
    ILogicCloudStorageImage* GetCloudStorageImage() override;

    int PlaylistGeneration() const { return m_playlistGeneration; }

private:
    void DealV5CloudStatsWithUID(cJSON* root, const STRU_HTTP_REQUEST_PARAM& param);
    void DealV5CloudVideosQuickviewWithUid(cJSON* root, const STRU_HTTP_REQUEST_PARAM& param);
    void DealV5CloudVideosWithUid(cJSON* root, const STRU_HTTP_REQUEST_PARAM& param);
    void DealV5CloudVideosDeleteWithUid(cJSON* root, const STRU_HTTP_REQUEST_PARAM& param);
    void DeliverVideos(const STRU_HTTP_REQUEST_PARAM& param, bool ok, const CloudStoragePlaylistUrls& urls);
    void FailPlaylistRun(const QString& uid);
    // Playlist number index of the run with the given generation has been read (GUI thread).
    void OnPlaylistRead(const QString& uid, int generation, int index, const STRU_CLOUDSTORAGE_M3U8_INFO& info);

    int m_playlistGeneration = 0;
    QVector<QString> m_playlistUrls;
    // The playlists of the current run by their place in the list, and which have been read.
    QVector<STRU_CLOUDSTORAGE_M3U8_INFO> m_playlistResults;
    QVector<bool> m_playlistRead;
    bool m_bPlaylistRunOpen = false;  // the current run has neither been delivered nor failed
    // set when the reading of the current run is no longer wanted (a new run, the destructor)
    std::shared_ptr<std::atomic_bool> m_pReadingStop = std::make_shared<std::atomic_bool>(false);
    QThreadPool m_readers;  // one thread that reads playlists
    QObject m_gui;          // receives the readings on the GUI thread
    // the cloud-picture logic, made with this object and gone before its other members
    std::unique_ptr<CLogicCloudStorageImage> m_pCloudImage;
};
