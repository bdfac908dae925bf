/*
 * Overlay shown over the cloud-storage view while video is not playing. A stacked widget switches
 * between connecting, message, PIN-entry, pause and link pages. A timer drives the connecting
 * animation only while its picture label is visible, and a background picture is painted under the
 * child widgets. The background comes from the frame-image loader, either from its cache or as a
 * placeholder followed by a request whose answer arrives in slot_updateCameraShowFailBkImg. PIN
 * checks go through CPinCodePageController, and SetContext must be called before the camera id,
 * retry or PIN storing do anything.
 */
#include "cloud/overlay/CloudStorageWatchFailWidget.h"

#include "liveview/LiveViewResources.h"
#include "liveview/pin/PinCodePageController.h"
#include "liveview/pin/UIPinCodeInputWidget.h"
#include "services/session/AcceptedPinCodes.h"
#include "shell/interface/ILogicCameraShowCloudStorage.h"
#include "shell/interface/ILogicLoadCameraFrameImg.h"
#include "shell/interface/IVQInterface.h"
#include "ui_CloudStorageWatchFailWidget.h"

#include <QPainter>
#include <QTimerEvent>

namespace {

// The frame-image loader's kinds: the overlay's full frames and the pictures behind a PIN page.
constexpr int kFrameKindOverlay = 5;
constexpr int kFrameKindPinCode = 7;
// This is the string SLOT() would produce, with Qt's leading 1 marking a slot. It must match the
// slot's signature exactly, or the connect and disconnect calls find nothing.
const char kFrameSlot[] = "1slot_updateCameraShowFailBkImg(QString,QImage)";

// May return null; every caller checks before use.
ILogicLoadCameraFrameImg* FrameImages() { return QueryInterface<ILogicLoadCameraFrameImg>(GetInterfaceMgr()); }

}  // namespace

CCloudStorageWatchFailWidget::CCloudStorageWatchFailWidget(QWidget* parent)
    : QWidget(parent), ui(new Ui::CCloudStorageWatchFailWidget),
      m_pin(std::make_unique<CPinCodePageController>("CCloudStorageWatchFailWidget")) {
    InitLiveViewResources();  // the animation, retry and flag pictures
    ui->setupUi(this);
    ui->widget_pincode_flag->hide();
    m_pin->SetWidgets(ui->widget_pincode, ui->widget_pincode_flag, ui->label_pincode_msg);
    connect(ui->pushButton_retry, &QPushButton::clicked, this, &CCloudStorageWatchFailWidget::slot_btnClickRetry);
    // The filter lets the animation timer start and stop with the label's visibility.
    ui->label_connect_img->installEventFilter(this);
    connect(ui->widget_pincode, &CUIPinCodeInputWidget::signal_PinCodeInputComplete, this,
            &CCloudStorageWatchFailWidget::slot_PinCodeInputComplete);
    SetAnimationFrame(0);
}

CCloudStorageWatchFailWidget::~CCloudStorageWatchFailWidget() {
    // Undoes the loader connection made in LoadBackgroundImage, skipped when the loader is
    // unavailable.
    if (ILogicLoadCameraFrameImg* images = FrameImages()) images->DisconnectFrameImageResult(kFrameKindOverlay, this, kFrameSlot);
}

void CCloudStorageWatchFailWidget::SetContext(IUIVQCloudStorageWatch* page, ILogicCameraShowCloudStorage* logic) {
    m_page = page;
    m_logic = logic;
}

// Without a context the id is empty. Background results are then ignored and no PIN is stored.
QString CCloudStorageWatchFailWidget::CurrentCameraId() const { return m_logic ? m_logic->GetCurrentDeviceId() : QString(); }

QLabel* CCloudStorageWatchFailWidget::MessageLabel() const { return ui->label_5; }
QLabel* CCloudStorageWatchFailWidget::LinkLabel() const { return ui->label_LinkActivated; }

// ---- pages ----

int CCloudStorageWatchFailWidget::CurrentPage() const { return ui->stackedWidget_videoconnectstate->currentIndex(); }

// Only the PIN page leaves the lock timer running. A page number not listed here is ignored.
void CCloudStorageWatchFailWidget::ShowPage(int page) {
    switch (page) {
    case PageConnecting:
        SetAnimationFrame(0);
        m_pin->StopLockTimer();
        ui->stackedWidget_videoconnectstate->setCurrentWidget(ui->page_connecting);
        break;
    case PageMessage:
        m_pin->StopLockTimer();
        ui->pushButton_retry->show();
        ui->stackedWidget_videoconnectstate->setCurrentWidget(ui->page_connectfail);
        break;
    case PagePinCode:
        m_pin->SetCameraId(CurrentCameraId());
        m_pin->UpdatePinCodeState();
        ui->widget_pincode->ClearInput();
        // Clearing the recorded entry means a check result arriving after the page reopens stores
        // nothing, because OnCheckPinCodeResult requires a non-empty PIN.
        m_enteredPin.clear();
        m_enteredPinCamera.clear();
        ui->stackedWidget_videoconnectstate->setCurrentWidget(ui->page_pincodeinput);
        ui->widget_pincode->setFocus();
        break;
    case PagePause:
        m_pin->StopLockTimer();
        ui->stackedWidget_videoconnectstate->setCurrentWidget(ui->page_Pause);
        break;
    default: break;
    }
}

void CCloudStorageWatchFailWidget::ShowLinkText(QString text) {
    ui->stackedWidget_videoconnectstate->setCurrentWidget(ui->page_labelLinkActivated);
    ui->label_LinkActivated->setText(text);
}

void CCloudStorageWatchFailWidget::SetConnectingText(QString text) { ui->label_4->setText(text); }

void CCloudStorageWatchFailWidget::SetConnectingVisible(bool visible) {
    ui->label_connect_img->setVisible(visible);
    ui->label_4->setVisible(visible);
}

void CCloudStorageWatchFailWidget::SetMessageText(QString text, bool showRetry) {
    ui->label_5->setText(text);
    ui->pushButton_retry->setVisible(showRetry);
}

void CCloudStorageWatchFailWidget::FocusPinInput() {
    if (ui->widget_pincode->isVisible()) ui->widget_pincode->setFocus();
}

void CCloudStorageWatchFailWidget::SetPinCode(QString) {}
void CCloudStorageWatchFailWidget::SetStateText(QString) {}

// ---- the connecting animation ----

void CCloudStorageWatchFailWidget::SetAnimationFrame(int frame) {
    m_animationFrame = frame;
    // The frame number is zero-padded to five digits, so frame 7 loads zp_jizai_00007.png.
    ui->label_connect_img->setStyleSheet(
        QStringLiteral("border-image: url(:/camera_connect_imgs/Resources/camera_connect_imgs/zp_jizai_%1.png);")
            .arg(frame, 5, 10, QLatin1Char('0')));
}

void CCloudStorageWatchFailWidget::StopAnimation() {
    // A timer id of 0 means no timer is running, so stopping twice is harmless.
    if (m_animationTimer == 0) return;
    killTimer(m_animationTimer);
    m_animationTimer = 0;
}

bool CCloudStorageWatchFailWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->label_connect_img) {
        if (event->type() == QEvent::Show) {
            SetAnimationFrame(0);
            // The guard stops a repeated Show event from starting a second timer.
            if (m_animationTimer == 0) m_animationTimer = startTimer(kAnimationMs);
        } else if (event->type() == QEvent::Hide) {
            StopAnimation();
        }
    }
    // The event is always passed on; the filter never consumes it.
    return QWidget::eventFilter(watched, event);
}

void CCloudStorageWatchFailWidget::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_animationTimer) {
        // Frame kAnimationFrames − 1 wraps back to frame 0.
        SetAnimationFrame((m_animationFrame + 1) % kAnimationFrames);
        return;
    }
    QWidget::timerEvent(event);
}

// ---- background ----

void CCloudStorageWatchFailWidget::paintEvent(QPaintEvent* event) {
    if (!m_background.isNull()) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The picture is stretched to the whole widget before the base class and the children draw
        // over it.
        painter.drawImage(QRect(0, 0, width(), height()), m_background);
    }
    QWidget::paintEvent(event);
}

void CCloudStorageWatchFailWidget::SetBackgroundImage(QImage image) {
    // copy() makes a deep copy, so later changes to the caller's image do not show here.
    m_background = image.copy();
    update();
}

void CCloudStorageWatchFailWidget::LoadBackgroundImage(bool hasPincode) {
    ILogicLoadCameraFrameImg* images = FrameImages();
    if (!images) return;
    if (hasPincode) {
        // The PIN page uses the loader's generic picture and makes no request.
        m_background = images->MakeFrameImage(kFrameKindPinCode);
    } else {
        const QString id = CurrentCameraId();
        QImage cached;
        // A cache hit needs no request. On a miss the placeholder shows until the requested
        // picture arrives in the slot.
        if (images->GetCachedFrameImage(kFrameKindOverlay, id, &cached)) {
            m_background = cached;
        } else {
            m_background = images->MakeFrameImage(kFrameKindOverlay);
            images->ConnectFrameImageResult(kFrameKindOverlay, this, kFrameSlot);
            images->RequestFrameImage(kFrameKindOverlay, id);
        }
    }
    update();
}

void CCloudStorageWatchFailWidget::slot_updateCameraShowFailBkImg(QString astrDeviceID, QImage aimgBk) {
    // Drops answers for another camera, because a request can return after the shown camera
    // changed.
    if (astrDeviceID.isEmpty() || astrDeviceID != CurrentCameraId()) return;
    m_background = aimgBk;
    update();
}

// ---- retry and PIN ----

void CCloudStorageWatchFailWidget::slot_btnClickRetry() {
    if (m_logic) m_logic->ReloadService();
}

void CCloudStorageWatchFailWidget::slot_PinCodeInputComplete(QString astrPinCode) {
    m_enteredPin = astrPinCode;
    // The camera is recorded at entry time so the result can be checked against the camera shown
    // when it arrives.
    m_enteredPinCamera = CurrentCameraId();
    m_pin->SetCameraId(m_enteredPinCamera);
    m_pin->SubmitPin(astrPinCode);
}

void CCloudStorageWatchFailWidget::OnCheckPinCodeResult(bool httpOk, bool pinOk, int code) {
    // the accepted PIN belongs to the camera it was entered for, and only while that one is shown
    if (httpOk && pinOk && !m_enteredPin.isEmpty() && m_enteredPinCamera == CurrentCameraId())
        CAcceptedPinCodes::Set(m_enteredPinCamera, m_enteredPin);
    // The controller is pointed at the camera shown now, which can differ from the one the PIN was
    // entered for.
    m_pin->SetCameraId(CurrentCameraId());
    m_pin->OnCheckPinCodeResult(httpOk, pinOk, code);
}

// ---- input ----

void CCloudStorageWatchFailWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    emit signal_videoshowDoubleClick();
    QWidget::mouseDoubleClickEvent(event);
}

void CCloudStorageWatchFailWidget::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        // retranslateUi resets the labels to the form's texts, so the texts set at run time are
        // saved and put back.
        const QString connecting = ui->label_4->text(), message = ui->label_5->text(), link = ui->label_LinkActivated->text();
        ui->retranslateUi(this);
        ui->label_4->setText(connecting);
        ui->label_5->setText(message);
        ui->label_LinkActivated->setText(link);
        m_pin->Retranslate();
    }
    QWidget::changeEvent(event);
}
