#include "liveview/cell/CameraShowGroupItem.h"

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

const char* const kContext = "CCameraShowGroupItem";

QString Tr(const char* text) { return QCoreApplication::translate(kContext, text); }

const char* const kBadgeStyle0 =
    "color:rgb(80,80,80);font-family: \"微软雅黑\";font-size: 11px;border-radius:5px;padding-left:5px;"
    "padding-right:5px;background-color: rgb(255, 255, 255);";
const char* const kBadgeStyle1 =
    "color:rgb(255,255,255);font-family: \"微软雅黑\";font-size: 11px;border-radius:5px;padding-left:5px;"
    "padding-right:5px;background-color: rgb(29, 187, 173);";

}  // namespace

CCameraShowGroupItem::CCameraShowGroupItem(QWidget* parent) : QWidget(parent) {
    InitGroupCellResources();
    SetupUi();
    page_2->installEventFilter(this);
    connect(widget_video, SIGNAL(signal_videoshowDoubleClick()), this, SLOT(slot_videoshowDoubleClick()));
    connect(widget_connecting, SIGNAL(signal_videoshowDoubleClick()), this, SLOT(slot_videoshowDoubleClick()));
    widget_video->StartVideoRender();
}

CCameraShowGroupItem::~CCameraShowGroupItem() { widget_video->StopVideoRender(); }

void CCameraShowGroupItem::SetupUi() {
    if (objectName().isEmpty()) setObjectName(QStringLiteral("CCameraShowGroupItem"));
    setWindowTitle(QStringLiteral("CCameraShowGroupItem"));
    resize(681, 232);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    setFocusPolicy(Qt::ClickFocus);

    auto* verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    widget_videotop = new CStyledWidget(this);
    widget_videotop->setObjectName(QStringLiteral("widget_videotop"));
    widget_videotop->setMinimumSize(0, 40);
    widget_videotop->setMaximumSize(16777215, 40);
    widget_videotop->setStyleSheet(QStringLiteral("QWidget#widget_videotop{background-color: rgb(63, 55, 46);}"));
    auto* horizontalLayout_2 = new QHBoxLayout(widget_videotop);
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setSpacing(0);
    horizontalLayout_2->setContentsMargins(10, 0, 0, 0);

    label_videocameraname = new CLabelAutoClip(widget_videotop);
    label_videocameraname->setObjectName(QStringLiteral("label_videocameraname"));
    label_videocameraname->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    label_videocameraname->setStyleSheet(
        QStringLiteral("color: rgb(210,210,210); font-family: \"微软雅黑\"; font-size: 13px; padding-right: 5px;"));
    horizontalLayout_2->addWidget(label_videocameraname);

    label_linetop = new QLabel(widget_videotop);
    label_linetop->setObjectName(QStringLiteral("label_linetop"));
    label_linetop->setFixedSize(1, 15);
    label_linetop->setStyleSheet(QStringLiteral("background-color: rgb(197, 197, 197);"));
    horizontalLayout_2->addWidget(label_linetop);

    label_time = new QLabel(widget_videotop);
    label_time->setObjectName(QStringLiteral("label_time"));
    label_time->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    label_time->setStyleSheet(QStringLiteral(
        "color: rgb(197,197,197); font-family: \"微软雅黑\"; font-size: 13px; padding-left: 5px; padding-right: 5px;"));
    label_time->setScaledContents(false);
    label_time->setWordWrap(false);
    horizontalLayout_2->addWidget(label_time);

    widget_3 = new QWidget(widget_videotop);
    widget_3->setObjectName(QStringLiteral("widget_3"));
    auto* horizontalLayout_5 = new QHBoxLayout(widget_3);
    horizontalLayout_5->setObjectName(QStringLiteral("horizontalLayout_5"));
    horizontalLayout_5->setSpacing(0);
    horizontalLayout_5->setContentsMargins(0, 2, 0, 0);
    label_camerastate = new QLabel(widget_3);
    label_camerastate->setObjectName(QStringLiteral("label_camerastate"));
    label_camerastate->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    label_camerastate->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignVCenter);
    label_camerastate->setStyleSheet(QStringLiteral(
        "color: rgb(255,255,255); font-family: \"微软雅黑\"; font-size: 11px; border-radius: 5px; padding-left: 5px; "
        "padding-right: 5px; padding-top: 2px; padding-bottom: 2px; background-color: rgb(29, 187, 173);"));
    horizontalLayout_5->addWidget(label_camerastate);
    horizontalLayout_2->addWidget(widget_3);
    horizontalLayout_2->addItem(new QSpacerItem(764, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout->addWidget(widget_videotop);

    stackedWidget_video = new QStackedWidget(this);
    stackedWidget_video->setObjectName(QStringLiteral("stackedWidget_video"));
    page = new CWidgetBottomRightTransparent(stackedWidget_video);
    page->setObjectName(QStringLiteral("page"));
    page->setStyleSheet(QStringLiteral("QWidget#page{background-color: rgb(32, 28, 23);}"));
    auto* verticalLayout_4 = new QVBoxLayout(page);
    verticalLayout_4->setObjectName(QStringLiteral("verticalLayout_4"));
    verticalLayout_4->setSpacing(0);
    verticalLayout_4->setContentsMargins(0, 0, 0, 0);
    widget_video = new CUICameraShowWidget(page);
    widget_video->setObjectName(QStringLiteral("widget_video"));
    widget_video->setMaximumSize(16777215, 16777215);
    verticalLayout_4->addWidget(widget_video);
    stackedWidget_video->addWidget(page);

    page_2 = new CStyledWidget(stackedWidget_video);
    page_2->setObjectName(QStringLiteral("page_2"));
    page_2->setStyleSheet(QStringLiteral("QWidget#page_2{background-color: rgb(32, 28, 23);}"));
    widget_connecting = new CVideoShowFailWidgetGroupItem(page_2);
    widget_connecting->setObjectName(QStringLiteral("widget_connecting"));
    widget_connecting->setGeometry(9, 9, 481, 171);
    widget_connecting->setFocusPolicy(Qt::NoFocus);
    stackedWidget_video->addWidget(page_2);
    verticalLayout->addWidget(stackedWidget_video);
}

void CCameraShowGroupItem::SetCameraShowParam(const STRU_CAMERASHOW_ITEM& item) {
    m_stItem = item;
    widget_connecting->SetCameraShowItem(item);
}

IVQInterface* CCameraShowGroupItem::GetChildInterface(int child) {
    if (child == 1) return static_cast<IUIVQVideoShowFailGroupItem*>(widget_connecting);
    return nullptr;
}

void CCameraShowGroupItem::Release() {
    if (m_pBottomPanel) m_pBottomPanel->StopPTZ();
    hide();
    delete this;
}

// ---- states

void CCameraShowGroupItem::SetShowState(const STRU_CAMERASHOW_STATE& record) {
    const int state = record.state;
    if (state == CameraShowPauseCountdown || state == CameraShowSDCardCannotPlay || state == CameraShowNoChange ||
        state < 0 || state > CameraShow4GNotPlayable)
        return;
    if (state == CameraShowPlaying) {
        stackedWidget_video->setCurrentIndex(0);
        return;
    }
    stackedWidget_video->setCurrentIndex(1);
    auto cover = [this] {
        QImage image = liveview::MaskedVideoFrame(widget_video);
        if (!image.isNull()) widget_connecting->SetBackgroundImage(image);
    };
    switch (state) {
    case CameraShowConnecting:
        widget_connecting->HideAllStatePages();
        ShowTip(0, Tr("Connecting"));
        if (record.useFrame) cover();
        break;
    case CameraShowWaitPinCode:
        widget_connecting->ShowStatePage(3);
        ShowTip(0, Tr("disconnected"));
        break;
    case CameraShowConnectProgress:
        widget_connecting->ShowStatePage(0);
        ShowTip(0, Tr("Connecting"));
        cover();
        break;
    case CameraShowConnectFail:
        widget_connecting->ShowStatePage(1);
        widget_connecting->SetConnectFailText(record.offline, record.errorCode);
        ShowTip(0, record.offline ? Tr("Offline") : Tr("Unable to connect"));
        cover();
        break;
    case CameraShowNotSupport:
        widget_connecting->ShowStatePage(2);
        ShowTip(0, Tr("not support"));
        break;
    case CameraShowCameraOff:
        widget_connecting->ShowStatePage(1);
        cover();
        widget_connecting->ShowCameraOffText();
        ShowTip(0, Tr("off"));
        break;
    case CameraShowPaused:
        widget_connecting->ShowStatePage(4);
        ShowTip(0, Tr("Pause"));
        cover();
        break;
    case CameraShow4GNotPlayable:
        widget_connecting->ShowStatePage(0);
        widget_connecting->SetBackgroundImage(liveview::MaskedVideoFrame(widget_video));
        widget_connecting->Show4GWarning(Tr("The PC Client does not support 4G camera live") + QLatin1Char('\n') +
                                         Tr("Please watch it on the VO Dedi Roz"));
        ShowTip(0, Tr("Unable to connect"));
        break;
    default:
        break;
    }
}

void CCameraShowGroupItem::ShowTip(int style, const QString& text) {
    if (style == 0)
        label_camerastate->setStyleSheet(QLatin1String(kBadgeStyle0));
    else if (style == 1)
        label_camerastate->setStyleSheet(QLatin1String(kBadgeStyle1));
    else
        label_camerastate->setStyleSheet(QString());
    label_camerastate->setText(text);
}

void CCameraShowGroupItem::ShowConnectProgress(int percent) {
    widget_connecting->SetConnectingText(
        QStringLiteral("%1%2%").arg(Tr("Establishing a secure channel...")).arg(percent));
}

void CCameraShowGroupItem::SetCameraInfo(const STRU_DEVICE_INFO& device) {
    label_videocameraname->setText(device.name);
    label_videocameraname->setToolTip(device.name);
    widget_connecting->LoadBackgroundImage(device.hasPincode);
}

void CCameraShowGroupItem::UpdateTimeLabel(bool show, const QDateTime& time) {
    label_linetop->setVisible(show);
    label_time->setVisible(show);
    if (show) label_time->setText(time.toString(QStringLiteral("hh:mm:ss")) + QLatin1Char(' ') + Tr("live"));
}

// ---- toolbar states

void CCameraShowGroupItem::SetPlayButtonState(bool playing) {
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
    if (!on) UpdateTimeLabel(false, QDateTime());
}

void CCameraShowGroupItem::SetPlayButtonsEnabled(bool on) {
    m_bPlayButtonsEnabled = on;
    if (m_pBottomPanel) m_pBottomPanel->SetPlayButtonsEnabled(on);
}

void CCameraShowGroupItem::SetAudioButtonsEnabled(bool on) {
    if (m_pBottomPanel) m_pBottomPanel->SetAudioButtonsEnabled(on);
}

void CCameraShowGroupItem::SetFullScreenState(bool maximised) {
    m_bMaximized = maximised;
    if (m_pBottomPanel) m_pBottomPanel->SetFullScreenState(maximised);
}

void CCameraShowGroupItem::SetPTZDirectionDown(int key, bool pressed) {
    if (!m_pBottomPanel || key < 0 || key > 3) return;
    m_pBottomPanel->OnDirectionKey(pressed, key + 1);
}

bool CCameraShowGroupItem::IsPTZMoving() const { return m_pBottomPanel && m_pBottomPanel->IsPTZMoving(); }

void CCameraShowGroupItem::SetSelected(bool selected, bool focus) {
    if (focus) setFocus(Qt::OtherFocusReason);
    if (selected)
        widget_connecting->FocusAndClearPinInput(selected, focus);
    else if (m_pBottomPanel)
        m_pBottomPanel->ReleasePTZButton();
}

// ---- video

void CCameraShowGroupItem::ShowVideoFrame(const uchar* i420, uint length, int width, int height) {
    widget_video->ShowVideoFrame(i420, static_cast<int>(length), width, height);
}

void CCameraShowGroupItem::SetBitRate(int kbPerSecond) { widget_video->SetBitRate(kbPerSecond); }

void CCameraShowGroupItem::SetCameraInfoText(const QString& linkType, const QString& engineId, const QString& p2pKind) {
    widget_video->SetCameraInfoText(linkType, engineId, p2pKind);
}

void CCameraShowGroupItem::ToggleCameraInfoText() { widget_video->ToggleShowCameraInfo(); }

void CCameraShowGroupItem::SaveLastFrame() { liveview::SaveLastVideoFrame(widget_video, DeviceId()); }

// ---- popups

void CCameraShowGroupItem::ShowCommonTip(const QString& text, int milliseconds) {
    if (!m_pCommonTip) {
        m_pCommonTip = new CUICameraVideoShowCommonTip(this);
        connect(m_pCommonTip, SIGNAL(signal_DestoryMe()), this, SLOT(slot_DestoryUICommonTip()));
    }
    PlacePopups();
    m_pCommonTip->ShowText(text);
    m_pCommonTip->StartHideTimer(milliseconds);
    m_pCommonTip->show();
}

void CCameraShowGroupItem::slot_DestoryUICommonTip() {
    if (!m_pCommonTip) return;
    CUICameraVideoShowCommonTip* tip = m_pCommonTip;
    m_pCommonTip = nullptr;
    tip->CloseDlg();
}

void CCameraShowGroupItem::PlacePopups() {
    if (m_pCommonTip) {
        const QPoint top = stackedWidget_video->mapToGlobal(QPoint(0, 0));
        const int w = width();
        const int h = m_pCommonTip->height();
        m_pCommonTip->setGeometry(top.x() + (stackedWidget_video->width() - w) / 2, top.y(), w, h);
    }
    if (m_pBottomPanel) {
        const QPoint bottom = mapToGlobal(QPoint(0, height() - 40));
        m_pBottomPanel->setGeometry(bottom.x(), bottom.y(), width(), 40);
    }
}

void CCameraShowGroupItem::PlaceOverlay() {
    const int w = page_2->width();
    const int h = page_2->height();
    if (w <= 0 || h <= 0) return;
    const float ratio = 1.7777778f;
    if (static_cast<float>(w) / static_cast<float>(h) > ratio) {
        const int width = static_cast<int>(static_cast<float>(h) * ratio);
        widget_connecting->setGeometry((w - width) / 2, 0, width, h);
    } else {
        const int height = w * 9 / 16;
        widget_connecting->setGeometry(0, (h - height) / 2, w, height);
    }
}

// ---- events

bool CCameraShowGroupItem::eventFilter(QObject* watched, QEvent* event) {
    if (watched == page_2 && event->type() == QEvent::Resize) PlaceOverlay();
    return QWidget::eventFilter(watched, event);
}

void CCameraShowGroupItem::enterEvent(QEvent* event) {
    if (!m_pBottomPanel) {
        m_pBottomPanel = new CCameraShowGroupItemBottomPanel(&m_stItem, this);
        STRU_DEVICE_INFO device;  // default data for a camera without session record
        CVQUserInfoMgr::GetInstance()->GetDeviceInfo(DeviceId(), &device);
        const bool ptz = device.IsRunModeModel();
        m_pBottomPanel->SetPTZModel(ptz);
        m_pBottomPanel->ShowPTZButton(ptz);
        m_pBottomPanel->SetPlayState(m_bPlaying);
        m_pBottomPanel->SetListenState(m_bListening);
        m_pBottomPanel->SetControlsEnabled(m_bControlsEnabled);
        m_pBottomPanel->SetPlayButtonsEnabled(m_bPlayButtonsEnabled);
        m_pBottomPanel->SetFullScreenState(m_bMaximized);
        connect(m_pBottomPanel, SIGNAL(signal_mouseLeaveMe()), this, SLOT(slot_mouseleaveBottomPanel()));
    }
    PlacePopups();
    CCameraShowGroupItemBottomPanel::ShowPanelDeferred(m_pBottomPanel);
    QWidget::enterEvent(event);
}

void CCameraShowGroupItem::leaveEvent(QEvent* event) {
    if (m_pBottomPanel && !m_pBottomPanel->geometry().contains(QCursor::pos())) m_pBottomPanel->hide();
    QWidget::leaveEvent(event);
}

void CCameraShowGroupItem::slot_mouseleaveBottomPanel() {
    if (m_pBottomPanel && !QRect(mapToGlobal(QPoint(0, 0)), size()).contains(QCursor::pos())) m_pBottomPanel->hide();
    if (auto* main = QueryInterface<IUIVQCameraVideoShowMain>(GetInterfaceMgr())) main->HideTopHelpIfOutside();
}

void CCameraShowGroupItem::mousePressEvent(QMouseEvent* event) {
    if (!DeviceId().isEmpty()) GroupCellShowMgr()->SetCurSelectGroupItem(DeviceId(), true);
    QWidget::mousePressEvent(event);
}

void CCameraShowGroupItem::focusInEvent(QFocusEvent* event) {
    widget_connecting->FocusAndClearPinInput(true, true);
    QWidget::focusInEvent(event);
}

void CCameraShowGroupItem::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    PlacePopups();
    if (parentWidget()) parentWidget()->update();
}

void CCameraShowGroupItem::slot_videoshowDoubleClick() {
    GroupCellShowMgr()->ShowGroupItemFull(DeviceId(), !m_bMaximized);
}

void CCameraShowGroupItem::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        setWindowTitle(QStringLiteral("CCameraShowGroupItem"));
        label_videocameraname->clear();
        label_linetop->clear();
        label_time->clear();
        label_camerastate->clear();
    }
    QWidget::changeEvent(event);
}
