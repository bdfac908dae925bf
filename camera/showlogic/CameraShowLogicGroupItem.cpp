/*
 * Runs one camera cell of the group grid. The manager and the cell call Start, Stop, Pause,
 * Restart, ResetState, SetListen and the PIN reply, which set the view state through SetViewState
 * and ask the camera backend to start, pause or stop video. The backend reports back through the
 * On... callbacks for this device id. OnVideoFrame runs off the GUI thread, so it touches only
 * atomic fields and the cell's picture; it moves m_iState to playing with a compare-exchange and
 * emits signals that this object connects to its own slots. slot_NotfiySuccess then begins the
 * usage measurements and arms the watchdog and duration timers, while the bit-rate timer runs from
 * the first Start until destruction.
 */
#include "camera/showlogic/CameraShowLogicGroupItem.h"

#include "camera/showlogic/DeviceAbilityCheck.h"
#include "app/common/LogicTimers.h"
#include "camera/showlogic/ShowLogicShared.h"
#include "camera/showmgr/CameraShowBackend.h"
#include "camera/showmgr/CameraShowMgr.h"
#include "camera/showmgr/CameraShowUsage.h"
#include "logdll/VQLog.h"
#include "pbase/video/PBVideoFrame.h"

#include <QDateTime>
#include <QTimerEvent>

// These are auto connections of the object to itself. When OnVideoFrame emits on the decode
// thread, the slots run later on this object's thread, so cell, usage and timer work stays out of
// the frame callback.
CCameraShowLogicGroupItem::CCameraShowLogicGroupItem() : m_pTimers(GetLogicTimerSource()) {
    connect(this, &CCameraShowLogicGroupItem::signal_NotifySuccess, this, &CCameraShowLogicGroupItem::slot_NotfiySuccess);
    connect(this, &CCameraShowLogicGroupItem::signal_FrameRunModeChanged, this,
            &CCameraShowLogicGroupItem::slot_FrameRunModeChanged);
    connect(this, &CCameraShowLogicGroupItem::signal_VideoTimestampChanged, this,
            &CCameraShowLogicGroupItem::slot_VideoTimestampChanged);
    connect(this, &CCameraShowLogicGroupItem::signal_NotifyVideoResulotionChanged, this,
            &CCameraShowLogicGroupItem::slot_NotifyVideoResulotionChanged);
}

// StopTimers leaves the bit-rate timer running, and Stop does not stop it either, so it is stopped
// separately here.
CCameraShowLogicGroupItem::~CCameraShowLogicGroupItem() {
    StopTimers();
    StopTimer(m_iBitRateTimer);
}

// The object deletes itself, so callers must drop their pointer after this call.
void CCameraShowLogicGroupItem::Release() { delete this; }

// Falls back to the process-wide manager when SetShowMgr was never called.
CCameraShowMgr* CCameraShowLogicGroupItem::ShowMgr() const {
    return m_pShowMgr ? m_pShowMgr : CCameraShowMgr::GetInstance();
}

// ---- timers

void CCameraShowLogicGroupItem::StartTimer(int& id, int intervalMs) { RestartLogicTimer(m_pTimers, this, id, intervalMs); }

// StopLogicTimer is given the field by reference, and a stopped timer's id reads 0, which
// timerEvent ignores.
void CCameraShowLogicGroupItem::StopTimer(int& id) { StopLogicTimer(m_pTimers, this, id); }

// Stops only the watchdog and the duration timer. The bit-rate timer keeps sampling through pauses
// and failures.
void CCameraShowLogicGroupItem::StopTimers() {
    StopTimer(m_iNoVideoTimer);
    StopTimer(m_iDurationTimer);
}

// Dispatches on the id that StartTimer stored in each field. Id 0 is skipped so it can never match
// a stopped timer whose field is 0.
void CCameraShowLogicGroupItem::timerEvent(QTimerEvent* event) {
    const int id = event->timerId();
    if (id == 0) return;
    // OnVideoFrame sets m_bVideoSeen and every tick clears it. A whole 60 s interval without a
    // frame drops the view to connecting and asks the backend to reconnect; otherwise the flag is
    // cleared for the next interval.
    if (id == m_iNoVideoTimer) {
        if (!m_bVideoSeen) {
            StopTimers();
            SetViewState(CameraShowConnecting);
            if (Record()) GetCameraShowBackend()->ReconnectVideo(Record());
        }
        m_bVideoSeen = false;
    } else if (id == m_iBitRateTimer) {
        // The byte count is taken and zeroed atomically against the decode thread. Over the 3000
        // ms interval, bytes/3/1024 is KiB per second: 3,145,728 bytes gives 1024.
        const int bytes = m_iByteCount.exchange(0);
        if (Cell()) Cell()->SetBitRate(bytes / 3 / 1024);
    } else if (id == m_iDurationTimer) {
        // Every 1,800,000 ms (30 minutes) the open duration record of this camera is flushed.
        GetCameraShowUsage()->FlushVideoShowDurationDetail(DeviceId());
    }
}

// ---- state pushes

void CCameraShowLogicGroupItem::SetViewState(int state, bool offline, int errorCode) {
    // The atomic is written first, so OnVideoFrame on the decode thread sees the new state before
    // the cell and the manager react.
    m_iState = state;
    STRU_CAMERASHOW_STATE record;
    record.state = state;
    record.offline = offline;
    record.errorCode = errorCode;
    const QString deviceId = DeviceId();
    ICameraShowUsage* usage = GetCameraShowUsage();
    IUIVQVideoShowGroupItem* cell = Cell();
    if (cell) cell->SetShowState(record);
    // Any state but playing closes the duration record that slot_NotfiySuccess or the resolution
    // slot opened.
    if (state != CameraShowPlaying) usage->EndVideoShowDurationDetail(deviceId);
    if (cell) {
        // Playing: everything; paused: sound only (and play again); otherwise nothing.
        cell->SetControlsEnabled(state == CameraShowPlaying);
        cell->SetAudioButtonsEnabled(state == CameraShowPlaying || state == CameraShowPaused);
        cell->SetPlayButtonsEnabled(state == CameraShowPlaying || state == CameraShowPaused);
    }
    // Each entry to connecting begins the link and view-connect measurements. slot_NotfiySuccess
    // closes them with a success, and EndWatchingWithError or Stop closes them otherwise.
    if (state == CameraShowConnecting) {
        usage->BeginVideoLink(deviceId);
        usage->BeginCameraViewConnect(deviceId);
    }
    // The manager hears every state change, after the cell has been updated.
    ShowMgr()->OnCameraShowStateChanged(&m_item, state);
}

// ---- operations of the manager and the cell

void CCameraShowLogicGroupItem::Start(const STRU_DEVICE_INFO* device) {
    // A 4G camera the PC cannot play only shows that state. m_bStopped keeps its value, so frames
    // stay dropped after an earlier Stop.
    if (!device || !Record()) return;
    if (device->support4G && !CDeviceAbilityCheck::GetInstance()->IsPlayableOnPC(*device)) {
        SetViewState(CameraShow4GNotPlayable);
        return;
    }
    m_bStopped = false;
    // A cell always asks for the PIN, whatever was accepted elsewhere.
    if (device->hasPincode) {
        SetViewState(CameraShowWaitPinCode);
    } else {
        SetViewState(CameraShowConnecting);
        GetCameraShowBackend()->StartVideo(Record(), kResolution);
    }
    if (Cell()) Cell()->SetCameraInfo(*device);
    m_iByteCount = 0;
    // Starts the timer only if it is not already running, so repeated starts keep one timer and
    // its sampling phase.
    if (m_iBitRateTimer == 0) StartTimer(m_iBitRateTimer, kBitRateMs);
    // Zeroing the last stream time lets the first frame with a non-zero timestamp update the time
    // label.
    m_uStreamTime = 0;
}

// m_bStopped is set first so that frames still arriving are dropped in OnVideoFrame. The
// view-connect measurement closes with code 2. The view state itself is left unchanged.
void CCameraShowLogicGroupItem::Stop() {
    m_bStopped = true;
    if (Record()) GetCameraShowBackend()->StopVideo(Record());
    const QString deviceId = DeviceId();
    ICameraShowUsage* usage = GetCameraShowUsage();
    usage->EndVideoShowDurationDetail(deviceId);
    usage->EndVideoShowOnlineTime(deviceId);
    usage->EndCameraWatch(deviceId);
    usage->EndCameraViewConnect(deviceId, 2);
    StopTimers();
}

// After this the view shows paused, and OnVideoFrame still counts bytes but shows nothing and
// leaves the state alone.
void CCameraShowLogicGroupItem::Pause() {
    if (!Record()) return;
    GetCameraShowBackend()->PauseVideo(Record());
    ShowMgr()->StopListenDevice(DeviceId(), false);
    SetViewState(CameraShowPaused);
    StopTimers();
}

void CCameraShowLogicGroupItem::Restart() {
    if (!Record()) return;
    m_bStopped = false;
    SetViewState(CameraShowConnecting);
    GetCameraShowBackend()->StartVideo(Record(), kResolution);
    const QString deviceId = DeviceId();
    // Sound comes back only if this camera is the one the manager has chosen to listen to.
    if (ShowMgr()->GetChosenListenDeviceID() == deviceId) ShowMgr()->StartListenDevice(deviceId, false);
}

void CCameraShowLogicGroupItem::ResetState() {
    if (!Record()) return;
    m_bStopped = false;
    SetViewState(CameraShowConnecting);
    // The backend restarts the video of the existing record, after the view has already switched
    // to connecting.
    GetCameraShowBackend()->RestartVideo(Record());
}

void CCameraShowLogicGroupItem::DisconnectForPause() {
    const int state = m_iState;
    // Acts only while connecting or playing. Paused, failed or PIN-waiting views are left as they
    // are. The backend then drops its connection to the device.
    if (state != CameraShowConnecting && state != CameraShowConnectProgress && state != CameraShowPlaying) return;
    Pause();
    GetCameraShowBackend()->DisConnectCurDevice(DeviceId());
}

void CCameraShowLogicGroupItem::OnKeyboardControl(int key, bool pressed) {
    // Space acts once per press; its release does nothing. The arrows go to the cell itself.
    if (key != 4 || !pressed) return;
    // Space toggles between paused and playing and does nothing in any other state.
    if (m_iState == CameraShowPaused)
        Restart();
    else if (m_iState == CameraShowPlaying)
        Pause();
}

// OnCameraStateChanged turns the audio buttons back on when the listen result arrives, for a
// success of kind 1 or 3 or a failure of kind 1.
void CCameraShowLogicGroupItem::SetListen(bool on) {
    if (on) {
        if (Cell()) Cell()->SetAudioButtonsEnabled(false);  // until the result arrives
        ShowMgr()->StartListenDevice(DeviceId(), true);
    } else {
        ShowMgr()->StopListenDevice(DeviceId(), true);
    }
}

void CCameraShowLogicGroupItem::OnCheckPinCodeResult(QString deviceId, bool replyReceived, bool accepted, int code) {
    // Reports for other cameras are ignored before anything else.
    if (deviceId != DeviceId()) return;
    // An answer that arrives after the PIN page was left starts nothing.
    if (replyReceived && accepted && m_iState == CameraShowWaitPinCode && Record()) {
        m_bStopped = false;
        SetViewState(CameraShowConnecting);
        GetCameraShowBackend()->StartVideo(Record(), kResolution);
    }
    if (!Cell()) return;
    // Child interface 1 of the cell is used as its fail page. It hears every reply for this
    // camera, accepted or not.
    if (auto* fail = static_cast<IUIVQVideoShowFailGroupItem*>(Cell()->GetChildInterface(1)))
        fail->OnCheckPinCodeResult(replyReceived, accepted, code);
}

// ---- adapter reports

void CCameraShowLogicGroupItem::OnVideoFrame(pbase::PBVideoFrame* frame) {
    // Runs on the decode thread. A stopped session drops the frame before counting it, but a
    // paused one still adds its bytes to the bit rate.
    if (!frame || m_bStopped) return;
    m_iByteCount += frame->encodedSize > 0 ? frame->encodedSize : frame->dataSize;
    int state = m_iState;
    if (state == CameraShowPaused) return;

    m_bVideoSeen = true;
    // The size is compared and stored here, and the queued slot restarts the duration record with
    // the new size.
    if (frame->width != m_iFrameWidth.load() || frame->height != m_iFrameHeight.load()) {
        m_iFrameWidth = frame->width;
        m_iFrameHeight = frame->height;
        emit signal_NotifyVideoResulotionChanged(static_cast<unsigned int>(frame->width),
                                                 static_cast<unsigned int>(frame->height));
    }
    // Any state but paused is swapped to playing with a compare-exchange, so a Pause on the GUI
    // thread is never overwritten. On failure compare_exchange_weak reloads the state and the loop
    // checks paused again. Only the winning swap emits signal_NotifySuccess, once per transition.
    while (state != CameraShowPlaying) {
        if (state == CameraShowPaused) return;  // paused meanwhile
        if (m_iState.compare_exchange_weak(state, CameraShowPlaying)) {
            emit signal_NotifySuccess(static_cast<unsigned int>(frame->runMode));
            state = CameraShowPlaying;
        }
    }
    // Run mode and timestamp are compared with the last seen values, so their signals fire only on
    // change.
    if (frame->runMode != m_iRunMode.load()) {
        m_iRunMode = frame->runMode;
        emit signal_FrameRunModeChanged();
    }
    if (frame->timestamp != m_uStreamTime.load()) {
        m_uStreamTime = frame->timestamp;
        emit signal_VideoTimestampChanged(frame->timestamp);
    }
    // Grid cells show every frame, live or recorded.
    if (Cell() && frame->videoData)
        Cell()->ShowSharedVideoFrame(frame->videoData, static_cast<uint>(frame->dataSize), frame->width,
                                     frame->height, frame->planeLayout(), frame->videoDataKeeper());
}

void CCameraShowLogicGroupItem::OnConnectProgress(QString deviceId, int progress) {
    if (deviceId != DeviceId()) return;
    const int state = m_iState;
    // At progress 90 during a connect the watchdog is armed with the seen flag cleared. A link
    // that never delivers a frame is reconnected 60 s later.
    if (progress == 90 && (state == CameraShowConnecting || state == CameraShowConnectProgress)) {
        m_bVideoSeen = false;
        StartTimer(m_iNoVideoTimer, kNoVideoWatchdogMs);
    }
    // Only the first report of a start reaches the cell.
    if (state == CameraShowConnecting) {
        SetViewState(CameraShowConnectProgress);
        if (Cell()) Cell()->ShowConnectProgress(progress);
    }
}

// Closes online time, watch and view-connect with result 1 and records a failed link with the
// error text. The duration record is closed instead by SetViewState when the state leaves playing.
void CCameraShowLogicGroupItem::EndWatchingWithError(const QString& errorText) {
    const QString deviceId = DeviceId();
    ICameraShowUsage* usage = GetCameraShowUsage();
    usage->EndVideoShowOnlineTime(deviceId);
    usage->EndCameraWatch(deviceId);
    usage->AddVideoLinkResult(deviceId, 1, errorText);
    usage->EndCameraViewConnect(deviceId, 1);
}

void CCameraShowLogicGroupItem::OnConnectFailed(QString deviceId, bool offline, int errorCode) {
    // Failures are ignored while waiting for a PIN, so the PIN page stays up.
    if (deviceId != DeviceId() || m_iState == CameraShowWaitPinCode) return;
    EndWatchingWithError(QString::number(errorCode));
    StopTimers();
    SetViewState(CameraShowConnectFail, offline, errorCode);
}

// On success: kind 0 sets the play button on. Kind 2 sets it off, ends online and watch time and
// shows a pause tip. Kinds 1 and 3 re-enable the audio buttons with listening on for 1 and off for
// 3. On failure, only kind 1 is handled.
void CCameraShowLogicGroupItem::OnCameraStateChanged(QString deviceId, int kind, bool success, int errorCode) {
    if (deviceId != DeviceId()) return;
    IUIVQVideoShowGroupItem* cell = Cell();
    ICameraShowUsage* usage = GetCameraShowUsage();
    if (success) {
        switch (kind) {
        case 0:
            if (cell) cell->SetPlayButtonState(true);
            break;
        case 2:
            usage->EndVideoShowOnlineTime(deviceId);
            usage->EndCameraWatch(deviceId);
            if (cell) {
                cell->SetPlayButtonState(false);
                cell->ShowTip(0, tr("Pause"));
            }
            break;
        case 1:
        case 3:
            if (cell) {
                cell->SetAudioButtonsEnabled(true);
                cell->SetListenButtonState(kind == 1);
            }
            break;
        default:
            break;
        }
        return;
    }
    if (kind != 1) return;
    if (cell) cell->SetAudioButtonsEnabled(true);
    ReportCameraListenFailure(ShowMgr(), deviceId, "CCameraShowLogicGroupItem", errorCode);
}

// Unlike the other reports, this one carries no device id and is not filtered.
void CCameraShowLogicGroupItem::OnNotAuthorized(bool infoKnown) {
    StopTimers();
    SetViewState(CameraShowNotSupport);
    if (Cell()) {
        if (auto* fail = static_cast<IUIVQVideoShowFailGroupItem*>(Cell()->GetChildInterface(1)))
            fail->SetStateText(CameraShowNotAuthorizedText("CCameraShowLogicGroupItem", infoKnown));
    }
    EndWatchingWithError(QStringLiteral("-200000"));
}

void CCameraShowLogicGroupItem::OnCameraOff(QString deviceId) {
    if (deviceId != DeviceId()) return;
    StopTimers();
    // The backend video is paused, not stopped, before the camera-off state shows.
    if (Record()) GetCameraShowBackend()->PauseVideo(Record());
    SetViewState(CameraShowCameraOff);
    EndWatchingWithError(QStringLiteral("-200001"));
}

// ---- queued effects of frames

void CCameraShowLogicGroupItem::slot_NotfiySuccess(unsigned int runMode) {
    // The state moved on (paused, failed, stopped) before this ran: nothing to show.
    if (m_iState != CameraShowPlaying || m_bStopped) return;
    const QString deviceId = DeviceId();
    VQ_LOG(L"LogicCameraShow.log", 0, "CCameraShowLogicGroupItem::slot_NotfiySuccess", "%s(cameraid=%s)",
           "video frame callback", deviceId.toUtf8().constData());

    // Pairs with the begins made in SetViewState(connecting): online and watch time start, the
    // link is recorded as a success and view-connect closes with result 0.
    ICameraShowUsage* usage = GetCameraShowUsage();
    usage->BeginVideoShowOnlineTime(deviceId);
    usage->BeginCameraWatch(deviceId);
    usage->AddVideoLinkResult(deviceId, 0, QString());
    usage->EndCameraViewConnect(deviceId, 0);
    const QString linkType = Record() ? Record()->m_strLinkType : QString();
    // The record is labelled with the size that OnVideoFrame stored, for example 1920x1080.
    usage->BeginVideoShowDurationDetail(
        deviceId, QStringLiteral("%1x%2").arg(m_iFrameWidth.load()).arg(m_iFrameHeight.load()), linkType, false);

    // The watchdog restarts for a full interval from the first frame.
    StartTimer(m_iNoVideoTimer, kNoVideoWatchdogMs);
    StartTimer(m_iDurationTimer, kDurationFlushMs);
    // OnVideoFrame changed only the atomic, so this call pushes playing to the cell and the
    // manager.
    SetViewState(CameraShowPlaying);
    if (IUIVQVideoShowGroupItem* cell = Cell()) {
        cell->ShowTip(1, CameraShowRunModeTip("CCameraShowLogicGroupItem", m_item.deviceInfo, static_cast<int>(runMode)));
        cell->SetCameraInfoText(linkType, Record() ? QString::fromStdString(Record()->m_strPBaseID) : QString(),
                                CameraShowP2PKindName(Record() ? Record()->m_eP2PType : -1));
    }
}

// Reads the latest run mode instead of one carried by the signal, so a burst of changes ends on
// the last one.
void CCameraShowLogicGroupItem::slot_FrameRunModeChanged() {
    if (m_iState == CameraShowPlaying && Cell())
        Cell()->ShowTip(1, CameraShowRunModeTip("CCameraShowLogicGroupItem", m_item.deviceInfo, m_iRunMode));
}

void CCameraShowLogicGroupItem::slot_VideoTimestampChanged(unsigned int timestamp) {
    // Stream timestamps are seconds since the epoch, shown as local date-time.
    if (Cell()) Cell()->UpdateTimeLabel(true, QDateTime::fromSecsSinceEpoch(static_cast<qint64>(timestamp)));
}

// The frame size fields were already set by OnVideoFrame. This only closes the duration record and
// opens one labelled with the new size.
void CCameraShowLogicGroupItem::slot_NotifyVideoResulotionChanged(unsigned int width, unsigned int height) {
    ICameraShowUsage* usage = GetCameraShowUsage();
    const QString deviceId = DeviceId();
    usage->EndVideoShowDurationDetail(deviceId);
    usage->BeginVideoShowDurationDetail(deviceId, QStringLiteral("%1x%2").arg(width).arg(height),
                                        Record() ? Record()->m_strLinkType : QString(), false);
}
