#pragma once
// The usage-analytics recorder of the whole client. Page changes, sign-in results, per-view
// details and the once-per-run lists leave at once, one request each; durations, counts,
// button results, connection outcomes and view preferences are kept in memory and leave
// together in one request every 60 seconds (an idle client sends an empty batch). Closing
// the main window sends the exit event, the open page times and a last batch, tagged so that
// the shutdown waits for them, at most 500 ms. Replies are never read; nothing is stored.
//
// While the program starts, requests are held (HoldRequests): each is built when recorded and
// kept in order, and ReleaseRequests issues them once the login window is on screen. The exit
// wait releases them too, so a program closed during start-up still sends what it recorded.
// The network manager is made with the first request that leaves.
//
// Times are milliseconds since 1970 (UTC). A start is valid when it is greater than 0 and
// earlier than now; durations are whole seconds, truncated. GUI thread only.
#include "services/session/DeviceInfo.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QNetworkRequest>
#include <QObject>
#include <QSet>
#include <QSslError>
#include <QString>

#include <functional>

class QCoreApplication;
class QEventLoop;
class QNetworkAccessManager;
class QNetworkReply;
class QUrl;
struct cJSON;

// Tags of the requests the shutdown waits for (the reply's object name).
inline constexpr char DEF_VQDA_HTTP_TYPE_AppExit[] = "DEF_VQDA_HTTP_TYPE_AppExit";
inline constexpr char DEF_VQDA_HTTP_TYPE_HideLoginPage[] = "DEF_VQDA_HTTP_TYPE_HideLoginPage";
inline constexpr char DEF_VQDA_HTTP_TYPE_HideHomePage[] = "DEF_VQDA_HTTP_TYPE_HideHomePage";
inline constexpr char DEF_VQDA_HTTP_TYPE_OneMinuteRequest[] = "DEF_VQDA_HTTP_TYPE_OneMinuteRequest";
inline constexpr char DEF_VQDA_APPEVENT_CATEGORY_EVENT_WatchCameraCountDuration[] =
    "DEF_VQDA_APPEVENT_CATEGORY_EVENT_WatchCameraCountDuration";
inline constexpr char DEF_VQDA_HTTP_TYPE_VideoShowDurationDetail[] = "DEF_VQDA_HTTP_TYPE_VideoShowDurationDetail";

struct STRU_DA_EVENT_RESULT {
    qint64 time = 0;  // when recorded
    bool result = false;
};

struct STRU_DA_VIDEOLINK_RESULT {
    int result = 0;  // 0 success, 1 failure, other cancel
    qint64 v = 0;    // seconds from connect start to result
    QString error;
    qint64 time = 0;  // when queued
    QString cameraType;
};

struct STRU_DA_CONNECT_RESULT {
    QString cameraType;
    QString connectType;
    bool result = false;
    QString error;
    qint64 time = 0;  // when queued
};

struct STRU_DA_VIDEO_DURATION {
    qint64 start = 0;
    QString resolution;
    QString p2pTypeName;
    QString connectType;
    bool alone = false;
};

// Cloud playback; times in whole seconds since 1970.
struct STRU_DA_CLOUD_WATCH {
    quint32 playingStart = 0;  // 0 = not playing
    int total = 0;             // seconds played
    QDate earliestDate;        // invalid until first set
    bool active = false;
};

class CVQClientDAMgr : public QObject {
    Q_OBJECT
public:
    // Pending bits of the tagged requests.
    enum {
        PendingAppExit = 0x01,
        PendingHideLoginPage = 0x02,
        PendingHideHomePage = 0x04,
        PendingOneMinuteRequest = 0x08,
        PendingWatchCameraCountDuration = 0x10,
        PendingVideoShowDurationDetail = 0x20,
    };

    static CVQClientDAMgr* GetInstance();

    // The process uses GetInstance; tests build their own.
    CVQClientDAMgr();
    ~CVQClientDAMgr() override;

    // ---- program, pages, sign-in (sent at once) ----
    void SendAppLaunch();
    void SendPCSystemInfo();
    void SendAppExit(bool pending);
    void SendShowLoginPage();
    void SendHideLoginPage(bool pending);
    void SendShowHomePage();
    void SendHideHomePage(bool pending);
    // loginType 1 "vq", 2 "br", 3 "facebook" (others send nothing); result 0 success,
    // 1 failure (with error), other cancelled.
    void SendLoginResult(int loginType, int result, const QString& error);
    // deviceType "vq" or "br".
    void SendGetDeviceListHttp(const QString& deviceType, bool ok, const QString& error);
    void SendVideoPauseReason(int reason);
    void SendUserCameraGroupCount(int count);
    void SendCloudStorageDownloadDuration(int value);
    void SendCloudStorageDeleteDuration(int value);
    // A named event with "result" when result is not empty.
    void SendEvent(const QString& name, const QString& result);
    // The same with key = value before "result".
    void SendEventWithParam(const QString& name, const QString& key, const QString& value, const QString& result);
    // Once per process: one record per device of the session.
    void SendUserDeviceList();
    // Once per process: one record per device with its cloud-storage state; services maps a
    // device uid to the end time of its cloud-storage service (no entry: no service).
    void SendCloudStorageDeviceList(const QList<STRU_DEVICE_INFO>& devices, const QMap<QString, QDateTime>& services);

    // ---- camera count, alerts, cloud playback, viewing detail (sent at once) ----
    void BeginWatchCameraCountDuration(const QString& key);
    void SendWatchCameraCountDuration(const QString& key, int count, bool pending);
    void AddAlertMsgWatched(const QString& alertType, const QString& alertId);
    void SendAlertMsgWatch();
    void BeginCloudStorageWatch();
    void UpdateCloudStorageWatchMinDate(const QDate& date);
    void ResumeCloudStorageWatchTime();
    void PauseCloudStorageWatchTime();
    void SendCloudStorageWatchOnlineTime();
    void BeginVideoShowDurationDetail(const QString& cameraId, const QString& resolution, const QString& connectType,
                                      bool alone);
    void SetVideoShowDurationConnectType(const QString& cameraId, const QString& connectType);
    void FlushVideoShowDurationDetail(const QString& cameraId);
    void EndVideoShowDurationDetail(const QString& cameraId);
    void SendVideoShowDurationDetail(qint64 seconds, const QString& resolution, const QString& p2pTypeName,
                                     const QString& connectType, bool alone, bool pending);

    // ---- kept for the one-minute batch ----
    void BeginDeviceListOnlineTime();
    void EndDeviceListOnlineTime();
    void BeginPTZDirectionDuration();
    void EndPTZDirectionDuration();
    void BeginVideoShowOnlineTime(const QString& cameraId);
    void EndVideoShowOnlineTime(const QString& cameraId);
    void BeginVideoShowSDCardOnlineTime(const QString& cameraId);
    void EndVideoShowSDCardOnlineTime(const QString& cameraId);
    void AddCounterValue(const QString& name, qint64 value);
    void AddEventResult(const QString& name, bool result);
    void AddEventCount(const QString& name);
    void BeginVideoLink(const QString& cameraId);
    // result 0 success, 1 failure (error = the failure code in decimal), other cancelled.
    void AddVideoLinkResult(const QString& cameraId, int result, const QString& error);
    void AppendVideoLinkResult(const QString& cameraType, int result, qint64 seconds, const QString& error);
    void AddDeviceConnectResult(const QString& cameraId, bool ok, const QString& connectType, const QString& error);
    // Sends everything kept (an empty batch too); tagged when pending.
    void SendOneMinuteBatch(bool pending);

    // ---- closing ----
    // The main window closes: the exit event, the page times, the last batch and the open
    // viewing details, all tagged.
    void OnAppExit();
    // After the event loop has ended: while tagged requests are unanswered, keeps the
    // application's events flowing for at most 500 ms. True when the last reply ended the wait
    // (or none was awaited), false when its bound did.
    bool WaitPendingReplies(QCoreApplication* application);
    // After the last wait, once no event loop runs any more: unanswered requests end and the
    // network manager goes with the thread it runs. Later requests are dropped.
    void ReleaseNetwork();

    // From now on requests are kept, in order, until ReleaseRequests.
    void HoldRequests();
    // Issues the kept requests in the order they were recorded; later ones leave at once.
    void ReleaseRequests();
    bool IsHoldingRequests() const { return m_bHolding; }

    int GetPendingBits() const { return m_nPendingBits; }
    // Requests issued whose replies have not finished yet (tests wait for none before they end).
    int GetRepliesInFlight() const { return m_inFlight.size(); }
    // Milliseconds since 1970 (tests); null restores the system clock.
    void SetClock(std::function<qint64()> clock);
    // The batch interval, 60000 ms unless a test shortens it; restarts the batch timer.
    void SetBatchInterval(int ms);
    // The exit wait's bound, 500 ms unless a test lengthens it (to see the replies end it).
    void SetExitWaitLimit(int ms) { m_nExitWaitMs = ms; }

public slots:
    void slot_HttpReqReplyFinished(QNetworkReply* reply);
    void slot_sslErrors(QNetworkReply* reply, const QList<QSslError>& errors);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    qint64 Now() const;
    bool IsValidStart(qint64 start, qint64 now) const { return start > 0 && start < now; }
    QString CameraType(const QString& cameraId) const;
    // Issues the analytics GET with data (already percent-encoded when encoded); a tag names
    // the reply and sets its pending bit.
    void SendData(const QByteArray& data, const char* tag = nullptr, int bit = 0, bool encoded = false);
    void SendHideEvent(qint64& start, const char* name, bool pending, const char* tag, int bit);
    void EndCounter(QMap<QString, qint64>& starts, const QString& cameraId, const QString& counter);
    void AppendVideoLinkResults(cJSON* array);
    void AppendDeviceConnectResults(cJSON* array);
    void AppendPreferenceEvents(cJSON* array, qint64 now);
    // Sends the first open viewing detail with a valid start, tagged; false when none is left.
    bool SendNextVideoShowDurationDetail();

    QNetworkAccessManager* Network();
    void Issue(const QNetworkRequest& request, const char* tag);

    struct STRU_HELD_REQUEST {
        QNetworkRequest request;
        const char* tag = nullptr;
    };

    QNetworkAccessManager* m_pNetworkManager = nullptr;
    bool m_bNetworkReleased = false;
    bool m_bHolding = false;
    QList<STRU_HELD_REQUEST> m_heldRequests;
    QMap<QString, QList<STRU_DA_EVENT_RESULT>> m_mapEventResults;
    QMap<QString, qint64> m_mapCounterValues;
    QList<STRU_DA_VIDEOLINK_RESULT> m_listLinkResults;
    QList<STRU_DA_CONNECT_RESULT> m_listConnectResults;
    QMap<QString, int> m_mapCounts;
    QMap<QString, STRU_DA_VIDEO_DURATION> m_mapVideoDurations;
    int m_nBatchTimerId = 0;
    qint64 m_nLaunchTime = 0;
    qint64 m_nLoginPageTime = 0;
    qint64 m_nHomePageTime = 0;
    qint64 m_nDeviceListTime = 0;
    QMap<QString, qint64> m_mapLinkStarts;
    QMap<QString, qint64> m_mapLiveStarts;
    QMap<QString, qint64> m_mapSDCardStarts;
    QString m_strCameraCountKey;
    qint64 m_nCameraCountStart = 0;
    int m_nPendingBits = 0;
    QSet<QNetworkReply*> m_inFlight;
    int m_nExitTimerId = 0;
    int m_nExitWaitMs = 500;
    bool m_bExiting = false;
    qint64 m_nPTZTime = 0;
    int m_lastFullScreen = -1;
    int m_lastAudio = -1;
    int m_lastSDCardScale = -1;
    int m_lastResolution = -1;
    int m_lastResolutionReal = -1;
    QMap<QString, QSet<QString>> m_mapAlertsWatched;
    STRU_DA_CLOUD_WATCH m_cloudWatch;

    bool m_bUserDeviceListSent = false;
    bool m_bCloudStorageDeviceListSent = false;
    int m_nBatchIntervalMs = 60000;
    QEventLoop* m_pWaitLoop = nullptr;
    std::function<qint64()> m_clock;
};
