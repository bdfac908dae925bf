/*
 * Runs the single-camera page: live view, MicroSD-card playback, resolution, play speed,
 * listening, local recording and an auto-pause when the main window is hidden on a relay link. The
 * page and the manager call Start, Stop, Close, Resume, PauseVideo, SetPlayMode, PlaySDCardRecord
 * and the like. These set the view state through SetViewState and PushState and call the camera
 * backend, whose reports come back through the On... callbacks. OnVideoFrame runs off the GUI
 * thread and passes its effects to slots through signals connected to itself. m_iPlayMode (0 live,
 * 1 playback) and m_bSwitching decide which frames are shown. m_bSwitching is set when a new
 * stream is requested and cleared once a frame with a new session count arrives.
 */
#include "camera/showlogic/CameraShowLogicOne.h"

#include "camera/showlogic/DeviceAbilityCheck.h"
#include "app/common/LogicTimers.h"
#include "camera/showlogic/ShowLogicShared.h"
#include "camera/showmgr/CameraShowBackend.h"
#include "camera/showmgr/CameraShowMgr.h"
#include "camera/showmgr/CameraShowUsage.h"
#include "logdll/VQLog.h"
#include "pbase/video/PBVideoFrame.h"
#include "services/stores/PerCameraStores.h"
#include "shell/interface/IUIVQVideoShowFailOne.h"
#include "shell/interface/IUIVQVideoShowOne.h"
#include "shell/interface/IUIVQVideoShowPTZDirection.h"

#include <QDateTime>
#include <QTimerEvent>

// A global, not a field: the Start, Stop, Close and SetListen of any instance change it. It keeps
// the wish to listen across pauses and mode switches.
bool g_bListenWanted = false;

namespace {

// Button groups of the page's toolbar.
constexpr uint kBtnSDCard = 0x1;
constexpr uint kBtnSDCardPlay = 0x4;
constexpr uint kBtnSDCardCalendar = 0x8;
constexpr uint kBtnConnecting = 0xd;
constexpr uint kBtnPlaying = 0xe;
constexpr uint kBtnSound = 0x20;
constexpr uint kBtnBack = 0x40;
constexpr uint kBtnOperate = 0x80;

}  // namespace

// These are auto connections to itself, so signals emitted by OnVideoFrame on the decode thread
// run their slots on this object's thread.
CCameraShowLogicOne::CCameraShowLogicOne() : m_pTimers(GetLogicTimerSource()) {
    connect(this, &CCameraShowLogicOne::signal_NotifySuccess, this, &CCameraShowLogicOne::slot_NotfiySuccess);
    connect(this, &CCameraShowLogicOne::signal_FrameRunModeChanged, this,
            &CCameraShowLogicOne::slot_FrameRunModeChanged);
    connect(this, &CCameraShowLogicOne::signal_VideoTimestampChanged, this,
            &CCameraShowLogicOne::slot_VideoTimestampChanged);
    connect(this, &CCameraShowLogicOne::signal_VideoSessionCountChange, this,
            &CCameraShowLogicOne::slot_VideoSessionCountChange);
    connect(this, &CCameraShowLogicOne::signal_VideoSDCardPlayToLive, this,
            &CCameraShowLogicOne::slot_VideoSDCardPlayToLive);
    connect(this, &CCameraShowLogicOne::signal_NotifyVideoResulotionChanged, this,
            &CCameraShowLogicOne::slot_NotifyVideoResulotionChanged);
}

// Stop already stops every timer. This covers objects destroyed without a Stop.
CCameraShowLogicOne::~CCameraShowLogicOne() {
    StopTimers();
    StopTimer(m_iBitRateTimer);
}

CCameraShowMgr* CCameraShowLogicOne::ShowMgr() const {
    return m_pShowMgr ? m_pShowMgr : CCameraShowMgr::GetInstance();
}

// Empty without a record, so the id checks of the reports reject every device.
QString CCameraShowLogicOne::DeviceId() const { return Record() ? Record()->deviceId : QString(); }

void CCameraShowLogicOne::Release() { delete this; }

// ---- timers

void CCameraShowLogicOne::StartTimer(int& id, int intervalMs) { RestartLogicTimer(m_pTimers, this, id, intervalMs); }

void CCameraShowLogicOne::StopTimer(int& id) { StopLogicTimer(m_pTimers, this, id); }

// Stops every session timer except the bit-rate timer, which only Stop and the destructor stop.
void CCameraShowLogicOne::StopTimers() {
    StopTimer(m_iHiddenWindowTimer);
    StopTimer(m_iNoVideoTimer);
    StopTimer(m_iDurationTimer);
    StopTimer(m_iSDRecordTimer);
}

void CCameraShowLogicOne::timerEvent(QTimerEvent* event) {
    const int id = event->timerId();
    if (id == 0) return;
    ICameraShowUsage* usage = GetCameraShowUsage();
    // The hidden-window timer fires once: it stops itself and pauses with reason 2 only if the
    // window is still hidden.
    if (id == m_iHiddenWindowTimer) {
        StopTimer(m_iHiddenWindowTimer);
        if (m_bWindowHidden) {
            usage->SendVideoPauseReason(2);
            PauseVideo();
        }
    } else if (id == m_iNoVideoTimer) {
        // A full interval without a frame disables the controls and asks the backend to reconnect;
        // otherwise the flag is cleared for the next interval.
        if (!m_bVideoSeen) {
            StopTimers();
            if (m_item.pShowOne) m_item.pShowOne->SetControlsEnabled(false);
            SetViewState(CameraShowConnecting);
            GetCameraShowBackend()->ReconnectVideo(Record());
        }
        m_bVideoSeen = false;
    } else if (id == m_iBitRateTimer) {
        // Bytes of the 3000 ms interval, taken atomically. For example, 3,145,728 bytes shows 1024
        // KiB/s.
        const int bytes = m_iByteCount.exchange(0);
        if (m_item.pShowOne) m_item.pShowOne->SetBitRate(bytes / 3 / 1024);
    } else if (id == m_iDurationTimer) {
        usage->FlushVideoShowDurationDetail(DeviceId());
    } else if (id == m_iSDRecordTimer) {
        // While a card is present (state above 0), the record information of the current video is
        // refreshed on every tick.
        if (m_iSDCardState > 0) GetCameraShowBackend()->UpdateCurVideoRecordInfo(DeviceId());
    }
}

// ---- state pushes

void CCameraShowLogicOne::SetViewState(int state, bool offline, int errorCode) {
    m_iState = state;
    STRU_CAMERASHOW_STATE record;
    record.state = state;
    record.offline = offline;
    record.errorCode = errorCode;
    PushState(record);
}

// Without a page nothing happens here, and neither usage nor the manager hears of the change.
// m_iState has already been set by the caller.
void CCameraShowLogicOne::PushState(const STRU_CAMERASHOW_STATE& record) {
    IUIVQVideoShowOne* page = m_item.pShowOne;
    if (!page) return;
    ICameraShowUsage* usage = GetCameraShowUsage();
    const QString deviceId = DeviceId();
    const int state = record.state;
    // Both connecting states turn off the connecting and sound button groups. Only the first also
    // begins the link and view-connect measurements.
    if (state == CameraShowConnecting || state == CameraShowConnectProgress) {
        if (state == CameraShowConnecting) {
            usage->BeginVideoLink(deviceId);
            usage->BeginCameraViewConnect(deviceId);
        }
        page->SetButtonState(kBtnConnecting, false);
        page->SetButtonState(kBtnSound, false);
    }
    // The back button is turned on for a failure state only in playback mode.
    if ((state == CameraShowConnectFail || state == CameraShowNotSupport || state == CameraShowCameraOff ||
         state == CameraShowSDCardCannotPlay) &&
        m_iPlayMode == 1)
        page->SetButtonState(kBtnBack, true);
    // Any state but playing closes the duration record that slot_NotfiySuccess or the resolution
    // slot opened.
    if (state != CameraShowPlaying) usage->EndVideoShowDurationDetail(deviceId);
    page->SetShowState(record);
    ShowMgr()->OnCameraShowStateChanged(&m_item, state);
}

void CCameraShowLogicOne::DisableControls() {
    if (!m_item.pShowOne) return;
    m_item.pShowOne->SetControlsEnabled(false);
    m_item.pShowOne->SetButtonState(kBtnSound, false);
}

// Closes the online measurement that matches the current play mode, so it must run before
// m_iPlayMode changes.
void CCameraShowLogicOne::EndOnlineMeasurement() {
    if (m_iPlayMode == 1)
        GetCameraShowUsage()->EndVideoShowSDCardOnlineTime(DeviceId());
    else
        GetCameraShowUsage()->EndVideoShowOnlineTime(DeviceId());
}

void CCameraShowLogicOne::EndWatchingWithError(const QString& errorText) {
    const QString deviceId = DeviceId();
    ICameraShowUsage* usage = GetCameraShowUsage();
    EndOnlineMeasurement();
    usage->EndCameraWatch(deviceId);
    usage->AddVideoLinkResult(deviceId, 1, errorText);
    usage->EndCameraViewConnect(deviceId, 1);
}

// ---- operations of the page and the manager

void CCameraShowLogicOne::Start(const STRU_DEVICE_INFO* device, bool fresh) {
    // The play speed is reset before the checks, so it is 1 even when Start returns early.
    m_iPlaySpeed = 1;
    IUIVQVideoShowOne* page = m_item.pShowOne;
    if (!page || !device || !Record()) return;

    // The 4G state goes straight to the page. m_iState, usage and the manager are not told.
    if (device->support4G && !CDeviceAbilityCheck::GetInstance()->IsPlayableOnPC(*device)) {
        STRU_CAMERASHOW_STATE record;
        record.state = CameraShow4GNotPlayable;
        page->SetShowState(record);
        return;
    }

    // A stored resolution counts only within 1..3, and 2 is used otherwise. The requested value is
    // kept, and the manager maps it to the one actually sent to the backend.
    m_iRequestedResolution = 2;
    int stored = 0;
    if (CVideoResolutionMgr::GetInstance()->GetResolution(device->uid, &stored) && stored >= 1 && stored <= 3)
        m_iRequestedResolution = stored;
    m_iResolution = ShowMgr()->GetEffectiveResolution(m_iRequestedResolution);
    page->SetResolution(fresh ? 4 : m_iResolution);

    m_bStopped = false;
    // A PIN already accepted for this camera skips the PIN page.
    if (device->hasPincode && !IsPinCodeAcceptedFor(device->uid)) {
        SetViewState(CameraShowWaitPinCode);
        page->SetButtonState(kBtnOperate, false);
    } else {
        SetViewState(CameraShowConnecting);
        GetCameraShowBackend()->StartVideo(Record(), m_iResolution);
        page->SetButtonState(kBtnOperate, device->IsOperatePermitted());
    }

    // Timers left over from an earlier session are cleared, and the bit-rate timer restarts from
    // zero bytes.
    StopTimers();
    page->SetControlsEnabled(false);
    page->SetButtonState(kBtnSound, false);
    page->SetCameraInfo(*device);
    page->SetBitRate(0);
    page->SetButtonState(kBtnSDCard, false);
    page->ClearSDCardRecordInfo();

    m_iByteCount = 0;
    StartTimer(m_iBitRateTimer, kBitRateMs);
    m_uStreamTime = 0;
    // Every start is live: play mode, card state (-1 until reported), the switching flag and the
    // playback day are reset, and any running listen is stopped.
    m_iPlayMode = 0;
    m_iSDCardState = -1;
    m_bSwitching = false;
    m_sdDay = QDate();
    g_bListenWanted = false;
    if (Record()->m_bListening) GetCameraShowBackend()->StopListen(Record());
}

// Closes every measurement (view-connect with code 2) and every timer, including bit rate.
// m_iState is set to connecting without being pushed to the page or the manager.
void CCameraShowLogicOne::Stop() {
    m_bStopped = true;
    STRU_CAMERASHOW_PARAM* record = Record();
    ICameraShowBackend* backend = GetCameraShowBackend();
    if (record) backend->StopVideo(record);
    g_bListenWanted = false;
    if (record && record->m_bListening) backend->StopListen(record);
    ICameraShowUsage* usage = GetCameraShowUsage();
    const QString deviceId = DeviceId();
    EndOnlineMeasurement();
    usage->EndVideoShowDurationDetail(deviceId);
    usage->EndCameraWatch(deviceId);
    usage->EndCameraViewConnect(deviceId, 2);
    StopTimers();
    StopTimer(m_iBitRateTimer);
    if (m_item.pShowOne) m_item.pShowOne->SetControlsEnabled(false);
    m_iState = CameraShowConnecting;
    m_iByteCount = 0;
    // A running local recording ends with the session.
    if (!m_strLocalRecordFile.isEmpty()) StopLocalRecord();
}

void CCameraShowLogicOne::Close() {
    STRU_CAMERASHOW_PARAM* record = Record();
    ICameraShowBackend* backend = GetCameraShowBackend();
    // Listening and video are stopped at the backend before Stop, which calls StopVideo again
    // itself.
    if (record && record->m_bListening) backend->StopListen(record);
    g_bListenWanted = false;
    if (record) backend->StopVideo(record);
    Stop();
}

void CCameraShowLogicOne::SetMainWindowHidden(bool hidden) {
    m_bWindowHidden = hidden;
    // Showing the window cancels the countdown. Hiding it starts the countdown only while playing
    // over a relay link, and slot_NotfiySuccess starts it if playback begins while hidden.
    if (!hidden) {
        StopTimer(m_iHiddenWindowTimer);
    } else if (m_iState == CameraShowPlaying && Record() && Record()->IsRelayLink()) {
        StartTimer(m_iHiddenWindowTimer, kHiddenWindowMs);
    }
}

void CCameraShowLogicOne::OnCheckPinCodeResult(QString deviceId, bool replyReceived, bool accepted, int code) {
    // A reply for another camera, or one that arrives after the PIN page was left, changes nothing.
    if (deviceId != DeviceId() || !m_item.pShowOne) return;
    // The fail page (child interface 0) hears every reply for this camera before the state check.
    if (auto* fail = static_cast<IUIVQVideoShowFailOne*>(m_item.pShowOne->GetChildInterface(0)))
        fail->OnCheckPinCodeResult(replyReceived, accepted, code);
    // Only an accepted reply that arrives while waiting for the PIN starts the video.
    if (!replyReceived || !accepted || m_iState != CameraShowWaitPinCode) return;
    SetViewState(CameraShowConnecting);
    GetCameraShowBackend()->StartVideo(Record(), m_iResolution);
    m_item.pShowOne->SetButtonState(kBtnOperate, m_item.deviceInfo.IsOperatePermitted());
}

void CCameraShowLogicOne::Resume() {
    if (!Record()) return;
    SetViewState(CameraShowConnecting);
    ICameraShowBackend* backend = GetCameraShowBackend();
    // Continues the paused mode: live restarts the stream, and playback restarts the recording at
    // m_uStreamTime, the last shown second.
    if (m_iPlayMode == 0)
        backend->StartVideo(Record(), m_iResolution);
    else
        backend->showVideoRecord(Record(), m_uStreamTime, m_iResolution);
    if (g_bListenWanted) backend->StartListen(Record());
}

void CCameraShowLogicOne::UserPause() {
    // The pause reasons sent in this file: 0 here, 2 for the hidden window, 3 for a disconnect and
    // 4 for the keyboard.
    GetCameraShowUsage()->SendVideoPauseReason(0);
    PauseVideo();
}

void CCameraShowLogicOne::PauseVideo() {
    if (!Record()) return;
    ICameraShowBackend* backend = GetCameraShowBackend();
    backend->PauseVideo(Record());
    // Listening stops at the backend but g_bListenWanted is kept, so Resume starts it again.
    backend->StopListen(Record());
    SetViewState(CameraShowPaused);
    if (m_item.pShowOne) m_item.pShowOne->SetControlsEnabled(false);
    StopTimers();
}

// The sound buttons stay off until OnCameraStateChanged reports the listen result.
void CCameraShowLogicOne::SetListen(bool on) {
    g_bListenWanted = on;
    if (on) {
        ShowMgr()->StartListenDevice(DeviceId(), false);
        if (m_item.pShowOne) m_item.pShowOne->SetButtonState(kBtnSound, false);
    } else {
        ShowMgr()->StopListenDevice(DeviceId(), false);
    }
}

void CCameraShowLogicOne::ResetState() {
    if (!Record()) return;
    SetViewState(CameraShowConnecting);
    GetCameraShowBackend()->RestartVideo(Record());
}

void CCameraShowLogicOne::StopAutoPauseCountdown(bool pauseNow) {
    // Ending the countdown without pausing pushes playing again to the page and the manager.
    if (pauseNow)
        UserPause();
    else
        SetViewState(CameraShowPlaying);
}

void CCameraShowLogicOne::DisconnectForPause() {
    const int state = m_iState;
    // Acts only while connecting or playing, then drops the backend's connection to the device.
    if (state != CameraShowConnecting && state != CameraShowConnectProgress && state != CameraShowPlaying) return;
    GetCameraShowUsage()->SendVideoPauseReason(3);
    PauseVideo();
    GetCameraShowBackend()->DisConnectCurDevice(DeviceId());
}

void CCameraShowLogicOne::OnKeyboardControl(int key, bool pressed) {
    if (key == 4) {
        // Space acts once per press; its release does nothing.
        if (!pressed) return;
        if (m_iState == CameraShowPaused) {
            Resume();
        } else if (m_iState == CameraShowPlaying) {
            PauseVideo();
            GetCameraShowUsage()->SendVideoPauseReason(4);
        }
        return;
    }
    // Keys 0..3 press or release the direction key+1 of the PTZ pad (child interface 2). In
    // playback, while playing or paused, they also go to the page's card controls.
    if (key < 0 || key > 3 || !m_item.pShowOne) return;
    if (auto* pad = static_cast<IUIVQVideoShowPTZDirection*>(m_item.pShowOne->GetChildInterface(2)))
        pad->SetDirectionDown(pressed, key + 1);
    if (m_iPlayMode == 1 && (m_iState == CameraShowPlaying || m_iState == CameraShowPaused))
        m_item.pShowOne->OnSDCardKeyboard(key, pressed);
}

void CCameraShowLogicOne::OnUserActivity(bool fromMouse) {
    (void)fromMouse;  // the single view keeps no idle timer
}

// ---- SD-card playback, resolution and play speed

void CCameraShowLogicOne::SetVideoResolution(int resolution) {
    // Values outside 1..3 are ignored. The page and the per-camera store keep the requested value,
    // which Start reads back. The backend gets the manager's effective value.
    if (resolution < 1 || resolution > 3) return;
    m_iRequestedResolution = resolution;
    m_iResolution = ShowMgr()->GetEffectiveResolution(resolution);
    if (m_item.pShowOne) m_item.pShowOne->SetResolution(resolution);
    const QString deviceId = DeviceId();
    if (!deviceId.isEmpty()) CVideoResolutionMgr::GetInstance()->SetResolution(deviceId, resolution);
    if (Record()) GetCameraShowBackend()->SetVideoResolution(Record(), m_iResolution);
}

void CCameraShowLogicOne::SetPlayMode(int mode) {
    IUIVQVideoShowOne* page = m_item.pShowOne;
    // Only modes 0 and 1 are accepted, and the page is told before the switch runs.
    if (!page || !Record() || (mode != 0 && mode != 1)) return;
    page->SetPlayMode(mode);
    if (mode == 1)
        EnterSDCardPlayback();
    else
        ReturnToLive();
}

// Marks playback even when the card cannot play, so OnSDCardStateChanged and the keys follow
// playback rules. Its one caller runs after SetPlayMode has checked Record().
void CCameraShowLogicOne::StopListeningForPlayback() {
    m_iPlayMode = 1;
    if (Record()->m_bListening) GetCameraShowBackend()->StopListen(Record());
}

void CCameraShowLogicOne::EnterSDCardPlayback() {
    IUIVQVideoShowOne* page = m_item.pShowOne;
    ICameraShowUsage* usage = GetCameraShowUsage();
    const QString deviceId = DeviceId();
    // Cameras of the speed model are set back to speed 1 on entry.
    if (m_item.deviceInfo.IsSDCardSpeedModel()) SetPlaySpeed(1);
    usage->EndVideoShowOnlineTime(deviceId);

    // An unknown or absent card (-1 or 0) shows reason 0. An empty record list shows reason 1, and
    // a day without recordings shows reason 2. Only otherwise does today's first recording start.
    if (m_iSDCardState == -1 || m_iSDCardState == 0) {
        ShowSDCardState(0);
        StopListeningForPlayback();
    } else if (page->IsSDCardRecordListEmpty()) {
        ShowSDCardState(1);
        StopListeningForPlayback();
    } else {
        page->SetButtonState(kBtnSDCardPlay | kBtnSDCardCalendar, true);
        const QDate today = QDate::currentDate();
        const QDateTime start = page->GetSDCardDayStartTime(today);
        if (!start.isValid()) {
            ShowSDCardState(2);
            StopListeningForPlayback();
        } else {
            usage->BeginVideoShowSDCardOnlineTime(deviceId);
            // A paused view moves to connecting, since OnVideoFrame ignores paused and would never
            // switch to playing.
            if (m_iState == CameraShowPaused) SetViewState(CameraShowConnecting);
            // Until a frame with a new session count arrives, OnVideoFrame drops frames, so late
            // live frames never reach the playback view.
            m_bSwitching = true;
            GetCameraShowBackend()->showVideoRecord(Record(), CameraSeconds(start), m_iResolution);
            m_iPlayMode = 1;
            ShowSDCardRecordText(true, today);
            page->SetSDCardCursorTime(start);
            page->ShowTip(2, tr("MicroSD Card"));
            page->SetButtonState(kBtnBack, false);
        }
    }
    page->UpdateTimeLabel(false, QDateTime());
}

void CCameraShowLogicOne::ReturnToLive() {
    IUIVQVideoShowOne* page = m_item.pShowOne;
    ICameraShowUsage* usage = GetCameraShowUsage();
    const QString deviceId = DeviceId();
    // The bit-rate sampling restarts from zero for the live stream.
    m_iByteCount = 0;
    StartTimer(m_iBitRateTimer, kBitRateMs);
    // The card state is unknown again until the next card report.
    m_iSDCardState = -1;
    usage->EndVideoShowSDCardOnlineTime(deviceId);
    // Live video plays at normal speed: a faster playback speed is taken back, at the camera
    // too, before the live stream starts.
    if (m_iPlaySpeed != 1) SetPlaySpeed(1);
    // Live from here on: the tip below is the live one.
    m_iPlayMode = 0;
    if (m_iState == CameraShowPlaying) {
        usage->BeginVideoShowOnlineTime(deviceId);
        ShowRunModeTip(m_iRunMode);
        // The stream is replaced under a playing picture: the live controls that a faster
        // playback turned off (sound, snapshot, recording) come back now.
        page->SetButtonState(kBtnSound, true);
    } else {
        // A paused or failed view shows connecting, so the first live frame moves it to playing.
        SetViewState(CameraShowConnecting);
    }
    m_bSwitching = true;
    GetCameraShowBackend()->StartVideo(Record(), m_iResolution);

    // Without a listen wish the page shows listening off. With one, listening starts unless it is
    // already running.
    if (!g_bListenWanted)
        page->SetListenState(false);
    else if (!Record()->m_bListening)
        ShowMgr()->StartListenDevice(deviceId, false);
    page->SetButtonState(kBtnSDCard, false);
    page->UpdateTimeLabel(false, QDateTime());
}

void CCameraShowLogicOne::PlaySDCardRecord(QDateTime start) {
    if (!Record() || !start.isValid()) return;
    const int state = m_iState;
    // From cannot-play, paused or failed, the view shows connecting so the first frame of the new
    // stream can move it to playing. Other states keep theirs.
    if (state == CameraShowSDCardCannotPlay || state == CameraShowPaused || state == CameraShowConnectFail)
        SetViewState(CameraShowConnecting);
    m_bSwitching = true;
    ICameraShowBackend* backend = GetCameraShowBackend();
    backend->showVideoRecord(Record(), CameraSeconds(start), m_iResolution);
    if (g_bListenWanted && !Record()->m_bListening) backend->StartListen(Record());
}

void CCameraShowLogicOne::ShowSDCardStateInPlayback(int reason) {
    if (m_iPlayMode == 1) ShowSDCardState(reason);
}

// Pauses the backend video and pushes the cannot-play state with the reason as the page to show.
// The SD record timer keeps running, so card information still refreshes.
void CCameraShowLogicOne::ShowSDCardState(int reason) {
    VQ_LOG(L"LogicCameraShow.log", 1, "CCameraShowLogicOne::ShowSDCardState", "reason=%d state=%d", reason,
           m_iState.load());
    if (Record()) GetCameraShowBackend()->PauseVideo(Record());
    m_iState = CameraShowSDCardCannotPlay;
    STRU_CAMERASHOW_STATE record;
    record.state = CameraShowSDCardCannotPlay;
    record.sdPage = reason;
    PushState(record);
    if (IUIVQVideoShowOne* page = m_item.pShowOne) {
        // Reasons 0 and 1 turn off one button set, and larger reasons turn off another.
        page->SetButtonState(reason <= 1 ? 0x23c : 0x232, false);
        // With reason 0 the no-card text shows. Any other reason passes an invalid day and so
        // shows today's no-video text.
        ShowSDCardRecordText(reason != 0, QDate());
        page->UpdateTimeLabel(false, QDateTime());
        page->ShowTip(0, reason == 0 ? tr("No MicroSD Card") : tr("MicroSD Card"));
    }
    StopTimer(m_iHiddenWindowTimer);
    StopTimer(m_iNoVideoTimer);
    StopTimer(m_iDurationTimer);
}

void CCameraShowLogicOne::ShowSDCardRecordText(bool cardPresent, const QDate& day) {
    IUIVQVideoShowOne* page = m_item.pShowOne;
    if (!page) return;
    if (!cardPresent) {
        page->SetSDCardDateText(tr("No card detected"));
        return;
    }
    if (!day.isValid()) {
        const QDate today = QDate::currentDate();
        page->SetSDCardDateText(tr("%1/%2 No video in the MicroSD card").arg(today.month()).arg(today.day()));
        // m_sdDay is kept so slot_VideoTimestampChanged can tell when the played day changes.
        m_sdDay = today;
        return;
    }
    // Recorded seconds become whole minutes capped at one day. For example, 5430 s gives 90 min
    // and "1 hrs 30 mins", and anything past 86,400 s shows 24 hrs 0 mins.
    const int minutes = qMin(page->GetSDCardDayRecordSeconds(day) / 60, 1440);
    page->SetSDCardDateText(tr("%1/%2 saved %3 hrs %4 mins of video")
                                .arg(day.month())
                                .arg(day.day())
                                .arg(minutes / 60)
                                .arg(minutes % 60));
    m_sdDay = day;
}

unsigned int CCameraShowLogicOne::CameraSeconds(const QDateTime& time) {
    // The camera speaks unsigned 32-bit seconds; times outside that range are pinned to it.
    const qint64 seconds = time.toSecsSinceEpoch();
    // For example, a time before 1970 gives 0.
    return static_cast<unsigned int>(qBound<qint64>(0, seconds, 0xFFFFFFFFLL));
}

// The speed is stored locally and sent to the camera as a setting.
void CCameraShowLogicOne::SetPlaySpeed(int speed) {
    m_iPlaySpeed = speed;
    if (Record()) GetCameraShowBackend()->SendCameraSetting(Record(), speed);
}

// The path is kept only if the backend starts recording. With an empty path, no record or a failed
// start, it is cleared and false returned. A non-empty path is what lets the error and duration
// reports through.
bool CCameraShowLogicOne::SetLocalRecordFile(QString path) {
    STRU_CAMERASHOW_PARAM* record = Record();
    m_strLocalRecordFile = path;
    if (record && !path.isEmpty() && GetCameraShowBackend()->StartLocalRecord(record, path)) return true;
    m_strLocalRecordFile.clear();
    return false;
}

bool CCameraShowLogicOne::StopLocalRecord() {
    if (m_strLocalRecordFile.isEmpty()) return false;
    // The path is cleared first, so the page stops getting reports even if the backend stop fails.
    m_strLocalRecordFile.clear();
    STRU_CAMERASHOW_PARAM* record = Record();
    return record && GetCameraShowBackend()->StopLocalRecord(record);
}

// ---- adapter reports

void CCameraShowLogicOne::OnVideoFrame(pbase::PBVideoFrame* frame) {
    // Runs on the decode thread. A stopped session drops the frame before counting it, but paused
    // and cannot-play views still add its bytes to the bit rate.
    if (!frame || m_bStopped) return;
    m_iByteCount += frame->encodedSize > 0 ? frame->encodedSize : frame->dataSize;
    int state = m_iState;
    if (state == CameraShowPaused || state == CameraShowSDCardCannotPlay) return;

    const int sessionCount = frame->sessionCount;
    // Playing back, a live frame of another stream is one of the live video that ran before the
    // playback, still on its way: not the end of the recordings.
    if (m_iPlayMode == 1 && frame->isLive && !m_bSwitching && sessionCount != m_iSessionCount.load()) return;
    // While switching, the first frame with a new session count queues
    // signal_VideoSessionCountChange, which clears m_bSwitching on the GUI thread. Until then
    // every frame is dropped.
    if (sessionCount != m_iSessionCount.load()) {
        if (m_bSwitching) emit signal_VideoSessionCountChange();
        m_iSessionCount = sessionCount;
    }
    if (m_bSwitching) return;

    m_bVideoSeen = true;
    if (frame->width != m_iFrameWidth.load() || frame->height != m_iFrameHeight.load()) {
        m_iFrameWidth = frame->width;
        m_iFrameHeight = frame->height;
        emit signal_NotifyVideoResulotionChanged(static_cast<unsigned int>(frame->width),
                                                 static_cast<unsigned int>(frame->height));
    }
    // Any state but paused or cannot-play is swapped to playing with a compare-exchange, so a
    // pause on the GUI thread is never overwritten. A failed swap reloads the state and rechecks
    // it. Only the winning swap emits signal_NotifySuccess.
    while (state != CameraShowPlaying) {
        if (state == CameraShowPaused || state == CameraShowSDCardCannotPlay) return;  // paused meanwhile
        if (m_iState.compare_exchange_weak(state, CameraShowPlaying)) {
            emit signal_NotifySuccess(static_cast<unsigned int>(frame->runMode));
            state = CameraShowPlaying;
        }
    }
    if (frame->runMode != m_iRunMode.load()) {
        m_iRunMode = frame->runMode;
        emit signal_FrameRunModeChanged();
    }
    if (frame->timestamp != m_uStreamTime.load()) {
        m_uStreamTime = frame->timestamp;
        emit signal_VideoTimestampChanged(frame->timestamp);
    }

    // Live mode shows only live frames and playback shows only recorded ones. A live frame in
    // playback of the same session, not switching, means the recordings ended.
    if (m_iPlayMode == 0) {
        if (frame->isLive && m_item.pShowOne && frame->videoData)
            m_item.pShowOne->ShowSharedVideoFrame(frame->videoData, static_cast<uint>(frame->dataSize),
                                                  frame->width, frame->height, frame->planeLayout(),
                                                  frame->videoDataKeeper());
    } else if (!frame->isLive) {
        if (m_item.pShowOne && frame->videoData)
            m_item.pShowOne->ShowSharedVideoFrame(frame->videoData, static_cast<uint>(frame->dataSize),
                                                  frame->width, frame->height, frame->planeLayout(),
                                                  frame->videoDataKeeper());
    } else if (m_iState != CameraShowSDCardCannotPlay) {
        emit signal_VideoSDCardPlayToLive();
    }
}

void CCameraShowLogicOne::OnConnectProgress(QString deviceId, int progress) {
    if (deviceId != DeviceId() || !m_item.pShowOne) return;
    // Every progress report reaches the page, whatever the state.
    m_item.pShowOne->ShowConnectProgress(progress);
    const int state = m_iState;
    // At progress 90 during a connect the watchdog is armed with the seen flag cleared, so a link
    // without frames is reconnected after 60 s.
    if (progress == 90 && (state == CameraShowConnecting || state == CameraShowConnectProgress)) {
        m_bVideoSeen = false;
        StartTimer(m_iNoVideoTimer, kNoVideoWatchdogMs);
    }
    if (state == CameraShowConnecting) SetViewState(CameraShowConnectProgress);
}

void CCameraShowLogicOne::OnConnectFailed(QString deviceId, bool offline, int errorCode) {
    // Ignored while waiting for a PIN. Online time and watch close and a failed link is recorded,
    // but view-connect is not ended here.
    if (deviceId != DeviceId() || m_iState == CameraShowWaitPinCode) return;
    ICameraShowUsage* usage = GetCameraShowUsage();
    EndOnlineMeasurement();
    usage->EndCameraWatch(deviceId);
    usage->AddVideoLinkResult(deviceId, 1, QString::number(errorCode));
    if (m_iPlayMode == 1 && m_item.pShowOne) m_item.pShowOne->SetButtonState(kBtnSDCardPlay, false);
    StopTimers();
    DisableControls();
    SetViewState(CameraShowConnectFail, offline, errorCode);
    if (m_item.pShowOne) m_item.pShowOne->SetButtonState(kBtnSDCard, false);
}

void CCameraShowLogicOne::OnCameraStateChanged(QString deviceId, int kind, bool success, int errorCode) {
    if (deviceId != DeviceId()) return;
    IUIVQVideoShowOne* page = m_item.pShowOne;
    ICameraShowUsage* usage = GetCameraShowUsage();
    if (success) {
        switch (kind) {
        // Kind 0 begins the online time that matches the play mode, and kind 2 ends it through
        // EndOnlineMeasurement.
        case 0:
            if (m_iPlayMode == 1)
                usage->BeginVideoShowSDCardOnlineTime(deviceId);
            else
                usage->BeginVideoShowOnlineTime(deviceId);
            usage->BeginCameraWatch(deviceId);
            if (page) page->SetPlayState(true);
            break;
        case 2:
            EndOnlineMeasurement();
            usage->EndCameraWatch(deviceId);
            if (page) {
                page->SetPlayState(false);
                page->ShowTip(0, tr("Pause"));
            }
            break;
        case 1:
        case 3:
            if (page) {
                page->SetButtonState(kBtnSound, true);
                page->SetListenState(kind == 1);
            }
            break;
        default:
            break;
        }
        return;
    }
    if (kind != 1) return;
    if (page) page->SetButtonState(kBtnSound, true);
    ReportCameraListenFailure(ShowMgr(), deviceId, "CCameraShowLogicOne", errorCode);
}

// This report carries no device id and is not filtered.
void CCameraShowLogicOne::OnNotAuthorized(bool infoKnown) {
    StopTimers();
    DisableControls();
    SetViewState(CameraShowNotSupport);
    if (m_item.pShowOne) {
        if (auto* fail = static_cast<IUIVQVideoShowFailOne*>(m_item.pShowOne->GetChildInterface(0)))
            fail->SetStateText(CameraShowNotAuthorizedText("CCameraShowLogicOne", infoKnown));
        m_item.pShowOne->SetButtonState(kBtnSDCard, false);
    }
    EndWatchingWithError(QStringLiteral("-200000"));
}

void CCameraShowLogicOne::OnCameraOff(QString deviceId) {
    if (deviceId != DeviceId()) return;
    StopTimers();
    DisableControls();
    if (Record()) GetCameraShowBackend()->PauseVideo(Record());
    SetViewState(CameraShowCameraOff);
    if (m_item.pShowOne) m_item.pShowOne->SetButtonState(kBtnSDCard, false);
    EndWatchingWithError(QStringLiteral("-200001"));
}

void CCameraShowLogicOne::OnSDCardStateChanged(int state) {
    // Only 0..2 are accepted. Below 1 the record-info timer stops and the info clears; 1 or 2
    // starts it. In playback, 0 and 1 show cannot-play pages 0 and 1, and 2 refreshes the played
    // day's text.
    if (state < 0 || state > 2) return;
    m_iSDCardState = state;
    IUIVQVideoShowOne* page = m_item.pShowOne;
    if (state < 1) {
        StopTimer(m_iSDRecordTimer);
        if (page) page->ClearSDCardRecordInfo();
    } else {
        StartTimer(m_iSDRecordTimer, kSDRecordMs);
    }
    if (page && (m_iState == CameraShowPlaying || m_iState == CameraShowPaused)) page->SetButtonState(kBtnSDCard, true);
    if (m_iPlayMode != 1) return;
    if (state == 0)
        ShowSDCardState(0);
    else if (state == 1)
        ShowSDCardState(1);
    else if (m_sdDay.isValid())
        ShowSDCardRecordText(true, m_sdDay);
}

void CCameraShowLogicOne::OnLocalRecordError() {
    // Reports reach the page only while a local recording file is set.
    if (!m_strLocalRecordFile.isEmpty() && m_item.pShowOne) m_item.pShowOne->OnLocalRecordError();
}

void CCameraShowLogicOne::OnLocalRecordDurationChanged(qint64 seconds) {
    if (!m_strLocalRecordFile.isEmpty() && m_item.pShowOne) m_item.pShowOne->OnLocalRecordDuration(seconds);
}

// ---- queued effects of frames

void CCameraShowLogicOne::slot_NotfiySuccess(unsigned int runMode) {
    // The state moved on (paused, failed, stopped) before this ran: nothing to show.
    if (m_iState != CameraShowPlaying || m_bStopped || !m_item.pShowOne) return;
    const QString deviceId = DeviceId();
    VQ_LOG(L"LogicCameraShow.log", 0, "CCameraShowLogicOne::slot_NotfiySuccess", "%s(cameraid=%s)",
           "video frame callback", deviceId.toUtf8().constData());

    ICameraShowUsage* usage = GetCameraShowUsage();
    // Begins the online measurement of the current mode, the one EndOnlineMeasurement will close.
    if (m_iPlayMode == 1)
        usage->BeginVideoShowSDCardOnlineTime(deviceId);
    else
        usage->BeginVideoShowOnlineTime(deviceId);
    usage->BeginCameraWatch(deviceId);
    usage->AddVideoLinkResult(deviceId, 0, QString());
    usage->EndCameraViewConnect(deviceId, 0);
    const QString linkType = Record() ? Record()->m_strLinkType : QString();
    usage->BeginVideoShowDurationDetail(
        deviceId, QStringLiteral("%1x%2").arg(m_iFrameWidth.load()).arg(m_iFrameHeight.load()), linkType, true);

    IUIVQVideoShowOne* page = m_item.pShowOne;
    page->SetControlsEnabled(true);
    page->SetButtonState(kBtnSound, true);
    // The card button turns on once any card state has been reported, that is, not -1.
    page->SetButtonState(kBtnSDCard, m_iSDCardState != -1);
    page->SetButtonState(kBtnBack, true);
    page->SetButtonState(kBtnPlaying, true);

    StartTimer(m_iNoVideoTimer, kNoVideoWatchdogMs);
    StartTimer(m_iDurationTimer, kDurationFlushMs);
    // Playback that starts while the window is hidden on a relay link starts the auto-pause
    // countdown.
    if (m_bWindowHidden && Record() && Record()->IsRelayLink()) StartTimer(m_iHiddenWindowTimer, kHiddenWindowMs);

    // OnVideoFrame changed only the atomic, so this pushes playing to the page and the manager.
    SetViewState(CameraShowPlaying);
    ShowRunModeTip(static_cast<int>(runMode));
    if (m_iSDCardState > 0) StartTimer(m_iSDRecordTimer, kSDRecordMs);
    page->SetCameraInfoText(linkType, Record() ? QString::fromStdString(Record()->m_strPBaseID) : QString(),
                            CameraShowP2PKindName(Record() ? Record()->m_eP2PType : -1));
}

void CCameraShowLogicOne::ShowRunModeTip(int runMode) {
    if (!m_item.pShowOne) return;
    // In playback the card tip replaces the run-mode tip.
    if (m_iPlayMode == 1) {
        m_item.pShowOne->ShowTip(2, tr("MicroSD Card"));
        return;
    }
    m_item.pShowOne->ShowTip(1, CameraShowRunModeTip("CCameraShowLogicOne", m_item.deviceInfo, runMode));
}

void CCameraShowLogicOne::slot_FrameRunModeChanged() {
    // Updated only while playing live, using the latest run mode stored by OnVideoFrame.
    if (m_iState == CameraShowPlaying && m_iPlayMode == 0) ShowRunModeTip(m_iRunMode);
}

void CCameraShowLogicOne::slot_NotifyVideoResulotionChanged(unsigned int width, unsigned int height) {
    // The size is stored again on the GUI thread, then the duration record is reopened with the
    // new size label.
    m_iFrameWidth = static_cast<int>(width);
    m_iFrameHeight = static_cast<int>(height);
    ICameraShowUsage* usage = GetCameraShowUsage();
    const QString deviceId = DeviceId();
    usage->EndVideoShowDurationDetail(deviceId);
    usage->BeginVideoShowDurationDetail(deviceId, QStringLiteral("%1x%2").arg(width).arg(height),
                                        Record() ? Record()->m_strLinkType : QString(), true);
}

void CCameraShowLogicOne::slot_VideoTimestampChanged(unsigned int timestamp) {
    // Times queued by the stream that a switch between live and playback replaces.
    if (m_bSwitching) return;
    // The stored time is the position where Resume continues playback.
    m_uStreamTime = timestamp;
    IUIVQVideoShowOne* page = m_item.pShowOne;
    if (!page) return;
    const QDateTime time = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(timestamp));
    page->UpdateTimeLabel(true, time);
    if (m_iPlayMode != 1) return;
    page->SetSDCardCursorTime(time);
    // Crossing midnight: the day text follows the played day.
    if (time.date() != m_sdDay) ShowSDCardRecordText(true, time.date());
}

void CCameraShowLogicOne::slot_VideoSessionCountChange() {
    // Frames of the new stream have arrived: the switch ends, and the back button comes back, as
    // do the playback buttons in playback mode.
    m_bSwitching = false;
    if (!m_item.pShowOne) return;
    m_item.pShowOne->SetButtonState(kBtnBack, true);
    if (m_iPlayMode == 1) m_item.pShowOne->SetButtonState(kBtnSDCardPlay, true);
}

void CCameraShowLogicOne::slot_VideoSDCardPlayToLive() {
    // Live frames while playing back: the camera reached the end of its recordings.
    if (m_iPlayMode == 1 && m_iState != CameraShowSDCardCannotPlay) ShowSDCardState(3);
}
