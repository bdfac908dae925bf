/*
 * Shows one alert: ShowAlertMsg resets the page, asks the alert logic for the clip and, when there
 * are several pictures, builds a thumbnail strip whose item 0 stands for the clip. Download and
 * picture results set m_state or strip item states, and UpdateStateView turns these into the video
 * page or the state overlay. Once the clip is ready StartPlay opens a player on the local file;
 * its thread callbacks come back as signals to GUI-thread slots, which ignore reports of deleted
 * players. Buttons, slider, keys and double clicks drive play, seek, mute, navigation, delete,
 * save-as and full screen.
 */
#include "alertmsg/ui/UIVideoShowAlertMsg.h"
#include "ui_UIVideoShowAlertMsg.h"

#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include "alertmsg/logic/LogicAlertMsgFun.h"
#include "alertmsg/ui/AlertPlayerResources.h"
#include "app/paths/DataPaths.h"
#include "liveview/LiveViewResources.h"
#include "liveview/tips/UICameraShowTips.h"
#include "services/session/VQUserInfoMgr.h"
#include "shell/common/FolderDialog.h"
#include "shell/common/WidgetHelpers.h"
#include "shell/interface/ILogicAlertMsg.h"
#include "shell/interface/ILogicLoadCameraFrameImg.h"
#include "shell/interface/IUIAlertMsgList.h"
#include "shell/interface/IUIVQVideoShowMain.h"
#include "shell/popup/VQCommonShowDlg.h"

namespace {

// Looks the interface up in the global interface manager on every call; every caller here checks
// for a null result before use.
template <class I>
I* Find() {
    return QueryInterface<I>(GetInterfaceMgr());
}

// Pads to at least two digits: 5 gives "05", 123 stays "123".
QString TwoDigits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

// Minutes are not folded into hours: 125 gives "02:05", 3700 gives "61:40".
QString MinSec(int seconds) { return TwoDigits(seconds / 60) + ":" + TwoDigits(seconds % 60); }

// Falls back to user id 0 when there is no user manager instance, so LocalVideoPath still yields a
// path.
qint64 UserId() {
    CVQUserInfoMgr* users = CVQUserInfoMgr::GetInstance();
    return users ? users->GetVQUserInfo().userid : 0;
}

// Copies a file over another through a temporary file: a failed copy keeps the old one.
bool CopyReplacing(const QString& from, const QString& to) {
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly)) return false;
    QSaveFile out(to);
    if (!out.open(QIODevice::WriteOnly)) return false;
    char buffer[64 * 1024];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        // A read error or short write returns before commit, so QSaveFile drops its temporary file
        // and the target stays as it was.
        if (n < 0) return false;
        if (n == 0) break;
        if (out.write(buffer, n) != n) return false;
    }
    // commit moves the finished temporary file over the target in one step.
    return out.commit();
}

// A null picture fails without touching the target; the && chain stops at the first failing step,
// leaving the old file in place.
bool SaveJpegReplacing(const QPixmap& picture, const QString& to) {
    if (picture.isNull()) return false;
    QSaveFile out(to);
    return out.open(QIODevice::WriteOnly) && picture.save(&out, "JPG") && out.commit();
}

}  // namespace

CUIVideoShowAlertMsg::CUIVideoShowAlertMsg(QWidget* parent) : QWidget(parent), ui(new Ui::CUIVideoShowAlertMsg()) {
    // Both resource sets are registered before setupUi builds the form.
    InitLiveViewResources();
    InitAlertPlayerResources();
    ui->setupUi(this);
    // Starts on the video page with only Play, Mute and Full screen visible from each button pair;
    // the other button of a pair is shown when its state flips.
    ui->stackedWidget_video->setCurrentWidget(ui->page);
    ui->pushButton_alertVideoPause->hide();
    ui->pushButton_unMute->hide();
    ui->pushButton_ShowNormal->hide();

    // The handler methods emit these signals on the player's threads; since the page lives on the
    // GUI thread, Qt's automatic connection queues them and the slots run there.
    connect(this, &CUIVideoShowAlertMsg::signal_onPlayPositionChanged, this, &CUIVideoShowAlertMsg::slot_onPlayPositionChanged);
    connect(this, &CUIVideoShowAlertMsg::signal_onVideoOpend, this, &CUIVideoShowAlertMsg::slot_OnVideoOpend);
    connect(this, &CUIVideoShowAlertMsg::signal_onVideoPlayEnd, this, &CUIVideoShowAlertMsg::slot_onVideoPlayEnd);
    connect(this, &CUIVideoShowAlertMsg::signal_onVideoPlayError, this, &CUIVideoShowAlertMsg::slot_onVideoPlayError);
    // Each button's clicked signal reaches its slot through this table and the loop below.
    const struct {
        QPushButton* button;
        void (CUIVideoShowAlertMsg::*slot)();
    } buttons[] = {
        {ui->pushButton_alertMsgVideoPre, &CUIVideoShowAlertMsg::slot_btnClickAlertMsgVideoPre},
        {ui->pushButton_alertMsgVideoNext, &CUIVideoShowAlertMsg::slot_btnClickAlertMsgVideoNext},
        {ui->pushButton_alertVideoPlay, &CUIVideoShowAlertMsg::slot_btnClickAlertMsgVideoPlay},
        {ui->pushButton_alertVideoPause, &CUIVideoShowAlertMsg::slot_btnClickAlertMsgVideoPause},
        {ui->pushButton_removeAlertMsg, &CUIVideoShowAlertMsg::slot_btnClickAlertMsgVideoDelete},
        {ui->pushButton_SaveAlertMsgVideo, &CUIVideoShowAlertMsg::slot_btnClickAlertMsgVideoSaveAs},
        {ui->pushButton_mute, &CUIVideoShowAlertMsg::slot_btnClickAlertMsgVideoMute},
        {ui->pushButton_unMute, &CUIVideoShowAlertMsg::slot_btnClickAlertMsgVideoUnMute},
        {ui->pushButton_ShowFullScreen, &CUIVideoShowAlertMsg::slot_btnClickAlertMsgVideoShowFullScreen},
        {ui->pushButton_ShowNormal, &CUIVideoShowAlertMsg::slot_btnClickAlertMsgVideoShowNormal},
        {ui->pushButton_backoff, &CUIVideoShowAlertMsg::slot_btnClickAlertMsgVideoGoBack},
    };
    for (const auto& b : buttons) connect(b.button, &QPushButton::clicked, this, b.slot);
    // Every value change reaches the slot, which itself ignores changes made through
    // SetValueSilently.
    connect(ui->horizontalSlider, &QSlider::valueChanged, this, &CUIVideoShowAlertMsg::slot_sliderValueChanged);
    // A double click on the video and one on the state overlay both toggle full screen.
    connect(ui->widget_video, &CUICameraShowWidgetDDraw::signal_videoshowDoubleClick, this,
            &CUIVideoShowAlertMsg::slot_videoshowDoubleClick);
    connect(ui->widget_alertMsgState, &CUIVideoShowAlertMsgState::signal_videoshowStateDoubleClick, this,
            &CUIVideoShowAlertMsg::slot_videoshowDoubleClick);
    connect(ui->widget_alertMsgState, &CUIVideoShowAlertMsgState::signal_videoshowStateBtnClickRetry, this,
            &CUIVideoShowAlertMsg::slot_videoshowStateBtnClickRetry);
}

CUIVideoShowAlertMsg::~CUIVideoShowAlertMsg() {
    // ClearAlertMsg stops and deletes the player first, so no player thread can call back into the
    // page while it is torn down.
    ClearAlertMsg();
    if (auto* logic = Find<ILogicAlertMsg>()) {
        // The same slot signatures in Qt's SLOT string form, with false where ConnectAlertLogic
        // passes true.
        logic->ConnectDownloadAlertVideoResult(this, "1slot_downloadAlertMsgVideoResult(QString,int,QString)", false);
        logic->ConnectLoadAlertVideoImgResult(this, "1slot_loadAlertVideoImgResult(QString,int,QImage)", false);
    }
    // Rendering stops last, after the player that fed it is gone.
    ui->widget_video->StopVideoRender();
}

void CUIVideoShowAlertMsg::ConnectAlertLogic() {
    // Without the alert logic nothing is connected, and download or picture results never reach
    // this page.
    if (auto* logic = Find<ILogicAlertMsg>()) {
        logic->ConnectDownloadAlertVideoResult(this, "1slot_downloadAlertMsgVideoResult(QString,int,QString)", true);
        logic->ConnectLoadAlertVideoImgResult(this, "1slot_loadAlertVideoImgResult(QString,int,QImage)", true);
    }
}

// The same path for every alert of the current user: each download writes this one file and each
// player reads it.
QString CUIVideoShowAlertMsg::LocalVideoPath() const { return GetAlertMsgVideoPath(UserId()); }

// ---- showing an alert ----

void CUIVideoShowAlertMsg::ShowAlertMsg(const STRU_DEVICE_INFO& camera, QPixmap picture,
                                        const STRU_ALERTMSG_INFO& alert) {
    // One alert is one camera, second and kind: alerts of two kinds in the same second are two.
    if (!m_alert.deviceId.isEmpty() && alert.deviceId == m_alert.deviceId && alert.time == m_alert.time &&
        alert.type == m_alert.type)
        return;
    // StopAlertMsgVideo may have stopped rendering; it is restarted before the old alert is
    // cleared.
    if (!ui->widget_video->IsVideoRenderStarted()) ui->widget_video->StartVideoRender();
    // Drops the previous alert, player, toast, strip and state; m_bPlaying and m_bStarted are
    // reset too, so the new clip starts on its own when it is ready.
    ClearAlertMsg();
    m_bPlaying = false;
    m_bStarted = false;

    ui->label_videocameraname->setText(camera.name);
    // Only cameras of category 0 offer deleting the alert.
    ui->pushButton_removeAlertMsg->setEnabled(camera.category == 0);
    m_alert = alert;

    // alert.time is seconds since the epoch; kind 10 shows the span from time to timeOriginal to
    // the minute, and every other kind shows only the time of day.
    const QDateTime when = QDateTime::fromSecsSinceEpoch(alert.time);
    if (alert.type == 10) {
        ui->label_alerttime->setText(QStringLiteral("%1 - %2").arg(
            when.toString(QStringLiteral("yyyy/MM/dd hh:mm")),
            QDateTime::fromSecsSinceEpoch(alert.timeOriginal).toString(QStringLiteral("yyyy/MM/dd hh:mm"))));
    } else {
        ui->label_alerttime->setText(when.toString(QStringLiteral("hh:mm:ss")));
    }
    const QString kindName = CLogicAlertMsgFun::GetAlertMsgTypeName(alert.type);
    // Kinds 8, 9 and 10 put their name on the blue state label and hide the kind label; other
    // kinds show their name beside a red "Activities" label.
    if (alert.type == 8 || alert.type == 9 || alert.type == 10) {
        ui->label_alerttype->hide();
        ui->label_camerastate->setText(kindName);
        ui->label_camerastate->setStyleSheet(QStringLiteral("background-color: rgb(39, 149, 209);"));
    } else {
        ui->label_alerttype->setText(kindName);
        ui->label_alerttype->show();
        ui->label_camerastate->setText(tr("Activities"));
        ui->label_camerastate->setStyleSheet(QStringLiteral("background-color: rgb(253, 62, 71);"));
    }
    ui->widget_listen->setVisible(alert.type != 10);

    // Controls start as for a stopped clip and stay disabled until a clip plays; Save as waits for
    // StartPlay or, for kind 8, for OnAlertMsgImageLoaded.
    ui->label_duration->setText(QStringLiteral("00:00/00:00"));
    ui->pushButton_alertVideoPlay->show();
    ui->pushButton_mute->show();
    ui->pushButton_alertVideoPause->hide();
    ui->pushButton_unMute->hide();
    SetPlaybackControlsEnabled(false);
    ui->pushButton_SaveAlertMsgVideo->setEnabled(false);

    // Without the alert logic nothing is requested and no strip is made.
    if (!Find<ILogicAlertMsg>()) return;
    // Without a clip the state page only shows the picture and the method returns; m_state stays 0
    // as ClearAlertMsg left it, and no strip is made.
    if (alert.videoUrl.isEmpty()) {
        ShowStatePage();
        // Kind 8 shows the picture with state 3 and false as the second SetImage argument, the
        // same pair UpdateStateView uses for a ready picture item.
        if (alert.type == 8) {
            ui->widget_alertMsgState->SetImage(picture, false);
            ui->widget_alertMsgState->SetState(3, QString());
        } else {
            ui->widget_alertMsgState->SetImage(picture, true);
            ui->widget_alertMsgState->SetState(0, tr("This activities has no video"));
        }
        return;
    }
    ui->widget_alertMsgState->SetImage(picture, true);
    // The result comes back to slot_downloadAlertMsgVideoResult.
    RequestClipDownload();

    // A strip is built only for two or more pictures; with one picture there is no strip, and
    // UpdateStateView then follows m_state.
    if (alert.videoImageUrls.size() > 1) {
        QImage placeholder;
        if (auto* frames = Find<ILogicLoadCameraFrameImg>()) placeholder = frames->MakeFrameImage(6);
        QList<STRU_ALERTMSG_IMG_TUMB_ITEM> items;
        for (int i = 0; i < alert.videoImageUrls.size(); ++i) {
            STRU_ALERTMSG_IMG_TUMB_ITEM item;
            item.url = alert.videoImageUrls[i];
            // Passwords are paired by index, and a missing one is empty: three pictures with two
            // passwords leave the third without one.
            item.password = i < alert.pic_pwds.size() ? alert.pic_pwds[i] : QString();
            item.index = i;
            // Item 0 is the clip entry and is selected at first; it shows the given picture, or
            // the placeholder when that picture is null.
            if (i == 0) {
                item.selected = true;
                item.clip = true;
                item.picture = picture.isNull() ? placeholder : picture.toImage();
            } else {
                item.picture = placeholder;
                // Each other picture starts as the placeholder and is requested; its result
                // reaches slot_loadAlertVideoImgResult.
                if (auto* logic = Find<ILogicAlertMsg>())
                    logic->LoadAlertMsgImage(item.url, item.password, alert.videoExpire, true);
            }
            items << item;
        }
        m_strip = new CUIVideoShowAlertMsgImgTumb(this);
        // Placed before the items are set, so it appears over the bottom of the video area.
        PlaceStrip();
        m_strip->SetItems(items);
        m_strip->show();
    }
    // State 0 means a request is outstanding; the overlay shows it until a result arrives.
    m_state = 0;
    UpdateStateView();
}

void CUIVideoShowAlertMsg::RequestClipDownload() {
    // Downloads into LocalVideoPath; used for the first request and by retry.
    if (auto* logic = Find<ILogicAlertMsg>())
        logic->DownloadAlertMsgVideo(m_alert.videoUrl, m_alert.type, m_alert.video_pwd, m_alert.videoExpire,
                                     LocalVideoPath());
}

void CUIVideoShowAlertMsg::OnAlertMsgImageLoaded(QPixmap picture) {
    // Acts only for kind 8 and only once: an enabled Save as button marks that a picture was
    // already taken.
    if (m_alert.type != 8 || ui->pushButton_SaveAlertMsgVideo->isEnabled()) return;
    ui->pushButton_SaveAlertMsgVideo->setEnabled(true);
    ui->widget_alertMsgState->SetImage(picture, false);
}

void CUIVideoShowAlertMsg::ClearAlertMsg() {
    // An empty deviceId afterwards marks that no alert is shown, which the delete, picture and
    // keyboard handlers check.
    m_alert = STRU_ALERTMSG_INFO();
    DeletePlayer();
    ui->widget_video->ClearVideoFrame();
    // Both floating windows are closed and forgotten; later calls create new ones.
    if (m_toast) m_toast->CloseDlg();
    m_toast = nullptr;
    if (m_strip) m_strip->CloseDlg();
    m_strip = nullptr;
    m_state = 0;
    // Set silently, so resetting the slider never seeks.
    ui->horizontalSlider->SetValueSilently(0);
}

void CUIVideoShowAlertMsg::StopAlertMsgVideo() {
    // Unlike ClearAlertMsg, this also stops rendering; the next ShowAlertMsg restarts it.
    ClearAlertMsg();
    ui->widget_video->StopVideoRender();
}

void CUIVideoShowAlertMsg::SetPlaybackControlsEnabled(bool enabled) {
    // Enables or disables the controls as a group; which button of each pair is visible is left
    // unchanged.
    for (QWidget* w : {static_cast<QWidget*>(ui->pushButton_alertVideoPlay), static_cast<QWidget*>(ui->pushButton_alertVideoPause),
                       static_cast<QWidget*>(ui->horizontalSlider), static_cast<QWidget*>(ui->pushButton_mute),
                       static_cast<QWidget*>(ui->pushButton_unMute)})
        w->setEnabled(enabled);
}

// page_2 holds the state overlay, and page holds the video.
void CUIVideoShowAlertMsg::ShowStatePage() { ui->stackedWidget_video->setCurrentWidget(ui->page_2); }

// With a strip the selected item's state decides, otherwise m_state does; the codes are 0 waiting
// for a result, 1 download failed, 2 playing failed, 3 link expired and 4 ready.
void CUIVideoShowAlertMsg::UpdateStateView() {
    CUIVideoShowAlertMsgState* overlay = ui->widget_alertMsgState;
    if (m_strip) {
        const STRU_ALERTMSG_IMG_TUMB_ITEM item = m_strip->GetCurrentItem();
        // Selecting a picture pauses a playing clip and disables the controls, since they act only
        // on the clip.
        if (!item.clip) {
            if (m_bPlaying) slot_btnClickAlertMsgVideoPause();
            SetPlaybackControlsEnabled(false);
        }
        const QPixmap picture = QPixmap::fromImage(item.picture);
        switch (item.state) {
        case 0:
            ShowStatePage();
            overlay->SetImage(picture, true);
            overlay->SetState(2, QString());
            break;
        case 1:
        case 2:
            ShowStatePage();
            overlay->SetImage(picture, true);
            overlay->SetState(1, item.state == 1 ? tr("Unable to download") : tr("Unable to play this video"));
            break;
        case 3:
            ShowStatePage();
            overlay->SetImage(picture, true);
            overlay->SetState(0, tr("The link has expired, please retry after refreshing"));
            break;
        case 4:
            // A ready clip returns to the video page; it starts playing only if it never started,
            // so switching back from a picture leaves it paused where it was.
            if (item.clip) {
                SetPlaybackControlsEnabled(true);
                ui->stackedWidget_video->setCurrentWidget(ui->page);
                if (!m_bStarted) StartPlay();
            } else {
                ShowStatePage();
                // A ready picture is shown with false as the second SetImage argument.
                overlay->SetImage(picture, false);
                overlay->SetState(3, QString());
            }
            break;
        default: break;
        }
        return;
    }
    // Without a strip, state 4 only shows the video page, because slot_downloadAlertMsgVideoResult
    // has already called StartPlay.
    switch (m_state) {
    case 0:
        ShowStatePage();
        overlay->SetState(2, QString());
        break;
    case 1:
        ShowStatePage();
        overlay->SetState(1, tr("Unable to download"));
        break;
    case 2:
        ShowStatePage();
        overlay->SetState(1, tr("Unable to play this video"));
        break;
    case 3:
        ShowStatePage();
        overlay->SetState(0, tr("The link has expired, please retry after refreshing"));
        break;
    case 4: ui->stackedWidget_video->setCurrentWidget(ui->page); break;
    default: break;
    }
}

// ---- the player ----

void CUIVideoShowAlertMsg::DeletePlayer() {
    // With no player there is nothing to stop and no marker is queued.
    if (!m_player) return;
    m_player->stop();  // joins every thread of the player: nothing it reports comes after this
    m_player.reset();
    // What it reported before is queued to this page ahead of the marker below and is dropped.
    ++m_staleReports;
    // While the count is above zero AcceptsReports is false. The marker runs after every report
    // queued before it, so those reports are dropped, and reports of a newer player, queued later,
    // pass. Example: StartPlay deletes an old player and the count becomes 1; the old reports
    // arrive and are dropped; the marker then brings the count back to 0.
    QMetaObject::invokeMethod(this, [this] { --m_staleReports; }, Qt::QueuedConnection);
}

void CUIVideoShowAlertMsg::StartPlay() {
    // Set first, so later UpdateStateView calls with state 4 do not start the clip again.
    m_bStarted = true;
    DeletePlayer();
    // Any earlier player is deleted first; the new one reads the downloaded file by its UTF-8
    // path.
    m_player.reset(new pbase::VQPlayView(LocalVideoPath().toUtf8().constData()));
    // The handler is registered through a static call before start, so the first callbacks already
    // reach this page.
    pbase::VQPlayView::setPlayViewHandler(this);
    // On failure the player is dropped, the handler is cleared and the clip is marked as state 2,
    // so the overlay reads "Unable to play this video".
    if (!m_player->start(1.0f)) {
        m_bPlaying = false;
        m_player.reset();
        pbase::VQPlayView::setPlayViewHandler(nullptr);
        if (m_strip) m_strip->SetItemState(m_alert.videoImageUrls.value(0), 2, true);
        m_state = 2;
        UpdateStateView();
        return;
    }
    // A new player starts silent; the sound follows the buttons (Mute hidden: sound on).
    if (ui->pushButton_mute->isHidden()) m_player->setMute(128);
    // Fresh bookkeeping: position 0, and duration 0 until onVideoOpend reports the length.
    m_bPlaying = true;
    m_bEnded = false;
    m_lastPos = 0;
    m_duration = 0;
    ui->label_duration->setText(QStringLiteral("00:00/00:00"));
    ui->horizontalSlider->SetValueSilently(0);
    ui->stackedWidget_video->setCurrentWidget(ui->page);
    SetPlaybackControlsEnabled(true);
    // Save as becomes possible once a clip has started.
    ui->pushButton_SaveAlertMsgVideo->setEnabled(true);
    ui->pushButton_alertVideoPlay->hide();
    ui->pushButton_alertVideoPause->show();
}

void CUIVideoShowAlertMsg::onPlayPositionChanged(double positionMs, int64_t /*durationMs*/) {
    // Runs on a player thread; negative positions are ignored.
    if (positionMs < 0) return;
    const int seconds = static_cast<int>(positionMs / 1000);
    // Emits only when the whole second rises, and the compare-exchange lets only one thread emit a
    // given second. Example: with last at 3, 3.9 s gives 3 and nothing happens; 4.2 s swaps 3 for
    // 4 and emits 4; if another thread stored 5 first, last is reloaded as 5 and the loop ends.
    int last = m_lastPos.load();
    while (seconds > last) {
        if (m_lastPos.compare_exchange_weak(last, seconds)) {
            emit signal_onPlayPositionChanged(seconds);
            return;
        }
    }
}

void CUIVideoShowAlertMsg::onVideoFrame(const uint8_t* i420, int width, int height) {
    // Runs on the display thread and hands the I420 picture straight to the widget; its size is
    // width times height times 3/2, so 640 by 480 gives 460800 bytes.
    ui->widget_video->ShowVideoFrame(i420, width * height * 3 / 2, width, height);
}

// These three only forward to the GUI thread through queued signals.
void CUIVideoShowAlertMsg::onVideoOpend(int durationSeconds) { emit signal_onVideoOpend(durationSeconds); }

void CUIVideoShowAlertMsg::onVideoPlayEnd() { emit signal_onVideoPlayEnd(); }

void CUIVideoShowAlertMsg::onVideoPlayError(int code) { emit signal_onVideoPlayError(code); }

void CUIVideoShowAlertMsg::slot_OnVideoOpend(int duration) {
    // Every report slot drops reports when no player is held, or while a deleted player's reports
    // are still queued.
    if (!AcceptsReports()) return;
    // A negative duration counts as 0, so -1 shows "00:00/00:00".
    m_duration = duration > 0 ? duration : 0;
    ui->label_duration->setText(QStringLiteral("00:00/") + MinSec(m_duration));
}

void CUIVideoShowAlertMsg::slot_onPlayPositionChanged(int aiPos) {
    if (!AcceptsReports()) return;
    ui->label_duration->setText(MinSec(aiPos) + "/" + MinSec(m_duration));
    // Without a duration (a clip shorter than a second, or a position before the duration)
    // the slider stays where it is.
    if (m_duration > 0 && !ui->horizontalSlider->IsPressed()) {
        // The product is taken in 64 bits before dividing: second 15 of 60 with a maximum of 1000
        // gives 250. The result is clamped in case the position passes the duration, and the
        // slider is left alone while the user holds it.
        const int value = static_cast<int>(static_cast<qint64>(aiPos) * ui->horizontalSlider->maximum() / m_duration);
        ui->horizontalSlider->SetValueSilently(qMin(value, ui->horizontalSlider->maximum()));
    }
}

void CUIVideoShowAlertMsg::slot_onVideoPlayEnd() {
    if (!AcceptsReports()) return;
    // Pausing through the slot, only when Pause is showing, leaves the player paused and the Play
    // button shown.
    if (!ui->pushButton_alertVideoPause->isHidden()) slot_btnClickAlertMsgVideoPause();
    ui->label_duration->setText(MinSec(m_duration) + "/" + MinSec(m_duration));
    ui->horizontalSlider->SetValueSilently(ui->horizontalSlider->maximum());
    // The next Play rewinds to the start.
    m_bEnded = true;
}

void CUIVideoShowAlertMsg::slot_onVideoPlayError(int) {
    if (!AcceptsReports()) return;
    // The failed player is deleted, so any reports it still has queued are dropped.
    DeletePlayer();
    m_bPlaying = false;
    // Nothing is left to play: the buttons say so.
    ui->pushButton_alertVideoPlay->show();
    ui->pushButton_alertVideoPause->hide();
    SetPlaybackControlsEnabled(false);
    // The clip entry and m_state both go to 2, and the overlay shows "Unable to play this video".
    if (m_strip) m_strip->SetItemState(m_alert.videoImageUrls.value(0), 2, true);
    m_state = 2;
    UpdateStateView();
}

void CUIVideoShowAlertMsg::slot_btnClickAlertMsgVideoPlay() {
    // Set even without a player, so UpdateStateView will not start the clip on its own afterwards.
    m_bStarted = true;
    if (m_player) {
        // The pause is lifted before the seek: a seek that the player handles while paused
        // shows one picture and pauses again.
        m_player->play();
        if (m_bEnded) {
            m_player->seek(0);
            // The slider and the last position restart at 0, so position reports from the start
            // are shown again.
            ui->horizontalSlider->SetValueSilently(0);
            m_lastPos = 0;
            m_bEnded = false;
        }
    }
    // The buttons flip even without a player.
    ui->pushButton_alertVideoPlay->hide();
    ui->pushButton_alertVideoPause->show();
    m_bPlaying = true;
}

void CUIVideoShowAlertMsg::slot_btnClickAlertMsgVideoPause() {
    // The buttons and m_bPlaying follow even when no player exists.
    if (m_player) m_player->pause();
    ui->pushButton_alertVideoPlay->show();
    ui->pushButton_alertVideoPause->hide();
    m_bPlaying = false;
}

void CUIVideoShowAlertMsg::slot_btnClickAlertMsgVideoMute() {
    // Mute hides itself and shows Unmute; StartPlay reads which one is hidden to carry the choice
    // over to a new player.
    if (m_player) m_player->setMute(128);
    ui->pushButton_mute->hide();
    ui->pushButton_unMute->show();
}

void CUIVideoShowAlertMsg::slot_btnClickAlertMsgVideoUnMute() {
    if (m_player) m_player->setMute(0);
    ui->pushButton_unMute->hide();
    ui->pushButton_mute->show();
}

void CUIVideoShowAlertMsg::slot_sliderValueChanged(int value) {
    // Only user moves seek: values set silently by the position or end handlers, and any move
    // without a player, are ignored.
    if (ui->horizontalSlider->IsSettingValue() || !m_player) return;
    const int maximum = ui->horizontalSlider->maximum();
    // A zero maximum would divide by zero.
    if (maximum <= 0) return;
    m_player->seekByFraction(static_cast<double>(value) / maximum);
    m_bEnded = false;
    // Clears the ended flag so Play no longer rewinds, and moves m_lastPos to the target second so
    // reports resume from there, also after a backward seek: value 500 of 1000 in a 60 s clip
    // seeks to half and sets 30.
    m_lastPos = static_cast<int>(static_cast<qint64>(value) * m_duration / maximum);
}

// ---- the other buttons ----

void CUIVideoShowAlertMsg::slot_btnClickAlertMsgVideoPre() {
    auto* list = Find<IUIAlertMsgList>();
    // The list changes the selection; when it has nothing further, a toast says so, and without a
    // list nothing happens.
    if (list && !list->SelectPreviousAlertMsg()) ShowCommonTip(tr("There's no more"));
}

void CUIVideoShowAlertMsg::slot_btnClickAlertMsgVideoNext() {
    auto* list = Find<IUIAlertMsgList>();
    if (list && !list->SelectNextAlertMsg()) ShowCommonTip(tr("There's no more"));
}

void CUIVideoShowAlertMsg::slot_btnClickAlertMsgVideoGoBack() {
    if (auto* list = Find<IUIAlertMsgList>()) list->ResetAlertMsgSelection();
}

void CUIVideoShowAlertMsg::slot_btnClickAlertMsgVideoDelete() {
    STRU_COMMONSHOWDLG_PARAM param;
    param.strText = tr("Once the alarming files are cancelled from the cloud\nyou will not be able to preview them anymore.");
    param.nButtons = 3;
    param.pParent = this;
    param.strOKText = tr("Yes");
    param.strCancelText = tr("No");
    CVQCommonShowDlg dlg(param);
    auto* pane = Find<IUIVQVideoShowMain>();
    // In full screen, or without the pane, the dialog is centred on this page; otherwise the
    // one-argument GetCenterShowRect places it.
    dlg.setGeometry(!pane || pane->IsFullScreen() ? GetCenterShowRect(&dlg, this) : GetCenterShowRect(&dlg));
    dlg.exec();
    // Only OK continues; the camera's kind is then found by deviceId and passed with the alert to
    // the logic, whose answer comes to OnDeleteAlertMsgResult.
    if (dlg.GetResult() != CVQCommonShowDlg::ResultOK) return;
    STRU_DEVICE_INFO camera;
    CVQUserInfoMgr* users = CVQUserInfoMgr::GetInstance();
    // An unknown device ends the delete silently.
    if (!users || !users->FindDeviceByUid(m_alert.deviceId, &camera)) return;
    if (auto* logic = Find<ILogicAlertMsg>()) logic->DeleteAlertMsg(camera.kind, &m_alert);
}

void CUIVideoShowAlertMsg::OnDeleteAlertMsgResult(bool ok, QString deviceId, uint time, int kind) {
    // The result counts only for the alert still shown, matched by device, time and kind; a result
    // for an alert the user has left is ignored.
    if (m_alert.deviceId.isEmpty() || deviceId != m_alert.deviceId || time != m_alert.time || kind != m_alert.type)
        return;
    if (ok) {
        // On success the list drops the item; this page does not clear itself here.
        if (auto* list = Find<IUIAlertMsgList>()) list->RemoveAlertMsgItem(m_alert);
    } else {
        CVQCommonShowDlg::ShowMsg(tr("Delete Fail"), 1);
    }
}

void CUIVideoShowAlertMsg::slot_btnClickAlertMsgVideoSaveAs() {
    QString folder;
    // A remembered folder that no longer exists is forgotten, so the user chooses again.
    if (ReadSetIni(QStringLiteral("AlertMsgVideoSavePath"), folder) && !folder.isEmpty() && !QDir(folder).exists()) {
        WriteSetIni(QStringLiteral("AlertMsgVideoSavePath"), QString());
        folder.clear();
    }
    if (folder.isEmpty()) {
        // The choice is stored even when empty; cancelling then returns without saving.
        folder = ChooseFolder(this, {QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)});
        WriteSetIni(QStringLiteral("AlertMsgVideoSavePath"), folder);
        if (folder.isEmpty()) return;
    }
    // Ensures a trailing slash before file names are appended.
    if (!folder.endsWith('/')) folder += '/';
    // The camera's name as shown; it comes from the cloud, so it is made safe for a file name.
    const QString camera = ShownNameAsFileName(ui->label_videocameraname->text());
    // The base name is the shown camera name, an underscore and the alert's local time to the
    // second.
    const QString base = QStringLiteral("%1_%2").arg(
        camera,
        QDateTime::fromSecsSinceEpoch(m_alert.time).toString(QStringLiteral("yyyyMMddhhmmss")));
    bool ok = false;
    // Kind 8 saves the picture; other kinds copy the clip.
    if (m_alert.type == 8) {
        const QString file = folder + base + ".jpg";
        // An existing file is never overwritten without asking: a save dialog lets the user
        // confirm or change the name, and cancelling returns with no message.
        if (QFileInfo::exists(file)) {
            const QString chosen = QFileDialog::getSaveFileName(this, QString(), file, QStringLiteral("*.jpg"));
            if (chosen.isEmpty()) return;
            ok = SaveJpegReplacing(ui->widget_alertMsgState->Picture(), chosen);
        } else {
            // A new name goes through the overlay's own SaveImage with the base name.
            ok = ui->widget_alertMsgState->SaveImage(folder + base);
        }
    } else {
        QString file = folder + base + ".mp4";
        if (QFileInfo::exists(file)) {
            file = QFileDialog::getSaveFileName(this, QString(), file, QStringLiteral("*.mp4"));
            if (file.isEmpty()) return;
        }
        // The copy replaces the chosen file through a temporary one; strip pictures are saved,
        // under the same base, only after the clip has been copied.
        ok = CopyReplacing(LocalVideoPath(), file);
        if (ok && m_strip) m_strip->SaveImages(folder + base);
    }
    // One toast reports the outcome.
    ShowCommonTip(ok ? tr("Success") : tr("Failed"));
}

void CUIVideoShowAlertMsg::slot_btnClickAlertMsgVideoShowFullScreen() { SetFullScreen(true); }

void CUIVideoShowAlertMsg::slot_btnClickAlertMsgVideoShowNormal() { SetFullScreen(false); }

void CUIVideoShowAlertMsg::SetFullScreen(bool full) {
    // The pane is told when it is present; the two buttons flip either way.
    if (auto* pane = Find<IUIVQVideoShowMain>()) pane->SetFullScreen(full);
    ui->pushButton_ShowFullScreen->setVisible(!full);
    ui->pushButton_ShowNormal->setVisible(full);
}

void CUIVideoShowAlertMsg::slot_videoshowDoubleClick() {
    auto* pane = Find<IUIVQVideoShowMain>();
    if (!pane) return;
    // Through SetFullScreen, so the Full screen and Restore buttons stay in step.
    SetFullScreen(!pane->IsFullScreen());
}

void CUIVideoShowAlertMsg::SetPrevNextEnabled(bool enabled) {
    ui->pushButton_alertMsgVideoPre->setEnabled(enabled);
    ui->pushButton_alertMsgVideoNext->setEnabled(enabled);
}

void CUIVideoShowAlertMsg::OnKeyboardControl(int key, bool pressed) {
    // Only a visible page reacts, and only to key presses.
    if (!isVisible() || !pressed) return;
    if (key == 4) {
        // Play/pause applies only to a ready clip: the strip's selected clip item in state 4, or,
        // without a strip, a shown alert with m_state 4.
        bool ready = false;
        if (m_strip) {
            const STRU_ALERTMSG_IMG_TUMB_ITEM item = m_strip->GetCurrentItem();
            ready = item.clip && item.state == 4;
        } else {
            ready = !m_alert.deviceId.isEmpty() && m_state == 4;
        }
        if (!ready) return;
        if (m_bPlaying) slot_btnClickAlertMsgVideoPause();
        else slot_btnClickAlertMsgVideoPlay();
    } else if (key == 2 || key == 3) {
        auto* list = Find<IUIAlertMsgList>();
        // Previous and next need the list to report a current alert.
        if (!list || !list->HasCurrentAlertMsg(true)) return;
        if (key == 2) slot_btnClickAlertMsgVideoPre();
        else slot_btnClickAlertMsgVideoNext();
    }
}

void CUIVideoShowAlertMsg::slot_videoshowStateBtnClickRetry() {
    // Without the logic there is nothing to retry.
    auto* logic = Find<ILogicAlertMsg>();
    if (!logic) return;
    // Back to state 0, so the overlay shows a pending request again.
    m_state = 0;
    if (m_strip) {
        const STRU_ALERTMSG_IMG_TUMB_ITEM item = m_strip->GetCurrentItem();
        // Only the selected item is reset; a clip item downloads the clip again, and a picture
        // item asks for its picture again.
        m_strip->SetItemState(item.url, 0, false);
        if (item.clip) RequestClipDownload();
        else logic->LoadAlertMsgImage(item.url, item.password, m_alert.videoExpire, true);
    } else {
        RequestClipDownload();
    }
    UpdateStateView();
}

// ---- results of the alert logic ----

void CUIVideoShowAlertMsg::slot_downloadAlertMsgVideoResult(QString astrVideoUrl, int aiResult, QString) {
    // Results for any other URL, or when no clip is shown, are ignored.
    if (m_alert.videoUrl.isEmpty() || m_alert.videoUrl != astrVideoUrl) return;
    // The clip item is keyed by the first picture URL, the URL item 0 got in ShowAlertMsg; with no
    // picture URLs the key is empty.
    const QString clipUrl = m_alert.videoImageUrls.value(0);
    switch (aiResult) {
    case 0:
        m_state = 4;
        if (m_strip) {
            m_strip->SetItemState(clipUrl, 4, true);
            // With a picture selected, playing waits: when the clip item is shown again,
            // UpdateStateView starts it, because the clip never started.
            if (m_strip->GetCurrentItem().clip) StartPlay();
        } else {
            StartPlay();
        }
        break;
    case 1:
    case 2:
    case 3:
        // 3 means the link expired; 1 and 2 both become download failed (1).
        if (m_strip) m_strip->SetItemState(clipUrl, aiResult == 3 ? 3 : 1, true);
        m_state = aiResult == 3 ? 3 : 1;
        UpdateStateView();
        break;
    // Other codes change nothing.
    default: break;
    }
}

void CUIVideoShowAlertMsg::slot_loadAlertVideoImgResult(QString astrImgUrl, int aiResult, QImage aoImg) {
    // Pictures matter only while an alert and its strip are shown.
    if (m_alert.deviceId.isEmpty() || !m_strip) return;
    bool selected = false;
    switch (aiResult) {
    // 0 stores the picture as ready (4), 1 and 2 mark it as failed (1), 3 marks it as expired, and
    // other codes are ignored.
    case 0: selected = m_strip->SetItemImage(astrImgUrl, 4, aoImg); break;
    case 1:
    case 2: selected = m_strip->SetItemState(astrImgUrl, 1, false); break;
    case 3: selected = m_strip->SetItemState(astrImgUrl, 3, false); break;
    default: return;
    }
    // The view is refreshed only when the strip's call returns true.
    if (selected) UpdateStateView();
}

// ---- floating windows ----

void CUIVideoShowAlertMsg::ShowCommonTip(const QString& text) {
    // One toast is reused: it is created on first use and forgotten when it signals DestoryMe.
    if (!m_toast) {
        m_toast = new CUICameraVideoShowCommonTip(this);
        connect(m_toast, &CUICameraVideoShowCommonTip::signal_DestoryMe, this, &CUIVideoShowAlertMsg::slot_DestoryUICommonTip);
    }
    m_toast->ShowText(text);
    UpdatePopupGeometry();
    // Hidden after 3000 ms, once it has been placed over the top of the video area.
    m_toast->StartHideTimer(3000);
    m_toast->show();
}

void CUIVideoShowAlertMsg::slot_DestoryUICommonTip() {
    if (m_toast) m_toast->CloseDlg();
    m_toast = nullptr;
}

void CUIVideoShowAlertMsg::PlaceStrip() {
    if (!m_strip) return;
    // Uses global coordinates: a video area at (100, 200) of 800 by 450 puts the strip at (100,
    // 580) with size 800 by 70.
    const QRect area(ui->stackedWidget_video->mapToGlobal(QPoint(0, 0)), ui->stackedWidget_video->size());
    m_strip->setGeometry(area.left(), area.top() + area.height() - 70, area.width(), 70);
}

void CUIVideoShowAlertMsg::UpdatePopupGeometry() {
    const QRect area(ui->stackedWidget_video->mapToGlobal(QPoint(0, 0)), ui->stackedWidget_video->size());
    if (m_toast) {
        const QSize size = m_toast->GetTipSize();
        // Centred at the top: an 800-wide area and a 200-wide toast give a left edge 300 past the
        // area's.
        m_toast->setGeometry(area.left() + (area.width() - size.width()) / 2, area.top(), size.width(), size.height());
    }
    PlaceStrip();
}

void CUIVideoShowAlertMsg::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // Popups follow the video area when the page is resized.
    UpdatePopupGeometry();
}

void CUIVideoShowAlertMsg::changeEvent(QEvent* e) {
    // The form's texts are translated again when the language changes.
    if (e->type() == QEvent::LanguageChange) ui->retranslateUi(this);
    QWidget::changeEvent(e);
}
