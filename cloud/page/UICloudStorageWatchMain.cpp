/*
 * Hosts the cloud playback page: a video area whose stack switches between the rendered video and
 * the overlay cover, a top bar with the camera name, a state tip and the time, the timeline
 * control and the bottom buttons. The playback logic drives the page through SetCameraInfo,
 * SetShowState, the button flag methods and ShowVideoFrame. The page's own buttons and overlay
 * links call back into that logic or into other panes found through the interface manager. The
 * floating popups are held in pointer members, created lazily, cleared before they close and
 * re-placed in screen coordinates on every resize. AttachLogic must run first; until then the
 * logic-dependent calls fall back to defaults.
 */
#include "cloud/page/UICloudStorageWatchMain.h"

#include "app/common/CommonHelpers.h"
#include "app/paths/DataPaths.h"
#include "camera/render/UICameraShowWidget.h"
#include "camera/showmgr/CameraShowMgr.h"
#include "cloud/CloudResources.h"
#include "cloud/overlay/CloudStorageWatchFailWidget.h"
#include "cloud/page/DlgCloudStorageWatchLeadBuy.h"
#include "cloud/pictures/UICloudStorageImageShow.h"
#include "cloud/timeline/CameraShowCloudStorageControl.h"
#include "liveview/LiveViewResources.h"
#include "liveview/menus/MenuSelectValue.h"
#include "liveview/single/LocalSaveFiles.h"
#include "liveview/tips/UICameraShowTips.h"
#include "services/analytics/VQClientDAMgr.h"
#include "services/session/AcceptedPinCodes.h"
#include "services/session/DeviceInfo.h"
#include "services/session/VQUserInfoMgr.h"
#include "shell/calendar/UICalendarSelectValidDateDlg.h"
#include "shell/common/FolderDialog.h"
#include "shell/common/WidgetHelpers.h"
#include "shell/interface/ILogicCameraShowCloudStorage.h"
#include "shell/interface/IUICloudStorageBuy.h"
#include "shell/interface/IUICloudStorageList.h"
#include "shell/interface/IUIDeviceList.h"
#include "shell/interface/IUIMain.h"
#include "shell/interface/IUIVQVideoShowMain.h"
#include "shell/interface/IVQInterface.h"
#include "shell/popup/VQCommonShowDlg.h"
#include "ui_UICloudStorageWatchMain.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPainter>
#include <QResizeEvent>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// Settings key for the folder snapshots are saved to; it is cleared when the stored folder no
// longer exists.
const char kSavePathKey[] = "CloudStorageVideoSavePath";
// Set to "1" when the user ticks the don't-remind box after a snapshot; from then on the
// saved-photo message is skipped.
const char kSnapshotNoTipKey[] = "SnapshotSuccessNotShowTip";
// Resource picture painted over the grabbed last frame in MaskLastFrame.
const char kMaskPicture[] = ":/VQClient/Resources/videodefault_mask.png";

template <class I>
I* Find() {
    return QueryInterface<I>(GetInterfaceMgr());
}

// The styles of the status label: 0 dark on white, 1 teal, 2 orange, 3 blue.
QString TipStyle(int style) {
    // %1 is the text colour and %2 the background colour; a style outside 0 to 3 gives an empty
    // sheet, which clears the label's styling.
    static const char kBase[] = "QLabel { font-family: \"微软雅黑\"; font-size: 11px; border-radius: 5px; "
                                "padding-left: 5px; padding-right: 5px; color: %1; background-color: %2; }";
    switch (style) {
    case 0: return QString::fromUtf8(kBase).arg("rgb(80, 80, 80)", "rgb(255, 255, 255)");
    case 1: return QString::fromUtf8(kBase).arg("rgb(255, 255, 255)", "rgb(29, 187, 173)");
    case 2: return QString::fromUtf8(kBase).arg("rgb(255, 255, 255)", "rgb(255, 144, 29)");
    case 3: return QString::fromUtf8(kBase).arg("rgb(255, 255, 255)", "rgb(39, 149, 209)");
    default: return QString();
    }
}

// Runs the shared local-save message and returns its result code; the tick-box state is written to
// *checked only when a pointer is given, and over is passed on as the last argument.
int RunMessage(QWidget* parent, QWidget* over, const QString& text, bool plainText, int buttons, const QString& okText,
               const QString& cancelText = QString(), const QString& checkText = QString(), bool* checked = nullptr) {
    const STRU_LOCAL_SAVE_ANSWER answer =
        RunLocalSaveMessage(parent, text, plainText, buttons, okText, cancelText, checkText, over);
    if (checked) *checked = answer.checked;
    return answer.result;
}

}  // namespace

// Starts on stack index 1, the overlay, because nothing plays yet; the stop-listen, normal-size,
// calendar and pictures buttons stay hidden until later calls show them.
CUICloudStorageWatchMain::CUICloudStorageWatchMain(QWidget* parent)
    : QWidget(parent), ui(new Ui::CUICloudStorageWatchMain) {
    InitLiveViewResources();
    InitCloudResources();
    ui->setupUi(this);
    ui->stackedWidget_video->setCurrentIndex(1);
    ui->pushButton_stopListen->hide();
    ui->pushButton_ShowNormal->hide();
    ui->pushButton_CloudStorage_Calendar->hide();
    ui->pushButton_showCloudImage->hide();
    ui->pushButton_CloudStoragePlaySelectSpeed->setText(tr("speed"));

    connect(ui->pushButton_mute, &QPushButton::clicked, this, &CUICloudStorageWatchMain::slot_btnClickMute);
    connect(ui->pushButton_stopListen, &QPushButton::clicked, this, &CUICloudStorageWatchMain::slot_btnClickStopListen);
    connect(ui->pushButton_ShowFullScreen, &QPushButton::clicked, this, &CUICloudStorageWatchMain::slot_btnClickShowFullScreen);
    connect(ui->pushButton_ShowNormal, &QPushButton::clicked, this, &CUICloudStorageWatchMain::slot_btnClickShowNormal);
    // Both overlay labels send their links to one handler, which dispatches on the href names
    // defined further down.
    connect(ui->widget_connecting->MessageLabel(), &QLabel::linkActivated, this,
            &CUICloudStorageWatchMain::slot_connectingLinkActived);
    connect(ui->widget_connecting->LinkLabel(), &QLabel::linkActivated, this,
            &CUICloudStorageWatchMain::slot_connectingLinkActived);
    connect(ui->pushButton_CloudStorage_Calendar, &QPushButton::clicked, this,
            &CUICloudStorageWatchMain::slot_btnClickCloudStorageCalendar);
    connect(ui->pushButton_CloudStorageOff, &QPushButton::clicked, this,
            &CUICloudStorageWatchMain::slot_btnClickCloudStorageBackOff);
    connect(ui->widget_video, &CUICameraShowWidget::signal_videoshowDoubleClick, this,
            &CUICloudStorageWatchMain::slot_videoshowDoubleClick);
    connect(ui->widget_connecting, &CCloudStorageWatchFailWidget::signal_videoshowDoubleClick, this,
            &CUICloudStorageWatchMain::slot_videoshowDoubleClick);
    connect(ui->pushButton_CloudStorageDel, &QPushButton::clicked, this, &CUICloudStorageWatchMain::slot_btnClickCloudStorageDel);
    connect(ui->pushButton_CloudStorageSave, &QPushButton::clicked, this,
            &CUICloudStorageWatchMain::slot_btnCLickCloudStorageDownload);
    connect(ui->pushButton_snapCamera, &QPushButton::clicked, this, &CUICloudStorageWatchMain::slot_btnClickCloudStorageSnapshot);
    connect(ui->pushButton_CloudStoragePlaySelectSpeed, &QPushButton::clicked, this,
            &CUICloudStorageWatchMain::slot_btnClickCloudStoragePlaySelectSpeed);
    connect(ui->pushButton_showCloudImage, &QPushButton::clicked, this, &CUICloudStorageWatchMain::slot_btnClickShowCloudImage);

    // Resizes of these two widgets are caught in eventFilter: page_2 re-fits the overlay to 16:9,
    // and the top-left bar recomputes the camera-name width.
    ui->page_2->installEventFilter(this);
    ui->widget_videotop_left->installEventFilter(this);
}

CUICloudStorageWatchMain::~CUICloudStorageWatchMain() = default;

// Must run once before the page is used. It stores the playback logic and hands this page and the
// logic to the overlay and the timeline; if the lookup fails, m_pLogic stays null and the guarded
// methods do nothing or use defaults.
void CUICloudStorageWatchMain::AttachLogic() {
    m_pLogic = Find<ILogicCameraShowCloudStorage>();
    ui->widget_connecting->SetContext(this, m_pLogic);
    ui->widget_CloudStorage->SetWatchAndLogic(this, m_pLogic);
}

// Answers only for the page interface id; any other id gives null.
IVQInterface* CUICloudStorageWatchMain::GetInterface(int id) {
    return id == IUIVQCloudStorageWatch::kInterfaceId ? static_cast<IUIVQCloudStorageWatch*>(this) : nullptr;
}

CCameraShowCloudStorageControl* CUICloudStorageWatchMain::Timeline() const { return ui->widget_CloudStorage; }
CCloudStorageWatchFailWidget* CUICloudStorageWatchMain::Overlay() const { return ui->widget_connecting; }
CUICameraShowWidget* CUICloudStorageWatchMain::VideoWidget() const { return ui->widget_video; }

// Without logic this returns a default-constructed device; otherwise GetCurrentDevice fills it,
// and that call's result is ignored.
STRU_DEVICE_INFO CUICloudStorageWatchMain::CurrentDevice() const {
    STRU_DEVICE_INFO device;
    if (m_pLogic) m_pLogic->GetCurrentDevice(device);
    return device;
}

QString CUICloudStorageWatchMain::CurrentDeviceId() const { return m_pLogic ? m_pLogic->GetCurrentDeviceId() : QString(); }

// Popups may appear only while the main window is shown and this page is visible and mapped,
// either itself or through its top-level window.
bool CUICloudStorageWatchMain::MayShowPopups() const {
    auto* main = Find<IUIMain>();
    if (!main || !main->IsMainWindowShown()) return false;
    // a child of a native window is never marked mapped itself: its window is
    return isVisible() && (testAttribute(Qt::WA_Mapped) || window()->testAttribute(Qt::WA_Mapped));
}

// ---- the page for a camera ----

void CUICloudStorageWatchMain::SetCameraInfo(const STRU_DEVICE_INFO& device) {
    // Resets the page for a newly chosen camera: sound goes back to not listening, the timeline to
    // not playing, rendering restarts, the overlay background is reloaded for the PIN flag, and
    // the mask flag is cleared so MaskLastFrame starts over. The calendar and pictures buttons
    // come back through SetCalendarText; the speed button shows only for a cloud-speed model.
    SetListenButtons(false);
    ui->widget_CloudStorage->SetPlayState(false);
    ui->widget_video->StartVideoRender();
    ui->label_videocameraname->setText(device.name);
    ui->widget_connecting->LoadBackgroundImage(device.hasPincode);
    m_overlayMasked = false;
    ui->pushButton_CloudStorage_Calendar->hide();
    ui->pushButton_showCloudImage->hide();
    ui->pushButton_CloudStoragePlaySelectSpeed->setText(tr("speed"));
    ui->pushButton_CloudStoragePlaySelectSpeed->setVisible(device.IsCloudSpeedModel());
}

void CUICloudStorageWatchMain::FocusPinInput() { ui->widget_connecting->FocusPinInput(); }

// Clears the timeline records and closes the select-time, common and renew popups around stopping
// the render; the speed menu and the picture viewer are left as they are.
void CUICloudStorageWatchMain::ResetView() {
    ui->widget_CloudStorage->ClearRecords();
    CloseSelectTimeConfirm();
    CloseCommonTip();
    ui->widget_video->StopVideoRender();
    CloseLeadBuyDialog();
}

IUIVQVideoShowOneCloudStorageControl* CUICloudStorageWatchMain::GetTimelineControl() { return ui->widget_CloudStorage; }

// Each bit of flags selects a group of controls, and only those groups change. Bit 0x01 (sound)
// turns on only at play speed 1, bit 0x08 (delete, save, snapshot) only for device category 0, and
// bit 0x40 (pictures) only for a cloud-storage model. Example: flags 0x21 with enable true at
// speed 2 disables both sound buttons and enables the speed button.
void CUICloudStorageWatchMain::SetButtonsEnabled(uint flags, bool enable) {
    if (flags & 0x01) {
        const bool on = enable && m_pLogic && m_pLogic->GetPlaySpeed() == 1;
        ui->pushButton_mute->setEnabled(on);
        ui->pushButton_stopListen->setEnabled(on);
    }
    if (flags & 0x04) ui->widget_videobottom_left->setEnabled(enable);
    if (flags & 0x02) ui->pushButton_CloudStorage_Calendar->setEnabled(enable);
    if (flags & 0x08) {
        const bool on = enable && CurrentDevice().category == 0;
        ui->pushButton_CloudStorageDel->setEnabled(on);
        ui->pushButton_CloudStorageSave->setEnabled(on);
        ui->pushButton_snapCamera->setEnabled(on);
    }
    if (flags & 0x10) ui->widget_CloudStorage->SetButtonsEnabled(0x10, enable);
    if (flags & 0x20) ui->pushButton_CloudStoragePlaySelectSpeed->setEnabled(enable);
    if (flags & 0x40) ui->pushButton_showCloudImage->setEnabled(enable && CurrentDevice().IsCloudStorageModel());
}

// Only bit 0x20, the speed button, is handled; all other bits are ignored.
void CUICloudStorageWatchMain::SetButtonsVisible(uint flags, bool visible) {
    if (flags & 0x20) ui->pushButton_CloudStoragePlaySelectSpeed->setVisible(visible);
}

// Shows the calendar button with the given text; the pictures button, while hidden, is shown only
// for a cloud-storage model.
void CUICloudStorageWatchMain::SetCalendarText(QString text) {
    if (ui->pushButton_CloudStorage_Calendar->isHidden()) ui->pushButton_CloudStorage_Calendar->show();
    if (ui->pushButton_showCloudImage->isHidden())
        ui->pushButton_showCloudImage->setVisible(CurrentDevice().IsCloudStorageModel());
    ui->pushButton_CloudStorage_Calendar->setText(text);
}

// ---- states ----

namespace {

// The links of the overlay's texts.
const char kLinkSelectDay[] = "cloudstorageSelectDay";
// These names must match the hrefs in the texts of SetShowState; slot_connectingLinkActived
// compares each activated link against them.
const char kLinkBackToLive[] = "cloudstorageGoBackToLive";
const char kLinkNoneToBuy[] = "cloudstoragewatchnoneleadtobuy";
const char kLinkExpiredToBuy[] = "cloudstoragewatchexpiredleadtobuy";
const char kLinkFirmware[] = "HowToUpdateFirmware";

}  // namespace

// Index 1 of the video stack is the overlay page; index 0, the video, is chosen only by state 11.
void CUICloudStorageWatchMain::ShowOverlay() { ui->stackedWidget_video->setCurrentIndex(1); }

// Maps states 1 to 14 onto the tip, the video stack and an overlay page; a null record or any
// other value changes nothing, not even m_shownState. Where MaskLastFrame is called, this camera's
// dimmed last frame goes behind the overlay. The message and link texts carry hrefs that come back
// through slot_connectingLinkActived.
void CUICloudStorageWatchMain::SetShowState(const STRU_CLOUDSTORAGE_SHOW_STATE* record) {
    if (!record) return;
    const int state = record->state;
    if (state < 1 || state > 14) return;
    m_shownState = state;
    CCloudStorageWatchFailWidget* overlay = ui->widget_connecting;
    // For category 0 the purchase states show a clickable subscribe or renew link; other
    // categories get the same message without a link.
    const bool owned = CurrentDevice().category == 0;
    switch (state) {
    case 1:
        // State 1 shows the PIN page with no masked frame behind it.
        ShowTip(0, tr("disconnected"));
        ShowOverlay();
        overlay->ShowPage(CCloudStorageWatchFailWidget::PagePinCode);
        break;
    case 2:
    case 4:
    case 5:
        ShowTip(0, tr("Connecting"));
        ShowOverlay();
        MaskLastFrame();
        overlay->ShowPage(CCloudStorageWatchFailWidget::PageConnecting);
        overlay->SetConnectingVisible(true);
        // State 5 shows the secured-download text; states 2 and 4 show the plain download text.
        overlay->SetConnectingText(state == 5 ? tr("Secured download in progress...") : tr("Videos download in progress..."));
        break;
    case 3:
        ShowTip(0, tr("Not Support"));
        MaskLastFrame();
        ShowOverlay();
        overlay->ShowLinkText(tr("Your firmware does not support cloud storage, <br/>Please update your firmware.<a "
                                 "href=\"HowToUpdateFirmware\"><span style=\" text-decoration: underline; "
                                 "color:#C09D3A;\">How to update？</span></a>"));
        break;
    case 6:
        ShowTip(0, tr("Not purchased"));
        ShowOverlay();
        overlay->ShowPage(CCloudStorageWatchFailWidget::PageMessage);
        overlay->SetMessageText(owned ? tr("RI Divad is not currently activated on this camera.<br/><a "
                                           "href=\"cloudstoragewatchnoneleadtobuy\"><span style=\" text-decoration: "
                                           "underline; color:#C09D3A;\">Subscribe for  RI Divad now!</span></a>")
                                      : tr("RI Divad is not currently activated on this camera\nSubscribe for  RI Divad now!"),
                                true);
        break;
    case 7:
        ShowTip(0, tr("Expired"));
        ShowOverlay();
        overlay->ShowPage(CCloudStorageWatchFailWidget::PageMessage);
        overlay->SetMessageText(owned ? QObject::tr("Current service has expired.<a "
                                                    "href=\"cloudstoragewatchexpiredleadtobuy\"><span style=\" "
                                                    "text-decoration: underline; color:#C09D3A;\">Renew "
                                                    "immediately</span></a>")
                                      : tr("Current service has expired"),
                                true);
        break;
    case 8:
    case 9:
        ShowTip(0, tr("Unable to connect"));
        MaskLastFrame();
        ShowOverlay();
        overlay->ShowPage(CCloudStorageWatchFailWidget::PageMessage);
        overlay->SetMessageText(tr("Fail to play"), true);
        break;
    case 10:
        MaskLastFrame();
        ShowOverlay();
        overlay->ShowLinkText(tr("No videos uploaded to RI Divad today<br/><a href=\"cloudstorageSelectDay\"><span "
                                 "style=\" text-decoration: underline; color:#C09D3A;\">Re-select the date</span></a>or<a "
                                 "href=\"cloudstorageGoBackToLive\"><span style=\" text-decoration: underline; "
                                 "color:#C09D3A;\">Back to the live video</span></a>"));
        break;
    case 11:
        // the pictures from here on are this camera's, of this day
        m_pictureCamera = CurrentDeviceId();
        m_pictureDay = m_pLogic ? m_pLogic->GetPlayDay() : QDate();
        // Video is playing: the video widget's own overlay is turned off and the stack switches to
        // index 0.
        ui->widget_video->SetShowOverlay(false);
        ui->stackedWidget_video->setCurrentIndex(0);
        break;
    case 12:
    case 13:
        ShowTip(0, tr("Pause"));
        ShowOverlay();
        MaskLastFrame();
        overlay->ShowPage(CCloudStorageWatchFailWidget::PagePause);
        break;
    case 14:
        MaskLastFrame();
        ShowOverlay();
        overlay->ShowLinkText(tr("No more videos from today<br/><a href=\"cloudstorageSelectDay\"><span style=\" "
                                 "text-decoration: underline; color:#C09D3A;\">Re-select the date</span></a>or<a "
                                 "href=\"cloudstorageGoBackToLive\"><span style=\" text-decoration: underline; "
                                 "color:#C09D3A;\">Back to the live video</span></a>"));
        // At the end of the day's videos, the speed button is disabled as well.
        SetButtonsEnabled(0x20, false);
        break;
    default: break;
    }
}

// Keeps m_overlayMasked in step with the overlay background: the flag is true only while a dimmed
// grab of this page's own frame is shown there.
void CUICloudStorageWatchMain::MaskLastFrame() {
    // The video widget keeps the last picture of whatever played before: another camera's, or
    // this camera's of another day. Only the page's own picture goes behind a message; otherwise
    // the overlay shows its own background.
    const bool own = !m_pictureCamera.isEmpty() && m_pictureCamera == CurrentDeviceId() && m_pLogic &&
                     m_pictureDay == m_pLogic->GetPlayDay();
    // When the last frame is not this page's, an earlier dimmed grab is removed and the overlay's
    // own background is reloaded; if no grab was set, the background is left as it is.
    if (!own) {
        if (m_overlayMasked) {
            m_overlayMasked = false;
            ui->widget_connecting->SetBackgroundImage(QImage());
            ui->widget_connecting->LoadBackgroundImage(CurrentDevice().hasPincode);
        }
        return;
    }
    CUICameraShowWidget* video = ui->widget_video;
    // With no frame, or when the grab fails, the current background and the flag stay unchanged.
    if (!video->HasVideoFrame()) return;
    // the frame is copied under the renderer's lock and converted after it
    QImage picture = video->GrabVideoFrame();
    if (picture.isNull()) return;
    {
        // The mask picture is scaled over the whole grab; the painter ends with its scope before
        // the image is handed to the overlay.
        QPainter painter(&picture);
        painter.drawImage(picture.rect(), QImage(QString::fromLatin1(kMaskPicture)));
    }
    ui->widget_connecting->SetBackgroundImage(picture);
    m_overlayMasked = true;
}

// ---- the top bar ----

void CUICloudStorageWatchMain::ShowTip(int style, QString text) {
    // The tip's text and style change its width, so the name width is recomputed afterwards.
    ui->label_camerastate->setStyleSheet(TipStyle(style));
    ui->label_camerastate->setText(text);
    ApplyNameWidth();
}

// Shows or hides the time together with its separator line; the time gets a trailing space, and
// the name width is recomputed because the time label's width counts against it.
void CUICloudStorageWatchMain::UpdateTimeLabel(bool show, QDateTime time) {
    ui->widget_TopLine->setVisible(show);
    ui->label_time->setVisible(show);
    if (show) ui->label_time->setText(time.toString(QStringLiteral("hh:mm:ss")) + QLatin1Char(' '));
    ApplyNameWidth();
}

// The name gets whatever remains of the top-left bar after the state tip, the visible time and 12
// pixels; for example 400 − 80 − 60 − 12 = 248. A negative result is clamped to 0.
void CUICloudStorageWatchMain::ApplyNameWidth() {
    const int timeWidth = ui->label_time->isHidden() ? 0 : ui->label_time->sizeHint().width();
    const int width = ui->widget_videotop_left->width() - ui->label_camerastate->sizeHint().width() - timeWidth - 12;
    ui->label_videocameraname->setMaximumWidth(qMax(0, width));
}

// ---- tips and popups ----

void CUICloudStorageWatchMain::CreateCommonTip() {
    // Creates the tip only once; its destroy signal leads to CloseCommonTip, which clears the
    // pointer.
    if (m_pCommonTip) return;
    m_pCommonTip = new CUICameraVideoShowCommonTip(this);
    connect(m_pCommonTip, &CUICameraVideoShowCommonTip::signal_DestoryMe, this, &CUICloudStorageWatchMain::slot_DestoryUICommonTip);
}

void CUICloudStorageWatchMain::ShowCommonTipText(QString text) {
    CreateCommonTip();
    m_pCommonTip->ShowText(text);
    PlaceCommonTip();
    // Text tips hide after 3000 ms; seek tips hide after 1500 ms.
    m_pCommonTip->StartHideTimer(3000);
    m_pCommonTip->show();
}

void CUICloudStorageWatchMain::ShowSeekTimeTip(QDateTime time, bool forward, bool atLimit) {
    CreateCommonTip();
    PlaceCommonTip();
    m_pCommonTip->ShowSeekTime(time, forward, atLimit);
    m_pCommonTip->StartHideTimer(1500);
    m_pCommonTip->show();
}

void CUICloudStorageWatchMain::slot_DestoryUICommonTip() { CloseCommonTip(); }

void CUICloudStorageWatchMain::CloseCommonTip() {
    // The member is cleared before CloseDlg, so a call back into this method during the close
    // finds nothing to close, and the next CreateCommonTip makes a new tip.
    if (!m_pCommonTip) return;
    CUICameraVideoShowCommonTip* tip = m_pCommonTip;
    m_pCommonTip = nullptr;
    tip->CloseDlg();
}

// Passing false closes the confirm. Otherwise the confirm is created once, with its Cancel and OK
// buttons found by object name and wired to the timeline's select-time slots. Later calls only
// change its text and position, and it is shown at creation only when MayShowPopups allows.
void CUICloudStorageWatchMain::ShowSelectTimeConfirm(bool show, QString text) {
    if (!show) {
        CloseSelectTimeConfirm();
        return;
    }
    if (!m_pSelectTimeTip) {
        m_pSelectTimeTip = new CUICameraShowCloudStorageSelectTimeTip(this);
        if (auto* cancel = m_pSelectTimeTip->findChild<QPushButton*>(QStringLiteral("pushButton_Cancel")))
            connect(cancel, &QPushButton::clicked, ui->widget_CloudStorage,
                    &CCameraShowCloudStorageControl::slot_selectTimeResultCancel);
        if (auto* ok = m_pSelectTimeTip->findChild<QPushButton*>(QStringLiteral("pushButton_OK")))
            connect(ok, &QPushButton::clicked, ui->widget_CloudStorage, &CCameraShowCloudStorageControl::slot_selectTimeResultOK);
        if (MayShowPopups()) m_pSelectTimeTip->show();
    }
    m_pSelectTimeTip->SetTipText(text);
    PlaceSelectTimeTip();
}

void CUICloudStorageWatchMain::CloseSelectTimeConfirm() {
    if (!m_pSelectTimeTip) return;
    CUICameraShowCloudStorageSelectTimeTip* tip = m_pSelectTimeTip;
    m_pSelectTimeTip = nullptr;
    tip->CloseDlg();
    // Closing the confirm re-enables delete and save, which were disabled when the time selection
    // began.
    ui->pushButton_CloudStorageSave->setEnabled(true);
    ui->pushButton_CloudStorageDel->setEnabled(true);
}

void CUICloudStorageWatchMain::PlaceSelectTimeTip() {
    if (!m_pSelectTimeTip) return;
    const QPoint p = ui->stackedWidget_video->mapToGlobal(QPoint(0, 0));
    const QSize size = m_pSelectTimeTip->GetTipSize();
    // Centred horizontally on the top edge of the video area, in screen coordinates.
    m_pSelectTimeTip->setGeometry(QRect(QPoint(p.x() + (ui->stackedWidget_video->width() - size.width()) / 2, p.y()), size));
}

void CUICloudStorageWatchMain::PlaceCommonTip() {
    if (!m_pCommonTip) return;
    const QPoint p = ui->stackedWidget_video->mapToGlobal(QPoint(0, 0));
    const QSize size = m_pCommonTip->GetTipSize();
    // While a select-time confirm exists, the common tip sits 5 pixels below it instead of at the
    // top edge; for example, a top of 100 and a confirm height of 40 give y 145.
    const int y = m_pSelectTimeTip ? p.y() + 5 + m_pSelectTimeTip->GetTipSize().height() : p.y();
    m_pCommonTip->setGeometry(QRect(QPoint(p.x() + (ui->stackedWidget_video->width() - size.width()) / 2, y), size));
}

// A strip across the full video width, aligned with the bottom edge; its height of 24 comes from
// GetPromptSize.
void CUICloudStorageWatchMain::PlaceLeadBuyDialog() {
    if (!m_pLeadBuy) return;
    const int height = m_pLeadBuy->GetPromptSize().height();
    const QPoint p = ui->stackedWidget_video->mapToGlobal(QPoint(0, ui->stackedWidget_video->height() - height));
    m_pLeadBuy->setGeometry(QRect(p, QSize(ui->stackedWidget_video->width(), height)));
}

void CUICloudStorageWatchMain::UpdatePopupGeometry() {
    // Runs on each resize; the timeline's selection is refreshed before the popups are re-placed.
    ui->widget_CloudStorage->RefreshTimeSelection();
    PlaceSelectTimeTip();
    PlaceLeadBuyDialog();
    PlaceCommonTip();
}

// ---- the renew prompt and the purchase page ----

void CUICloudStorageWatchMain::ShowLeadBuyDialog(QString text, int type, bool showRenew) {
    // The prompt is created once with the given type; later calls only replace its text, so the
    // first type and Renew setting stay. Only for category 0 is Renew shown as asked and the close
    // signal connected to this page; otherwise Renew is hidden and the signal is not connected.
    if (!m_pLeadBuy) {
        m_pLeadBuy = new CDlgCloudStorageWatchLeadBuy(type, this);
        if (CurrentDevice().category == 0) {
            m_pLeadBuy->SetRenewVisible(showRenew);
            connect(m_pLeadBuy, &CDlgCloudStorageWatchLeadBuy::signal_closeme, this, &CUICloudStorageWatchMain::slot_leadBuyClose);
        } else {
            m_pLeadBuy->SetRenewVisible(false);
        }
        if (MayShowPopups()) m_pLeadBuy->show();
    }
    m_pLeadBuy->SetPromptText(text);
    PlaceLeadBuyDialog();
}

void CUICloudStorageWatchMain::CloseLeadBuyDialog() {
    if (!m_pLeadBuy) return;
    // Cleared before CloseDlg, as with the other popups.
    CDlgCloudStorageWatchLeadBuy* prompt = m_pLeadBuy;
    m_pLeadBuy = nullptr;
    prompt->CloseDlg();
}

void CUICloudStorageWatchMain::slot_leadBuyClose(bool abToBuy, int aiType) {
    // Every choice closes the prompt; only Renew logs an analytics event for type 0 or 1 (other
    // types log nothing) and opens the purchase page.
    CloseLeadBuyDialog();
    if (!abToBuy) return;
    if (aiType == 0)
        CVQClientDAMgr::GetInstance()->SendEventWithParam("ShowCloudStorageBuyPage", "fromwhere", "CloudExpiredTipBuy", QString());
    else if (aiType == 1)
        CVQClientDAMgr::GetInstance()->SendEventWithParam("ShowCloudStorageBuyPage", "fromwhere", "CloudWillExpiredTipBuy", QString());
    OpenPurchase();
}

void CUICloudStorageWatchMain::OpenPurchase() {
    // The device id is read first; then the video pane switches to the purchase page, and that
    // page is given the device.
    const QString id = CurrentDeviceId();
    if (auto* pane = Find<IUIVQVideoShowMain>()) pane->SetPage(IUIVQVideoShowMain::PageCloudBuy);
    if (auto* buy = Find<IUICloudStorageBuy>()) buy->SetDevice(id);
}

// Dispatches on the href. The select-day and back-to-live links reuse the button slots, the two
// purchase links log their source and open the purchase page, and the firmware link shows the
// update steps. Any other link does nothing.
void CUICloudStorageWatchMain::slot_connectingLinkActived(const QString& astrLink) {
    if (astrLink == kLinkSelectDay) {
        slot_btnClickCloudStorageCalendar();
    } else if (astrLink == kLinkBackToLive) {
        slot_btnClickCloudStorageBackOff();
    } else if (astrLink == kLinkNoneToBuy) {
        CVQClientDAMgr::GetInstance()->SendEventWithParam("ShowCloudStorageBuyPage", "fromwhere", "CloudNoneWatchBuy", QString());
        OpenPurchase();
    } else if (astrLink == kLinkExpiredToBuy) {
        CVQClientDAMgr::GetInstance()->SendEventWithParam("ShowCloudStorageBuyPage", "fromwhere", "CloudExpiredWatchpBuy",
                                                          QString());
        OpenPurchase();
    } else if (astrLink == kLinkFirmware) {
        RunMessage(this, this,
                   tr("Please choose this camera from the VO Dedi Roz in your phone, <br/>and click<span "
                      "style=\"color:#C09D3A;\">settings-Camera Settings-Firmware Version</span><br/>to update the "
                      "firmware."),
                   true, 1, tr("How to update?"));
    }
}

// ---- the PIN and keys ----

void CUICloudStorageWatchMain::OnCheckPinCodeResult(bool httpOk, bool pinOk, int code) {
    // PIN results go to the overlay, which runs the PIN flow.
    ui->widget_connecting->OnCheckPinCodeResult(httpOk, pinOk, code);
}

void CUICloudStorageWatchMain::OnKeyboardControl(int key, bool pressed) {
    CCameraShowCloudStorageControl* timeline = ui->widget_CloudStorage;
    // Key 2 drives rewind and key 3 fast-forward on the timeline, with press and release handled
    // separately; other keys are ignored.
    if (key == 2)
        pressed ? timeline->OnRewindPressed() : timeline->OnRewindReleased();
    else if (key == 3)
        pressed ? timeline->OnForwardPressed() : timeline->OnForwardReleased();
}

// ---- frames ----

void CUICloudStorageWatchMain::ShowVideoFrame(const uchar* frame, int length, int width, int height) {
    ui->widget_video->ShowVideoFrame(frame, length, width, height);
}

IUIVQCloudStorageImagesShow* CUICloudStorageWatchMain::GetImagesShow() { return m_pImageShow.data(); }

// ---- sound and full screen ----

void CUICloudStorageWatchMain::SetListenButtons(bool listening) {
    // Exactly one sound button is visible: mute while not listening, stop-listen while listening.
    ui->pushButton_mute->setVisible(!listening);
    ui->pushButton_stopListen->setVisible(listening);
}

void CUICloudStorageWatchMain::slot_btnClickMute() {
    SetListenButtons(true);
    // The buttons swap even without logic; the logic is told only when attached.
    if (m_pLogic) m_pLogic->SetListen(true);
}

void CUICloudStorageWatchMain::slot_btnClickStopListen() {
    SetListenButtons(false);
    if (m_pLogic) m_pLogic->SetListen(false);
}

void CUICloudStorageWatchMain::SetFullScreenButtons(bool fullScreen) {
    ui->pushButton_ShowFullScreen->setVisible(!fullScreen);
    ui->pushButton_ShowNormal->setVisible(fullScreen);
}

void CUICloudStorageWatchMain::slot_btnClickShowFullScreen() {
    auto* pane = Find<IUIVQVideoShowMain>();
    // Enters full screen only if the pane is not already there; the buttons switch even when no
    // pane is found.
    if (pane && !pane->IsFullScreen()) pane->SetFullScreen(true);
    SetFullScreenButtons(true);
}

void CUICloudStorageWatchMain::slot_btnClickShowNormal() {
    auto* pane = Find<IUIVQVideoShowMain>();
    if (pane && pane->IsFullScreen()) pane->SetFullScreen(false);
    SetFullScreenButtons(false);
}

void CUICloudStorageWatchMain::slot_videoshowDoubleClick() {
    // Double clicks on the video or on the overlay toggle full screen; nothing happens without the
    // pane.
    auto* pane = Find<IUIVQVideoShowMain>();
    if (!pane) return;
    const bool on = !pane->IsFullScreen();
    pane->SetFullScreen(on);
    SetFullScreenButtons(on);
}

// ---- calendar, back to live, delete and download ----

void CUICloudStorageWatchMain::slot_btnClickCloudStorageCalendar() {
    // Ends any time selection, then offers the record's days in a modal calendar with the record's
    // day preselected. A valid date sets the play day, reloads the service and sets the start
    // point to mode 1 with a null time; an invalid date changes nothing.
    ui->widget_CloudStorage->EndTimeSelection();
    if (!m_pLogic) return;
    const STRU_CLOUDSTORAGE_CAMERA& record = m_pLogic->GetCameraRecord();
    CUICalendarSelectValidDate::DayMap days;
    // Summary values are converted to int for the calendar's day map.
    for (auto it = record.summary.constBegin(); it != record.summary.constEnd(); ++it) days.insert(it.key(), int(it.value()));
    CUICalendarSelectValidDateCloudStorage calendar(days, record.start, record.end, record.day.day, this);
    calendar.setGeometry(GetCenterShowRect(&calendar, this));
    calendar.exec();
    const QDate day = calendar.GetSelectDate();
    // m_pLogic is checked again because the modal loop has run in the meantime.
    if (!day.isValid() || !m_pLogic) return;
    m_pLogic->SetPlayDay(day);
    m_pLogic->ReloadService();
    m_pLogic->SetStartPoint(STRU_CLOUDSTORAGE_PLAY_FROM{1, QDateTime()});
}

void CUICloudStorageWatchMain::slot_btnClickCloudStorageBackOff() {
    // Returns to the live view of the current camera. If the user info has no such device, a
    // message is shown instead, over the main widget unless the pane is full screen. Otherwise the
    // cloud list selection is cleared and the device list selects the camera, or only updates its
    // current item when the camera is already selected. With no current item, the camera is opened
    // through the camera show manager.
    const QString id = CurrentDeviceId();
    STRU_DEVICE_INFO bound;
    if (!CVQUserInfoMgr::GetInstance()->GetDeviceInfo(id, &bound)) {
        auto* pane = Find<IUIVQVideoShowMain>();
        QWidget* over = this;
        if (pane && !pane->IsFullScreen())
            if (auto* main = Find<IUIMain>()) over = main->GetMainWidget();
        RunMessage(this, over, tr("lang_keyword_cloudstoragewatchmainnotfindthedevice"), true, 1, QString());
        return;
    }
    if (auto* list = Find<IUICloudStorageList>()) list->ClearSelectedItem();
    auto* deviceList = Find<IUIDeviceList>();
    if (!deviceList) return;
    bool isGroup = false;
    QString current;
    if (deviceList->GetCurrentDevice(&isGroup, &current)) {
        if (isGroup || current != id)
            deviceList->SelectDeviceByIdChecked(false, id, false, true);
        else
            deviceList->SetCurrentItemState(false, true);
        return;
    }
    if (auto* mgr = dynamic_cast<CCameraShowMgr*>(GetCameraShowMgr())) mgr->OpenCameraShowOne(id, true);
}

void CUICloudStorageWatchMain::slot_btnClickCloudStorageDel() {
    // Starts selection mode 0 on the timeline; delete and save stay disabled until
    // CloseSelectTimeConfirm re-enables them.
    ui->widget_CloudStorage->BeginTimeSelection(0);
    ui->pushButton_CloudStorageDel->setEnabled(false);
    ui->pushButton_CloudStorageSave->setEnabled(false);
}

void CUICloudStorageWatchMain::slot_btnCLickCloudStorageDownload() {
    // Mode 1, with the same disabling of delete and save.
    ui->widget_CloudStorage->BeginTimeSelection(1);
    ui->pushButton_CloudStorageDel->setEnabled(false);
    ui->pushButton_CloudStorageSave->setEnabled(false);
}

// ---- speed ----

void CUICloudStorageWatchMain::slot_btnClickCloudStoragePlaySelectSpeed() {
    // Any open menu is closed and replaced. The new menu shows the current speed (1 without logic)
    // and is placed 5 pixels left of and 120 pixels above the button, at 50 by 80 pixels.
    if (m_pSpeedMenu) {
        m_pSpeedMenu->CloseDlg();
        m_pSpeedMenu = nullptr;
    }
    m_pSpeedMenu = new CMenuSelectCloudStoragePlaySpeed(this);
    m_pSpeedMenu->SetCurrentSpeed(m_pLogic ? m_pLogic->GetPlaySpeed() : 1);
    const QPoint p = ui->pushButton_CloudStoragePlaySelectSpeed->mapToGlobal(QPoint(-5, -120));
    m_pSpeedMenu->setGeometry(QRect(p, QSize(50, 80)));
    m_pSpeedMenu->show();
    m_pSpeedMenu->activateWindow();
    connect(m_pSpeedMenu, &CMenuSelectValue::signal_SelectResult, this,
            &CUICloudStorageWatchMain::slot_cloudStoragePlaySelectSpeedResult);
}

void CUICloudStorageWatchMain::slot_cloudStoragePlaySelectSpeedResult(int aiResult) {
    // The menu closes on every result; a result below 1, or missing logic, changes nothing else. A
    // new speed enables sound only at 1, and the button shows the speed read back from the logic,
    // so 2 gives "2X".
    if (m_pSpeedMenu) {
        CMenuSelectCloudStoragePlaySpeed* menu = m_pSpeedMenu;
        m_pSpeedMenu = nullptr;
        menu->CloseDlg();
    }
    if (aiResult < 1 || !m_pLogic) return;
    m_pLogic->SetPlaySpeed(aiResult);
    SetButtonsEnabled(0x01, aiResult == 1);
    ui->pushButton_CloudStoragePlaySelectSpeed->setText(QStringLiteral("%1X").arg(m_pLogic->GetPlaySpeed()));
}

// ---- cloud pictures ----

void CUICloudStorageWatchMain::CloseImageShow() {
    if (!m_pImageShow) return;
    CUICloudStorageImageShow* viewer = m_pImageShow;
    // Cleared before CloseDlg, as with the other popups.
    m_pImageShow = nullptr;
    viewer->CloseDlg();  // deletes itself
}

void CUICloudStorageWatchMain::slot_btnClickShowCloudImage() {
    // Opens a fresh picture viewer for the current device, with its accepted PIN, the service
    // period's first and last day and the day being played; nothing opens without logic or a
    // current device.
    CloseImageShow();
    if (!m_pLogic) return;
    STRU_DEVICE_INFO device;
    if (!m_pLogic->GetCurrentDevice(device)) return;
    // the days of the service period; the shown day is the day being played
    const STRU_CLOUDSTORAGE_CAMERA& record = m_pLogic->GetCameraRecord();
    // record.start and record.end are seconds since the epoch; only their dates are passed on.
    const QDate first = QDateTime::fromSecsSinceEpoch(record.start).date();
    const QDate last = QDateTime::fromSecsSinceEpoch(record.end).date();
    m_pImageShow = new CUICloudStorageImageShow(device.uid, CAcceptedPinCodes::Get(device.uid), first, last,
                                                m_pLogic->GetPlayDay(), this);
    connect(m_pImageShow.data(), &CUICloudStorageImageShow::signal_closeMe, this,
            &CUICloudStorageWatchMain::slot_cloudimageshowCloseMe);
    m_pImageShow->setGeometry(GetCenterShowRect(m_pImageShow, this));
    m_pImageShow->show();
}

void CUICloudStorageWatchMain::slot_cloudimageshowCloseMe(uint auiTime) {
    CloseImageShow();
    // A time of 0 only closes the viewer; any other value is seconds since the epoch to seek to,
    // followed by a tip.
    if (auiTime == 0 || !m_pLogic) return;
    m_pLogic->SeekToTime(QDateTime::fromSecsSinceEpoch(auiTime));
    ShowCommonTipText(tr("Play the video at the select time"));
}

// ---- snapshot ----

QString CUICloudStorageWatchMain::SnapshotFileName(const QString& cameraName, const QDateTime& when) {
    // Gives "<name>_CloudStorage_<yyyyMMddhhmmss>_Snapshot.jpg", with the camera name passed
    // through ShownNameAsFileName.
    return QStringLiteral("%1_CloudStorage_%2_Snapshot.jpg")
        .arg(ShownNameAsFileName(cameraName), when.toString(QStringLiteral("yyyyMMddhhmmss")));
}

void CUICloudStorageWatchMain::slot_btnClickCloudStorageSnapshot() {
    // Saves the current video frame as a picture in the folder stored under kSavePathKey, asking
    // for a folder when none is stored or the stored one has vanished. The chosen folder is stored
    // even when empty, and an empty folder ends the snapshot.
    QString folder;
    if (ReadSetIni(kSavePathKey, folder) && !folder.isEmpty() && !QFileInfo::exists(folder)) {
        WriteSetIni(kSavePathKey, QString());
        folder.clear();
    }
    if (folder.isEmpty()) {
        folder = ChooseFolder(this, {QStandardPaths::writableLocation(QStandardPaths::MoviesLocation)});
        WriteSetIni(kSavePathKey, folder);
    }
    if (folder.isEmpty()) return;
    if (!folder.endsWith('/')) folder += '/';
    QString path = folder + SnapshotFileName(CurrentDevice().name, QDateTime::currentDateTime());
    if (QFileInfo::exists(path)) {
        // the file chosen is replaced only once the new picture has been written
        path = QFileDialog::getSaveFileName(this, QString(), path, QStringLiteral("*.jpg"));
        if (path.isEmpty()) return;
    }
    CUICameraShowWidget* video = ui->widget_video;
    // With no frame, or when the grab fails, the snapshot ends silently after the folder and file
    // name have been settled.
    if (!video->HasVideoFrame()) return;
    const QImage picture = video->GrabVideoFrame();
    if (picture.isNull()) return;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves an existing file intact.
    QSaveFile file(path);
    // The format comes from the file's suffix, or JPG when there is none; a name ending in ".png"
    // saves a PNG.
    const QByteArray suffix = QFileInfo(path).suffix().toLatin1();
    const bool saved = file.open(QIODevice::WriteOnly) &&
                       picture.save(&file, suffix.isEmpty() ? "JPG" : suffix.constData()) && file.commit();
    if (!saved) {
        RunMessage(this, this, tr("Taking photo failed"), true, 1, tr("OK"));
        return;
    }
    QString noTip;
    // When the don't-remind setting is "1", the saved message is skipped.
    if (ReadSetIni(kSnapshotNoTipKey, noTip) && noTip == "1") return;
    bool dontRemind = false;
    // A three-button message; ticking the box stores "1", and OK opens the file's folder.
    const int answer = RunMessage(this, this, LocalSavedMessageText(tr("Your photo has been saved to"), path), false, 3,
                                  tr("Opening folder"), tr("Cancel"), tr("Don't remind me again"), &dontRemind);
    if (dontRemind) WriteSetIni(kSnapshotNoTipKey, "1");
    if (answer == CVQCommonShowDlg::ResultOK) ShowFileInExplorer(path);
}

// ---- events ----

QRect CUICloudStorageWatchMain::OverlayRect(const QSize& area) {
    // Returns the largest 16:9 rect centred in area: wider areas get the full height with bars at
    // the sides, others the full width with bars above and below. For example, 1920×800 gives
    // width 1422 at x 249, and 800×800 gives height 450 at y 175. An empty area gives an empty
    // rect.
    const int w = area.width(), h = area.height();
    if (h <= 0 || w <= 0) return QRect();
    if (float(w) / float(h) > 1.7777778f) {
        const int width = int(float(h) * 1.7777778f);
        return QRect((w - width) / 2, 0, width, h);
    }
    const int height = w * 9 / 16;
    return QRect(0, (h - height) / 2, w, height);
}

bool CUICloudStorageWatchMain::eventFilter(QObject* watched, QEvent* event) {
    // Only resizes of the two watched widgets are acted on; every event then goes on to QWidget's
    // filter.
    if (event->type() == QEvent::Resize) {
        if (watched == ui->page_2)
            ui->widget_connecting->setGeometry(OverlayRect(ui->page_2->size()));
        else if (watched == ui->widget_videotop_left)
            ApplyNameWidth();
    }
    return QWidget::eventFilter(watched, event);
}

void CUICloudStorageWatchMain::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The popups are placed in screen coordinates, so each resize re-places them.
    UpdatePopupGeometry();
}

void CUICloudStorageWatchMain::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Syncs the full-screen buttons with the pane's state every time the page is shown.
    if (auto* pane = Find<IUIVQVideoShowMain>()) SetFullScreenButtons(pane->IsFullScreen());
}

void CUICloudStorageWatchMain::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) RetranslateTexts();
    QWidget::changeEvent(event);
}

void CUICloudStorageWatchMain::RetranslateTexts() {
    // the form's texts again; the texts set from outside stay
    const QString name = ui->label_videocameraname->text(), time = ui->label_time->text(),
                  state = ui->label_camerastate->text(), day = ui->pushButton_CloudStorage_Calendar->text(),
                  speed = ui->pushButton_CloudStoragePlaySelectSpeed->text();
    ui->retranslateUi(this);
    ui->label_videocameraname->setText(name);
    ui->label_time->setText(time);
    ui->label_camerastate->setText(state);
    ui->pushButton_CloudStorage_Calendar->setText(day);
    // The speed text is kept only when it shows a chosen speed such as "2X"; otherwise the "speed"
    // text is translated anew.
    ui->pushButton_CloudStoragePlaySelectSpeed->setText(speed.endsWith('X') ? speed : tr("speed"));
}
