/*
 * Records timed and one-shot usage events and sends each as one analytics GET. A Begin call stores
 * an event in m_events keyed by event name; camera events go inside a per-camera group stored
 * under a group name. The matching End call removes the event, builds its URL with the current
 * time, releases the event and sends the URL. At exit, SendAllOpenEvents sends every still-open
 * event marked as cancelled and remembers their URLs. WaitPendingReplies then runs a local event
 * loop until those replies finish or a 500 ms timer fires, and ReleaseNetwork stops all further
 * sending.
 */
#include "services/analytics/DeskClientDA.h"

#include "services/analytics/AnalyticsRequest.h"
#include "services/analytics/DAHost.h"
#include "services/session/VQUserInfoMgr.h"

#include <QDateTime>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimerEvent>

namespace {

// Upper bound on how long WaitPendingReplies keeps the event loop running.
const int kExitWaitMs = 500;
// Per-request transfer time-out given to Qt.
const int kTransferTimeoutMs = 30000;

const QString kCameraViewConnectTime = QStringLiteral("CameraViewConnectTime");
const QString kCameraWatchDuration = QStringLiteral("CameraWatchDuration");

}  // namespace

// ---- events ----

QString CDeskClientDAEvent::GetResultText() const {
    // State codes: 0 success, 1 fail, 2 cancel (set by SendAllOpenEvents); any other value reports
    // enum_cancel.
    switch (m_state) {
    case 0: return QStringLiteral("success");
    case 1: return QStringLiteral("fail");
    case 2: return QStringLiteral("cancel");
    default: return QStringLiteral("enum_cancel");
    }
}

QByteArray CDeskClientDAEvent::BuildDataJson(const char* kind, const QString& name, qint64 now,
                                             std::initializer_list<std::pair<const char*, QString>> pairs) const {
    return DAJson::BuildEventData(kind, name, now, pairs, GetResultText());
}

QUrl CDeskClientDAEvent::BuildRequestUrl(const QString& cameraId, const QByteArray& data) {
    QUrl url = BuildAnalyticsUrl();
    // csn goes after the common items and before data, only for camera events.
    if (!cameraId.isEmpty()) AppendAnalyticsQueryItem(url, QStringLiteral("csn"), cameraId);
    AppendAnalyticsQueryItem(url, QStringLiteral("data"), QString::fromUtf8(data));
    return url;
}

QString CDeskClientDAEvent::GetModelCode(const QString& cameraId) {
    STRU_DEVICE_INFO device;
    if (!CVQUserInfoMgr::GetInstance()->GetDeviceInfo(cameraId, &device)) return QString();
    return GetDAModelName(device.model, device.kind == 0);
}

QString CDeskClientDAEvent::GetConnectWay(const QString& cameraId) { return GetDACameraType(cameraId); }

// One-shot events are records of kind "e"; timed events use "n" and carry the elapsed time as "v".
QUrl CDeskClientDAEventOnce::BuildUrl(qint64 now) const {
    return BuildRequestUrl(QString(), BuildDataJson("e", GetEventName(), now, {}));
}

QUrl CDeskClientDAEventOnlineTime::BuildUrl(qint64 now) const {
    return BuildRequestUrl(QString(), BuildDataJson("n", GetEventName(), now, {{"v", ElapsedText(now)}}));
}

QUrl CDeskClientDAEventOnce_CameraViewStatus::BuildUrl(qint64 now) const {
    return BuildRequestUrl(m_cameraId, BuildDataJson("e", GetEventName(), now, {{"way", GetConnectWay(m_cameraId)}}));
}

// Same state codes as the base class with view-specific words; EndCameraViewConnect passes its
// status through SetState.
QString CDeskClientDAEventOnce_CameraViewStatus::GetResultText() const {
    switch (m_state) {
    case 0: return QStringLiteral("success");
    case 1: return QStringLiteral("error_notconnect");
    case 2: return QStringLiteral("bad_closewindow");
    default: return QStringLiteral("enum_cancel");
    }
}

QUrl CDeskClientDAEventOnlineTime_CameraViewConnectTime::BuildUrl(qint64 now) const {
    return BuildRequestUrl(m_cameraId, BuildDataJson("n", GetEventName(), now,
                                                     {{"v", ElapsedText(now)},
                                                      {"way", GetConnectWay(m_cameraId)},
                                                      {"model", GetModelCode(m_cameraId)}}));
}

QUrl CDeskClientDAEventOnlineTime_CameraWatchDuration::BuildUrl(qint64 now) const {
    return BuildRequestUrl(m_cameraId, BuildDataJson("n", GetEventName(), now,
                                                     {{"v", ElapsedText(now)}, {"model", GetModelCode(m_cameraId)}}));
}

// The group owns its events and releases each one.
CDeskClientDAEvent_Group::~CDeskClientDAEvent_Group() {
    for (auto& entry : m_events) entry.second->Release();
}

// Ownership passes to the caller, who must release the event.
CDeskClientDAEvent* CDeskClientDAEvent_Group::Take(const QString& cameraId) {
    auto it = m_events.find(cameraId);
    if (it == m_events.end()) return nullptr;
    CDeskClientDAEvent* event = it->second;
    m_events.erase(it);
    return event;
}

CDeskClientDAEvent* CDeskClientDAEvent_Group::TakeFirst() {
    if (m_events.empty()) return nullptr;
    return Take(m_events.begin()->first);
}

// A repeated Add for the same camera releases the earlier event, so its timing restarts.
void CDeskClientDAEvent_Group::Add(const QString& cameraId, CDeskClientDAEvent* event) {
    auto it = m_events.find(cameraId);
    if (it != m_events.end()) {
        it->second->Release();
        it->second = event;
    } else {
        m_events.emplace(cameraId, event);
    }
}

// ---- the recorder ----

CDeskClientDA* CDeskClientDA::GetInstance() {
    // Created on first use and never deleted here.
    static CDeskClientDA* instance = new CDeskClientDA();
    return instance;
}

CDeskClientDA::CDeskClientDA() = default;

CDeskClientDA::~CDeskClientDA() {
    ReleaseNetwork();
    for (auto& entry : m_events) entry.second->Release();
}

void CDeskClientDA::ReleaseNetwork() {
    // The flag makes Send refuse new requests. Disconnecting before the delete keeps replies ended
    // by the deletion from reaching slot_HttpReqReplyFinished.
    m_bNetworkReleased = true;
    m_pendingUrls.clear();
    if (m_pNetworkManager) m_pNetworkManager->disconnect(this);
    delete m_pNetworkManager;  // joins the thread of its HTTP connections
    m_pNetworkManager = nullptr;
}

void CDeskClientDA::SetClock(std::function<qint64()> clock) { m_clock = std::move(clock); }

// An installed clock replaces wall time for every timestamp and elapsed value.
qint64 CDeskClientDA::Now() const { return m_clock ? m_clock() : QDateTime::currentMSecsSinceEpoch(); }

QNetworkReply* CDeskClientDA::Send(const QUrl& url) {
    // Returns null here; SendAllOpenEvents relies on that to skip remembering URLs that were never
    // sent.
    if (m_bNetworkReleased) return nullptr;  // the program is ending
    QNetworkRequest request(url);
    request.setTransferTimeout(kTransferTimeoutMs);
    if (!m_pNetworkManager) {
        // made with the first request: building one loads the network plug-ins
        m_pNetworkManager = new QNetworkAccessManager();
        m_pNetworkManager->setCache(nullptr);
        connect(m_pNetworkManager, &QNetworkAccessManager::finished, this, &CDeskClientDA::slot_HttpReqReplyFinished);
        connect(m_pNetworkManager, &QNetworkAccessManager::sslErrors, this, &CDeskClientDA::slot_sslErrors);
    }
    return m_pNetworkManager->get(request);
}

// A second Begin under the same name releases the earlier event, so the timing restarts.
void CDeskClientDA::BeginSingle(CDeskClientDAEvent* event) {
    const QString name = event->GetEventName();
    auto it = m_events.find(name);
    if (it != m_events.end()) {
        it->second->Release();
        m_events.erase(it);
    }
    m_events.emplace(name, event);
}

void CDeskClientDA::EndSingle(const QString& name) {
    auto it = m_events.find(name);
    // Only plain events (kind 0) are ended here, so a camera group stored under the name is left
    // alone. The URL is built before Release frees the event.
    if (it == m_events.end() || it->second->GetKind() != 0) return;
    CDeskClientDAEvent* event = it->second;
    const QUrl url = event->BuildUrl(Now());
    event->Release();
    m_events.erase(it);
    Send(url);
}

void CDeskClientDA::BeginStayOnTop() { BeginSingle(new CDeskClientDAEventOnlineTime_StayOnTopTime(Now())); }
void CDeskClientDA::EndStayOnTop() { EndSingle(QStringLiteral("StayOnTopTime")); }
void CDeskClientDA::BeginLoginPageOpen() {
    BeginSingle(new CDeskClientDAEventOnlineTime_PageOpen_HideLoginPage(Now()));
}
void CDeskClientDA::EndLoginPageOpen() { EndSingle(QStringLiteral("PageOpen_HideLoginPage")); }
void CDeskClientDA::BeginHomePageOpen() { BeginSingle(new CDeskClientDAEventOnlineTime_PageOpen_HideHomePage(Now())); }
void CDeskClientDA::EndHomePageOpen() { EndSingle(QStringLiteral("PageOpen_HideHomePage")); }

void CDeskClientDA::SendPageHomeOnce() {
    // Sent at most once per recorder, and only when signed in; the flag is set even when Send
    // refused.
    if (m_bPageHomeSent || CVQUserInfoMgr::GetInstance()->GetLoginType() == CVQUserInfoMgr::LoginNone) return;
    CDeskClientDAEventOnce_PageHome event;
    Send(event.BuildUrl(Now()));
    m_bPageHomeSent = true;
}

void CDeskClientDA::BeginCameraEvent(const QString& groupName, CDeskClientDAEvent* event, const QString& cameraId) {
    CDeskClientDAEvent_Group* group = nullptr;
    auto it = m_events.find(groupName);
    // An existing group is reused; a non-group entry under the group's name is released and
    // replaced.
    if (it != m_events.end() && it->second->GetKind() == 1) {
        group = static_cast<CDeskClientDAEvent_Group*>(it->second);
    } else {
        if (it != m_events.end()) {
            it->second->Release();
            m_events.erase(it);
        }
        group = new CDeskClientDAEvent_Group();
        m_events.emplace(groupName, group);
    }
    group->Add(cameraId, event);
}

CDeskClientDAEvent* CDeskClientDA::TakeCameraEvent(const QString& groupName, const QString& cameraId) {
    auto it = m_events.find(groupName);
    if (it == m_events.end() || it->second->GetKind() != 1) return nullptr;
    auto* group = static_cast<CDeskClientDAEvent_Group*>(it->second);
    CDeskClientDAEvent* event = group->Take(cameraId);
    // The group is dropped once its last camera is taken, so m_events never holds an empty group.
    if (event && group->IsEmpty()) {
        group->Release();
        m_events.erase(it);
    }
    return event;
}

void CDeskClientDA::BeginCameraViewConnect(const QString& cameraId) {
    BeginCameraEvent(kCameraViewConnectTime, new CDeskClientDAEventOnlineTime_CameraViewConnectTime(Now(), cameraId),
                     cameraId);
}

// The connect-time event is sent only for status 0, but the status event is sent in every case
// with the same timestamp. Example: status 1 sends only CameraViewStatus with result
// "error_notconnect".
void CDeskClientDA::EndCameraViewConnect(const QString& cameraId, int status) {
    CDeskClientDAEvent* event = TakeCameraEvent(kCameraViewConnectTime, cameraId);
    if (!event) return;
    const qint64 now = Now();
    const QUrl url = event->BuildUrl(now);
    event->Release();
    if (status == 0) Send(url);
    CDeskClientDAEventOnce_CameraViewStatus viewStatus(cameraId);
    viewStatus.SetState(status);
    Send(viewStatus.BuildUrl(now));
}

void CDeskClientDA::BeginCameraWatch(const QString& cameraId) {
    BeginCameraEvent(kCameraWatchDuration, new CDeskClientDAEventOnlineTime_CameraWatchDuration(Now(), cameraId),
                     cameraId);
}

void CDeskClientDA::EndCameraWatch(const QString& cameraId) {
    CDeskClientDAEvent* event = TakeCameraEvent(kCameraWatchDuration, cameraId);
    if (!event) return;
    const QUrl url = event->BuildUrl(Now());
    event->Release();
    Send(url);
}

// Every open event is marked cancelled, and only those reporting IsReady are sent. Each event,
// group and sub-event is released, and the map is emptied.
void CDeskClientDA::SendAllOpenEvents() {
    m_pendingUrls.clear();
    const qint64 now = Now();
    auto flush = [&](CDeskClientDAEvent* event) {
        event->SetState(2);
        if (event->IsReady()) {
            const QUrl url = event->BuildUrl(now);
            // Keyed by the fully encoded URL text, the same key slot_HttpReqReplyFinished removes.
            if (Send(url)) m_pendingUrls.insert(url.toString(QUrl::FullyEncoded));
        }
        event->Release();
    };
    for (auto& entry : m_events) {
        CDeskClientDAEvent* event = entry.second;
        if (event->GetKind() == 1) {
            auto* group = static_cast<CDeskClientDAEvent_Group*>(event);
            while (CDeskClientDAEvent* sub = group->TakeFirst()) flush(sub);
            group->Release();
        } else {
            flush(event);
        }
    }
    m_events.clear();
}

// Returns true at once when nothing is pending; otherwise true only when the last reply ended the
// wait before the timer did. m_bExiting lets the reply slot quit the loop.
bool CDeskClientDA::WaitPendingReplies() {
    if (m_pendingUrls.isEmpty()) return true;
    m_bExiting = true;
    QEventLoop loop;
    m_pWaitLoop = &loop;
    m_nExitTimerId = startTimer(kExitWaitMs, Qt::CoarseTimer);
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

void CDeskClientDA::slot_HttpReqReplyFinished(QNetworkReply* reply) {
    // Two sends of an identical URL share one entry, so the first reply to finish removes it.
    m_pendingUrls.remove(reply->url().toString(QUrl::FullyEncoded));
    if (m_bExiting && m_pendingUrls.isEmpty() && m_pWaitLoop) m_pWaitLoop->quit();
    reply->deleteLater();
}

// The reply is aborted instead of ignoring the TLS errors, so the request fails.
void CDeskClientDA::slot_sslErrors(QNetworkReply* reply, const QList<QSslError>&) { reply->abort(); }

// Only the exit timer is handled. Zeroing its id tells WaitPendingReplies that the bound, not a
// reply, ended the wait.
void CDeskClientDA::timerEvent(QTimerEvent* event) {
    if (m_nExitTimerId && event->timerId() == m_nExitTimerId) {
        killTimer(m_nExitTimerId);
        m_nExitTimerId = 0;
        if (m_pWaitLoop) m_pWaitLoop->quit();
    }
}
