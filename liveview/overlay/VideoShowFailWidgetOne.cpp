/*
 * Drives the single-camera view's state overlay. The view maps each camera state to a page through
 * ShowViewState, or calls the page and text setters directly. The buttons forward to the
 * camera-show logic or view held in the current camera-show item. The PIN page's input and check
 * results go through a PIN controller, and a successful check is stored in globals. The connecting
 * animation's timer starts and stops with the picture's Show and Hide events. A background
 * picture, loaded through the shared helpers or handed in by the view, is painted behind every
 * page.
 */
#include "liveview/overlay/VideoShowFailWidgetOne.h"
#include "ui_VideoShowFailWidgetOne.h"

#include "camera/showmgr/ILogicCameraShowOne.h"
#include "liveview/LiveViewResources.h"
#include "liveview/overlay/VideoShowFailTexts.h"
#include "liveview/pin/PinCodePageController.h"
#include "liveview/pin/UIPinCodeInputWidget.h"
#include "shell/interface/IUIVQVideoShowOne.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimerEvent>

namespace {

// Translation context of this overlay's failure messages and PIN controller texts; it matches the
// context the shared texts are marked under.
const char* const kContext = "CVideoShowFailWidgetOne";

}  // namespace

CVideoShowFailWidgetOne::CVideoShowFailWidgetOne(QWidget* parent)
    : QWidget(parent), ui(new Ui::CVideoShowFailWidgetOne) {
    InitLiveViewResources();
    ui->setupUi(this);
    // Starts on the camera-off page, with the SD notice on no card.
    ui->stackedWidget_videoconnectstate->setCurrentIndex(ShowFailPageCameraOff);
    ui->stackedWidget_sdcardcannotplayreason->setCurrentIndex(SDCardReasonNoCard);

    // The filter turns the picture's Show and Hide events into starting and stopping the animation
    // timer.
    ui->label_connect_img->installEventFilter(this);
    connect(ui->pushButton_retry, SIGNAL(clicked()), this, SLOT(slot_btnClickRetry()));
    connect(ui->pushButton_retry_cameraOff, SIGNAL(clicked()), this, SLOT(slot_btnClickRetryCameraOff()));
    // All four go-back buttons share one slot.
    for (QPushButton* b : {ui->pushButton_gobacktolive, ui->pushButton_gobacktolive_2, ui->pushButton_gobacktolive_3,
                           ui->pushButton_gobacktolive_4})
        connect(b, SIGNAL(clicked()), this, SLOT(slot_btnClickGoBackToLive()));
    for (QPushButton* b : {ui->pushButton_ReselectDate, ui->pushButton_ReselectDate2})
        connect(b, SIGNAL(clicked()), this, SLOT(slot_btnClickReSelectDate()));
    connect(ui->widget_pincode, SIGNAL(signal_PinCodeInputComplete(QString)), this,
            SLOT(slot_PinCodeInputComplete(QString)));

    m_pinCode = new CPinCodePageController(kContext, this);
    // The controller works on the form's PIN boxes, flag and message.
    m_pinCode->SetWidgets(ui->widget_pincode, ui->widget_pincode_flag, ui->label_pincode_msg);
}

CVideoShowFailWidgetOne::~CVideoShowFailWidgetOne() {
    // Removes this overlay from the frame-image logic's answers, matching the connection made by
    // LoadBackgroundImage.
    liveview::DisconnectFailBackgroundImage(this);
}

// ---- IUIVQVideoShowFailOne ----

void CVideoShowFailWidgetOne::FocusPinInput() {
    // Focus is set only while the boxes are visible.
    if (ui->widget_pincode->isVisible()) ui->widget_pincode->setFocus();
}

void CVideoShowFailWidgetOne::OnCheckPinCodeResult(bool httpOk, bool matched, int error) {
    // On success the last submitted PIN and the current camera go into the globals, and the
    // controller is not told.
    if (httpOk && matched) {
        g_strPinCode = m_strPinCode;
        g_strPinCodeDeviceId = DeviceId();
        return;
    }
    // Any other combination, including a matching PIN with a failed request, is left to the
    // controller.
    m_pinCode->OnCheckPinCodeResult(httpOk, matched, error);
}

void CVideoShowFailWidgetOne::SetPauseText(QString text) { (void)text; }

void CVideoShowFailWidgetOne::SetStateText(QString text) { ui->label_7->setText(text); }

// ---- operations of the view ----

void CVideoShowFailWidgetOne::SetCameraShowItem(const STRU_CAMERASHOW_ITEM& item) {
    m_stCameraShowItem = item;
    // The controller learns the camera of every new item.
    m_pinCode->SetCameraId(DeviceId());
}

void CVideoShowFailWidgetOne::LoadBackgroundImage(bool hasPincode) {
    // Repaints only when the helper changed m_imgBk; the flag keeps its slot connected once.
    if (liveview::LoadFailBackgroundImage(this, DeviceId(), hasPincode, &m_imgBk, &m_frameResultConnected)) update();
}

void CVideoShowFailWidgetOne::SetBackgroundImage(QImage image) {
    m_imgBk = image;
    update();
}

// Every known page except PIN entry stops the PIN lock timer. The PIN page instead resets the
// controller and drops the last submitted PIN. An unknown page returns before the stack changes.
void CVideoShowFailWidgetOne::ShowStatePage(int page) {
    switch (page) {
    case ShowFailPageConnecting:
        // Restarts the animation from frame 0 on each entry.
        m_nConnectImgIndex = 0;
        ui->label_connect_img->setStyleSheet(liveview::ConnectImgStyle(0));
        StopPinLockTimer();
        break;
    case ShowFailPageConnectFail:
        StopPinLockTimer();
        ui->pushButton_retry->setVisible(true);
        break;
    case ShowFailPagePinCode:
        m_pinCode->OnPageShown();
        m_strPinCode.clear();
        break;
    case ShowFailPageNotSupport:
    case ShowFailPageCameraOff:
    case ShowFailPagePause:
    case ShowFailPageSDCard:
        StopPinLockTimer();
        break;
    default:
        return;
    }
    ui->stackedWidget_videoconnectstate->setCurrentIndex(page);
    // The boxes can take the focus only once they are on the current page.
    if (page == ShowFailPagePinCode) ui->widget_pincode->setFocus();
}

void CVideoShowFailWidgetOne::SetConnectingAnimationVisible(bool visible) {
    // Hiding the picture sends it a Hide event, which stops the animation timer through
    // eventFilter.
    ui->label_4->setVisible(visible);
    ui->label_connect_img->setVisible(visible);
}

void CVideoShowFailWidgetOne::SetConnectingText(QString text) { ui->label_4->setText(text); }

void CVideoShowFailWidgetOne::SetConnectFailText(bool offline, int code) {
    ui->label_5->setText(liveview::ConnectFailMessage(kContext, offline, code));
    ui->pushButton_retry->setVisible(true);
}

void CVideoShowFailWidgetOne::Show4GWarning(QString text) {
    // Shares label_7 with SetStateText.
    ui->label_7->setText(text);
    const QSize minimum(210, 168);
    // Raises the maximum first so it never lies below the new minimum: a 60×60 maximum becomes
    // 210×168.
    ui->label->setMaximumSize(ui->label->maximumSize().expandedTo(minimum));
    ui->label->setMinimumSize(minimum);
    ui->label->setStyleSheet(QStringLiteral(
        "QLabel{border-image:url(:/VQClient/Resources/4g_camera_play_warning.png);border-position:left right;"
        "border-origin:content;border-repeat:none;}"));
}

void CVideoShowFailWidgetOne::ShowSDCardReason(int reason) {
    // Codes outside 0–3 leave the current notice unchanged.
    if (reason < SDCardReasonNoCard || reason > SDCardReasonAllPlayed) return;
    ui->stackedWidget_sdcardcannotplayreason->setCurrentIndex(reason);
}

CVideoShowFailWidgetOne::STRU_VIEW_STATE_RESULT CVideoShowFailWidgetOne::ShowViewState(
    const STRU_CAMERASHOW_STATE& state) {
    STRU_VIEW_STATE_RESULT result;
    // Every overlay state keeps this use; only playing and unknown states override it.
    result.use = ViewShowsOverlay;
    switch (state.state) {
    case CameraShowConnecting:
        ShowStatePage(ShowFailPageConnecting);
        SetConnectingAnimationVisible(false);
        // The plain connecting state captures only when the state asks for it, unlike the other
        // overlay states.
        result.captureFrame = state.useFrame;
        break;
    case CameraShowWaitPinCode:
        ShowStatePage(ShowFailPagePinCode);
        break;
    case CameraShowConnectProgress:
        ShowStatePage(ShowFailPageConnecting);
        SetConnectingAnimationVisible(true);
        result.captureFrame = true;
        break;
    case CameraShowConnectFail:
        ShowStatePage(ShowFailPageConnectFail);
        SetConnectFailText(state.offline, state.errorCode);
        result.captureFrame = true;
        break;
    case CameraShowNotSupport:
        ShowStatePage(ShowFailPageNotSupport);
        result.captureFrame = true;
        break;
    case CameraShowCameraOff:
        ShowStatePage(ShowFailPageCameraOff);
        result.captureFrame = true;
        break;
    case CameraShowPaused:
        ShowStatePage(ShowFailPagePause);
        result.captureFrame = true;
        break;
    case CameraShowSDCardCannotPlay:
        // The notice is chosen before the SD page is shown.
        ShowSDCardReason(state.sdPage);
        ShowStatePage(ShowFailPageSDCard);
        result.captureFrame = true;
        break;
    case CameraShow4GNotPlayable:
        // A 4G camera reuses the not-supported page with the 4G picture and text.
        ShowStatePage(ShowFailPageNotSupport);
        Show4GWarning(FourGCameraText());
        result.captureFrame = true;
        break;
    case CameraShowPlaying:
    case CameraShowPauseCountdown:
        // Both states show the video, so no page changes.
        result.use = ViewShowsVideo;
        break;
    default:
        result.use = ViewUnchanged;
        break;
    }
    return result;
}

QString CVideoShowFailWidgetOne::FourGCameraText() {
    // Both lines are translated in the single view's context and joined by a line break.
    return QCoreApplication::translate("CCameraShowOne", "The PC Client does not support 4G camera live") +
           QLatin1Char('\n') + QCoreApplication::translate("CCameraShowOne", "Please watch it on the VO Dedi Roz");
}

int CVideoShowFailWidgetOne::CurrentPage() const { return ui->stackedWidget_videoconnectstate->currentIndex(); }

int CVideoShowFailWidgetOne::CurrentSDCardReason() const {
    return ui->stackedWidget_sdcardcannotplayreason->currentIndex();
}

bool CVideoShowFailWidgetOne::IsPinLockTimerRunning() const { return m_pinCode->IsLockTimerRunning(); }

int CVideoShowFailWidgetOne::PinLockTimerId() const { return m_pinCode->LockTimerId(); }

// ---- slots ----

void CVideoShowFailWidgetOne::slot_btnClickRetry() {
    // Does nothing while the item has no logic.
    if (ILogicCameraShowOne* logic = m_stCameraShowItem.pLogicOne) logic->ResetState();
}

void CVideoShowFailWidgetOne::slot_btnClickRetryCameraOff() {
    if (ILogicCameraShowOne* logic = m_stCameraShowItem.pLogicOne) logic->ResetState();
}

void CVideoShowFailWidgetOne::slot_btnClickGoBackToLive() {
    // Does nothing while the item has no logic.
    if (ILogicCameraShowOne* logic = m_stCameraShowItem.pLogicOne) logic->SetPlayMode(0);
}

void CVideoShowFailWidgetOne::slot_btnClickReSelectDate() {
    // Does nothing while the item has no view.
    if (IUIVQVideoShowOne* view = m_stCameraShowItem.pShowOne) view->ShowSDCardCalendar();
}

void CVideoShowFailWidgetOne::slot_PinCodeInputComplete(QString astrPinCode) {
    // Kept so that a successful check can store it in the globals.
    m_strPinCode = astrPinCode;
    m_pinCode->SubmitPin(astrPinCode);
}

void CVideoShowFailWidgetOne::slot_updateCameraShowFailBkImg(QString astrDeviceID, QImage aimgBk) {
    // Answers for any other camera are ignored.
    if (astrDeviceID != DeviceId()) return;
    m_imgBk = aimgBk;
    update();
}

// ---- events ----

void CVideoShowFailWidgetOne::paintEvent(QPaintEvent* event) {
    // Painted before the base, so the pages draw over it.
    liveview::PaintFailBackgroundImage(this, m_imgBk);
    QWidget::paintEvent(event);
}

void CVideoShowFailWidgetOne::StopConnectImgTimer() {
    // A zero id means no timer is running.
    if (m_nConnectImgTimerId == 0) return;
    killTimer(m_nConnectImgTimerId);
    m_nConnectImgTimerId = 0;
}

void CVideoShowFailWidgetOne::StopPinLockTimer() { m_pinCode->StopLockTimer(); }

void CVideoShowFailWidgetOne::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_nConnectImgTimerId) {
        // Wraps after the last frame: 39 becomes 0, so at 100 ms per frame one cycle takes 4 s.
        m_nConnectImgIndex = (m_nConnectImgIndex + 1) % liveview::kConnectImgCount;
        ui->label_connect_img->setStyleSheet(liveview::ConnectImgStyle(m_nConnectImgIndex));
        return;
    }
    QWidget::timerEvent(event);
}

void CVideoShowFailWidgetOne::mouseDoubleClickEvent(QMouseEvent* event) {
    emit signal_videoshowDoubleClick();
    QWidget::mouseDoubleClickEvent(event);
}

bool CVideoShowFailWidgetOne::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->label_connect_img) {
        if (event->type() == QEvent::Show) {
            m_nConnectImgIndex = 0;
            // The id check keeps repeated Show events from starting a second timer.
            if (m_nConnectImgTimerId == 0) m_nConnectImgTimerId = startTimer(liveview::kConnectImgIntervalMs);
        } else if (event->type() == QEvent::Hide) {
            StopConnectImgTimer();
        }
    }
    // The event is never consumed, so the picture still handles it.
    return QWidget::eventFilter(watched, event);
}

void CVideoShowFailWidgetOne::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        // Form texts and the controller's texts are redone; the base handler is skipped for this
        // event.
        ui->retranslateUi(this);
        m_pinCode->Retranslate();
        return;
    }
    QWidget::changeEvent(event);
}
