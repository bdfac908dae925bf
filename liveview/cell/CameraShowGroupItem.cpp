/*
 * Drives one camera grid cell from its logic object. State records switch a stacked widget between
 * the video page and a 16:9 overlay that shows a state page, a badge and sometimes the last frame
 * under a mask. The cell caches toolbar states in members, because the toolbar is only made on the
 * first hover and must start in step. PTZ keys, selection and the play and listen buttons go
 * through that toolbar. The cell keeps the common tip and the toolbar in screen coordinates over
 * itself.
 */
#include "liveview/cell/CameraShowGroupItem.h"
#include "ui_CameraShowGroupItem.h"

#include "camera/render/UICameraShowWidget.h"
#include "camera/showmgr/CameraShowMgr.h"
#include "liveview/cell/CameraShowGroupWidgets.h"
#include "liveview/cell/GroupCellShowMgr.h"
#include "liveview/cell/VideoShowFailWidgetGroupItem.h"
#include "liveview/overlay/VideoShowFailTexts.h"
#include "liveview/tips/UICameraShowTips.h"
#include "services/session/VQUserInfoMgr.h"
#include "shell/chrome/FramelessChrome.h"
#include "shell/interface/IUIVQCameraVideoShowMain.h"
#include "shell/interface/IVQInterface.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

const char* const kBadgeStyle0 =
    "color:rgb(80,80,80);font-family: \"微软雅黑\";font-size: 11px;border-radius:5px;padding-left:5px;"
    "padding-right:5px;background-color: rgb(255, 255, 255);";
const char* const kBadgeStyle1 =
    "color:rgb(255,255,255);font-family: \"微软雅黑\";font-size: 11px;border-radius:5px;padding-left:5px;"
    "padding-right:5px;background-color: rgb(29, 187, 173);";

}  // namespace

CCameraShowGroupItem::CCameraShowGroupItem(QWidget* parent) : QWidget(parent), ui(new Ui::CCameraShowGroupItem()) {
    // Resources are registered before setupUi so that the form's images resolve.
    InitGroupCellResources();
    ui->setupUi(this);
    // The filter on page_2 re-fits the overlay each time that page is resized.
    ui->page_2->installEventFilter(this);
    connect(ui->widget_video, SIGNAL(signal_videoshowDoubleClick()), this, SLOT(slot_videoshowDoubleClick()));
    // A double click on the video or on the overlay goes to the same full-view toggle.
    connect(ui->widget_connecting, SIGNAL(signal_videoshowDoubleClick()), this, SLOT(slot_videoshowDoubleClick()));
    // Rendering starts with the cell and stops in the destructor.
    ui->widget_video->StartVideoRender();
}

CVideoShowFailWidgetGroupItem* CCameraShowGroupItem::Overlay() const { return ui->widget_connecting; }
CUICameraShowWidget* CCameraShowGroupItem::VideoWidget() const { return ui->widget_video; }

CCameraShowGroupItem::~CCameraShowGroupItem() { ui->widget_video->StopVideoRender(); }

void CCameraShowGroupItem::SetCameraShowParam(const STRU_CAMERASHOW_ITEM& item) {
    // The stored copy is what the toolbar later points at, so the toolbar sees whatever entry was
    // stored last.
    m_stItem = item;
    ui->widget_connecting->SetCameraShowItem(item);
}

IVQInterface* CCameraShowGroupItem::GetChildInterface(int child) {
    // Any index other than 1 yields null.
    if (child == 1) return static_cast<IUIVQVideoShowFailGroupItem*>(ui->widget_connecting);
    return nullptr;
}

void CCameraShowGroupItem::Release() {
    // Any held PTZ direction is stopped before the cell deletes itself. After Release returns, the
    // caller must not touch the cell again.
    if (m_pBottomPanel) m_pBottomPanel->StopPTZ();
    hide();
    delete this;
}

// ---- states

void CCameraShowGroupItem::SetShowState(const STRU_CAMERASHOW_STATE& record) {
    const int state = record.state;
    // Pause-countdown, SD-card and no-change records and values outside 0 to
    // CameraShow4GNotPlayable leave the cell as it is.
    if (state == CameraShowPauseCountdown || state == CameraShowSDCardCannotPlay || state == CameraShowNoChange ||
        state < 0 || state > CameraShow4GNotPlayable)
        return;
    if (state == CameraShowPlaying) {
        ui->stackedWidget_video->setCurrentIndex(0);
        return;
    }
    // Every other state shows the overlay page, index 1.
    ui->stackedWidget_video->setCurrentIndex(1);
    // Puts the last video frame, masked, under the overlay. A null frame keeps the overlay's
    // current background.
    auto cover = [this] {
        QImage image = liveview::MaskedVideoFrame(ui->widget_video);
        if (!image.isNull()) ui->widget_connecting->SetBackgroundImage(image);
    };
    switch (state) {
    case CameraShowConnecting:
        ui->widget_connecting->HideAllStatePages();
        ShowTip(0, tr("Connecting"));
        // Connecting covers the overlay with the old frame only when the record asks for it.
        if (record.useFrame) cover();
        break;
    // Waiting for a PIN shows page 3 with no frame behind it.
    case CameraShowWaitPinCode:
        ui->widget_connecting->ShowStatePage(3);
        ShowTip(0, tr("disconnected"));
        break;
    case CameraShowConnectProgress:
        ui->widget_connecting->ShowStatePage(0);
        ShowTip(0, tr("Connecting"));
        cover();
        break;
    case CameraShowConnectFail:
        ui->widget_connecting->ShowStatePage(1);
        ui->widget_connecting->SetConnectFailText(record.offline, record.errorCode);
        ShowTip(0, record.offline ? tr("Offline") : tr("Unable to connect"));
        cover();
        break;
    case CameraShowNotSupport:
        ui->widget_connecting->ShowStatePage(2);
        ShowTip(0, tr("not support"));
        break;
    case CameraShowCameraOff:
        ui->widget_connecting->ShowStatePage(1);
        cover();
        ui->widget_connecting->ShowCameraOffText();
        ShowTip(0, tr("off"));
        break;
    case CameraShowPaused:
        ui->widget_connecting->ShowStatePage(4);
        ShowTip(0, tr("Pause"));
        cover();
        break;
    case CameraShow4GNotPlayable:
        ui->widget_connecting->ShowStatePage(0);
        // This case sets the background directly, so a null masked frame is passed on rather than
        // skipped.
        ui->widget_connecting->SetBackgroundImage(liveview::MaskedVideoFrame(ui->widget_video));
        ui->widget_connecting->Show4GWarning(tr("The PC Client does not support 4G camera live") + QLatin1Char('\n') +
                                         tr("Please watch it on the VO Dedi Roz"));
        ShowTip(0, tr("Unable to connect"));
        break;
    default:
        break;
    }
}

void CCameraShowGroupItem::ShowTip(int style, const QString& text) {
    // Style 0 and style 1 each pick one badge style sheet; any other value clears the style sheet.
    // The text is set in all cases.
    if (style == 0)
        ui->label_camerastate->setStyleSheet(QLatin1String(kBadgeStyle0));
    else if (style == 1)
        ui->label_camerastate->setStyleSheet(QLatin1String(kBadgeStyle1));
    else
        ui->label_camerastate->setStyleSheet(QString());
    ui->label_camerastate->setText(text);
}

void CCameraShowGroupItem::ShowConnectProgress(int percent) {
    // With percent 40 the chained args give the translated text followed by "40%": %1 takes the
    // text, %2 takes the number and the last % stays literal.
    ui->widget_connecting->SetConnectingText(
        QStringLiteral("%1%2%").arg(tr("Establishing a secure channel...")).arg(percent));
}

void CCameraShowGroupItem::SetCameraInfo(const STRU_DEVICE_INFO& device) {
    ui->label_videocameraname->setText(device.name);
    ui->label_videocameraname->setToolTip(device.name);
    // The overlay's background depends on whether the device has a PIN code.
    ui->widget_connecting->LoadBackgroundImage(device.hasPincode);
}

void CCameraShowGroupItem::UpdateTimeLabel(bool show, const QDateTime& time) {
    // The separator line and the time label are shown and hidden together. When hidden, the time
    // passed in is not used.
    ui->label_linetop->setVisible(show);
    ui->label_time->setVisible(show);
    // For 14:05:09 the label reads "14:05:09 live", with the word translated.
    if (show) ui->label_time->setText(time.toString(QStringLiteral("hh:mm:ss")) + QLatin1Char(' ') + tr("live"));
}

// ---- toolbar states

void CCameraShowGroupItem::SetPlayButtonState(bool playing) {
    // Each toolbar setter caches its value before forwarding it, so a toolbar created later by
    // enterEvent gets the same state.
    m_bPlaying = playing;
    if (m_pBottomPanel) m_pBottomPanel->SetPlayState(playing);
}

void CCameraShowGroupItem::SetListenButtonState(bool listening) {
    m_bListening = listening;
    if (m_pBottomPanel) m_pBottomPanel->SetListenState(listening);
}

void CCameraShowGroupItem::SetControlsEnabled(bool on) {
    m_bControlsEnabled = on;
    if (m_pBottomPanel) m_pBottomPanel->SetControlsEnabled(on);
    // Turning controls off also hides the time label.
    if (!on) UpdateTimeLabel(false, QDateTime());
}

void CCameraShowGroupItem::SetPlayButtonsEnabled(bool on) {
    m_bPlayButtonsEnabled = on;
    if (m_pBottomPanel) m_pBottomPanel->SetPlayButtonsEnabled(on);
}

void CCameraShowGroupItem::SetAudioButtonsEnabled(bool on) {
    // This one is not cached. A toolbar made later takes its audio-button state from the cached
    // controls flag instead.
    if (m_pBottomPanel) m_pBottomPanel->SetAudioButtonsEnabled(on);
}

void CCameraShowGroupItem::SetFullScreenState(bool maximised) {
    m_bMaximized = maximised;
    if (m_pBottomPanel) m_pBottomPanel->SetFullScreenState(maximised);
}

void CCameraShowGroupItem::SetPTZDirectionDown(int key, bool pressed) {
    // Keys 0 to 3 become toolbar directions 1 to 4, so key 2 is sent as 3. Without a toolbar, that
    // is a cell never hovered, keys are dropped.
    if (!m_pBottomPanel || key < 0 || key > 3) return;
    m_pBottomPanel->OnDirectionKey(pressed, key + 1);
}

// A cell with no toolbar never reports PTZ movement.
bool CCameraShowGroupItem::IsPTZMoving() const { return m_pBottomPanel && m_pBottomPanel->IsPTZMoving(); }

void CCameraShowGroupItem::SetSelected(bool selected, bool focus) {
    if (focus) setFocus(Qt::OtherFocusReason);
    // Selection focuses and clears the overlay's PIN input. Deselection unchecks the PTZ toggle,
    // which stops any held direction through the toolbar's toggled slot.
    if (selected)
        ui->widget_connecting->FocusAndClearPinInput(selected, focus);
    else if (m_pBottomPanel)
        m_pBottomPanel->ReleasePTZButton();
}

// ---- video

void CCameraShowGroupItem::ShowVideoFrame(const uchar* i420, uint length, int width, int height) {
    // The unsigned length is narrowed to int for the video widget.
    ui->widget_video->ShowVideoFrame(i420, static_cast<int>(length), width, height);
}

void CCameraShowGroupItem::ShowSharedVideoFrame(const uchar* i420, uint length, int width, int height,
                                       const I420Layout& layout, std::shared_ptr<const void> keeper) {
    // The keeper is moved on with the frame to the video widget.
    ui->widget_video->ShowVideoFrame(i420, static_cast<int>(length), width, height, layout, std::move(keeper));
}

void CCameraShowGroupItem::SetBitRate(int kbPerSecond) { ui->widget_video->SetBitRate(kbPerSecond); }

void CCameraShowGroupItem::SetCameraInfoText(const QString& linkType, const QString& engineId, const QString& p2pKind) {
    ui->widget_video->SetCameraInfoText(linkType, engineId, p2pKind);
}

void CCameraShowGroupItem::ToggleCameraInfoText() { ui->widget_video->ToggleShowCameraInfo(); }

void CCameraShowGroupItem::SaveLastFrame() { liveview::SaveLastVideoFrame(ui->widget_video, DeviceId()); }

// ---- popups

void CCameraShowGroupItem::ShowCommonTip(const QString& text, int milliseconds) {
    // The tip is made on first use as this cell's child. Its destroy signal clears it again
    // through slot_DestoryUICommonTip.
    if (!m_pCommonTip) {
        m_pCommonTip = new CUICameraVideoShowCommonTip(this);
        connect(m_pCommonTip, SIGNAL(signal_DestoryMe()), this, SLOT(slot_DestoryUICommonTip()));
    }
    PlacePopups();
    m_pCommonTip->ShowText(text);
    // Each call replaces the text and restarts the hide timer with the new duration.
    m_pCommonTip->StartHideTimer(milliseconds);
    m_pCommonTip->show();
}

void CCameraShowGroupItem::slot_DestoryUICommonTip() {
    if (!m_pCommonTip) return;
    CUICameraVideoShowCommonTip* tip = m_pCommonTip;
    // The member is cleared before CloseDlg, so the next ShowCommonTip makes a new tip instead of
    // reusing the closing one.
    m_pCommonTip = nullptr;
    tip->CloseDlg();
}

void CCameraShowGroupItem::PlacePopups() {
    if (m_pCommonTip) {
        const QPoint top = ui->stackedWidget_video->mapToGlobal(QPoint(0, 0));
        const int w = width();
        const int h = m_pCommonTip->height();
        // The tip is as wide as the cell and sits at the top of the video stack, centred on the
        // stack's width. In screen coordinates, a 400-pixel stack in a 400-pixel cell puts it at
        // the stack's own x.
        m_pCommonTip->setGeometry(top.x() + (ui->stackedWidget_video->width() - w) / 2, top.y(), w, h);
    }
    if (m_pBottomPanel) {
        // The toolbar is a 40-pixel strip across the cell's bottom edge. For a cell 300 pixels
        // high it starts at the screen point mapped from y 260.
        const QPoint bottom = mapToGlobal(QPoint(0, height() - 40));
        m_pBottomPanel->setGeometry(bottom.x(), bottom.y(), width(), 40);
    }
}

void CCameraShowGroupItem::PlaceOverlay() {
    const int w = ui->page_2->width();
    const int h = ui->page_2->height();
    // An empty page is skipped, which also keeps the division below from dividing by zero.
    if (w <= 0 || h <= 0) return;
    const float ratio = 1.7777778f;
    // A page 800 by 400 is wider than the ratio, so the overlay is 711 wide (400 times the ratio)
    // and sits at x 44. A page 400 by 400 takes the other branch: 225 high (400 times 9/16) at y
    // 87.
    if (static_cast<float>(w) / static_cast<float>(h) > ratio) {
        const int width = static_cast<int>(static_cast<float>(h) * ratio);
        ui->widget_connecting->setGeometry((w - width) / 2, 0, width, h);
    } else {
        const int height = w * 9 / 16;
        ui->widget_connecting->setGeometry(0, (h - height) / 2, w, height);
    }
}

// ---- events

bool CCameraShowGroupItem::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->page_2 && event->type() == QEvent::Resize) PlaceOverlay();
    // The event is never consumed, so page_2 still handles its resize.
    return QWidget::eventFilter(watched, event);
}

void CCameraShowGroupItem::enterEvent(QEvent* event) {
    if (!m_pBottomPanel) {
        // The toolbar is made on the first hover and gets a pointer to this cell's stored entry.
        m_pBottomPanel = new CCameraShowGroupItemBottomPanel(&m_stItem, this);
        STRU_DEVICE_INFO device;  // default data for a camera without session record
        CVQUserInfoMgr::GetInstance()->GetDeviceInfo(DeviceId(), &device);
        // Whether the toolbar offers PTZ follows the device record. A camera with no record gets a
        // default STRU_DEVICE_INFO.
        const bool ptz = device.IsRunModeModel();
        m_pBottomPanel->SetPTZModel(ptz);
        m_pBottomPanel->ShowPTZButton(ptz);
        // Replays the states cached by the setters into the new toolbar.
        m_pBottomPanel->SetPlayState(m_bPlaying);
        m_pBottomPanel->SetListenState(m_bListening);
        m_pBottomPanel->SetControlsEnabled(m_bControlsEnabled);
        m_pBottomPanel->SetPlayButtonsEnabled(m_bPlayButtonsEnabled);
        m_pBottomPanel->SetFullScreenState(m_bMaximized);
        connect(m_pBottomPanel, SIGNAL(signal_mouseLeaveMe()), this, SLOT(slot_mouseleaveBottomPanel()));
    }
    PlacePopups();
    // On every hover the toolbar is placed again and shown through the deferred-opacity path.
    CCameraShowGroupItemBottomPanel::ShowPanelDeferred(m_pBottomPanel);
    QWidget::enterEvent(event);
}

void CCameraShowGroupItem::leaveEvent(QEvent* event) {
    // Moving from the cell onto its toolbar keeps the toolbar up. Only a cursor outside the
    // toolbar hides it.
    if (m_pBottomPanel && !m_pBottomPanel->geometry().contains(QCursor::pos())) m_pBottomPanel->hide();
    QWidget::leaveEvent(event);
}

void CCameraShowGroupItem::slot_mouseleaveBottomPanel() {
    // The toolbar was left: it stays if the cursor went back onto the cell. The main view is then
    // asked to hide its top help if the cursor is outside it.
    if (m_pBottomPanel && !QRect(mapToGlobal(QPoint(0, 0)), size()).contains(QCursor::pos())) m_pBottomPanel->hide();
    if (auto* main = QueryInterface<IUIVQCameraVideoShowMain>(GetInterfaceMgr())) main->HideTopHelpIfOutside();
}

void CCameraShowGroupItem::mousePressEvent(QMouseEvent* event) {
    // A press selects this cell in the grid manager, unless the cell has no device id yet.
    if (!DeviceId().isEmpty()) GroupCellShowMgr()->SetCurSelectGroupItem(DeviceId(), true);
    QWidget::mousePressEvent(event);
}

void CCameraShowGroupItem::focusInEvent(QFocusEvent* event) {
    ui->widget_connecting->FocusAndClearPinInput(true, true);
    QWidget::focusInEvent(event);
}

void CCameraShowGroupItem::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    PlacePopups();
    if (parentWidget()) parentWidget()->update();
}

void CCameraShowGroupItem::slot_videoshowDoubleClick() {
    // The toggle is based on the cached maximised flag, so SetFullScreenState must keep it
    // current.
    GroupCellShowMgr()->ShowGroupItemFull(DeviceId(), !m_bMaximized);
}

void CCameraShowGroupItem::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        // The four labels are cleared after retranslateUi so that whatever it put in them does not
        // stay. They fill again on the next name, time and state updates.
        ui->retranslateUi(this);
        ui->label_videocameraname->clear();
        ui->label_linetop->clear();
        ui->label_time->clear();
        ui->label_camerastate->clear();
    }
    QWidget::changeEvent(event);
}
