/*
 * Records usage analytics and sends each record as one HTTP GET whose "data" query item holds a
 * JSON envelope. Some calls send at once, while others collect results, counters and durations in
 * maps and lists that SendOneMinuteBatch turns into one percent-encoded request on each
 * batch-timer tick. Between HoldRequests and ReleaseRequests, built requests wait in
 * m_heldRequests. Requests sent with a tag set a bit in m_nPendingBits, and the matching reply
 * clears it in slot_HttpReqReplyFinished. WaitPendingReplies runs a nested event loop until those
 * bits are all clear or the exit timer fires. ReleaseNetwork must come last, because afterwards
 * SendData drops every request.
 */
#include "services/analytics/VQClientDAMgr.h"

#include "app/sysinfo/SystemInfo.h"
#include "services/analytics/AnalyticsRequest.h"
#include "services/analytics/DAHost.h"
#include "services/session/VQUserInfoMgr.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimerEvent>
#include <QUrl>

#include <cjson/cJSON.h>

namespace {

// Every request gets this 30-second transfer timeout; a request that runs longer ends as a failed
// reply, which still clears its pending bit.
const int kTransferTimeoutMs = 30000;
// Cloud services that end within this many days of now are reported as "willexpire" rather than
// "normal".
const int kWillExpireDays = 10;

QString Decimal(qint64 value) { return QString::number(value); }

// Gives the literal "true"/"false" text that the batch puts in "result" for each stored event
// result.
QString TrueFalse(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

}  // namespace

CVQClientDAMgr* CVQClientDAMgr::GetInstance() {
    // The instance is created on the first call and never deleted here, so its destructor does not
    // run at exit; ReleaseNetwork has to be called directly.
    static CVQClientDAMgr* instance = new CVQClientDAMgr();
    return instance;
}

// The batch timer starts at construction with the default interval, and its ticks only arrive
// while an event loop runs on this object's thread.
CVQClientDAMgr::CVQClientDAMgr() { m_nBatchTimerId = startTimer(m_nBatchIntervalMs, Qt::CoarseTimer); }

CVQClientDAMgr::~CVQClientDAMgr() { ReleaseNetwork(); }

void CVQClientDAMgr::ReleaseNetwork() {
    // The flag is set first so that any SendData reached from here on returns without building a
    // request. Held requests are discarded, not sent.
    m_bNetworkReleased = true;
    m_heldRequests.clear();
    // Disconnecting before the delete keeps any signal the manager emits while it is destroyed
    // from reaching this object's slots.
    if (m_pNetworkManager) m_pNetworkManager->disconnect(this);
    delete m_pNetworkManager;  // joins the thread of its HTTP connections
    m_pNetworkManager = nullptr;
    m_inFlight.clear();  // its replies went with it
}

QNetworkAccessManager* CVQClientDAMgr::Network() {
    // The manager is made only once, on the first Issue. Because of this, the finished and
    // sslErrors connections are never made twice, and no network object exists before anything is
    // sent.
    if (!m_pNetworkManager) {
        m_pNetworkManager = new QNetworkAccessManager();
        // With no cache, every GET goes to the network.
        m_pNetworkManager->setCache(nullptr);
        connect(m_pNetworkManager, &QNetworkAccessManager::finished, this,
                &CVQClientDAMgr::slot_HttpReqReplyFinished);
        connect(m_pNetworkManager, &QNetworkAccessManager::sslErrors, this, &CVQClientDAMgr::slot_sslErrors);
    }
    return m_pNetworkManager;
}

void CVQClientDAMgr::HoldRequests() { m_bHolding = true; }

void CVQClientDAMgr::ReleaseRequests() {
    m_bHolding = false;
    // The list is moved out and m_bHolding cleared before issuing, so requests go out in the order
    // they were held and none of them is held again.
    const QList<STRU_HELD_REQUEST> held = std::move(m_heldRequests);
    m_heldRequests.clear();
    for (const STRU_HELD_REQUEST& entry : held) Issue(entry.request, entry.tag);
}

void CVQClientDAMgr::Issue(const QNetworkRequest& request, const char* tag) {
    QNetworkReply* reply = Network()->get(request);
    m_inFlight.insert(reply);
    // The object name is the only way slot_HttpReqReplyFinished recognises a tagged reply;
    // untagged replies keep an empty name and clear no pending bit.
    if (tag) reply->setObjectName(QString::fromLatin1(tag));
}

void CVQClientDAMgr::SetClock(std::function<qint64()> clock) { m_clock = std::move(clock); }

void CVQClientDAMgr::SetBatchInterval(int ms) {
    // The old timer is killed before a new one starts, and the new id is stored so that timerEvent
    // keeps recognising batch ticks.
    if (m_nBatchTimerId) killTimer(m_nBatchTimerId);
    m_nBatchIntervalMs = ms;
    m_nBatchTimerId = startTimer(m_nBatchIntervalMs, Qt::CoarseTimer);
}

// A clock set by tests replaces the system time for every timestamp and duration in this class.
qint64 CVQClientDAMgr::Now() const { return m_clock ? m_clock() : QDateTime::currentMSecsSinceEpoch(); }

QString CVQClientDAMgr::CameraType(const QString& cameraId) const { return GetDACameraType(cameraId); }

void CVQClientDAMgr::SendData(const QByteArray& data, const char* tag, int bit, bool encoded) {
    // Nothing sends after ReleaseNetwork, so no new network manager is created once the old one is
    // gone.
    if (m_bNetworkReleased) return;  // the program is ending
    QUrl url = BuildAnalyticsUrl();
    // The batch path passes data that is already percent-encoded, so it is added without encoding
    // it again; every other caller passes raw JSON text.
    if (encoded) {
        AppendAnalyticsEncodedQueryItem(url, QStringLiteral("data"), data);
    } else {
        AppendAnalyticsQueryItem(url, QStringLiteral("data"), QString::fromUtf8(data));
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(kTransferTimeoutMs);
    // The pending bit is set before the hold check, so a held request still counts for
    // WaitPendingReplies, which releases held requests before it checks the bits.
    if (tag) m_nPendingBits |= bit;
    if (m_bHolding) {
        m_heldRequests.append({request, tag});
        return;
    }
    Issue(request, tag);
}

// ---- sent at once ----

void CVQClientDAMgr::SendAppLaunch() {
    // The launch time is kept as the start that SendAppExit measures from.
    m_nLaunchTime = Now();
    SendData(DAJson::BuildEventData("e", QStringLiteral("AppLaunch"), m_nLaunchTime, {}, QString()));
}

void CVQClientDAMgr::SendPCSystemInfo() {
    SendData(DAJson::BuildEventData("e", QStringLiteral("PCSystemInfo"), Now(),
                                    {{"CPU", GetCpuNameText()}, {"Mem", GetTotalMemoryText()}},
                                    QStringLiteral("true")));
}

void CVQClientDAMgr::SendHideEvent(qint64& start, const char* name, bool pending, const char* tag, int bit) {
    // A start of zero means the page was never shown or its end was already reported, so each show
    // gives at most one hide record.
    if (start == 0) return;
    const qint64 now = Now();
    // The duration is sent in whole seconds, rounded down. For example, start 1000 and now 62500
    // give v 61.
    SendData(DAJson::BuildEventData("n", QString::fromLatin1(name), now, {{"v", Decimal((now - start) / 1000)}},
                                    QString()),
             pending ? tag : nullptr, bit);
    // Resetting the start makes a second hide call for the same show send nothing.
    start = 0;
}

void CVQClientDAMgr::SendAppExit(bool pending) {
    // The tag, and with it the pending bit, is used only when pending is true; otherwise the reply
    // clears nothing.
    SendHideEvent(m_nLaunchTime, "AppExit", pending, DEF_VQDA_HTTP_TYPE_AppExit, PendingAppExit);
}

void CVQClientDAMgr::SendShowLoginPage() {
    m_nLoginPageTime = Now();
    SendData(DAJson::BuildEventData("e", QStringLiteral("ShowLoginPage"), m_nLoginPageTime, {}, QString()));
}

void CVQClientDAMgr::SendHideLoginPage(bool pending) {
    SendHideEvent(m_nLoginPageTime, "HideLoginPage", pending, DEF_VQDA_HTTP_TYPE_HideLoginPage, PendingHideLoginPage);
}

void CVQClientDAMgr::SendShowHomePage() {
    m_nHomePageTime = Now();
    SendData(DAJson::BuildEventData("e", QStringLiteral("ShowHomePage"), m_nHomePageTime, {}, QString()));
}

void CVQClientDAMgr::SendHideHomePage(bool pending) {
    SendHideEvent(m_nHomePageTime, "HideHomePage", pending, DEF_VQDA_HTTP_TYPE_HideHomePage, PendingHideHomePage);
}

void CVQClientDAMgr::SendLoginResult(int loginType, int result, const QString& error) {
    QString type;
    // A login type outside 1 to 3 sends no record at all.
    switch (loginType) {
    case 1: type = QStringLiteral("vq"); break;
    case 2: type = QStringLiteral("br"); break;
    case 3: type = QStringLiteral("facebook"); break;
    default: return;
    }
    const QString name = QStringLiteral("LoginResult");
    // Result 0 reports "true", result 1 reports "false" with the error text, and any other value
    // reports "cancel".
    if (result == 0) {
        SendData(DAJson::BuildEventData("e", name, Now(), {{"logintype", type}}, QStringLiteral("true")));
    } else if (result == 1) {
        SendData(DAJson::BuildEventData("e", name, Now(), {{"logintype", type}, {"error", error}},
                                        QStringLiteral("false")));
    } else {
        SendData(DAJson::BuildEventData("e", name, Now(), {{"logintype", type}}, QStringLiteral("cancel")));
    }
}

void CVQClientDAMgr::SendGetDeviceListHttp(const QString& deviceType, bool ok, const QString& error) {
    const QString name = QStringLiteral("GetDeviceListHttp");
    // Only a failure carries the error text.
    if (ok) {
        SendData(DAJson::BuildEventData("e", name, Now(), {{"devicetype", deviceType}}, QStringLiteral("true")));
    } else {
        SendData(DAJson::BuildEventData("e", name, Now(), {{"devicetype", deviceType}, {"error", error}},
                                        QStringLiteral("false")));
    }
}

void CVQClientDAMgr::SendVideoPauseReason(int reason) {
    SendData(DAJson::BuildEventData("e", QStringLiteral("VideoPauseReason"), Now(), {{"Reason", Decimal(reason)}},
                                    QString()));
}

void CVQClientDAMgr::SendUserCameraGroupCount(int count) {
    SendData(DAJson::BuildEventData("e", QStringLiteral("UserCameraGroupCount"), Now(), {{"v", Decimal(count)}},
                                    QString()));
}

void CVQClientDAMgr::SendCloudStorageDownloadDuration(int value) {
    SendData(DAJson::BuildEventData("n", QStringLiteral("CloudStorageDownloadDuration"), Now(),
                                    {{"v", Decimal(value)}}, QString()));
}

void CVQClientDAMgr::SendCloudStorageDeleteDuration(int value) {
    SendData(DAJson::BuildEventData("n", QStringLiteral("CloudStorageDeleteDuration"), Now(), {{"v", Decimal(value)}},
                                    QString()));
}

void CVQClientDAMgr::SendEvent(const QString& name, const QString& result) {
    SendData(DAJson::BuildEventData("e", name, Now(), {}, result));
}

void CVQClientDAMgr::SendEventWithParam(const QString& name, const QString& key, const QString& value,
                                        const QString& result) {
    // The record is built by hand because the key is chosen at run time; it goes in as UTF-8 text.
    cJSON* record = DAJson::NewRecord("e", name);
    DAJson::AddNumber(record, "ts", Now());
    DAJson::AddString(record, key.toUtf8().constData(), value);
    // An empty result leaves the "result" field out of the record.
    if (!result.isEmpty()) DAJson::AddString(record, "result", result);
    cJSON* records = cJSON_CreateArray();
    cJSON_AddItemToArray(records, record);
    SendData(DAJson::PrintEnvelope(records));
}

void CVQClientDAMgr::SendUserDeviceList() {
    // The flag is set before the map is read, so only one list is sent per instance, even when the
    // first call finds no devices.
    if (m_bUserDeviceListSent) return;
    m_bUserDeviceListSent = true;
    // All records in this list share a single timestamp.
    const qint64 now = Now();
    cJSON* records = cJSON_CreateArray();
    for (const auto& entry : *CVQUserInfoMgr::GetInstance()->GetDeviceMap()) {
        const STRU_DEVICE_INFO& device = entry.second;
        cJSON* record = DAJson::NewRecord("e", QStringLiteral("UserDeviceList"));
        DAJson::AddNumber(record, "ts", now);
        DAJson::AddString(record, "result", QStringLiteral("true"));
        DAJson::AddString(record, "share", Decimal(device.category));
        DAJson::AddString(record, "type", GetDAModelName(device.model, device.kind == 0));
        cJSON_AddItemToArray(records, record);
    }
    SendData(DAJson::PrintEnvelope(records));
}

void CVQClientDAMgr::SendCloudStorageDeviceList(const QList<STRU_DEVICE_INFO>& devices,
                                                const QMap<QString, QDateTime>& services) {
    if (m_bCloudStorageDeviceListSent) return;
    // The list is sent once per instance, like the user device list.
    m_bCloudStorageDeviceListSent = true;
    const qint64 now = Now();
    const QDateTime nowTime = QDateTime::fromMSecsSinceEpoch(now);
    cJSON* records = cJSON_CreateArray();
    for (const STRU_DEVICE_INFO& device : devices) {
        QString state;
        // Services are matched to devices by uid. For example, with now on day 1, an expiry on day
        // 1 or earlier gives "expire", one on day 5 gives "willexpire", and one on day 11 or later
        // gives "normal", because that is not before now plus 10 days.
        auto it = services.constFind(device.uid);
        if (it == services.constEnd()) {
            state = QStringLiteral("nocloud");
        } else if (it.value() <= nowTime) {
            state = QStringLiteral("expire");
        } else if (it.value() < nowTime.addDays(kWillExpireDays)) {
            state = QStringLiteral("willexpire");
        } else {
            state = QStringLiteral("normal");
        }
        cJSON* record = DAJson::NewRecord("e", QStringLiteral("CloudStorageDeviceList"));
        DAJson::AddNumber(record, "ts", now);
        DAJson::AddString(record, "result", QStringLiteral("true"));
        DAJson::AddString(record, "type", GetDAModelName(device.model, true));
        DAJson::AddString(record, "state", state);
        cJSON_AddItemToArray(records, record);
    }
    SendData(DAJson::PrintEnvelope(records));
}

void CVQClientDAMgr::BeginWatchCameraCountDuration(const QString& key) {
    // Only one camera-count measurement is open at a time, and a new begin replaces the key and
    // start of the earlier one.
    m_strCameraCountKey = key;
    m_nCameraCountStart = Now();
}

void CVQClientDAMgr::SendWatchCameraCountDuration(const QString& key, int count, bool pending) {
    // An end with a different key is ignored, so ending a replaced measurement sends nothing.
    if (key != m_strCameraCountKey) return;
    const qint64 now = Now();
    if (!IsValidStart(m_nCameraCountStart, now)) return;
    SendData(DAJson::BuildEventData("n", QStringLiteral("WatchCameraCountDuration"), now,
                                    {{"CameraCount", Decimal(count)}, {"v", Decimal((now - m_nCameraCountStart) / 1000)}},
                                    QString()),
             pending ? DEF_VQDA_APPEVENT_CATEGORY_EVENT_WatchCameraCountDuration : nullptr,
             PendingWatchCameraCountDuration);
    // Clearing the key makes a repeated end with the same key send nothing.
    m_strCameraCountKey.clear();
    m_nCameraCountStart = 0;
}

void CVQClientDAMgr::AddAlertMsgWatched(const QString& alertType, const QString& alertId) {
    // The set stores each alert id once, so watching the same alert twice counts once.
    m_mapAlertsWatched[alertType].insert(alertId);
}

// One "AlertMsgWatchOnce" record is always sent. Each alert type then adds a count record with its
// number of distinct ids, and the collection is emptied afterwards.
void CVQClientDAMgr::SendAlertMsgWatch() {
    SendData(DAJson::BuildEventData("e", QStringLiteral("AlertMsgWatchOnce"), Now(), {}, QString()));
    for (auto it = m_mapAlertsWatched.constBegin(); it != m_mapAlertsWatched.constEnd(); ++it) {
        SendData(DAJson::BuildEventData("n", QStringLiteral("AlertMsgWatchCount"), Now(),
                                        {{"v", Decimal(it.value().size())}, {"AlertType", it.key()}}, QString()));
    }
    m_mapAlertsWatched.clear();
}

void CVQClientDAMgr::BeginCloudStorageWatch() {
    // Starting a measurement drops any earlier unsent one; the earliest date starts at today.
    m_cloudWatch.active = true;
    m_cloudWatch.earliestDate = QDateTime::fromMSecsSinceEpoch(Now()).date();
    m_cloudWatch.playingStart = 0;
    m_cloudWatch.total = 0;
}

void CVQClientDAMgr::UpdateCloudStorageWatchMinDate(const QDate& date) {
    // A missing earliest date takes any date given, even an invalid one. Once a valid date is set,
    // only a valid and earlier date lowers it.
    if (m_cloudWatch.earliestDate.isValid()) {
        if (date.isValid() && date < m_cloudWatch.earliestDate) m_cloudWatch.earliestDate = date;
    } else {
        m_cloudWatch.earliestDate = date;
    }
}

// The play start is kept in whole seconds, and zero means not playing.
void CVQClientDAMgr::ResumeCloudStorageWatchTime() { m_cloudWatch.playingStart = static_cast<quint32>(Now() / 1000); }

void CVQClientDAMgr::PauseCloudStorageWatchTime() {
    if (m_cloudWatch.playingStart == 0) return;
    const quint32 now = static_cast<quint32>(Now() / 1000);
    // Only a start before now adds time, so a pause in the same second as the resume adds nothing.
    if (m_cloudWatch.playingStart < now) m_cloudWatch.total += static_cast<int>(now - m_cloudWatch.playingStart);
    m_cloudWatch.playingStart = 0;
}

void CVQClientDAMgr::SendCloudStorageWatchOnlineTime() {
    // Nothing is sent unless BeginCloudStorageWatch ran since the last send.
    if (!m_cloudWatch.active) return;
    // Pausing first adds the still-open play segment to the total.
    PauseCloudStorageWatchTime();
    const qint64 now = Now();
    const QDate today = QDateTime::fromMSecsSinceEpoch(now).date();
    QDate earliest = today;
    // MinDate is the number of days from the earliest date to today. An earliest date three days
    // back gives 3, while an invalid or later date gives 0.
    if (m_cloudWatch.earliestDate.isValid() && m_cloudWatch.earliestDate < today) earliest = m_cloudWatch.earliestDate;
    SendData(DAJson::BuildEventData("n", QStringLiteral("CloudStorageWatchOnlineTime"), now,
                                    {{"v", Decimal(m_cloudWatch.total)},
                                     {"MinDate", Decimal(today.toJulianDay() - earliest.toJulianDay())}},
                                    QString()));
    m_cloudWatch.playingStart = 0;
    m_cloudWatch.total = 0;
    m_cloudWatch.active = false;
}

void CVQClientDAMgr::BeginVideoShowDurationDetail(const QString& cameraId, const QString& resolution,
                                                  const QString& connectType, bool alone) {
    // The entry is created or overwritten, so a second begin for the same camera restarts its
    // measurement.
    STRU_DA_VIDEO_DURATION& detail = m_mapVideoDurations[cameraId];
    detail.start = Now();
    detail.resolution = resolution;
    detail.p2pTypeName = CameraType(cameraId);
    detail.connectType = connectType;
    detail.alone = alone;
}

void CVQClientDAMgr::SetVideoShowDurationConnectType(const QString& cameraId, const QString& connectType) {
    auto it = m_mapVideoDurations.find(cameraId);
    // A camera with no open measurement is left as it is, and no entry is created.
    if (it != m_mapVideoDurations.end()) it->connectType = connectType;
}

void CVQClientDAMgr::FlushVideoShowDurationDetail(const QString& cameraId) {
    auto it = m_mapVideoDurations.find(cameraId);
    if (it == m_mapVideoDurations.end()) return;
    const qint64 now = Now();
    // A flush sends the segment so far, untagged, and restarts the measurement at now while
    // keeping its details.
    if (IsValidStart(it->start, now))
        SendVideoShowDurationDetail((now - it->start) / 1000, it->resolution, it->p2pTypeName, it->connectType,
                                    it->alone, false);
    it->start = now;
}

void CVQClientDAMgr::EndVideoShowDurationDetail(const QString& cameraId) {
    auto it = m_mapVideoDurations.find(cameraId);
    if (it == m_mapVideoDurations.end()) return;
    const qint64 now = Now();
    if (IsValidStart(it->start, now))
        SendVideoShowDurationDetail((now - it->start) / 1000, it->resolution, it->p2pTypeName, it->connectType,
                                    it->alone, false);
    // The entry is removed even when its start was not valid and nothing was sent.
    m_mapVideoDurations.erase(it);
}

void CVQClientDAMgr::SendVideoShowDurationDetail(qint64 seconds, const QString& resolution,
                                                 const QString& p2pTypeName, const QString& connectType, bool alone,
                                                 bool pending) {
    SendData(DAJson::BuildEventData("n", QStringLiteral("VideoShowDurationDetail"), Now(),
                                    {{"v", Decimal(seconds)},
                                     {"Resolution", resolution},
                                     {"type", p2pTypeName},
                                     {"ConnectType", connectType},
                                     {"Alone", alone ? QStringLiteral("1") : QStringLiteral("0")}},
                                    QString()),
             pending ? DEF_VQDA_HTTP_TYPE_VideoShowDurationDetail : nullptr, PendingVideoShowDurationDetail);
}

bool CVQClientDAMgr::SendNextVideoShowDurationDetail() {
    // Entries are taken in key order. Those with a start that is not valid are dropped without
    // sending, and the first valid one is sent tagged as pending. The return value says whether
    // anything was sent, and the reply slot uses it to send the next one, one request at a time.
    while (!m_mapVideoDurations.isEmpty()) {
        auto it = m_mapVideoDurations.begin();
        const STRU_DA_VIDEO_DURATION detail = it.value();
        m_mapVideoDurations.erase(it);
        const qint64 now = Now();
        if (IsValidStart(detail.start, now)) {
            SendVideoShowDurationDetail((now - detail.start) / 1000, detail.resolution, detail.p2pTypeName,
                                        detail.connectType, detail.alone, true);
            return true;
        }
    }
    return false;
}

// ---- kept for the batch ----

void CVQClientDAMgr::BeginDeviceListOnlineTime() { m_nDeviceListTime = Now(); }

void CVQClientDAMgr::EndDeviceListOnlineTime() {
    // A zero start means no open measurement, so a second end adds nothing.
    if (m_nDeviceListTime == 0) return;
    // The seconds go into a counter that the next batch reports and clears.
    AddCounterValue(QStringLiteral("DeviceListOnlineTime"), (Now() - m_nDeviceListTime) / 1000);
    m_nDeviceListTime = 0;
}

void CVQClientDAMgr::BeginPTZDirectionDuration() { m_nPTZTime = Now(); }

void CVQClientDAMgr::EndPTZDirectionDuration() {
    if (m_nPTZTime == 0) return;
    AddCounterValue(QStringLiteral("PTZDirectionDuration"), (Now() - m_nPTZTime) / 1000);
    m_nPTZTime = 0;
}

void CVQClientDAMgr::EndCounter(QMap<QString, qint64>& starts, const QString& cameraId, const QString& counter) {
    auto it = starts.find(cameraId);
    // A camera with no start is ignored; a start that is not valid is dropped without adding time.
    if (it == starts.end()) return;
    const qint64 now = Now();
    if (IsValidStart(it.value(), now)) AddCounterValue(counter, (now - it.value()) / 1000);
    starts.erase(it);
}

void CVQClientDAMgr::BeginVideoShowOnlineTime(const QString& cameraId) { m_mapLiveStarts[cameraId] = Now(); }

void CVQClientDAMgr::EndVideoShowOnlineTime(const QString& cameraId) {
    EndCounter(m_mapLiveStarts, cameraId, QStringLiteral("VideoShowOnlineTime"));
}

void CVQClientDAMgr::BeginVideoShowSDCardOnlineTime(const QString& cameraId) { m_mapSDCardStarts[cameraId] = Now(); }

void CVQClientDAMgr::EndVideoShowSDCardOnlineTime(const QString& cameraId) {
    EndCounter(m_mapSDCardStarts, cameraId, QStringLiteral("VideoShowSDCardOnlineTime"));
}

// Values for the same name add up until the batch. For example, two 30-second sessions give 60.
void CVQClientDAMgr::AddCounterValue(const QString& name, qint64 value) { m_mapCounterValues[name] += value; }

void CVQClientDAMgr::AddEventResult(const QString& name, bool result) {
    STRU_DA_EVENT_RESULT entry;
    entry.time = Now();
    entry.result = result;
    // Each result keeps its own time, which the batch uses as the record's ts.
    m_mapEventResults[name].append(entry);
}

void CVQClientDAMgr::AddEventCount(const QString& name) { m_mapCounts[name] += 1; }

void CVQClientDAMgr::BeginVideoLink(const QString& cameraId) { m_mapLinkStarts[cameraId] = Now(); }

void CVQClientDAMgr::AddVideoLinkResult(const QString& cameraId, int result, const QString& error) {
    auto it = m_mapLinkStarts.find(cameraId);
    // A result with no matching BeginVideoLink is ignored, and the start is removed after one
    // result.
    if (it == m_mapLinkStarts.end()) return;
    const qint64 now = Now();
    if (IsValidStart(it.value(), now)) AppendVideoLinkResult(CameraType(cameraId), result, (now - it.value()) / 1000, error);
    m_mapLinkStarts.erase(it);
}

void CVQClientDAMgr::AppendVideoLinkResult(const QString& cameraType, int result, qint64 seconds,
                                           const QString& error) {
    STRU_DA_VIDEOLINK_RESULT entry;
    entry.result = result;
    entry.v = seconds;
    entry.error = error;
    entry.time = Now();
    entry.cameraType = cameraType;
    m_listLinkResults.append(entry);
}

void CVQClientDAMgr::AddDeviceConnectResult(const QString& cameraId, bool ok, const QString& connectType,
                                            const QString& error) {
    STRU_DA_CONNECT_RESULT entry;
    entry.cameraType = CameraType(cameraId);
    entry.connectType = connectType;
    entry.result = ok;
    entry.error = error;
    entry.time = Now();
    m_listConnectResults.append(entry);
}

// Each collection is cleared right after it is copied, so every value goes into only one batch. A
// request goes out on every call, even when nothing was collected.
void CVQClientDAMgr::SendOneMinuteBatch(bool pending) {
    const qint64 now = Now();
    cJSON* array = cJSON_CreateArray();

    for (auto it = m_mapEventResults.constBegin(); it != m_mapEventResults.constEnd(); ++it) {
        for (const STRU_DA_EVENT_RESULT& entry : it.value()) {
            cJSON* record = DAJson::NewRecord("e", it.key());
            // Event results carry their own times, while counters and counts all use the batch
            // time.
            DAJson::AddNumber(record, "ts", entry.time);
            DAJson::AddString(record, "result", TrueFalse(entry.result));
            cJSON_AddItemToArray(array, record);
        }
    }
    m_mapEventResults.clear();

    auto appendValue = [&](const QString& name, qint64 value) {
        cJSON* record = DAJson::NewRecord("n", name);
        DAJson::AddNumber(record, "v", value);
        DAJson::AddNumber(record, "ts", now);
        DAJson::AddString(record, "result", QStringLiteral("true"));
        cJSON_AddItemToArray(array, record);
    };
    for (auto it = m_mapCounterValues.constBegin(); it != m_mapCounterValues.constEnd(); ++it)
        appendValue(it.key(), it.value());
    m_mapCounterValues.clear();
    for (auto it = m_mapCounts.constBegin(); it != m_mapCounts.constEnd(); ++it)
        if (it.value() > 0) appendValue(it.key(), it.value());
    m_mapCounts.clear();

    AppendVideoLinkResults(array);
    AppendDeviceConnectResults(array);
    AppendPreferenceEvents(array, now);

    // The whole envelope is percent-encoded here and passed with encoded set, so SendData adds it
    // without encoding it again.
    const QByteArray encoded = QUrl::toPercentEncoding(QString::fromUtf8(DAJson::PrintEnvelope(array)));
    // Only the exit batch is tagged, so only its reply is awaited.
    SendData(encoded, pending ? DEF_VQDA_HTTP_TYPE_OneMinuteRequest : nullptr, PendingOneMinuteRequest, true);
}

void CVQClientDAMgr::AppendVideoLinkResults(cJSON* array) {
    for (const STRU_DA_VIDEOLINK_RESULT& entry : m_listLinkResults) {
        cJSON* record = DAJson::NewRecord("n", QStringLiteral("VideoLinkResult"));
        DAJson::AddNumber(record, "v", entry.v);
        DAJson::AddNumber(record, "ts", entry.time);
        // Result 0 reports "true", 1 reports "false" with the error, and any other value reports
        // "cancel"; the camera type is added in every case.
        if (entry.result == 0) {
            DAJson::AddString(record, "result", QStringLiteral("true"));
        } else if (entry.result == 1) {
            DAJson::AddString(record, "error", entry.error);
            DAJson::AddString(record, "result", QStringLiteral("false"));
        } else {
            DAJson::AddString(record, "result", QStringLiteral("cancel"));
        }
        DAJson::AddString(record, "CameraType", entry.cameraType);
        cJSON_AddItemToArray(array, record);
    }
    m_listLinkResults.clear();
}

void CVQClientDAMgr::AppendDeviceConnectResults(cJSON* array) {
    for (const STRU_DA_CONNECT_RESULT& entry : m_listConnectResults) {
        cJSON* record = DAJson::NewRecord("e", QStringLiteral("DeviceConnectResult"));
        DAJson::AddNumber(record, "ts", entry.time);
        // Only a success reports the connect type, and only a failure reports the error.
        if (entry.result) {
            DAJson::AddString(record, "result", QStringLiteral("true"));
            DAJson::AddString(record, "CameraType", entry.cameraType);
            DAJson::AddString(record, "ConnectType", entry.connectType);
        } else {
            DAJson::AddString(record, "error", entry.error);
            DAJson::AddString(record, "result", QStringLiteral("false"));
            DAJson::AddString(record, "CameraType", entry.cameraType);
        }
        cJSON_AddItemToArray(array, record);
    }
    m_listConnectResults.clear();
}

void CVQClientDAMgr::AppendPreferenceEvents(cJSON* array, qint64 now) {
    IVQDAHost* host = GetVQDAHost();
    STRU_DA_VIEW_PREFERENCES view;
    // When there is no host, or the host returns no preferences, nothing is added and the last
    // reported values stay as they are.
    if (!host || !host->GetViewPreferences(&view)) return;
    // A preference is reported only when it differs from the last value reported, and that value
    // is stored right away, so an unchanged setting adds no record.
    auto report = [&](int& last, int value, const char* name) {
        if (value == last) return;
        last = value;
        cJSON* record = DAJson::NewRecord("e", QString::fromLatin1(name));
        DAJson::AddNumber(record, "ts", now);
        DAJson::AddNumber(record, "v", value);
        DAJson::AddString(record, "result", QStringLiteral("true"));
        cJSON_AddItemToArray(array, record);
    };
    report(m_lastFullScreen, view.fullScreen ? 1 : 0, "PreferenceFullScreen");
    report(m_lastAudio, view.listening ? 1 : 0, "PreferenceAudioMute");
    // Without a shown item, only the full-screen and audio preferences are compared; the SD-card
    // scale is compared only in mode 1.
    if (!view.hasShowItem) return;
    if (view.sdCardMode == 1) report(m_lastSDCardScale, view.sdCardScale, "PreferenceSDCardScale");
    report(m_lastResolution, view.selectedResolution, "PreferenceVideoResulotion");
    report(m_lastResolutionReal, view.effectiveResolution, "PreferenceVideoResulotionReal");
}

// ---- closing and replies ----

void CVQClientDAMgr::OnAppExit() {
    // Every record sent here is tagged as pending. The page hides send only if their page is still
    // shown, the two ends only add counters to the batch that follows, and the last call starts
    // the chain of tagged video-duration records.
    SendAppExit(true);
    SendHideLoginPage(true);
    SendHideHomePage(true);
    EndDeviceListOnlineTime();
    EndPTZDirectionDuration();
    SendOneMinuteBatch(true);
    SendNextVideoShowDurationDetail();
}

bool CVQClientDAMgr::WaitPendingReplies(QCoreApplication* application) {
    Q_UNUSED(application);  // the nested loop below serves the application's events
    // Held requests are released first; otherwise their pending bits could never clear.
    if (m_bHolding) ReleaseRequests();
    // When no tagged request is waiting, the function returns without running a loop.
    if (m_nPendingBits == 0) return true;
    m_bExiting = true;
    QEventLoop loop;
    m_pWaitLoop = &loop;
    // The exit timer bounds the wait at m_nExitWaitMs, and timerEvent clears its id when it fires.
    m_nExitTimerId = startTimer(m_nExitWaitMs, Qt::CoarseTimer);
    // Replies and timer events are handled inside this nested loop, and both can end it.
    loop.exec();
    m_pWaitLoop = nullptr;
    // The wait may end by the last reply: its timer must not outlive it. Its bound's end
    // cleared it already.
    const bool answered = m_nExitTimerId != 0;
    if (m_nExitTimerId) {
        killTimer(m_nExitTimerId);
        m_nExitTimerId = 0;
    }
    return answered;
}

void CVQClientDAMgr::slot_HttpReqReplyFinished(QNetworkReply* reply) {
    // The reply is dropped from the in-flight set so that ReleaseNetwork does not count it any
    // more.
    m_inFlight.remove(reply);
    const QString tag = reply->objectName();
    if (tag == QLatin1String(DEF_VQDA_HTTP_TYPE_AppExit)) {
        m_nPendingBits &= ~PendingAppExit;
    } else if (tag == QLatin1String(DEF_VQDA_HTTP_TYPE_HideLoginPage)) {
        m_nPendingBits &= ~PendingHideLoginPage;
    } else if (tag == QLatin1String(DEF_VQDA_HTTP_TYPE_HideHomePage)) {
        m_nPendingBits &= ~PendingHideHomePage;
    } else if (tag == QLatin1String(DEF_VQDA_HTTP_TYPE_OneMinuteRequest)) {
        m_nPendingBits &= ~PendingOneMinuteRequest;
    } else if (tag == QLatin1String(DEF_VQDA_APPEVENT_CATEGORY_EVENT_WatchCameraCountDuration)) {
        m_nPendingBits &= ~PendingWatchCameraCountDuration;
    } else if (tag == QLatin1String(DEF_VQDA_HTTP_TYPE_VideoShowDurationDetail)) {
        // Each video-duration reply sends the next stored record, and the bit clears only when
        // none is left. For example, three open cameras give three requests in a row, all before
        // the wait ends.
        if (!SendNextVideoShowDurationDetail()) m_nPendingBits &= ~PendingVideoShowDurationDetail;
    }
    // The loop quits only during the exit wait and only after the last bit clears, so ordinary
    // replies leave it running.
    if (m_bExiting && m_nPendingBits == 0 && m_pWaitLoop) m_pWaitLoop->quit();
    // deleteLater keeps the reply alive until this slot has returned to the event loop.
    reply->deleteLater();
}

// An aborted reply still ends through finished, so a tagged one still clears its pending bit.
void CVQClientDAMgr::slot_sslErrors(QNetworkReply* reply, const QList<QSslError>&) { reply->abort(); }

void CVQClientDAMgr::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_nBatchTimerId) {
        SendOneMinuteBatch(false);
    } else if (m_nExitTimerId && event->timerId() == m_nExitTimerId) {
        killTimer(m_nExitTimerId);
        // Clearing the id before quitting is how WaitPendingReplies tells that the time bound, not
        // a reply, ended the wait.
        m_nExitTimerId = 0;
        if (m_pWaitLoop) m_pWaitLoop->quit();
    }
}
