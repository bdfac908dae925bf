/*
 * Drives cloud playback of one camera on the watch page. StartForDevice resets the per-camera
 * state; then, after a PIN check if one is needed, the service stats, the day summary, the day's
 * playlist URLs, the parsed playlists and finally one group's video are requested in turn. Each
 * answer returns through an On...Result method and is dropped when its uid no longer matches the
 * current camera. PlayFrom and SeekToTime map a wall time to a group and an offset inside it, and
 * a request counter lets only the latest group answer open the player. The player's callbacks
 * re-emit signals connected to this object's slots, with the position they share guarded by a
 * mutex. SetState is the one place that enables buttons, shows service tips and pauses analytics
 * timing.
 */
#include "cloud/logic/CameraShowLogicCloudStorage.h"

#include "app/common/CloudAddress.h"
#include "camera/adapter/PBaseCameraStateMgr.h"
#include "logdll/VQLog.h"
#include "services/analytics/VQClientDAMgr.h"
#include "services/session/AcceptedPinCodes.h"
#include "services/stores/CloudStorageStores.h"
#include "shell/interface/ILogicCameraShowCloudStorageHttp.h"
#include "shell/interface/IUIVQCloudStorageWatch.h"
#include "shell/interface/IUIVQVideoShowOneCloudStorageControl.h"

namespace {

// The interface is looked up on every use and may be null; every caller checks.
ILogicCameraShowCloudStorageHttp* Requests() {
    return QueryInterface<ILogicCameraShowCloudStorageHttp>(GetInterfaceMgr());
}

// This is midnight of the day in local time, used as the start of day windows and for the ruler's
// cursor and earliest time.
QDateTime StartOfDay(const QDate& day) { return QDateTime(day, QTime(0, 0, 0)); }

}  // namespace

CCameraShowLogicCloudStorage::CCameraShowLogicCloudStorage(QObject* parent) : QObject(parent) {
    // Each player callback emits a signal connected to the matching slot here, so the slot's work
    // runs in this object's thread.
    connect(this, &CCameraShowLogicCloudStorage::signal_onPlayPositionChanged, this,
            &CCameraShowLogicCloudStorage::slot_onPlayPositionChanged);
    connect(this, &CCameraShowLogicCloudStorage::signal_onVideoOpend, this,
            &CCameraShowLogicCloudStorage::slot_onVideoOpend);
    connect(this, &CCameraShowLogicCloudStorage::signal_onVideoPlayEnd, this,
            &CCameraShowLogicCloudStorage::slot_onVideoPlayEnd);
    connect(this, &CCameraShowLogicCloudStorage::signal_onVideoPlayError, this,
            &CCameraShowLogicCloudStorage::slot_onVideoPlayError);
    connect(this, &CCameraShowLogicCloudStorage::signal_NotifySuccess, this,
            &CCameraShowLogicCloudStorage::slot_NotifySuccess);
}

// Destruction stops and releases any open player.
CCameraShowLogicCloudStorage::~CCameraShowLogicCloudStorage() { ClosePlayer(); }

void CCameraShowLogicCloudStorage::AttachWatchUI() {
    // Until this runs, m_page is null and every page and ruler call is skipped.
    m_page = QueryInterface<IUIVQCloudStorageWatch>(GetInterfaceMgr());
}

IUIVQVideoShowOneCloudStorageControl* CCameraShowLogicCloudStorage::Ruler() const {
    // Returns null while no page is attached or the page gives no control; callers check.
    return m_page ? m_page->GetTimelineControl() : nullptr;
}

// Returns the PIN accepted for the current camera, which is empty when none was accepted.
QString CCameraShowLogicCloudStorage::PinCode() const { return CAcceptedPinCodes::Get(m_device.uid); }

void CCameraShowLogicCloudStorage::SetButtons(uint flags, bool enable) {
    if (m_page) m_page->SetButtonsEnabled(flags, enable);
}

// ---- starting and stopping ----

void CCameraShowLogicCloudStorage::StartForDevice(const STRU_DEVICE_INFO& device, bool fromLiveView) {
    // Every new camera starts at normal speed on the normal playlist.
    m_speed = 1;
    m_playlistKind = 1;
    m_fromLiveView = fromLiveView;
    // The previous camera must be stopped before m_device is overwritten, because StopCloudPlay
    // does nothing once the uid is empty.
    StopCloudPlay();
    m_device = device;
    m_awaitedRequest = 0;
    if (m_page) m_page->SetCameraInfo(device);
    m_listen = false;
    m_firmwareChecked = false;
    m_record = STRU_CLOUDSTORAGE_CAMERA();
    m_previousDay = QDate();
    // All seven low flag bits are disabled until later states enable them again.
    SetButtons(0x7F, false);
    // A PIN camera without an accepted PIN waits in StateNeedPin, and OnCheckPinCodeResult starts
    // playback once the PIN matches.
    if (device.hasPincode && PinCode().isEmpty()) {
        SetState(StateNeedPin);
        return;
    }
    StartPlayback();
}

void CCameraShowLogicCloudStorage::StartPlayback() {
    CVQClientDAMgr::GetInstance()->BeginCloudStorageWatch();
    // Playback always begins at today.
    SetPlayDay(QDate::currentDate());
    ReloadService();
    // The start point is reset, so a time chosen for the previous camera is not reused.
    SetStartPoint(STRU_CLOUDSTORAGE_PLAY_FROM());
    // The cloud-picture logic is told of the camera once it exists (no picture store yet).
}

void CCameraShowLogicCloudStorage::OnCheckPinCodeResult(QString cameraId, bool httpOk, bool matched, int error) {
    // an answer for a camera that is no longer played neither shows nor opens anything here
    if (m_device.uid.isEmpty() || cameraId != m_device.uid) return;
    // The page shows the outcome of the check even when playback does not start.
    if (m_page) m_page->OnCheckPinCodeResult(httpOk, matched, error);
    if (httpOk && matched) StartPlayback();
}

void CCameraShowLogicCloudStorage::StopCloudPlay() {
    // With no camera playing, this returns early, so the online-time report is not sent a second
    // time.
    if (m_device.uid.isEmpty()) return;
    m_state.store(StateIdle);
    // With the uid cleared, every later answer for this camera fails its uid check.
    m_device.uid.clear();
    ClosePlayer();
    if (m_page) m_page->ResetView();
    CVQClientDAMgr::GetInstance()->SendCloudStorageWatchOnlineTime();
}

void CCameraShowLogicCloudStorage::ReloadService() {
    // The request leaves first: the page and the closing of the player are not waited for.
    if (auto* requests = Requests()) requests->SendV5CloudStats(m_device.uid);
    if (auto* ruler = Ruler()) ruler->SetPlayState(true);
    ClosePlayer();
    // The previous summary stays cleared until the quickview answer fills it again.
    m_record.summary.clear();
    SetState(StateLoading);
}

void CCameraShowLogicCloudStorage::SetPlayDay(const QDate& day) {
    CVQClientDAMgr::GetInstance()->UpdateCloudStorageWatchMinDate(day);
    // The day shown before is remembered; SetState restores it if loading the new day fails.
    m_previousDay = m_record.day.day;
    m_record.day.day = day;
}

bool CCameraShowLogicCloudStorage::GetCurrentDevice(STRU_DEVICE_INFO& device) const {
    if (m_device.uid.isEmpty()) return false;
    device = m_device;
    return true;
}

void CCameraShowLogicCloudStorage::GetServiceDates(QDate* first, QDate* last) const {
    // Service start and end are seconds since the epoch, and the dates derived from them are
    // local.
    if (first) *first = QDateTime::fromSecsSinceEpoch(m_record.start).date();
    if (last) *last = QDateTime::fromSecsSinceEpoch(m_record.end).date();
}

// ---- service state and days ----

void CCameraShowLogicCloudStorage::OnV5CloudStatsResult(QString uid, bool ok, STRU_CLOUDSTORAGE_STATS stats) {
    // An answer for a camera that is no longer shown is dropped.
    if (uid != m_device.uid) return;
    if (!ok) {
        SetState(StateLoadFailed);
        return;
    }
    m_record.state = stats.state;
    m_record.start = stats.start;
    m_record.end = stats.end;
    m_record.retentionDays = stats.retentionDays;
    // States 0 and 4 end here with a summary. States 1 to 3 go on to the firmware check and the
    // quickview request. Any other value leaves the state at loading.
    switch (stats.state) {
    case 0:
        SetState(StateNotPurchased);
        ShowDaySummary();
        break;
    case 1:
    case 2:
    case 3:
        // While the version is still being fetched, UpdateServiceState continues later.
        if (!PassesFirmwareGate()) return;
        AfterServiceKnown(false);
        break;
    case 4:
        SetState(StateExpired);
        if (m_page) m_page->ShowTip(3, tr("Expired"));
        ShowDaySummary();
        break;
    default: break;
    }
}

bool CCameraShowLogicCloudStorage::PassesFirmwareGate() {
    if (m_firmwareChecked) return true;
    QString version;
    // When UpdateCameraVersion returns false, playback goes on unchecked.
    if (!CPBaseCameraStateMgr::GetInstance()->UpdateCameraVersion(m_device.uid, &version)) return true;
    if (version.isEmpty()) {
        SetState(StateFetchingVersion);  // the version arrives as UpdateServiceState
        return false;
    }
    // The check runs once per camera, because StartForDevice clears the flag.
    m_firmwareChecked = true;
    if (m_device.IsFirmwareTooOld(version)) {
        SetState(StateFirmwareTooOld);
        return false;
    }
    return true;
}

void CCameraShowLogicCloudStorage::UpdateServiceState(QString cameraId, int resultCode, QString version) {
    // Only a version awaited in StateFetchingVersion counts here.
    if (cameraId != m_device.uid || m_state.load() != StateFetchingVersion) return;
    m_firmwareChecked = true;
    // A failed result or an empty version does not block playback.
    if (resultCode >= 0 && !version.isEmpty() && m_device.IsFirmwareTooOld(version)) {
        SetState(StateFirmwareTooOld);
        return;
    }
    AfterServiceKnown(true);
}

void CCameraShowLogicCloudStorage::AfterServiceKnown(bool fromVersion) {
    ShowRenewPrompt();
    if (auto* ruler = Ruler()) ruler->SetEarliestTime(QDateTime::fromSecsSinceEpoch(m_record.start));
    const QDate serviceEnd = QDateTime::fromSecsSinceEpoch(m_record.end).date();
    // Only after a version wait is the play day pulled back inside the service here; the quickview
    // answer also caps it.
    if (fromVersion && m_record.day.day > serviceEnd) m_record.day.day = serviceEnd;
    if (auto* requests = Requests()) requests->SendV5CloudVideosQuickview(m_device.uid, m_record.retentionDays);
}

void CCameraShowLogicCloudStorage::ShowRenewPrompt() {
    CCloudStorageLastTipBuyMgr* tips = CCloudStorageLastTipBuyMgr::GetInstance();
    // The prompt appears at most once a day per camera. The date is stored whenever this check
    // passes, even if no dialog opened.
    if (!tips->IsNeedTipToday(m_device.uid)) return;
    const QDateTime end = QDateTime::fromSecsSinceEpoch(m_record.end);
    const QDateTime now = QDateTime::currentDateTime();
    const QDate endDay = end.date();
    if (end <= now) {
        // the English text names no date; a translation may place it
        QString text = tr("Current service has expired.Renew immediately");
        if (text.contains(QLatin1String("%1"))) text = text.arg(endDay.year()).arg(endDay.month()).arg(endDay.day());
        if (m_page) m_page->ShowLeadBuyDialog(text, 0, true);
    } else if (end < now.addDays(10)) {
        // The count is in calendar days: an end at 08:00 tomorrow, seen at 20:00 today, gives 1.
        const qint64 left = endDay.toJulianDay() - QDate::currentDate().toJulianDay();
        QString text = tr("%1 days left on RI Divad").arg(left);
        // %1 is already filled with the days, so a translation containing %2 gets year, month and
        // day as %2, %3 and %4.
        if (text.contains(QLatin1String("%2"))) text = text.arg(endDay.year()).arg(endDay.month()).arg(endDay.day());
        if (m_page) m_page->ShowLeadBuyDialog(text, 1, true);
    }
    tips->SetLastTipDate(m_device.uid, QDate::currentDate());
}

void CCameraShowLogicCloudStorage::OnV5CloudVideosQuickviewResult(QString uid, bool ok, CloudStorageDaySummary days) {
    // A summary asked for an earlier camera says nothing of this one.
    if (uid != m_device.uid) return;
    if (!ok) {
        SetState(StateLoadFailed);
        return;
    }
    m_record.summary = days;
    const QDate serviceEnd = QDateTime::fromSecsSinceEpoch(m_record.end).date();
    QDate& playDay = m_record.day.day;
    // Without any recorded day, only the end of service caps the play day. With recorded days, a
    // play day beyond the end is kept when it has recordings.
    if (days.isEmpty()) {
        if (playDay > serviceEnd) playDay = serviceEnd;
    } else {
        // The ruler's earliest time moves to the first recorded day, replacing the service start
        // set in AfterServiceKnown.
        if (auto* ruler = Ruler()) ruler->SetEarliestTime(StartOfDay(days.firstKey()));
        if (playDay > serviceEnd && !days.contains(playDay)) playDay = serviceEnd;
    }
    LoadPlayDay();
    SetButtons(0x02, true);
}

void CCameraShowLogicCloudStorage::LoadPlayDay() {
    const QDate day = m_record.day.day;
    // A day missing from the summary gets no video request and goes straight to StateNoRecordings.
    const bool recorded = m_record.summary.contains(day);
    // The day's video list leaves first: the page and the closing of the player are not waited for.
    if (recorded)
        if (auto* requests = Requests())
            requests->SendV5CloudVideos(m_device.uid, StartOfDay(day), QDateTime(day, QTime(23, 59, 59)), PinCode(),
                                        0, 0, 0, 0);
    ClosePlayer();
    if (auto* ruler = Ruler()) ruler->SetPlayState(true);
    // Passing through StateLoading still disables the loading buttons. SetState(StateNoRecordings)
    // then records this day as the previous one.
    SetState(StateLoading);
    if (!recorded) {
        SetState(StateNoRecordings);
        ShowDaySummary();
        SetButtons(0x02, true);
    }
}

void CCameraShowLogicCloudStorage::ShowDaySummary() {
    const QDate day = m_record.day.day;
    QString text;
    switch (m_record.state) {
    case 0:
    case 4: text = tr("%1/%2 No videos uploaded").arg(day.month()).arg(day.day()); break;
    case 1:
    case 2:
    case 3:
        if (m_record.summary.contains(day)) {
            // The total is capped at a full day. For example, 5400 seconds gives 90 minutes, shown
            // as 1 hrs 30 mins.
            const uint minutes = qMin<uint>(m_record.day.totalSeconds / 60, 1440);
            text = tr("%1/%2 saved %3 hrs %4 mins of video")
                       .arg(day.month())
                       .arg(day.day())
                       .arg(minutes / 60)
                       .arg(minutes % 60);
        } else {
            text = tr("%1/%2 No videos uploaded").arg(day.month()).arg(day.day());
        }
        break;
    default: break;
    }
    if (m_page) m_page->SetCalendarText(text);
}

// ---- the day's playlists ----

void CCameraShowLogicCloudStorage::OnV5CloudVideosResult(QString uid, bool ok, CloudStoragePlaylistUrls urls,
                                                         int purpose, int group, int startOffset, uint counter) {
    if (uid != m_device.uid) return;
    // Purpose 0 answers the day request from LoadPlayDay and purpose 1 answers a group request
    // from PlayFrom; any other purpose is ignored.
    if (purpose == 0) {
        if (!ok) {
            SetState(StateLoadFailed);
            return;
        }
        QVector<QString> list;
        // All three slots are reset, so the runs and parts of the previous day don't survive, and
        // empty URLs are not passed for download.
        for (int i = 0; i < 3; ++i) {
            m_record.day.playlists[i] = STRU_CLOUDSTORAGE_M3U8_INFO();
            m_record.day.playlists[i].url = urls[i].url;
            if (!urls[i].url.isEmpty()) list.append(urls[i].url);
        }
        if (auto* requests = Requests()) requests->SetDownloadSegments(uid, list);
        return;
    }
    if (purpose != 1) return;
    // only the answer to the group request awaited now counts, a failed one too
    if (counter != m_awaitedRequest || m_awaitedRequest == 0) return;
    if (!ok) {
        SetState(StateOpenFailed);
        return;
    }
    // After an automatic pause, the player stays closed even when the group's answer arrives.
    if (m_state.load() == StatePausedAuto) return;
    const QVector<CloudStoragePart>& groups = Groups();
    if (group >= 0 && group < groups.size() && !groups[group].isEmpty()) {
        const STRU_CLOUDSTORAGE_M3U8_SEGMENT& f = groups[group].first();
        const STRU_CLOUDSTORAGE_M3U8_SEGMENT& l = groups[group].last();
        const int length = int(int(l.offset - f.offset) + l.duration);
        // The start is kept three seconds before the group's end. For example, a group with first
        // offset 0, last offset 50 and last duration 7 has length 57, so an offset of 60 starts at
        // 54.
        if (startOffset > length - 3) startOffset = length - 3;
    }
    // This also catches groups shorter than three seconds.
    if (startOffset < 0) startOffset = 0;
    ClosePlayer();
    // Setting the position to the offset first means earlier position reports are not taken as
    // progress.
    SetLastPosition(float(startOffset));
    m_openGroup = group;
    // speed 1 plays the normal playlist; 4, 8, 16 and 32 the four-times one at rates 1, 2, 4, 8
    OpenPlayer(m_speed == 1 ? urls[0].url : urls[1].url, startOffset, m_speed == 1 ? 1.0f : float(m_speed) / 4.0f);
}

void CCameraShowLogicCloudStorage::OpenPlayer(const QString& url, int startOffset, float rate) {
    QString why;
    // The playlist address is checked before any player is made, so a refused address leaves no
    // player open.
    if (!CheckCloudAddress(QUrl::fromEncoded(url.toUtf8(), QUrl::TolerantMode), ECloudAddressUse::Fetch, &why)) {
        VQ_LOG(L"logicVideoShowCloudStorage.log", 3, "CCameraShowLogicCloudStorage::OpenPlayer",
               "playlist address refused: %s", why.toUtf8().constData());
        SetState(StateOpenFailed);
        return;
    }
    m_player = std::make_unique<pbase::VQPlayView>(url.toUtf8().constData());
    // The handler is set through the class, not the player instance.
    pbase::VQPlayView::setPlayViewHandler(this);
    m_player->setStartTime(startOffset);
    m_player->start(rate);
    // The listening choice from SetListen is applied again to each new player.
    m_player->setMute(m_listen ? 128 : 0);
}

void CCameraShowLogicCloudStorage::OnCloudVideosM3U8Result(QString uid, bool ok,
                                                           QVector<STRU_CLOUDSTORAGE_M3U8_INFO> playlists) {
    if (uid != m_device.uid) return;
    if (!ok) {
        SetState(StateLoadFailed);
        return;
    }
    STRU_CLOUDSTORAGE_DAY& day = m_record.day;
    // Each slot's runs and parts are cleared and refilled from the playlist with the same URL. A
    // slot whose URL matches none stays empty.
    for (int i = 0; i < 3; ++i) {
        STRU_CLOUDSTORAGE_M3U8_INFO& slot = day.playlists[i];
        slot.runs.clear();
        slot.parts.clear();
        for (const STRU_CLOUDSTORAGE_M3U8_INFO& info : playlists) {
            if (info.url != slot.url) continue;
            slot.runs = info.runs;
            slot.parts = info.parts;
            // one second of the four-times playlist shows four seconds of recording
            if (i == 1)
                for (auto it = slot.runs.begin(); it != slot.runs.end(); ++it) it.value() *= 4;
        }
    }
    IUIVQVideoShowOneCloudStorageControl* ruler = Ruler();
    // The ruler shows the runs of the normal playlist here.
    if (ruler) ruler->SetDayRecords(day.day, &day.playlists[0].runs);
    double total = 0;
    for (const CloudStoragePart& part : day.playlists[0].parts)
        for (const STRU_CLOUDSTORAGE_M3U8_SEGMENT& segment : part) total += segment.duration;
    // Seconds are truncated, so 59.9 s of segments gives 59.
    day.totalSeconds = uint(total);
    ShowDaySummary();
    if (day.totalSeconds == 0) {
        SetState(StateNoRecordings);
        return;
    }
    auto lastRunStart = [&]() -> QDateTime {
        // The ruler's copy of the runs is used when a ruler exists.
        const CloudStorageRuns runs = ruler ? ruler->GetDayRecords(day.day) : day.playlists[0].runs;
        return runs.isEmpty() ? QDateTime() : runs.lastKey();
    };
    QDateTime t;
    // Kind 2 is a chosen time, set by a seek or a delete. Without a valid time it falls back to
    // the last run, and without runs the day ends.
    if (m_startPoint.kind == 2) {
        t = m_startPoint.time.isValid() ? m_startPoint.time : lastRunStart();
        if (!t.isValid()) {
            SetState(StateDayEnded);
            return;
        }
    } else {
        t = lastRunStart();
    }
    // Without runs, the start time of the first group's first segment is tried.
    if (!t.isValid() && !Groups().isEmpty() && !Groups().first().isEmpty()) t = Groups().first().firstKey();
    if (!t.isValid()) {
        if (ruler) ruler->SetCursorTime(StartOfDay(day.day), true);
        SetState(StateDayEnded);
        return;
    }
    if (ruler) ruler->SetCursorTime(t, false);
    PlayFrom(t);
}

// ---- playing ----

void CCameraShowLogicCloudStorage::PlayFrom(const QDateTime& t) {
    m_paused = false;
    IUIVQVideoShowOneCloudStorageControl* ruler = Ruler();
    if (ruler) ruler->SetPlayState(true);
    const QVector<CloudStoragePart>& groups = Groups();
    const int kind = m_playlistKind;
    int g = -1;
    qint64 offset = 0;
    QDateTime startTime;
    const qint64 tMs = t.toMSecsSinceEpoch();
    qint64 startMs = 0;
    bool found = false;
    // This finds the first segment, in group order, that contains t or starts after it. Time in a
    // group scales by the playlist kind: at kind 4, a segment of 10 playlist seconds covers 40
    // seconds of recording.
    for (int i = 0; i < groups.size() && g < 0; ++i) {
        if (groups[i].isEmpty()) continue;
        const uint first = groups[i].first().WholeOffset();
        for (auto it = groups[i].constBegin(); it != groups[i].constEnd(); ++it) {
            const qint64 k = EntryStartMs(it);
            if (tMs < k) {
                startMs = k;
                // When t falls before this segment, playback starts at the segment's beginning.
                offset = qint64(it->WholeOffset()) - first;
            } else if (tMs < k + qint64(double(it->duration) * kind * 1000.0)) {
                startMs = tMs;
                // When t falls inside the segment, the offset is scaled. For example, 25 s into a
                // kind-4 segment at whole offset 100 gives 100 + 25/4 = 106 with integer division,
                // minus the group's first offset.
                offset = qint64(it->WholeOffset()) + (tMs - k) / 1000 / kind - first;
            } else {
                continue;
            }
            g = i;
            found = true;
            break;
        }
    }
    if (g < 0) {
        // after every recording: the last three seconds of the last group
        for (int i = groups.size() - 1; i >= 0 && g < 0; --i) {
            if (groups[i].isEmpty()) continue;
            g = i;
            const STRU_CLOUDSTORAGE_M3U8_SEGMENT& f = groups[i].first();
            const STRU_CLOUDSTORAGE_M3U8_SEGMENT& l = groups[i].last();
            // a last entry shorter than three seconds starts at its own beginning
            const qint64 tail = qMax<qint64>(0, qint64(l.WholeDuration()) - 3);
            // For example, a last entry at whole offset 120 lasting 10 s, in a group starting at
            // 0, gives offset 127.
            offset = qMax<qint64>(0, qint64(l.WholeOffset()) + tail - f.WholeOffset());
            startMs = EntryStartMs(std::prev(groups[i].constEnd())) + tail * kind * 1000;
            found = true;
        }
    } else if (g + 1 < groups.size() && !groups[g + 1].isEmpty() &&
               startMs >= EntryStartMs(groups[g + 1].constBegin())) {
        g = g + 1;
        startMs = EntryStartMs(groups[g].constBegin());
        offset = 0;
    }
    if (found) startTime = QDateTime::fromMSecsSinceEpoch(startMs);
    // The group's request leaves first: the page and the closing of the player are not waited for.
    uint awaited = 0;
    if (ILogicCameraShowCloudStorageHttp* requests = Requests(); requests && g >= 0) {
        const CloudStoragePart& group = groups[g];
        const QDateTime windowStart = group.firstKey();
        // The request window runs from the group's first time to the end of its last entry, cut to
        // one second before the next group when the two overlap.
        qint64 windowEndMs =
            EntryStartMs(std::prev(group.constEnd())) + qint64(group.last().WholeDuration()) * kind * 1000;
        if (g + 1 < groups.size() && !groups[g + 1].isEmpty() &&
            windowEndMs >= EntryStartMs(groups[g + 1].constBegin()))
            windowEndMs = EntryStartMs(groups[g + 1].constBegin()) - 1000;
        const QDateTime windowEnd = QDateTime::fromMSecsSinceEpoch(windowEndMs);
        // Each group request gets a new counter, which OnV5CloudVideosResult matches against
        // m_awaitedRequest.
        awaited = ++m_playRequestCounter;
        if (awaited == 0) awaited = ++m_playRequestCounter;  // 0 means none
        requests->SendV5CloudVideos(m_device.uid, windowStart, windowEnd, PinCode(), 1, g, int(offset), awaited);
    }
    ClosePlayer();
    m_awaitedRequest = awaited;  // set after the closing, which forgets the request awaited before
    SetState(StateOpening);
    if (startTime.isValid() && ruler) ruler->SetCursorTime(startTime, false);
}

void CCameraShowLogicCloudStorage::ClosePlayer() {
    if (m_player) {
        m_player->stop();
        m_player.reset();
    }
    // Forgetting the open group and the awaited request makes the old player's late position and
    // end reports, and any pending group answer, be ignored.
    m_openGroup = -1;
    m_awaitedRequest = 0;
}

void CCameraShowLogicCloudStorage::SeekToTime(const QDateTime& t) {
    // The seek time becomes the start point used when the day's playlists arrive.
    SetStartPoint(STRU_CLOUDSTORAGE_PLAY_FROM{2, t});
    // A time on another day loads that day's playlists, and playback then starts at t through
    // OnCloudVideosM3U8Result.
    if (t.date() != m_record.day.day) {
        CVQClientDAMgr::GetInstance()->UpdateCloudStorageWatchMinDate(t.date());
        SetPlayDay(t.date());
        LoadPlayDay();
        return;
    }
    const QVector<CloudStoragePart>& groups = Groups();
    const int kind = m_playlistKind;
    // Within the open group of a live player, a seek moves the player. Anything else reopens
    // through PlayFrom.
    if (m_player && m_openGroup >= 0 && m_openGroup < groups.size() && !groups[m_openGroup].isEmpty()) {
        const CloudStoragePart& group = groups[m_openGroup];
        const STRU_CLOUDSTORAGE_M3U8_SEGMENT& f = group.first();
        const STRU_CLOUDSTORAGE_M3U8_SEGMENT& l = group.last();
        const qint64 tMs = t.toMSecsSinceEpoch();
        const qint64 groupEndMs = EntryStartMs(std::prev(group.constEnd())) + qint64(l.WholeDuration()) * kind * 1000;
        if (EntryStartMs(group.constBegin()) <= tMs && tMs < groupEndMs) {
            for (auto it = group.constBegin(); it != group.constEnd(); ++it) {
                const qint64 k = EntryStartMs(it);
                float offset = 0;
                QDateTime seekTime;
                if (tMs < k) {
                    offset = float(it->WholeOffset()) - float(f.WholeOffset());
                    seekTime = QDateTime::fromMSecsSinceEpoch(k);
                } else if (tMs < k + qint64(double(it->duration) * kind * 1000.0)) {
                    // For example, 20 s into a kind-4 segment at offset 40, in a group starting at
                    // 0, gives 20/4 + 40 = 45, cut to whole seconds.
                    offset = float(uint(float((tMs - k) / 1000) / kind + it->offset - float(f.WholeOffset())));
                    seekTime = t;
                } else {
                    continue;
                }
                const float length = l.offset - f.offset + l.duration;
                // The offset is kept three seconds before the group's end, as in
                // OnV5CloudVideosResult.
                if (offset > length - 3) offset = float(int(length - 3));
                if (offset < 0) offset = 0;
                if (seekTime.isValid())
                    if (auto* ruler = Ruler()) ruler->SetCursorTime(seekTime, false);
                m_player->seek(int64_t(offset));
                SetLastPosition(offset);
                SetState(StateOpening);
                // A seek while paused resumes playback.
                if (m_paused) {
                    m_player->play();
                    m_paused = false;
                }
                if (auto* ruler = Ruler()) ruler->SetPlayState(true);
                return;
            }
        }
    }
    PlayFrom(t);
}

void CCameraShowLogicCloudStorage::SetPlaySpeed(int speed) {
    if (speed == m_speed) return;
    // Any other speed is ignored.
    if (speed != 1 && speed != 4 && speed != 8 && speed != 16 && speed != 32) return;
    IUIVQVideoShowOneCloudStorageControl* ruler = Ruler();
    // The ruler's runs change only when switching between the normal and the fast playlist; the
    // fast runs already have their seconds scaled.
    if ((m_speed == 1 || speed == 1) && ruler)
        ruler->SetDayRecords(m_record.day.day, &m_record.day.playlists[speed == 1 ? 0 : 1].runs);
    m_speed = speed;
    m_playlistKind = speed == 1 ? 1 : 4;
    PlayFrom(ruler ? ruler->GetCursorTime() : QDateTime());
}

void CCameraShowLogicCloudStorage::SetListen(bool on) {
    m_listen = on;
    if (m_player) m_player->setMute(on ? 128 : 0);
}

void CCameraShowLogicCloudStorage::SetPlaying(bool play, bool byUser) {
    IUIVQVideoShowOneCloudStorageControl* ruler = Ruler();
    if (!play) {
        if (!m_player) return;
        m_paused = true;
        m_player->pause();
        // An automatic pause is kept apart from a user pause, because OnKeyboardControl resumes
        // only a user pause.
        SetState(byUser ? StatePausedByUser : StatePausedAuto);
        if (ruler) ruler->SetPlayState(false);
        return;
    }
    // After the day's end, play restarts at the last run's start. The runs are non-empty only when
    // a ruler exists.
    if (m_state.load() == StateDayEnded) {
        const CloudStorageRuns runs = ruler ? ruler->GetDayRecords(m_record.day.day) : CloudStorageRuns();
        if (runs.isEmpty()) return;
        ruler->SetPlayState(true);
        ruler->SetCursorTime(runs.lastKey(), false);
        PlayFrom(runs.lastKey());
        return;
    }
    if (!m_player) return;
    SetState(StateOpening);
    if (ruler) ruler->SetPlayState(true);
    m_player->play();
    m_paused = false;
}

void CCameraShowLogicCloudStorage::SuspendPlayback() {
    // When playing, the player is paused. When opening, it is closed, so the awaited group answer
    // is ignored.
    if (m_state.load() == StatePlaying) {
        SetPlaying(false, false);
    } else if (m_state.load() == StateOpening) {
        SetState(StatePausedAuto);
        if (auto* ruler = Ruler()) ruler->SetPlayState(false);
        ClosePlayer();
    }
}

void CCameraShowLogicCloudStorage::OnKeyboardControl(int key, bool pressed) {
    // Key 4 toggles pause, and only on press; every other key goes to the page.
    if (key == 4) {
        if (!pressed) return;
        if (m_state.load() == StatePlaying)
            SetPlaying(false, true);
        else if (m_state.load() == StatePausedByUser)
            SetPlaying(true, true);
        return;
    }
    if (m_page) m_page->OnKeyboardControl(key, pressed);
}

// ---- positions and windows ----

QDateTime CCameraShowLogicCloudStorage::PositionToTime(float position) const {
    const QVector<CloudStoragePart>& groups = Groups();
    if (m_openGroup < 0 || m_openGroup >= groups.size() || groups[m_openGroup].isEmpty()) return QDateTime();
    const CloudStoragePart& group = groups[m_openGroup];
    // The position is counted in seconds from the group's first whole offset.
    const double target = double(group.first().WholeOffset()) + double(position);
    for (auto it = group.constBegin(); it != group.constEnd(); ++it) {
        const double offset = it->WholeOffset();
        if (offset <= target && target < offset + it->WholeDuration())
            return QDateTime::fromMSecsSinceEpoch(EntryStartMs(it) + qint64((target - offset) * m_playlistKind * 1000.0));
        // A position in a gap between entries maps to the next entry's start.
        if (target <= offset) return QDateTime::fromMSecsSinceEpoch(EntryStartMs(it));
    }
    return QDateTime();
}

uint CCameraShowLogicCloudStorage::GetRecordedSeconds(const QDateTime& startTime, const QDateTime& endTime) const {
    const qint64 start = startTime.toMSecsSinceEpoch(), end = endTime.toMSecsSinceEpoch();
    double total = 0;
    for (const CloudStoragePart& group : m_record.day.playlists[0].parts) {
        for (auto it = group.constBegin(); it != group.constEnd(); ++it) {
            const qint64 k = EntryStartMs(it);
            const double d = it->duration;
            const qint64 segEnd = k + qint64(d * 1000.0);
            // This counts normal-playlist seconds between start and end. For example, a 10 s
            // segment from 12:00:00, with the range 12:00:04 to 12:00:20, adds 6.
            if (k >= start) {
                if (k >= end) return uint(total);
                if (segEnd >= end) return uint(total + d - double(segEnd - end) / 1000.0);
                total += d;
            } else if (segEnd >= start) {
                // A segment that covers the whole range gives the length of the range.
                if (segEnd >= end) return uint(total + double(end - start) / 1000.0);
                total += d - double(start - k) / 1000.0;
            }
        }
    }
    return uint(total);
}

void CCameraShowLogicCloudStorage::DeleteCloudVideos(QDateTime start, QDateTime end, uint seconds) {
    const QVector<CloudStoragePart>& groups = m_record.day.playlists[0].parts;
    // The range is cut to lie between the first entry's start and the last entry's start.
    if (!groups.isEmpty() && !groups.first().isEmpty() && !groups.last().isEmpty()) {
        if (start < groups.first().firstKey()) start = groups.first().firstKey();
        if (end > groups.last().lastKey()) end = groups.last().lastKey();
    }
    if (auto* requests = Requests()) requests->SendDeleteV5CloudVideos(m_device.uid, start, end, seconds);
}

void CCameraShowLogicCloudStorage::OnDeleteV5CloudVideosResult(QString uid, bool ok, QDateTime start, QDateTime,
                                                               uint tag) {
    if (uid != m_device.uid) return;
    if (!ok) {
        if (m_page) m_page->ShowCommonTipText(tr("Delete Fail"));
        return;
    }
    // After a delete, the service reloads and playback resumes at the start of the deleted range.
    SetStartPoint(STRU_CLOUDSTORAGE_PLAY_FROM{2, start});
    ReloadService();
    ClosePlayer();
    SetState(StateLoading);
    CVQClientDAMgr::GetInstance()->SendCloudStorageDeleteDuration(int(tag));
}

// ---- states ----

void CCameraShowLogicCloudStorage::SetState(int state) {
    const int old = m_state.load();
    // A repeated state changes nothing, not even the buttons or tips.
    if (state == old) return;
    if (m_page) {
        const STRU_CLOUDSTORAGE_SHOW_STATE show{state};
        m_page->SetShowState(&show);
    }
    switch (state) {
    case StateLoading:
    case StateLoadFailed:
        if (!m_previousDay.isValid()) SetButtons(0x04, false);
        SetButtons(0x01 | 0x02 | 0x40, false);
        break;
    case StateOpening:
    case StateOpenFailed:
        SetButtons(0x01, false);
        SetButtons(0x04 | 0x02 | 0x40, true);
        break;
    case StatePlaying: SetButtons(0x04 | 0x01 | 0x40, true); break;
    case StateFetchingVersion:
    case StateFirmwareTooOld:
    case StateExpired: SetButtons(0x04 | 0x02 | 0x40, false); break;
    case StateNeedPin: SetButtons(0x04, false); break;
    case StateNoRecordings:
        if (m_page) m_page->UpdateTimeLabel(false, QDateTime());
        if (auto* ruler = Ruler()) ruler->SetCursorTime(StartOfDay(m_record.day.day), true);
        SetButtons(0x04, false);
        break;
    default: break;
    }
    // Flags 0x08 and 0x10 are on only while playing or paused by the user, and 0x20 also needs a
    // URL in the four-times slot.
    const bool playingOrPaused = state == StatePlaying || state == StatePausedByUser;
    SetButtons(0x18, playingOrPaused);
    SetButtons(0x20, playingOrPaused && !m_record.day.playlists[1].url.isEmpty());
    if (state == StateLoadFailed || state == StateOpenFailed)
        if (auto* ruler = Ruler()) ruler->SetPlayState(false);
    // the service's status beside the video: while playing, at a day without recordings and at
    // the day's end
    CVQClientDAMgr* analytics = CVQClientDAMgr::GetInstance();
    const bool playing = state == StatePlaying;
    // Analytics watch time runs only in StatePlaying.
    playing ? analytics->ResumeCloudStorageWatchTime() : analytics->PauseCloudStorageWatchTime();
    if (m_page && (playing || state == StateNoRecordings || state == StateDayEnded)) {
        if (m_record.state == 0)
            m_page->ShowTip(3, tr("Not purchased"));
        else if (m_record.state == 1 || m_record.state == 2)
            m_page->ShowTip(playing ? 3 : 0, tr("In use"));
        else if (m_record.state == 3)
            m_page->ShowTip(playing ? 3 : 0, tr("Expired"));
    }
    // A failed load returns to the previous day, and any other state except loading makes the
    // current day the previous one.
    if (state == StateLoadFailed) {
        if (m_previousDay.isValid()) m_record.day.day = m_previousDay;
    } else if (state != StateLoading) {
        m_previousDay = m_record.day.day;
    }
    // The new state is stored only after the page, buttons and tips have been updated.
    m_state.store(state);
}

// ---- the player's reports ----

void CCameraShowLogicCloudStorage::onPlayPositionChanged(double positionMs, int64_t) {
    if (positionMs < 0) return;
    const float p = float(positionMs / 1000.0);
    std::lock_guard<std::mutex> lock(m_positionMutex);
    // Only forward progress is reported; a report at or below the last position, or NaN, is
    // dropped.
    if (!(p > m_lastPosition)) return;
    m_lastPosition = p;
    emit signal_onPlayPositionChanged(p);  // queued: only posts
}

void CCameraShowLogicCloudStorage::SetLastPosition(float position) {
    std::lock_guard<std::mutex> lock(m_positionMutex);
    m_lastPosition = position;
}

float CCameraShowLogicCloudStorage::GetLastPosition() const {
    std::lock_guard<std::mutex> lock(m_positionMutex);
    return m_lastPosition;
}

void CCameraShowLogicCloudStorage::onVideoFrame(const uint8_t* yuv, int width, int height) {
    // The first frames after opening request the switch to playing; the request repeats per frame
    // until the slot has run.
    if (m_state.load() != StatePlaying) emit signal_NotifySuccess();
    // The size is that of YUV 4:2:0: 1280×720 gives 1382400 bytes.
    if (m_page) m_page->ShowVideoFrame(yuv, width * height * 3 / 2, width, height);
}

void CCameraShowLogicCloudStorage::onVideoOpend(int durationSeconds) { emit signal_onVideoOpend(durationSeconds); }

void CCameraShowLogicCloudStorage::onVideoPlayEnd() { emit signal_onVideoPlayEnd(); }

// An error ends the group as its end would.
void CCameraShowLogicCloudStorage::onVideoPlayError(int) { emit signal_onVideoPlayEnd(); }

void CCameraShowLogicCloudStorage::slot_onPlayPositionChanged(float position) {
    // Positions are mapped to wall time inside the open group, and are dropped when no group is
    // open.
    const QDateTime t = PositionToTime(position);
    if (!t.isValid()) return;
    if (auto* ruler = Ruler()) ruler->SetCursorTime(t, false);
    if (m_page) m_page->UpdateTimeLabel(true, t);
}

void CCameraShowLogicCloudStorage::slot_onVideoOpend(int) {}

void CCameraShowLogicCloudStorage::slot_onVideoPlayError(int) {}

void CCameraShowLogicCloudStorage::slot_onVideoPlayEnd() {
    const int state = m_state.load();
    // An end while paused, failed or loading is ignored.
    if (state != StatePlaying && state != StateOpening) return;
    const QVector<CloudStoragePart>& groups = Groups();
    if (m_openGroup < 0 || m_openGroup >= groups.size() || groups[m_openGroup].isEmpty()) return;
    const CloudStoragePart& group = groups[m_openGroup];
    // The group ends at its last entry's start plus that entry's duration scaled by the kind.
    const QDateTime end = group.lastKey().addSecs(qint64(group.last().WholeDuration()) * m_playlistKind);
    IUIVQVideoShowOneCloudStorageControl* ruler = Ruler();
    if (ruler) ruler->SetCursorTime(end, false);
    if (m_page) m_page->UpdateTimeLabel(true, end);
    const int next = m_openGroup + 1;
    if (next < groups.size() && !groups[next].isEmpty()) {
        // Playback continues in the next group when it is non-empty; otherwise the day ends.
        PlayFrom(groups[next].firstKey());
        return;
    }
    if (ruler) ruler->SetPlayState(false);
    ClosePlayer();
    SetState(StateDayEnded);
}

void CCameraShowLogicCloudStorage::slot_NotifySuccess() { SetState(StatePlaying); }
