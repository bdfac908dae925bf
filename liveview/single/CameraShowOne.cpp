/*
 * Drives the single-camera live view page: the view logic (Logic()) pushes states, frames, play
 * and listen state, resolution, bit rate and SD-card record data in through the setters, and the
 * page's buttons call back into that logic or the interface lookup. A stacked widget switches
 * between the video render widget and the failure overlay, and a second one switches the bottom
 * bar between live controls and the SD-card timeline according to the play mode (0 live, 1 SD
 * card). The pause notice, pause advertisement, PTZ pad, toast, local-record tip and menus are
 * separate popups placed in screen coordinates over the video area, so every resize goes through
 * PlacePopups. The page keeps its own copy of the camera entry, and the PTZ pad reads it through a
 * pointer. SetCameraShowParam should come before SetCameraInfo, because SetCameraInfo's switch to
 * live mode reads that copy.
 */
#include "liveview/single/CameraShowOne.h"
#include "ui_CameraShowOne.h"

#include "camera/render/UICameraShowWidget.h"
#include "camera/showmgr/CameraShowMgr.h"
#include "camera/showmgr/CameraShowUsage.h"
#include "camera/showmgr/ICameraShowMgr.h"
#include "camera/showmgr/ILogicCameraShowOne.h"
#include "liveview/LiveViewResources.h"
#include "liveview/menus/MenuSelectValue.h"
#include "liveview/overlay/VideoShowFailTexts.h"
#include "liveview/overlay/VideoShowFailWidgetOne.h"
#include "liveview/ptz/UICameraPTZDirection.h"
#include "auxiliary/ads/UIADVideoPauseDlg.h"
#include "liveview/timeline/CameraShowSDCardControl.h"
#include "liveview/tips/UICameraShowTips.h"
#include "services/session/DeviceInfo.h"
#include "services/session/VQUserInfoMgr.h"
#include "shell/calendar/UICalendarSelectValidDateDlg.h"
#include "shell/chrome/FramelessChrome.h"
#include "shell/common/WidgetHelpers.h"
#include "shell/interface/ILogicCameraShowCloudStorage.h"
#include "shell/interface/IUIAlertMsgList.h"
#include "shell/interface/IUICloudStorageList.h"
#include "shell/interface/IUIDeviceList.h"
#include "shell/interface/IUIMain.h"
#include "shell/interface/IUIVQCameraVideoShowMain.h"
#include "shell/interface/IUIVQVideoShowMain.h"
#include "shell/interface/IVQInterface.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <set>

// The two event filters route resizes of the video page to PlaceOverlay and resizes of the
// top-left bar to UpdateNameWidth. Rendering starts here and stops only in the destructor. The
// bottom-left stack starts on the SD-card page (index 1) until SetCameraInfo switches it to live.
CCameraShowOne::CCameraShowOne(QWidget* parent) : QWidget(parent), ui(new Ui::CCameraShowOne) {
    InitLiveViewResources();
    ui->setupUi(this);
    ConnectSignals();
    ui->page_2->installEventFilter(this);
    ui->widget_videotop_left->installEventFilter(this);
    ui->pushButton_stopListen->hide();
    ui->pushButton_ShowNormal->hide();
    ui->pushButton_videoPlay->hide();
    ui->stackedWidget_videobottom_left->setCurrentIndex(1);
    ui->widget_video->StartVideoRender();
    ui->pushButton_duijiang->hide();
}

CUICameraShowWidget* CCameraShowOne::VideoWidget() const { return ui->widget_video; }
CVideoShowFailWidgetOne* CCameraShowOne::Overlay() const { return ui->widget_connecting; }
QWidget* CCameraShowOne::SDCardTimelinePage() const { return ui->page_SDCard; }
CCameraShowSDCardControl* CCameraShowOne::SDCardControl() const { return ui->widget_SDCardControl; }

// Popups are closed before the video render stops. Each Close* call clears its own pointer, so
// nothing is closed twice.
CCameraShowOne::~CCameraShowOne() {
    CloseInactivityNotice();
    ClosePauseAdvertisement();
    if (m_pPTZDirection) {
        // Deleted now: its stop command reads this page's entry.
        CUICameraPTZDirection* pad = m_pPTZDirection;
        // The pointer is cleared before the pad goes away, so the unchecking below finds no pad,
        // and its toggled slot only closes the toast.
        m_pPTZDirection = nullptr;
        pad->CloseDlg();
        delete pad;
    }
    ui->pushButton_PTZDirection->setChecked(false);
    CloseLocalRecordTip();
    CloseToast();
    ui->widget_video->StopVideoRender();
}

// These are string-based Qt connections, so a slot or signal name that does not match fails at run
// time with a warning, not at compile time.
void CCameraShowOne::ConnectSignals() {
    connect(ui->pushButton_mute, SIGNAL(clicked()), this, SLOT(slot_btnClickMute()));
    connect(ui->pushButton_stopListen, SIGNAL(clicked()), this, SLOT(slot_btnClickStopListen()));
    connect(ui->pushButton_ShowFullScreen, SIGNAL(clicked()), this, SLOT(slot_btnClickShowFullScreen()));
    connect(ui->pushButton_ShowNormal, SIGNAL(clicked()), this, SLOT(slot_btnClickShowNormal()));
    connect(ui->pushButton_videoclose, SIGNAL(clicked()), this, SLOT(slot_btnClickVideoClose()));
    connect(ui->pushButton_videoPlay, SIGNAL(clicked()), this, SLOT(slot_btnClickVideoPlay()));
    connect(ui->pushButton_videoPause, SIGNAL(clicked()), this, SLOT(slot_btnClickVideoPause()));
    connect(ui->pushButton_videoResolution, SIGNAL(clicked()), this, SLOT(slot_btnClickVideoResolution()));
    connect(ui->pushButton_PTZDirection, SIGNAL(toggled(bool)), this, SLOT(slot_btnTogglePTZDirection(bool)));
    connect(ui->widget_video, SIGNAL(signal_videoshowDoubleClick()), this, SLOT(slot_videoshowDoubleClick()));
    connect(ui->widget_connecting, SIGNAL(signal_videoshowDoubleClick()), this, SLOT(slot_videoshowDoubleClick()));
    connect(ui->pushButton_CloudStorage, SIGNAL(clicked()), this, SLOT(slot_btnClickCloudStorage()));
    connect(ui->pushButton_SDCard, SIGNAL(clicked()), this, SLOT(slot_btnClickSDCard()));
    connect(ui->pushButton_SDCardBackOff, SIGNAL(clicked()), this, SLOT(slot_btnClickSDCardBackOff()));
    connect(ui->pushButton_SDCard_Calendar, SIGNAL(clicked()), this, SLOT(slot_btnClickSDCardCalendar()));
    connect(ui->pushButton_changeSpeed, SIGNAL(clicked()), this, SLOT(slot_btnClickSDCardPlaySelectSpeed()));
    connect(ui->pushButton_localRecord, SIGNAL(clicked(bool)), this, SLOT(slot_btnClickLocalRecord(bool)));
    connect(ui->pushButton_snapCamera, SIGNAL(clicked()), this, SLOT(slot_btnClickSnapCamera()));
}

// ---- entry and interface ----

void CCameraShowOne::SetCameraShowParam(const STRU_CAMERASHOW_ITEM& item) {
    // The pad holds a pointer to this member, so a new entry assigned here is what an open pad
    // reads from then on.
    m_stCameraShowItem = item;
    ui->widget_SDCardControl->SetCameraShowItem(item);
    ui->widget_connecting->SetCameraShowItem(item);
}

// Index 0 is always the overlay. Index 2 is the PTZ pad only while it is open, so a caller must
// query again rather than keep the pointer. Any other index gives nullptr.
IVQInterface* CCameraShowOne::GetChildInterface(int index) {
    if (index == 0) return static_cast<IUIVQVideoShowFailOne*>(ui->widget_connecting);
    if (index == 2 && m_pPTZDirection) return static_cast<IUIVQVideoShowPTZDirection*>(m_pPTZDirection);
    return nullptr;
}

// The page deletes itself here, so the caller must not touch it after this call returns.
void CCameraShowOne::Release() {
    hide();
    delete this;
}

void CCameraShowOne::SetCameraInfo(const STRU_DEVICE_INFO& info) {
    // Only run-mode models get the PTZ button and its separator line.
    m_bSupportPTZ = info.IsRunModeModel();
    ui->pushButton_PTZDirection->setVisible(m_bSupportPTZ);
    ui->widget_Line->setVisible(m_bSupportPTZ);
    ui->label_videocameraname->setText(info.name);
    ui->label_videocameraname->setToolTip(info.name);
    // Resets the page to live mode, so this call needs the entry from SetCameraShowParam to be set
    // already.
    SetPlayMode(0);
    ui->widget_SDCardControl->SetPlaying(true);
    ui->widget_connecting->LoadBackgroundImage(info.hasPincode);
}

void CCameraShowOne::ClearVideo() { ui->widget_video->ClearVideoFrame(); }

void CCameraShowOne::UpdatePopupGeometry() { PlacePopups(); }

void CCameraShowOne::SetShowState(const STRU_CAMERASHOW_STATE& state) {
    const int s = state.state;
    // States outside 0..11 and the no-change state leave the page untouched.
    if (s < 0 || s > 11 || s == CameraShowNoChange) return;

    // A pause keeps the advertisement and a countdown keeps the inactivity notice. Every other
    // state closes all three transient popups, including the pad.
    switch (s) {
    case CameraShowPaused:
        CloseInactivityNotice();
        ClosePTZPad();
        break;
    case CameraShowPauseCountdown:
        ClosePauseAdvertisement();
        ClosePTZPad();
        break;
    default: CloseTransientPopups(); break;
    }

    if (s == CameraShowPlaying) {
        ui->widget_video->SetShowOverlay(true);
        ui->stackedWidget_video->setCurrentIndex(0);
        return;
    }
    if (s == CameraShowPauseCountdown) {
        ui->stackedWidget_video->setCurrentIndex(0);
        ShowInactivityNotice(state.text);
        return;
    }

    // The overlay's side of the state, then the page's.
    ui->stackedWidget_video->setCurrentIndex(1);
    // The overlay applies its own part of the state first. Its result tells whether the last video
    // frame should become its background.
    const CVideoShowFailWidgetOne::STRU_VIEW_STATE_RESULT result = ui->widget_connecting->ShowViewState(state);
    switch (s) {
    case CameraShowConnecting:
    case CameraShowConnectProgress: ShowTip(0, tr("Connecting")); break;
    case CameraShowWaitPinCode: ShowTip(0, tr("disconnected")); break;
    case CameraShowConnectFail: ShowTip(0, state.offline ? tr("Offline") : tr("Unable to connect")); break;
    case CameraShowNotSupport: ShowTip(0, tr("not support")); break;
    case CameraShowCameraOff: ShowTip(0, tr("off")); break;
    case CameraShowPaused: ShowTip(0, tr("Pause")); break;
    case CameraShow4GNotPlayable: ShowTip(0, tr("Unable to connect")); break;
    default: break;
    }
    // A 4G camera gets its frame background whatever the record says.
    if (result.captureFrame && (state.useFrame || s == CameraShow4GNotPlayable)) ApplyFrameBackground();

    // ShowPauseAdvertisement replaces any advertisement already open, so each paused state brings
    // a fresh one.
    if (s == CameraShowPaused) ShowPauseAdvertisement();
    // This method never re-enables these controls; that takes later SetControlsEnabled or
    // SetButtonState calls.
    if (s == CameraShow4GNotPlayable) {
        ui->pushButton_SDCardBackOff->hide();
        ui->pushButton_SDCard_Calendar->hide();
        ui->pushButton_changeSpeed->hide();
        ui->page_SDCard->hide();
        ui->pushButton_snapCamera->setEnabled(false);
        SetControlsEnabled(false);
        ui->pushButton_SDCard->setEnabled(false);
        ui->pushButton_CloudStorage->setEnabled(false);
    }
}

void CCameraShowOne::SaveLastFrame() { liveview::SaveLastVideoFrame(ui->widget_video, m_stCameraShowItem.DeviceId()); }

// Outside live mode the timeline control shows the play state, and the live play and pause buttons
// are left alone.
void CCameraShowOne::SetPlayState(bool playing) {
    if (m_nPlayMode != 0) {
        ui->widget_SDCardControl->SetPlaying(playing);
        return;
    }
    ui->pushButton_videoPause->setVisible(playing);
    ui->pushButton_videoPlay->setVisible(!playing);
}

void CCameraShowOne::SetListenState(bool listening) {
    ui->pushButton_stopListen->setVisible(listening);
    ui->pushButton_mute->setVisible(!listening);
}

void CCameraShowOne::ShowConnectProgress(int percent) {
    // For example, at 42 the text reads "Establishing a secure channel...42%": the last percent
    // sign has no digit after it, so arg leaves it as a literal.
    ui->widget_connecting->SetConnectingText(
        QString("%1%2%").arg(tr("Establishing a secure channel...")).arg(percent));
}

void CCameraShowOne::ShowTip(int style, const QString& text) {
    static const char* const kStyles[] = {"rgb(80,80,80)", "rgb(255, 255, 255)", "rgb(255,255,255)",
                                          "rgb(29, 187, 173)", "rgb(255,255,255)", "rgb(255, 144, 29)",
                                          "rgb(255,255,255)", "rgb(39, 149, 209)"};
    // Styles 0 to 3 each take one pair from the table, text colour first and background second.
    // For example, style 2 takes entries 4 and 5: white text on an orange background. Any other
    // style clears the sheet back to the label's default.
    if (style >= 0 && style <= 3) {
        ui->label_camerastate->setStyleSheet(
            QString("QLabel{color: %1; background-color: %2; font-family: \"微软雅黑\"; font-size: 11px;"
                    " border-radius: 5px; padding-left: 5px; padding-right: 5px;}")
                .arg(QLatin1String(kStyles[style * 2]), QLatin1String(kStyles[style * 2 + 1])));
    } else {
        ui->label_camerastate->setStyleSheet(QString());
    }
    ui->label_camerastate->setText(text);
    // The badge width is counted even if the label is hidden, since false is passed.
    UpdateNameWidth(false);
}

void CCameraShowOne::SetControlsEnabled(bool enable) {
    ui->pushButton_mute->setEnabled(enable);
    ui->pushButton_stopListen->setEnabled(enable);
    // The resolution button stays disabled while recording, whatever enable says.
    ui->pushButton_videoResolution->setEnabled(enable && !IsRecording());
    ui->pushButton_PTZDirection->setEnabled(enable && m_bSupportPTZ);
    // Disabling also hides the time label and its separator.
    if (!enable) UpdateTimeLabel(false, QDateTime());
    ui->pushButton_snapCamera->setEnabled(enable);
    // A recording in progress keeps the record button enabled so that it can still be stopped.
    ui->pushButton_localRecord->setEnabled(IsRecording() ? true : enable);
}

void CCameraShowOne::SetPlayPauseEnabled(bool enable) {
    ui->pushButton_videoPlay->setEnabled(enable);
    ui->pushButton_videoPause->setEnabled(enable);
}

void CCameraShowOne::SetResolution(int resolution) {
    // The value is kept so that returning to live mode can restore the button's visibility. Values
    // 1 to 3 set its text, and 4 hides it. Any other value keeps the old text and shows the
    // button.
    m_nVideoResolution = resolution;
    switch (resolution) {
    case 1: ui->pushButton_videoResolution->setText(tr("Auto")); break;
    case 2: ui->pushButton_videoResolution->setText(tr("SD")); break;
    case 3: ui->pushButton_videoResolution->setText(tr("HD")); break;
    default: break;
    }
    ui->pushButton_videoResolution->setVisible(resolution != 4);
}

void CCameraShowOne::ShowCommonTip(const QString& text, int milliseconds) {
    // The toast is created on first use and reused after that; only its text and hide timer
    // change.
    EnsureToast()->ShowText(text);
    RevealToast(milliseconds);
}

void CCameraShowOne::ShowSeekTip(const QDateTime& time, bool forward, bool atLimit) {
    EnsureToast()->ShowSeekTime(time, forward, atLimit);
    // Seek tips always hide after 1500 ms.
    RevealToast(1500);
}

void CCameraShowOne::SetBitRate(int bitRate) { ui->widget_video->SetBitRate(bitRate); }

void CCameraShowOne::UpdateTimeLabel(bool show, const QDateTime& time) {
    if (!show) {
        ui->label_time->hide();
        ui->widget_TopLine->hide();
    } else {
        ui->label_time->show();
        ui->widget_TopLine->show();
        // For example, "14:05:09 live" in live mode, or with the playback word in mode 1.
        ui->label_time->setText(time.toString("hh:mm:ss") + QLatin1Char(' ') +
                               (m_nPlayMode == 1 ? tr("Playback") : tr("live")));
    }
    UpdateNameWidth(false);
}

// ---- SD-card playback mode: the switch between live and SD card, the timeline's side ----

void CCameraShowOne::SetSDCardCursorTime(const QDateTime& time) { ui->widget_SDCardControl->SetCursorTime(time); }
void CCameraShowOne::SetSDCardDateText(const QString& text) { ui->pushButton_SDCard_Calendar->setText(text); }
void CCameraShowOne::SetSDCardRecordInfo(const QMap<QDateTime, uint>& batch, bool last) {
    ui->widget_SDCardControl->SetRecordInfo(batch, last);
}
void CCameraShowOne::ClearSDCardRecordInfo() { ui->widget_SDCardControl->ClearRecordInfo(); }

void CCameraShowOne::SetPlayMode(int mode) {
    // The mode is stored even when it is neither 0 nor 1, but the controls are then left as they
    // are.
    m_nPlayMode = mode;
    if (mode != 0 && mode != 1) return;
    const bool sd = mode == 1;
    ui->pushButton_localRecord->setVisible(!sd);
    ui->pushButton_snapCamera->setVisible(!sd);
    // The speed button appears only in SD-card mode, and only for models that support speeds.
    const bool speeds = m_stCameraShowItem.deviceInfo.IsSDCardSpeedModel();
    ui->pushButton_changeSpeed->setVisible(sd && speeds);
    if (sd) {
        ui->pushButton_changeSpeed->setEnabled(speeds);
        ui->pushButton_changeSpeed->setText(tr("speed"));
    }
    ui->stackedWidget_videobottom_left->setCurrentIndex(sd ? 1 : 0);
    ui->pushButton_SDCard->setVisible(!sd);
    ui->pushButton_CloudStorage->setVisible(!sd);
    ui->pushButton_SDCard_Calendar->setVisible(sd);
    ui->pushButton_SDCardBackOff->setVisible(sd);
    ui->pushButton_videoclose->setVisible(!sd);
    if (!sd) {
        ui->pushButton_videoResolution->setVisible(m_nVideoResolution != 4);
        STRU_DEVICE_INFO device;
        // In live mode the PTZ button is shown only when the user info manager knows the device
        // and reports it as a run-mode model.
        if (CVQUserInfoMgr::GetInstance()->GetDeviceInfo(m_stCameraShowItem.DeviceId(), &device) &&
            device.IsRunModeModel()) {
            ui->pushButton_PTZDirection->show();
            ui->widget_Line->show();
        }
        return;
    }
    ui->pushButton_PTZDirection->hide();
    ui->widget_Line->hide();
    // Entering SD-card mode puts the timeline cursor at today's midnight and closes the notice,
    // advertisement and PTZ pad.
    ui->widget_SDCardControl->SetCursorTime(QDateTime(QDate::currentDate(), QTime(0, 0)));
    CloseInactivityNotice();
    ClosePauseAdvertisement();
    ClosePTZPad();
}

void CCameraShowOne::SetButtonState(uint flags, bool enable) {
    // Each bit in flags selects one control or group, so one call can change several; for example
    // 0x1|0x8 with false disables the SD-card button and the calendar. Bits that are not set are
    // left untouched.
    const STRU_DEVICE_INFO& device = m_stCameraShowItem.deviceInfo;
    // The SD-card button also needs the device to permit operation.
    if (flags & 0x1) ui->pushButton_SDCard->setEnabled(enable && device.IsOperatePermitted());
    if (flags & 0x2) ui->widget_SDCardControl->SetPartsEnabled(CCameraShowSDCardControl::PartPlayPause, enable);
    if (flags & 0x4) ui->widget_SDCardControl->SetPartsEnabled(CCameraShowSDCardControl::PartWholeBar, enable);
    if (flags & 0x8) ui->pushButton_SDCard_Calendar->setEnabled(enable);
    if (flags & 0x10) ui->pushButton_videoResolution->setEnabled(enable && !IsRecording());
    if (flags & 0x20) {
        // The listen buttons work only at speed 1. With no logic attached, the speed counts as
        // normal.
        const bool normalSpeed = Logic() ? Logic()->GetPlaySpeed() == 1 : true;
        ui->pushButton_mute->setEnabled(enable && normalSpeed);
        ui->pushButton_stopListen->setEnabled(enable && normalSpeed);
        ui->pushButton_snapCamera->setEnabled(enable);
        ui->pushButton_localRecord->setEnabled(IsRecording() ? true : enable);
    }
    if (flags & 0x40) ui->pushButton_SDCardBackOff->setEnabled(enable);
    if (flags & 0x80) ui->pushButton_CloudStorage->setEnabled(enable);
    if (flags & 0x100) ui->widget_SDCardControl->SetPartsEnabled(CCameraShowSDCardControl::PartRuler, enable);
    if (flags & 0x200) ui->pushButton_changeSpeed->setEnabled(enable);
}

bool CCameraShowOne::IsSDCardRecordListEmpty() { return ui->widget_SDCardControl->IsRecordListEmpty(); }
QDateTime CCameraShowOne::GetSDCardDayStartTime(const QDate& day) {
    return ui->widget_SDCardControl->GetFirstRecordTimeOfDay(day);
}
int CCameraShowOne::GetSDCardDayRecordSeconds(const QDate& day) {
    return ui->widget_SDCardControl->GetRecordedSecondsOfDay(day);
}

void CCameraShowOne::OnSDCardKeyboard(int key, bool pressed) {
    // Keys are handled only in SD-card mode. Keys 0 and 1 act on press only, while 2 (rewind) and
    // 3 (fast forward) act on both press and release.
    if (m_nPlayMode != 1) return;
    CCameraShowSDCardControl* bar = ui->widget_SDCardControl;
    switch (key) {
    case 0:
        if (pressed) bar->slot_btnClickLarge();
        break;
    case 1:
        if (pressed) bar->slot_btnClickSmall();
        break;
    case 2:
    case 3:
        if (pressed) {
            key == 2 ? bar->PressRewind() : bar->PressFastForward();
        } else {
            // The usage count is taken on release only, so one hold counts once.
            GetCameraShowUsage()->AddEventCount(QStringLiteral("SDCardControlKeyboard"));
            key == 2 ? bar->ReleaseRewind() : bar->ReleaseFastForward();
        }
        break;
    default: break;
    }
}

void CCameraShowOne::ShowSDCardCalendar() {
    // The calendar opens only while the logic reports SD-card mode.
    if (!Logic() || Logic()->GetPlayMode() != 1) return;
    std::set<QDate> dates;
    ui->widget_SDCardControl->GetRecordDates(dates);
    QMap<QDate, int> days;
    // Each day that has records is marked with 1, the only value used.
    for (const QDate& day : dates) days.insert(day, 1);
    // On the heap: closing every view while the dialog runs deletes this page and the dialog.
    QPointer<CUICalendarSelectValidDateSDCard> dialog = new CUICalendarSelectValidDateSDCard(days, this);
    QPointer<CCameraShowOne> self(this);
    QWidget* reference = nullptr;
    if (auto* main = QueryInterface<IUIVQCameraVideoShowMain>(GetInterfaceMgr()))
        if (main->IsFullScreen()) reference = main->GetPageContainer(0);
    const QRect at = GetCenterShowRect(dialog, reference);
    // An empty rectangle leaves the dialog at its own default geometry.
    if (!at.isEmpty()) dialog->setGeometry(at);
    dialog->exec();
    // If the page or the dialog was deleted during exec, nothing more is done.
    if (!self || !dialog) return;
    const QDate chosen = dialog->GetSelectDate();
    // The dialog is parented to this page, so without this each call would leave one more dialog
    // alive until the page is deleted.
    delete dialog.data();
    if (!chosen.isValid() || !Logic()) return;
    const QDateTime start = GetSDCardDayStartTime(chosen);
    // A valid date without a first record time gives an invalid start, and playback is then not
    // started.
    if (start.isValid()) Logic()->PlaySDCardRecord(start);
}

int CCameraShowOne::GetSDCardScale() { return ui->widget_SDCardControl->GetScale(); }

bool CCameraShowOne::IsCursorOnPauseNotice() {
    // The notice is placed in screen coordinates, the same space QCursor::pos uses.
    return m_pNotifyPauseVideo && m_pNotifyPauseVideo->geometry().contains(QCursor::pos());
}

// ---- local recording: the record button unchecks itself and no recorder reports here ----

// OnLocalRecordDuration, OnLocalRecordError and ConfirmLeaveWhileRecording: CameraShowOneRecord.cpp

void CCameraShowOne::ShowVideoFrame(const uchar* i420, uint length, int width, int height) {
    // length is narrowed to int for the render widget.
    ui->widget_video->ShowVideoFrame(i420, static_cast<int>(length), width, height);
}

void CCameraShowOne::ShowSharedVideoFrame(const uchar* i420, uint length, int width, int height,
                                       const I420Layout& layout, std::shared_ptr<const void> keeper) {
    // The keeper is moved on to the widget together with the frame pointer and layout.
    ui->widget_video->ShowVideoFrame(i420, static_cast<int>(length), width, height, layout, std::move(keeper));
}

void CCameraShowOne::SetCameraInfoText(const QString& first, const QString& second, const QString& third) {
    ui->widget_video->SetCameraInfoText(first, second, third);
}

void CCameraShowOne::ToggleCameraInfoText() { ui->widget_video->ToggleShowCameraInfo(); }

// ---- common steps of the view states ----

void CCameraShowOne::CloseTransientPopups() {
    // The toast and the local-record tip are not part of this set and stay open.
    ClosePauseAdvertisement();
    CloseInactivityNotice();
    ClosePTZPad();
}

void CCameraShowOne::CloseInactivityNotice() {
    // The pointer is cleared after CloseDlg, so the next Show* call creates a new popup and the
    // Place* calls skip it until then.
    if (!m_pNotifyPauseVideo) return;
    m_pNotifyPauseVideo->CloseDlg();
    m_pNotifyPauseVideo = nullptr;
}

void CCameraShowOne::ClosePauseAdvertisement() {
    if (!m_pADVideoPause) return;
    m_pADVideoPause->CloseDlg();
    m_pADVideoPause = nullptr;
}

void CCameraShowOne::ClosePTZPad() {
    if (m_pPTZDirection) {
        m_pPTZDirection->CloseDlg();
        m_pPTZDirection = nullptr;
    }
    // Unchecking closes the toast as well (slot_btnTogglePTZDirection).
    ui->pushButton_PTZDirection->setChecked(false);
}

CUICameraVideoShowCommonTip* CCameraShowOne::EnsureToast() {
    if (!m_pCommonTip) {
        m_pCommonTip = new CUICameraVideoShowCommonTip(this);
        // The connection is made once, when the toast is created; its self-destroy request goes
        // through CloseToast, which clears the pointer.
        connect(m_pCommonTip, SIGNAL(signal_DestoryMe()), this, SLOT(slot_DestoryUICommonTip()));
    }
    return m_pCommonTip;
}

// Callers must call EnsureToast first, because this dereferences m_pCommonTip without a check.
void CCameraShowOne::RevealToast(int milliseconds) {
    PlaceToast();
    m_pCommonTip->StartHideTimer(milliseconds);
    m_pCommonTip->show();
}

void CCameraShowOne::CloseToast() {
    if (!m_pCommonTip) return;
    m_pCommonTip->CloseDlg();
    m_pCommonTip = nullptr;
}

void CCameraShowOne::ShowOverlayPage(int page) {
    ui->stackedWidget_video->setCurrentIndex(1);
    ui->widget_connecting->ShowStatePage(page);
}

void CCameraShowOne::ApplyFrameBackground() {
    const QImage image = liveview::MaskedVideoFrame(ui->widget_video);
    // A null image leaves the overlay's previous background as it was.
    if (!image.isNull()) ui->widget_connecting->SetBackgroundImage(image);
}

bool CCameraShowOne::MayShowPopups() const {
    // With no main interface found, the main-window check is skipped and only the page's own
    // visibility counts.
    if (auto* main = QueryInterface<IUIMain>(GetInterfaceMgr()))
        if (!main->IsMainWindowShown()) return false;
    // A child of a native window is never marked mapped itself: its window is.
    return isVisible() && (testAttribute(Qt::WA_Mapped) || window()->testAttribute(Qt::WA_Mapped));
}

void CCameraShowOne::ShowInactivityNotice(const QString& countdown) {
    // The notice is built and shown only once per countdown; later calls only update its text and
    // position. If popups may not be shown yet, showEvent shows it later.
    if (!m_pNotifyPauseVideo) {
        m_pNotifyPauseVideo = new CUICameraShowNotifyPauseVideo(this);
        connect(m_pNotifyPauseVideo, SIGNAL(signal_btnClickPause()), this, SLOT(slot_notifypausebtnClickPause()));
        connect(m_pNotifyPauseVideo, SIGNAL(signal_btnClickContinueWatch()), this,
                SLOT(slot_notifypausebtnClickContinueWatch()));
        if (MayShowPopups()) m_pNotifyPauseVideo->show();
    }
    m_pNotifyPauseVideo->SetCountdownText(countdown);
    PlaceInactivityNotice();
}

void CCameraShowOne::ShowPauseAdvertisement() {
    ClosePauseAdvertisement();
    m_pADVideoPause = new CUIADVideoPauseDlg(this);
    connect(m_pADVideoPause, SIGNAL(signal_closeMe()), this, SLOT(slot_UIADClose()));
    // If no advertisement loads, the new dialog is closed at once and the pointer is cleared.
    // Unlike the notice, it is shown only here and not again by showEvent.
    if (m_pADVideoPause->LoadAD()) {
        PlacePauseAdvertisement();
        if (MayShowPopups()) m_pADVideoPause->show();
    } else {
        ClosePauseAdvertisement();
    }
}

// ---- placement ----

QRect CCameraShowOne::VideoAreaGlobal() const {
    // Popups are positioned with this screen-space rectangle of the video stack, so they follow
    // the video wherever the page sits.
    return QRect(ui->stackedWidget_video->mapToGlobal(QPoint(0, 0)), ui->stackedWidget_video->size());
}

QRect CCameraShowOne::TopCentreOfVideo(QSize size, int below) const {
    const QRect v = VideoAreaGlobal();
    // For example, with the video at (100, 200) and 640 wide, a 200 by 40 tip with below 0 lands
    // at (320, 200).
    return QRect(QPoint(v.x() + (v.width() - size.width()) / 2, v.y() + below), size);
}

void CCameraShowOne::PlacePopups() {
    PlaceInactivityNotice();
    PlacePauseAdvertisement();
    PlacePTZPad();
    PlaceLocalRecordTip();
    PlaceToast();
}

void CCameraShowOne::PlaceInactivityNotice() {
    if (!m_pNotifyPauseVideo) return;
    m_pNotifyPauseVideo->setGeometry(TopCentreOfVideo(m_pNotifyPauseVideo->GetTipSize(), 0));
}

void CCameraShowOne::PlacePauseAdvertisement() {
    if (!m_pADVideoPause) return;
    const QRect v = VideoAreaGlobal();
    const QSize size = m_pADVideoPause->GetADSize();
    // The advertisement is centred on both axes of the video area.
    m_pADVideoPause->setGeometry(v.x() + (v.width() - size.width()) / 2, v.y() + (v.height() - size.height()) / 2,
                                 size.width(), size.height());
}

void CCameraShowOne::PlacePTZPad() {
    if (!m_pPTZDirection) return;
    const QRect v = VideoAreaGlobal();
    const QSize size = m_pPTZDirection->size();
    // The pad sits 36 px in from the video's left and bottom edges. For example, a 120 by 120 pad
    // over a video at (0, 0) of 640 by 360 lands at (36, 204).
    m_pPTZDirection->setGeometry(v.x() + 36, v.y() + v.height() - 36 - size.height(), size.width(), size.height());
}

void CCameraShowOne::PlaceToast() {
    if (!m_pCommonTip) return;
    int below = 0;
    // With the notice open, the toast is stacked 5 px below it; a notice 30 px tall gives below =
    // 35.
    if (m_pNotifyPauseVideo) below += 5 + m_pNotifyPauseVideo->height();
    m_pCommonTip->setGeometry(TopCentreOfVideo(m_pCommonTip->GetTipSize(), below));
}

void CCameraShowOne::UpdateNameWidth(bool badgeCountsOnlyWhenVisible) {
    int width = ui->widget_videotop_left->width();
    // Resize passes true so a hidden badge is not counted; the other callers pass false and always
    // subtract it.
    if (!badgeCountsOnlyWhenVisible || !ui->label_camerastate->isHidden())
        width -= ui->label_camerastate->sizeHint().width();
    if (!ui->label_time->isHidden()) width -= ui->label_time->sizeHint().width();
    // For example, a width of 300 with a 60 px badge and a 70 px time gives 300 - 60 - 70 - 12 =
    // 158. qMax keeps the result from going negative.
    ui->label_videocameraname->setMaximumWidth(qMax(0, width - 12));
}

void CCameraShowOne::PlaceOverlay() {
    const int w = ui->page_2->width();
    const int h = ui->page_2->height();
    // A page with zero width or height is skipped, which also avoids dividing by zero.
    if (w <= 0 || h <= 0) return;
    const float ratio = float(w) / float(h);
    const float k169 = 1.7777778f;
    // The overlay is fitted to the largest centred 16:9 box. A 1000 by 400 page is wider than 16:9
    // and gets a box int(400 * 1.7777778) = 711 wide at x = 144. An 800 by 600 page gets a box 800
    // * 9 / 16 = 450 tall at y = 75.
    if (ratio > k169) {
        const int width = int(float(h) * k169);
        ui->widget_connecting->setGeometry((w - width) / 2, 0, width, h);
    } else {
        const int height = w * 9 / 16;
        ui->widget_connecting->setGeometry(0, (h - height) / 2, w, height);
    }
}

void CCameraShowOne::SetFullScreenButtons(bool fullScreen) {
    ui->pushButton_ShowFullScreen->setVisible(!fullScreen);
    ui->pushButton_ShowNormal->setVisible(fullScreen);
}

// The record button's checked state is the only record of whether a local recording is running.
bool CCameraShowOne::IsRecording() const { return ui->pushButton_localRecord->isChecked(); }

// ---- events ----

bool CCameraShowOne::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize) {
        if (watched == ui->page_2)
            PlaceOverlay();
        else if (watched == ui->widget_videotop_left)
            UpdateNameWidth(true);
    }
    // Events are only observed here and always passed on.
    return QWidget::eventFilter(watched, event);
}

void CCameraShowOne::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The popups use screen coordinates, so they are placed again whenever the page changes size.
    PlacePopups();
}

void CCameraShowOne::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (auto* pane = QueryInterface<IUIVQVideoShowMain>(GetInterfaceMgr())) SetFullScreenButtons(pane->IsFullScreen());
    // Only the notice and the record tip come back with the page, mirroring hideEvent.
    if (m_pNotifyPauseVideo) {
        PlaceInactivityNotice();
        m_pNotifyPauseVideo->show();
    }
    if (m_pLocalRecordTip) {
        PlaceLocalRecordTip();
        m_pLocalRecordTip->show();
    }
}

void CCameraShowOne::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (m_pNotifyPauseVideo) m_pNotifyPauseVideo->hide();
    if (m_pLocalRecordTip) m_pLocalRecordTip->hide();
}

void CCameraShowOne::changeEvent(QEvent* event) {
    // retranslateUi resets only the texts that come from the form. Texts set in code, such as the
    // resolution and the tips, stay until they are set again.
    if (event->type() == QEvent::LanguageChange) ui->retranslateUi(this);
    QWidget::changeEvent(event);
}

// ---- slots ----

void CCameraShowOne::slot_btnClickMute() {
    // The mute button is shown while not listening, so clicking it asks the logic to start
    // listening; SetListenState then swaps the two buttons.
    if (Logic()) Logic()->SetListen(true);
}

void CCameraShowOne::slot_btnClickStopListen() {
    if (Logic()) Logic()->SetListen(false);
}

void CCameraShowOne::slot_btnClickShowFullScreen() {
    if (auto* main = QueryInterface<IUIVQCameraVideoShowMain>(GetInterfaceMgr()))
        if (!main->IsFullScreen()) main->SetFullScreen(true);
    // The button state changes even when no main interface is found.
    SetFullScreenButtons(true);
}

void CCameraShowOne::slot_btnClickShowNormal() {
    if (auto* main = QueryInterface<IUIVQCameraVideoShowMain>(GetInterfaceMgr()))
        if (main->IsFullScreen()) main->SetFullScreen(false);
    SetFullScreenButtons(false);
}

void CCameraShowOne::slot_videoshowDoubleClick() {
    auto* main = QueryInterface<IUIVQCameraVideoShowMain>(GetInterfaceMgr());
    if (!main) return;
    // A double-click on either the video or the overlay toggles full screen.
    const bool enter = !main->IsFullScreen();
    main->SetFullScreen(enter);
    SetFullScreenButtons(enter);
}

void CCameraShowOne::slot_btnClickVideoClose() {
    // The event is recorded before the confirmation, so closes that are cancelled are counted too.
    GetCameraShowUsage()->AddEventResult(QStringLiteral("btnClickVideoStop"), true);
    if (!ConfirmLeaveWhileRecording()) return;
    // Closing every view deletes this page: nothing below touches it.
    if (ICameraShowMgr* mgr = GetCameraShowMgr()) mgr->CloseAllCameraShow(false);
    IVQInterfaceMgr* lookup = GetInterfaceMgr();
    if (auto* list = QueryInterface<IUIDeviceList>(lookup)) list->ClearSelection();
    if (auto* alerts = QueryInterface<IUIAlertMsgList>(lookup))
        if (alerts->HasCurrentAlertMsg(false)) alerts->ShowAlertMsgPage();
}

void CCameraShowOne::slot_btnClickVideoPlay() {
    if (Logic()) Logic()->Resume();
}

void CCameraShowOne::slot_btnClickVideoPause() {
    if (Logic()) Logic()->UserPause();
}

void CCameraShowOne::slot_btnClickVideoResolution() {
    // Any earlier menu is closed first, so at most one resolution menu exists at a time.
    if (m_pMenuResolution) {
        m_pMenuResolution->CloseDlg();
        m_pMenuResolution = nullptr;
    }
    m_pMenuResolution = new CMenuSelectVideoResolution(this);
    m_pMenuResolution->SetCurrentResolution(ui->pushButton_videoResolution->text());
    m_pMenuResolution->setGeometry(
        QRect(ui->pushButton_videoResolution->mapToGlobal(QPoint(-5, -80)), QSize(50, 80)));
    m_pMenuResolution->show();
    m_pMenuResolution->activateWindow();
    connect(m_pMenuResolution, SIGNAL(signal_SelectResult(int)), this, SLOT(slot_videoResulotionSelectResult(int)));
}

void CCameraShowOne::slot_videoResulotionSelectResult(int result) {
    if (m_pMenuResolution) {
        m_pMenuResolution->CloseDlg();
        m_pMenuResolution = nullptr;
    }
    // Only results 1 to 3 reach the logic; any other result just closes the menu.
    if (result >= 1 && result <= 3 && Logic()) Logic()->SetVideoResolution(result);
}

void CCameraShowOne::slot_btnTogglePTZDirection(bool checked) {
    if (checked) {
        if (!m_pPTZDirection) {
            // The pad gets a pointer to this page's own entry, which outlives it because the
            // destructor deletes the pad first.
            m_pPTZDirection = new CUICameraPTZDirection(&m_stCameraShowItem, this);
            PlacePTZPad();
            m_pPTZDirection->show();
        }
        return;
    }
    // Unchecking closes the pad and the toast.
    if (m_pPTZDirection) {
        m_pPTZDirection->CloseDlg();
        m_pPTZDirection = nullptr;
    }
    CloseToast();
}

void CCameraShowOne::slot_DestoryUICommonTip() { CloseToast(); }

void CCameraShowOne::slot_UIADClose() { ClosePauseAdvertisement(); }

void CCameraShowOne::slot_notifypausebtnClickPause() {
    // The Pause choice passes true to stop the countdown, and Continue passes false.
    if (Logic()) Logic()->StopAutoPauseCountdown(true);
}

void CCameraShowOne::slot_notifypausebtnClickContinueWatch() {
    if (Logic()) Logic()->StopAutoPauseCountdown(false);
}

void CCameraShowOne::slot_btnClickCloudStorage() {
    GetCameraShowUsage()->SendEvent(QStringLiteral("btnClickCameraLiveToCloudStorageWatch"), QString());
    if (!ConfirmLeaveWhileRecording()) return;
    // Switching the pane's page or closing the views may delete this page: work on copies.
    const STRU_DEVICE_INFO device = m_stCameraShowItem.deviceInfo;
    // The global flag is copied only when the entry has a parameter record.
    if (m_stCameraShowItem.pParam) g_bLiveHadVideo = m_stCameraShowItem.pParam->hasReceivedVideo;
    IVQInterfaceMgr* lookup = GetInterfaceMgr();
    if (auto* cloud = QueryInterface<ILogicCameraShowCloudStorage>(lookup)) cloud->StartForDevice(device, true);
    if (auto* list = QueryInterface<IUICloudStorageList>(lookup)) list->SelectCloudStorageItem(device.uid);
    if (auto* pane = QueryInterface<IUIVQVideoShowMain>(lookup)) pane->SetPage(3);
    if (ICameraShowMgr* mgr = GetCameraShowMgr()) mgr->CloseAllCameraShow(true);
}

void CCameraShowOne::slot_btnClickSDCard() {
    // The mode switch goes through the logic, and only after any running recording is confirmed to
    // be left.
    if (ConfirmLeaveWhileRecording() && Logic()) Logic()->SetPlayMode(1);
}

void CCameraShowOne::slot_btnClickSDCardBackOff() {
    if (Logic()) Logic()->SetPlayMode(0);
}

void CCameraShowOne::slot_btnClickSDCardCalendar() { ShowSDCardCalendar(); }

void CCameraShowOne::slot_btnClickSDCardPlaySelectSpeed() {
    if (m_pMenuSDCardSpeed) {
        m_pMenuSDCardSpeed->CloseDlg();
        m_pMenuSDCardSpeed = nullptr;
    }
    // As with the resolution menu, at most one speed menu exists, placed 80 px above its button
    // and 40 px tall.
    m_pMenuSDCardSpeed = new CMenuSelectSDCardPlaySpeed(this);
    m_pMenuSDCardSpeed->SetCurrentSpeed(Logic() ? Logic()->GetPlaySpeed() : 1);
    m_pMenuSDCardSpeed->setGeometry(QRect(ui->pushButton_changeSpeed->mapToGlobal(QPoint(-5, -80)), QSize(50, 40)));
    m_pMenuSDCardSpeed->show();
    m_pMenuSDCardSpeed->activateWindow();
    connect(m_pMenuSDCardSpeed, SIGNAL(signal_SelectResult(int)), this, SLOT(slot_SDCardPlaySelectSpeedResult(int)));
}

void CCameraShowOne::slot_SDCardPlaySelectSpeedResult(int speed) {
    if (m_pMenuSDCardSpeed) {
        m_pMenuSDCardSpeed->CloseDlg();
        m_pMenuSDCardSpeed = nullptr;
    }
    // A speed of zero or less, or no logic, only closes the menu.
    if (speed <= 0 || !Logic()) return;
    Logic()->SetPlaySpeed(speed);
    // The listen buttons work only at normal speed.
    SetButtonState(0x20, speed == 1);
    // The label is read back from the logic, for example "2X".
    ui->pushButton_changeSpeed->setText(QString("%1X").arg(Logic()->GetPlaySpeed()));
}

// slot_btnClickLocalRecord, slot_btnClickSnapCamera and the recording tip's slots:
// CameraShowOneRecord.cpp
