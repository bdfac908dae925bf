/*
 * Sends the cloud-video requests (stats, day summary, video list, delete) with session URLs and
 * turns their JSON replies into result structures. The playback logic gets these only while the
 * cloud playback page is shown, and video-list results of purposes 2 and 3 go to the download
 * manager instead. Playlists are fetched in runs: SetDownloadSegments requests every playlist of a
 * run, each body is parsed on the single reader thread, and the parsed result comes back queued
 * through m_gui. Once every playlist of the run is read, they are delivered together.
 * m_playlistGeneration and the shared stop flag drop replies and readings of a superseded or
 * failed run.
 */
#include "cloud/logic/LogicCameraShowCloudStorage.h"

#include "cloud/logic/CloudStorageDownloadMgr.h"

#include "app/common/JsonHelpers.h"
#include "app/crypto/CryptoHelpers.h"
#include "cloud/logic/CloudPlaylistParser.h"
#include "app/common/CloudAddress.h"
#include "cloud/logic/LogicCloudStorageImage.h"
#include "logdll/VQLog.h"
#include "services/http/CloudRequest.h"
#include "shell/interface/ILogicCameraShowCloudStorage.h"
#include "shell/interface/IUIVQVideoShowMain.h"

#include <QNetworkReply>

#include <cjson/cJSON.h>

#include <limits>

namespace {

const std::wstring kLog = L"logicVideoShowCloudStorage.log";

// The playback logic, while the right-hand pane shows cloud playback; otherwise null.
ILogicCameraShowCloudStorage* PlaybackReceiver() {
    // Results for the playback logic are dropped whenever another page is shown.
    IVQInterfaceMgr* mgr = GetInterfaceMgr();
    auto* pane = QueryInterface<IUIVQVideoShowMain>(mgr);
    if (!pane || pane->GetPage() != IUIVQVideoShowMain::PageCloudPlayback) return nullptr;
    return QueryInterface<ILogicCameraShowCloudStorage>(mgr);
}

QString TimeText(const QDateTime& time) { return QString::number(uint(time.toSecsSinceEpoch())); }

// The end of a window: never later than now.
QDateTime ClampToNow(const QDateTime& end) {
    const QDateTime now = QDateTime::currentDateTime();
    return end > now ? now : end;
}

// Reads "code"; false (with its log line) when it is not "20000".
bool CheckCode(cJSON* root, const char* function) {
    QString code;
    if (!GetJsonString(root, "code", &code)) {
        VQ_LOG(kLog, 3, function, "%s", "get code fail");
        return false;
    }
    if (code != QLatin1String("20000")) {
        VQ_LOG(kLog, 3, function, "errorcode!=2000(%s)", code.toUtf8().constData());
        return false;
    }
    return true;
}

// A JSON number as seconds since 1970, kept inside the unsigned 32-bit range.
bool ReadSeconds(cJSON* object, const char* name, uint* out) {
    double value = 0;
    if (!GetJsonDouble(object, name, &value)) return false;
    // !(value > 0) also catches NaN, whose comparisons are all false. For example, -5 gives 0, and
    // 5e9 gives the largest uint, 4294967295.
    if (!(value > 0)) value = 0;  // negative or NaN
    const double top = double(std::numeric_limits<uint>::max());
    *out = value >= top ? std::numeric_limits<uint>::max() : uint(value);
    return true;
}

}  // namespace

CLogicCameraShowCloudStorage::CLogicCameraShowCloudStorage()
    : m_pCloudImage(std::make_unique<CLogicCloudStorageImage>()) {
    // With one reader thread, playlist bodies are parsed one at a time, off the GUI thread.
    m_readers.setMaxThreadCount(1);
}

CLogicCameraShowCloudStorage::~CLogicCameraShowCloudStorage() {
    m_pCloudImage.reset();
    // a reading still in progress stops at its next check and ends before the object it
    // reports to; what it posted goes with m_gui
    m_pReadingStop->store(true);
    // clear drops readings that have not begun, so waitForDone waits only for the one in progress,
    // which the flag ends soon.
    m_readers.clear();
    m_readers.waitForDone();
}

ILogicCloudStorageImage* CLogicCameraShowCloudStorage::GetCloudStorageImage() { return m_pCloudImage.get(); }

void CLogicCameraShowCloudStorage::SendV5CloudStats(QString uid) {
    const QUrl url = MakeVQSessionUrl(QStringLiteral("v5/cloud/stats"), {{QStringLiteral("uid"), uid, false}});
    SendRequest(url, DEF_VQHTTP_REQUEST_URL_OmbraV5CloudStats, true, STRU_HTTP_REQUEST_PARAM(uid));
}

void CLogicCameraShowCloudStorage::SendV5CloudVideosQuickview(QString uid, int daysBack) {
    // The range runs from local midnight daysBack days ago to now; for example, daysBack 7 on the
    // 14th starts at 00:00 of the 7th.
    const QDateTime start(QDate::currentDate().addDays(-daysBack), QTime(0, 0, 0));
    const QUrl url = MakeVQSessionUrl(QStringLiteral("v5/cloud/videos/quickview"),
                                      {{QStringLiteral("uid"), uid, false},
                                       {QStringLiteral("start_time"), TimeText(start), false},
                                       {QStringLiteral("end_time"), TimeText(QDateTime::currentDateTime()), false}});
    SendRequest(url, DEF_VQHTTP_REQUEST_URL_OmbraV5CloudVideosQuickviewWithUid, true, STRU_HTTP_REQUEST_PARAM(uid));
}

void CLogicCameraShowCloudStorage::SendV5CloudVideos(QString uid, QDateTime start, QDateTime end, QString pinCode,
                                                     int purpose, int value1, int value2, uint value3) {
    // The PIN travels as its digest keyed with the camera id, never in the clear.
    const QString digest = HmacSha1Base64(uid.toUtf8(), pinCode.toUtf8(), true);
    const QUrl url = MakeVQSessionUrl(QStringLiteral("v5/cloud/videos"),
                                      {{QStringLiteral("uid"), uid, false},
                                       {QStringLiteral("start_time"), TimeText(start), false},
                                       {QStringLiteral("end_time"), TimeText(ClampToNow(end)), false},
                                       {QStringLiteral("pincode"), digest, true}});
    // The parameters keep the window's unclamped end: var1 is start, var2 is end, var3 is purpose,
    // and var4 to var6 are the three values. So DeliverVideos and the download manager get back
    // the window as asked.
    SendRequest(url, DEF_VQHTTP_REQUEST_URL_OmbraV5CloudVideosWithUid, true,
                STRU_HTTP_REQUEST_PARAM(uid, start, end, purpose, value1, value2, value3));
}

void CLogicCameraShowCloudStorage::SendDeleteV5CloudVideos(QString uid, QDateTime start, QDateTime end, uint tag) {
    const QUrl url = MakeVQSessionUrl(QStringLiteral("v5/cloud/videos"),
                                      {{QStringLiteral("uid"), uid, false},
                                       {QStringLiteral("start_time"), TimeText(start), false},
                                       {QStringLiteral("end_time"), TimeText(ClampToNow(end)), false}});
    // The tag rides in var3 and comes back with the result.
    DeleteRequest(url, DEF_VQHTTP_REQUEST_URL_OmbraV5CloudVideosDeleteWithUid, true,
                  STRU_HTTP_REQUEST_PARAM(uid, start, end, tag));
}

void CLogicCameraShowCloudStorage::SetDownloadSegments(QString uid, QVector<QString> urls) {
    m_playlistResults.clear();
    m_playlistRead.clear();
    m_playlistUrls = urls;
    // An empty list only clears the stored results; the generation, the run flag and the stop flag
    // stay as they were.
    if (urls.isEmpty()) return;
    ++m_playlistGeneration;
    m_bPlaylistRunOpen = true;
    // a reading of an earlier run is of no use any more
    m_pReadingStop->store(true);
    // Each run gets a new flag, so readings of the earlier run keep their own flag, now set, and
    // stop.
    m_pReadingStop = std::make_shared<std::atomic_bool>(false);
    m_playlistResults.resize(urls.size());
    m_playlistRead.fill(false, urls.size());
    // Every playlist of the run is asked for at once; the results still go out together, in the
    // order of the list, once the last one has been read.
    const int generation = m_playlistGeneration;
    // SendCloudVideosM3U8Request can fail the run at once on a refused address; the loop checks
    // the run flag so that no further playlist is requested after that.
    for (int i = 0; i < urls.size() && m_bPlaylistRunOpen && generation == m_playlistGeneration; ++i)
        SendCloudVideosM3U8Request(uid, urls.at(i), generation, i);
}

void CLogicCameraShowCloudStorage::SendCloudVideosM3U8Request(QString uid, QString url, int generation, int index) {
    const QUrl address = QUrl::fromEncoded(url.toUtf8(), QUrl::TolerantMode);
    QString why;
    // A single refused address fails the whole run, and no request goes out for it.
    if (!CheckCloudAddress(address, ECloudAddressUse::Fetch, &why)) {
        VQ_LOG(kLog, 3, "CLogicCameraShowCloudStorage::SendCloudVideosM3U8Request", "playlist address refused: %s",
               why.toUtf8().constData());
        FailPlaylistRun(uid);
        return;
    }
    SendRequest(address, DEF_VQHTTP_REQUEST_URL_OmbraCloudVideosM3U8, false,
                STRU_HTTP_REQUEST_PARAM(uid, generation, index));
}

void CLogicCameraShowCloudStorage::FailPlaylistRun(const QString& uid) {
    // The run ends here: the replies and readings of its other playlists are dropped.
    m_bPlaylistRunOpen = false;
    // Setting the shared flag stops any reading in progress; results already queued are dropped by
    // OnPlaylistRead because the run is closed.
    m_pReadingStop->store(true);
    m_playlistResults.clear();
    m_playlistRead.clear();
    // The playback logic gets the failure with an empty result list.
    if (ILogicCameraShowCloudStorage* receiver = PlaybackReceiver())
        receiver->OnCloudVideosM3U8Result(uid, false, QVector<STRU_CLOUDSTORAGE_M3U8_INFO>());
}

void CLogicCameraShowCloudStorage::DealHttpReplayData(QString requestKey, QNetworkReply* reply,
                                                      const STRU_HTTP_REQUEST_PARAM& param) {
    if (requestKey != QLatin1String(DEF_VQHTTP_REQUEST_URL_OmbraCloudVideosM3U8)) return;
    // a reply of a superseded or ended run
    if (param.var1.toInt() != m_playlistGeneration || !m_bPlaylistRunOpen) return;
    const QString uid = param.var0.toString();
    // The reply belongs to the playlist its request was sent for: the normal and the four-times
    // playlist may have the same address.
    const int index = param.var2.toInt();
    // A network error counts as an empty body. Either one fails the whole run, as does an index
    // outside the list.
    const QByteArray body = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
    if (body.isEmpty() || index < 0 || index >= m_playlistUrls.size()) {
        FailPlaylistRun(uid);
        return;
    }
    // The URL of the request as sent, fully encoded, goes into the result next to its runs and
    // parts.
    const QString url = QString::fromUtf8(reply->request().url().toEncoded(QUrl::FullyEncoded));
    const int generation = param.var1.toInt();
    // The flag of this run is captured by shared pointer, so it outlives a later run replacing
    // m_pReadingStop, and setting it still reaches this reading.
    const std::shared_ptr<std::atomic_bool> stop = m_pReadingStop;
    m_readers.start([this, uid, generation, index, url, body, stop] {
        STRU_CLOUDSTORAGE_M3U8_INFO info;
        info.url = url;
        if (!ParseCloudPlaylist(body, &info.runs, &info.parts, stop.get())) return;  // stopped
        // Posted to m_gui as a queued call, so OnPlaylistRead runs on m_gui's thread, not on the
        // reader's.
        QMetaObject::invokeMethod(
            &m_gui, [this, uid, generation, index, info] { OnPlaylistRead(uid, generation, index, info); },
            Qt::QueuedConnection);
    });
}

void CLogicCameraShowCloudStorage::OnPlaylistRead(const QString& uid, int generation, int index,
                                                  const STRU_CLOUDSTORAGE_M3U8_INFO& info) {
    // a new run began, or this one failed, while it was read
    if (generation != m_playlistGeneration || !m_bPlaylistRunOpen) return;
    // A second result for the same index fails the run rather than overwrite the first.
    if (index < 0 || index >= m_playlistRead.size() || m_playlistRead.at(index)) {
        FailPlaylistRun(uid);
        return;
    }
    m_playlistResults[index] = info;
    m_playlistRead[index] = true;
    // Results wait until every index is read. For example, with two playlists, the first read
    // leaves [true, false] and returns; the second read delivers both in list order.
    if (m_playlistRead.contains(false)) return;
    m_bPlaylistRunOpen = false;  // delivered: the run is over, its results stay until the next one
    if (ILogicCameraShowCloudStorage* receiver = PlaybackReceiver())
        receiver->OnCloudVideosM3U8Result(uid, true, m_playlistResults);
}

void CLogicCameraShowCloudStorage::DealHttpReplayJson(QString, QString requestKey, cJSON* root,
                                                      const STRU_HTTP_REQUEST_PARAM& param) {
    if (requestKey == QLatin1String(DEF_VQHTTP_REQUEST_URL_OmbraV5CloudStats))
        DealV5CloudStatsWithUID(root, param);
    else if (requestKey == QLatin1String(DEF_VQHTTP_REQUEST_URL_OmbraV5CloudVideosQuickviewWithUid))
        DealV5CloudVideosQuickviewWithUid(root, param);
    else if (requestKey == QLatin1String(DEF_VQHTTP_REQUEST_URL_OmbraV5CloudVideosWithUid))
        DealV5CloudVideosWithUid(root, param);
    else if (requestKey == QLatin1String(DEF_VQHTTP_REQUEST_URL_OmbraV5CloudVideosDeleteWithUid))
        DealV5CloudVideosDeleteWithUid(root, param);
}

void CLogicCameraShowCloudStorage::DealHttpReplayJsonError(QString, QString requestKey, int,
                                                           const STRU_HTTP_REQUEST_PARAM& param) {
    const QString uid = param.var0.toString();
    // Video-list errors go through DeliverVideos, so the download manager hears of them whatever
    // page is shown; the other errors reach only the playback logic.
    if (requestKey == QLatin1String(DEF_VQHTTP_REQUEST_URL_OmbraV5CloudVideosWithUid)) {
        DeliverVideos(param, false, CloudStoragePlaylistUrls());
        return;
    }
    ILogicCameraShowCloudStorage* receiver = PlaybackReceiver();
    if (!receiver) return;
    if (requestKey == QLatin1String(DEF_VQHTTP_REQUEST_URL_OmbraV5CloudStats))
        receiver->OnV5CloudStatsResult(uid, false, STRU_CLOUDSTORAGE_STATS());
    else if (requestKey == QLatin1String(DEF_VQHTTP_REQUEST_URL_OmbraV5CloudVideosQuickviewWithUid))
        receiver->OnV5CloudVideosQuickviewResult(uid, false, CloudStorageDaySummary());
    else if (requestKey == QLatin1String(DEF_VQHTTP_REQUEST_URL_OmbraV5CloudVideosDeleteWithUid))
        receiver->OnDeleteV5CloudVideosResult(uid, false, param.var1.toDateTime(), param.var2.toDateTime(),
                                              param.var3.toUInt());
}

void CLogicCameraShowCloudStorage::DealV5CloudStatsWithUID(cJSON* root, const STRU_HTTP_REQUEST_PARAM& param) {
    const char* function = "CLogicCameraShowCloudStorage::DealV5CloudStatsWithUID";
    VQ_LOG(kLog, 0, function, "%s", "enter");
    STRU_CLOUDSTORAGE_STATS stats;
    const bool ok = CheckCode(root, function);
    if (ok) {
        stats.replyOk = true;
        ReadSeconds(root, "start", &stats.start);
        ReadSeconds(root, "end", &stats.end);
        // Both times must be non-zero, otherwise only replyOk is set. After the end, the retention
        // window is subType days (30 when absent): ended 10 days ago with 30 gives state 3, and
        // ended 40 days ago gives state 4.
        if (stats.start != 0 && stats.end != 0) {
            int days = 30;
            stats.retentionDays = GetJsonInt(root, "subType", &days) ? days : 30;
            stats.endTime = QDateTime::fromSecsSinceEpoch(stats.end);
            const QDateTime now = QDateTime::currentDateTime();
            if (stats.endTime >= now) {
                stats.inService = true;
                stats.state = 2;
            } else {
                stats.insideRetention = stats.endTime.addDays(stats.retentionDays) >= now;
                stats.state = stats.insideRetention ? 3 : 4;
            }
        }
    }
    if (ILogicCameraShowCloudStorage* receiver = PlaybackReceiver())
        receiver->OnV5CloudStatsResult(param.var0.toString(), ok, stats);
}

void CLogicCameraShowCloudStorage::DealV5CloudVideosQuickviewWithUid(cJSON* root,
                                                                    const STRU_HTTP_REQUEST_PARAM& param) {
    const char* function = "CLogicCameraShowCloudStorage::DealV5CloudVideosQuickviewWithUid";
    VQ_LOG(kLog, 0, function, "%s", "enter");
    const QString uid = param.var0.toString();
    CloudStorageDaySummary days;
    const bool ok = CheckCode(root, function);
    cJSON* stats = ok ? cJSON_GetObjectItemCaseSensitive(root, "stats") : nullptr;
    if (cJSON_IsArray(stats)) {
        cJSON* camera = nullptr;
        cJSON_ArrayForEach(camera, stats) {
            QString cameraUid;
            // Only the entries of the requested camera count, and a day lacking any of the four
            // numbers is skipped.
            if (!GetJsonString(camera, "uid", &cameraUid) || cameraUid != uid) continue;
            cJSON* list = cJSON_GetObjectItemCaseSensitive(camera, "days");
            if (!cJSON_IsArray(list)) continue;
            cJSON* day = nullptr;
            cJSON_ArrayForEach(day, list) {
                uint ts = 0, start = 0, end = 0, duration = 0;
                if (!ReadSeconds(day, "ts", &ts) || !ReadSeconds(day, "start", &start) ||
                    !ReadSeconds(day, "end", &end) || !ReadSeconds(day, "duration", &duration))
                    continue;
                // The day is the local date of ts; when two entries fall on one date, the first
                // one's duration is kept.
                const QDate date = QDateTime::fromSecsSinceEpoch(ts).date();
                if (!days.contains(date)) days.insert(date, duration);
            }
        }
    }
    if (ILogicCameraShowCloudStorage* receiver = PlaybackReceiver())
        receiver->OnV5CloudVideosQuickviewResult(uid, ok, days);
}

void CLogicCameraShowCloudStorage::DealV5CloudVideosWithUid(cJSON* root, const STRU_HTTP_REQUEST_PARAM& param) {
    const char* function = "CLogicCameraShowCloudStorage::DealV5CloudVideosWithUid";
    VQ_LOG(kLog, 0, function, "%s", "enter");
    CloudStoragePlaylistUrls urls;
    bool ok = CheckCode(root, function);
    if (ok) {
        QString view;
        // view_url is required; view_url_X4, when present, becomes the second playlist address.
        ok = GetJsonString(root, "view_url", &view) && !view.isEmpty();
        if (ok) {
            urls[0].url = view;
            QString fast;
            if (GetJsonString(root, "view_url_X4", &fast)) urls[1].url = fast;
        }
    }
    // A failed reply delivers empty addresses.
    DeliverVideos(param, ok, ok ? urls : CloudStoragePlaylistUrls());
}

void CLogicCameraShowCloudStorage::DeliverVideos(const STRU_HTTP_REQUEST_PARAM& param, bool ok,
                                                 const CloudStoragePlaylistUrls& urls) {
    // purpose is var3 and the serial is var6, as SendV5CloudVideos packed them.
    const int purpose = param.var3.toInt();
    // Purposes 2 and 3 belong to the download manager, whatever page is shown; results of
    // unknown purposes go nowhere.
    if (purpose == CCloudStorageDownloadMgr::PurposePlaylist || purpose == CCloudStorageDownloadMgr::PurposeConfirm) {
        CCloudStorageDownloadMgr::GetInstance()->OnV5CloudVideosResult(param.var0.toString(), param.var1.toDateTime(),
                                                                      param.var2.toDateTime(), ok, urls[0].url,
                                                                      purpose, param.var6.toUInt());
        return;
    }
    // Purposes 0 and 1 belong to the playback logic.
    if (purpose != 0 && purpose != 1) return;
    if (ILogicCameraShowCloudStorage* receiver = PlaybackReceiver())
        receiver->OnV5CloudVideosResult(param.var0.toString(), ok, urls, purpose, param.var4.toInt(),
                                        param.var5.toInt(), param.var6.toUInt());
}

void CLogicCameraShowCloudStorage::DealV5CloudVideosDeleteWithUid(cJSON* root, const STRU_HTTP_REQUEST_PARAM& param) {
    const bool ok = CheckCode(root, "CLogicCameraShowCloudStorage::DealV5CloudVideosDeleteWithUid");
    // The window and tag of the request come back so that the receiver can match the result.
    if (ILogicCameraShowCloudStorage* receiver = PlaybackReceiver())
        receiver->OnDeleteV5CloudVideosResult(param.var0.toString(), ok, param.var1.toDateTime(),
                                              param.var2.toDateTime(), param.var3.toUInt());
}
