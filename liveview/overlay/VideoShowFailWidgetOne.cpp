#include "liveview/overlay/VideoShowFailWidgetOne.h"

#include "camera/showmgr/ILogicCameraShowOne.h"
#include "liveview/LiveViewResources.h"
#include "liveview/overlay/VideoShowFailTexts.h"
#include "liveview/pin/PinCodePageController.h"
#include "liveview/pin/UIPinCodeInputWidget.h"
#include "shell/interface/IUIVQVideoShowOne.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QTimerEvent>
#include <QVBoxLayout>

namespace {

const char* const kContext = "CVideoShowFailWidgetOne";

const char* const kMessageStyle = "color: rgb(210,210,210); font-family: \"微软雅黑\"; font-size: 16px;";
const char* const kPinMessageStyle = "color: rgb(240,240,240); font-family: \"微软雅黑\"; font-size: 14px;";
const char* const kLinkStyle =
    "QPushButton{color: rgb(192,157,58); font-family: \"微软雅黑\"; font-size: 16px; background: transparent;"
    " border-top: none; border-left: none; border-right: none; border-bottom: 1px solid rgb(192,157,58);}";

QSpacerItem* VSpacer(int w, int h) { return new QSpacerItem(w, h, QSizePolicy::Minimum, QSizePolicy::Expanding); }
QSpacerItem* HSpacer(int w, int h) { return new QSpacerItem(w, h, QSizePolicy::Expanding, QSizePolicy::Minimum); }

QWidget* TransparentPage(const char* name) {
    auto* page = new QWidget;
    page->setObjectName(name);
    page->setStyleSheet(QStringLiteral("QWidget#%1{background-color: rgba(255, 255, 255, 0);}").arg(name));
    return page;
}

QLabel* MessageLabel(QWidget* parent, const char* name, bool centred = true) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setStyleSheet(kMessageStyle);
    if (centred) label->setAlignment(Qt::AlignCenter);
    return label;
}

QPushButton* LinkButton(QWidget* parent, const char* name) {
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(kLinkStyle);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QPushButton* RetryButton(QWidget* parent, const char* name) {
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setFixedSize(80, 80);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(liveview::RetryButtonStyle());
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QVBoxLayout* VBox(QWidget* owner, const char* name, int spacing, int margins) {
    auto* layout = new QVBoxLayout(owner);
    layout->setObjectName(name);
    layout->setSpacing(spacing);
    layout->setContentsMargins(margins, margins, margins, margins);
    return layout;
}

QHBoxLayout* HBox(QWidget* owner, const char* name, int spacing, int margins) {
    auto* layout = new QHBoxLayout(owner);
    layout->setObjectName(name);
    layout->setSpacing(spacing);
    layout->setContentsMargins(margins, margins, margins, margins);
    return layout;
}

}  // namespace

CVideoShowFailWidgetOne::CVideoShowFailWidgetOne(QWidget* parent) : QWidget(parent) {
    InitLiveViewResources();
    SetupUi();

    ui.label_connect_img->installEventFilter(this);
    connect(ui.pushButton_retry, SIGNAL(clicked()), this, SLOT(slot_btnClickRetry()));
    connect(ui.pushButton_retry_cameraOff, SIGNAL(clicked()), this, SLOT(slot_btnClickRetryCameraOff()));
    for (QPushButton* b : {ui.pushButton_gobacktolive, ui.pushButton_gobacktolive_2, ui.pushButton_gobacktolive_3,
                           ui.pushButton_gobacktolive_4})
        connect(b, SIGNAL(clicked()), this, SLOT(slot_btnClickGoBackToLive()));
    for (QPushButton* b : {ui.pushButton_ReselectDate, ui.pushButton_ReselectDate2})
        connect(b, SIGNAL(clicked()), this, SLOT(slot_btnClickReSelectDate()));
    connect(ui.widget_pincode, SIGNAL(signal_PinCodeInputComplete(QString)), this, SLOT(slot_PinCodeInputComplete(QString)));

    m_pinCode = new CPinCodePageController(kContext, this);
    m_pinCode->SetWidgets(ui.widget_pincode, ui.widget_pincode_flag, ui.label_pincode_msg);
}

CVideoShowFailWidgetOne::~CVideoShowFailWidgetOne() {
    liveview::DisconnectFailBackgroundImage(this);
}

void CVideoShowFailWidgetOne::SetupUi() {
    setObjectName(QStringLiteral("CVideoShowFailWidgetOne"));
    resize(761, 460);

    ui.horizontalLayout = HBox(this, "horizontalLayout", 6, 11);
    ui.stackedWidget_videoconnectstate = new QStackedWidget(this);
    ui.stackedWidget_videoconnectstate->setObjectName(QStringLiteral("stackedWidget_videoconnectstate"));
    ui.stackedWidget_videoconnectstate->setMinimumSize(0, 0);
    ui.stackedWidget_videoconnectstate->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    ui.horizontalLayout->addWidget(ui.stackedWidget_videoconnectstate);

    // 0: connecting
    ui.page_connecting = TransparentPage("page_connecting");
    {
        QVBoxLayout* l = VBox(ui.page_connecting, "verticalLayout_2", 10, 11);
        l->addItem(VSpacer(20, 40));
        ui.label_connect_img = new QLabel(ui.page_connecting);
        ui.label_connect_img->setObjectName(QStringLiteral("label_connect_img"));
        ui.label_connect_img->setFixedSize(39, 62);
        ui.label_connect_img->setStyleSheet(liveview::ConnectImgStyle(0));
        l->addWidget(ui.label_connect_img, 0, Qt::AlignCenter);
        ui.label_4 = MessageLabel(ui.page_connecting, "label_4");
        l->addWidget(ui.label_4);
        l->addItem(VSpacer(20, 40));
    }
    ui.stackedWidget_videoconnectstate->addWidget(ui.page_connecting);

    // 1: connection failed or offline
    ui.page_connectfail = TransparentPage("page_connectfail");
    {
        QVBoxLayout* l = VBox(ui.page_connectfail, "verticalLayout_3", 10, 0);
        l->addItem(VSpacer(20, 40));
        ui.pushButton_retry = RetryButton(ui.page_connectfail, "pushButton_retry");
        l->addWidget(ui.pushButton_retry, 0, Qt::AlignCenter);
        ui.label_5 = MessageLabel(ui.page_connectfail, "label_5");
        l->addWidget(ui.label_5);
        l->addItem(VSpacer(20, 40));
    }
    ui.stackedWidget_videoconnectstate->addWidget(ui.page_connectfail);

    // 2: not supported, not authorised, 4G camera
    ui.page_notsupport = new QWidget;
    ui.page_notsupport->setObjectName(QStringLiteral("page_notsupport"));
    {
        QVBoxLayout* l = VBox(ui.page_notsupport, "verticalLayout_4", 10, 0);
        l->addItem(VSpacer(20, 40));
        ui.label = new QLabel(ui.page_notsupport);
        ui.label->setObjectName(QStringLiteral("label"));
        ui.label->setFixedSize(60, 60);
        ui.label->setStyleSheet(QStringLiteral("border-image: url(:/VQClient/Resources/mainvideo_fail_notsupport.png);"));
        l->addWidget(ui.label, 0, Qt::AlignCenter);
        ui.label_7 = MessageLabel(ui.page_notsupport, "label_7");
        l->addWidget(ui.label_7);
        l->addItem(VSpacer(20, 40));
    }
    ui.stackedWidget_videoconnectstate->addWidget(ui.page_notsupport);

    // 3: PIN entry
    ui.page_pincodeinput = new QWidget;
    ui.page_pincodeinput->setObjectName(QStringLiteral("page_pincodeinput"));
    {
        QVBoxLayout* l = VBox(ui.page_pincodeinput, "verticalLayout_8", 0, 0);
        auto* widget_2 = new QWidget(ui.page_pincodeinput);
        widget_2->setObjectName(QStringLiteral("widget_2"));
        auto* l7 = new QVBoxLayout(widget_2);
        l7->setObjectName(QStringLiteral("verticalLayout_7"));
        l7->setSpacing(0);
        l7->setContentsMargins(0, 0, 0, 10);
        l7->addItem(VSpacer(20, 20));
        auto* row = new QWidget(widget_2);
        row->setObjectName(QStringLiteral("widget"));
        row->setMinimumSize(0, 0);
        row->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        QHBoxLayout* l2 = HBox(row, "horizontalLayout_2", 6, 0);
        l2->addItem(HSpacer(94, 20));
        ui.widget_pincode_flag = new QWidget(row);
        ui.widget_pincode_flag->setObjectName(QStringLiteral("widget_pincode_flag"));
        ui.widget_pincode_flag->setFixedSize(18, 16);
        ui.widget_pincode_flag->setStyleSheet(QStringLiteral("image: url(:/VQClient/Resources/mainlogin_errorshow_flag.png);"));
        l2->addWidget(ui.widget_pincode_flag);
        ui.label_pincode_msg = new QLabel(row);
        ui.label_pincode_msg->setObjectName(QStringLiteral("label_pincode_msg"));
        ui.label_pincode_msg->setStyleSheet(kPinMessageStyle);
        ui.label_pincode_msg->setAlignment(Qt::AlignCenter);
        l2->addWidget(ui.label_pincode_msg);
        l2->addItem(HSpacer(94, 20));
        l7->addWidget(row);
        l->addWidget(widget_2);

        auto* l8 = new QHBoxLayout;
        l8->setObjectName(QStringLiteral("horizontalLayout_8"));
        l8->setSpacing(0);
        l8->addItem(HSpacer(40, 20));
        ui.widget_pincode = new CUIPinCodeInputWidget(ui.page_pincodeinput);
        ui.widget_pincode->setObjectName(QStringLiteral("widget_pincode"));
        ui.widget_pincode->setFixedSize(197, 50);
        l8->addWidget(ui.widget_pincode);
        l8->addItem(HSpacer(40, 20));
        l->addLayout(l8);
        l->addItem(VSpacer(20, 20));
    }
    ui.stackedWidget_videoconnectstate->addWidget(ui.page_pincodeinput);

    // 4: camera switched off
    ui.page_cameraOff = new QWidget;
    ui.page_cameraOff->setObjectName(QStringLiteral("page_cameraOff"));
    {
        QVBoxLayout* l = VBox(ui.page_cameraOff, "verticalLayout_5", 10, 0);
        l->addItem(VSpacer(20, 191));
        ui.pushButton_retry_cameraOff = RetryButton(ui.page_cameraOff, "pushButton_retry_cameraOff");
        l->addWidget(ui.pushButton_retry_cameraOff, 0, Qt::AlignCenter);
        ui.label_offline = MessageLabel(ui.page_cameraOff, "label_offline");
        l->addWidget(ui.label_offline);
        l->addItem(VSpacer(20, 191));
    }
    ui.stackedWidget_videoconnectstate->addWidget(ui.page_cameraOff);

    // 5: paused, blank
    ui.page_Pause = new QWidget;
    ui.page_Pause->setObjectName(QStringLiteral("page_Pause"));
    VBox(ui.page_Pause, "verticalLayout_6", 6, 11);
    ui.stackedWidget_videoconnectstate->addWidget(ui.page_Pause);

    // 6: SD-card notices
    ui.page_SDCardCurDateNoRecord = new QWidget;
    ui.page_SDCardCurDateNoRecord->setObjectName(QStringLiteral("page_SDCardCurDateNoRecord"));
    {
        QHBoxLayout* l3 = HBox(ui.page_SDCardCurDateNoRecord, "horizontalLayout_3", 0, 0);
        ui.stackedWidget_sdcardcannotplayreason = new QStackedWidget(ui.page_SDCardCurDateNoRecord);
        ui.stackedWidget_sdcardcannotplayreason->setObjectName(QStringLiteral("stackedWidget_sdcardcannotplayreason"));
        l3->addWidget(ui.stackedWidget_sdcardcannotplayreason);
        QStackedWidget* sd = ui.stackedWidget_sdcardcannotplayreason;

        auto* nosdcard = new QWidget;
        nosdcard->setObjectName(QStringLiteral("page_nosdcard"));
        {
            QHBoxLayout* l = HBox(nosdcard, "horizontalLayout_4", 6, 0);
            l->addItem(HSpacer(48, 20));
            ui.label_3 = MessageLabel(nosdcard, "label_3");
            l->addWidget(ui.label_3);
            ui.pushButton_gobacktolive = LinkButton(nosdcard, "pushButton_gobacktolive");
            l->addWidget(ui.pushButton_gobacktolive);
            l->addItem(HSpacer(48, 20));
        }
        sd->addWidget(nosdcard);

        auto* norecord = new QWidget;
        norecord->setObjectName(QStringLiteral("page_sdcardnorecord"));
        {
            QHBoxLayout* l = HBox(norecord, "horizontalLayout_5", 6, 0);
            l->addItem(HSpacer(67, 20));
            ui.label_6 = MessageLabel(norecord, "label_6");
            l->addWidget(ui.label_6);
            ui.pushButton_gobacktolive_2 = LinkButton(norecord, "pushButton_gobacktolive_2");
            l->addWidget(ui.pushButton_gobacktolive_2);
            l->addItem(HSpacer(67, 20));
        }
        sd->addWidget(norecord);

        auto* norecordtoday = new QWidget;
        norecordtoday->setObjectName(QStringLiteral("page_sdcardnorecordtoday"));
        {
            QHBoxLayout* l = HBox(norecordtoday, "horizontalLayout_6", 6, 0);
            l->addItem(HSpacer(34, 20));
            ui.label_8 = MessageLabel(norecordtoday, "label_8");
            l->addWidget(ui.label_8);
            ui.pushButton_ReselectDate = LinkButton(norecordtoday, "pushButton_ReselectDate");
            l->addWidget(ui.pushButton_ReselectDate);
            ui.label_10 = MessageLabel(norecordtoday, "label_10", false);
            l->addWidget(ui.label_10);
            ui.pushButton_gobacktolive_3 = LinkButton(norecordtoday, "pushButton_gobacktolive_3");
            l->addWidget(ui.pushButton_gobacktolive_3);
            l->addItem(HSpacer(33, 20));
        }
        sd->addWidget(norecordtoday);

        auto* playend = new QWidget;
        playend->setObjectName(QStringLiteral("page_sdcardplayend"));
        {
            QVBoxLayout* l = VBox(playend, "verticalLayout", 6, 11);
            l->addItem(VSpacer(20, 40));
            ui.label_12 = MessageLabel(playend, "label_12");
            l->addWidget(ui.label_12);
            auto* l7 = new QHBoxLayout;
            l7->setObjectName(QStringLiteral("horizontalLayout_7"));
            l7->setSpacing(6);
            l7->addItem(HSpacer(40, 20));
            ui.pushButton_ReselectDate2 = LinkButton(playend, "pushButton_ReselectDate2");
            l7->addWidget(ui.pushButton_ReselectDate2);
            ui.label_11 = MessageLabel(playend, "label_11", false);
            l7->addWidget(ui.label_11);
            ui.pushButton_gobacktolive_4 = LinkButton(playend, "pushButton_gobacktolive_4");
            l7->addWidget(ui.pushButton_gobacktolive_4);
            l7->addItem(HSpacer(40, 20));
            l->addLayout(l7);
            l->addItem(VSpacer(20, 40));
        }
        sd->addWidget(playend);
    }
    ui.stackedWidget_videoconnectstate->addWidget(ui.page_SDCardCurDateNoRecord);

    RetranslateUi();
    ui.stackedWidget_videoconnectstate->setCurrentIndex(ShowFailPageCameraOff);
    ui.stackedWidget_sdcardcannotplayreason->setCurrentIndex(SDCardReasonNoCard);
}

void CVideoShowFailWidgetOne::RetranslateUi() {
    auto tr = [](const char* text) { return QCoreApplication::translate(kContext, text); };
    setWindowTitle(tr("CVideoShowFailWidgetOne"));
    ui.label_offline->setText(tr("The camera is off,please enable it in the VO Dedi Roz"));
    ui.label_3->setText(tr("Please insert a micro SD card for storage"));
    ui.label_6->setText(tr("No video found in the MicroSD card"));
    ui.label_8->setText(tr("No stored videos today"));
    ui.label_10->setText(tr("or"));
    ui.label_11->setText(tr("or"));
    ui.label_12->setText(tr("All video in the MicroSD card have been played"));
    for (QPushButton* b : {ui.pushButton_gobacktolive, ui.pushButton_gobacktolive_2, ui.pushButton_gobacktolive_3,
                           ui.pushButton_gobacktolive_4})
        b->setText(tr("Back to the live video"));
    ui.pushButton_ReselectDate->setText(tr("Re-select the date"));
    ui.pushButton_ReselectDate2->setText(tr("Re-select the date"));
}

// ---- IUIVQVideoShowFailOne ----

void CVideoShowFailWidgetOne::FocusPinInput() {
    if (ui.widget_pincode->isVisible()) ui.widget_pincode->setFocus();
}

void CVideoShowFailWidgetOne::OnCheckPinCodeResult(bool httpOk, bool matched, int error) {
    if (httpOk && matched) {
        g_strPinCode = m_strPinCode;
        return;
    }
    m_pinCode->OnCheckPinCodeResult(httpOk, matched, error);
}

void CVideoShowFailWidgetOne::SetPauseText(QString text) { (void)text; }

void CVideoShowFailWidgetOne::SetStateText(QString text) { ui.label_7->setText(text); }

// ---- operations of the view ----

void CVideoShowFailWidgetOne::SetCameraShowItem(const STRU_CAMERASHOW_ITEM& item) {
    m_stCameraShowItem = item;
    m_pinCode->SetCameraId(DeviceId());
}

void CVideoShowFailWidgetOne::LoadBackgroundImage(bool hasPincode) {
    if (liveview::LoadFailBackgroundImage(this, DeviceId(), hasPincode, &m_imgBk, &m_frameResultConnected)) update();
}

void CVideoShowFailWidgetOne::SetBackgroundImage(QImage image) {
    m_imgBk = image;
    update();
}

void CVideoShowFailWidgetOne::ShowStatePage(int page) {
    switch (page) {
    case ShowFailPageConnecting:
        m_nConnectImgIndex = 0;
        ui.label_connect_img->setStyleSheet(liveview::ConnectImgStyle(0));
        StopPinLockTimer();
        break;
    case ShowFailPageConnectFail:
        StopPinLockTimer();
        ui.pushButton_retry->setVisible(true);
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
    ui.stackedWidget_videoconnectstate->setCurrentIndex(page);
    // The boxes can take the focus only once they are on the current page.
    if (page == ShowFailPagePinCode) ui.widget_pincode->setFocus();
}

void CVideoShowFailWidgetOne::SetConnectingAnimationVisible(bool visible) {
    ui.label_4->setVisible(visible);
    ui.label_connect_img->setVisible(visible);
}

void CVideoShowFailWidgetOne::SetConnectingText(QString text) { ui.label_4->setText(text); }

void CVideoShowFailWidgetOne::SetConnectFailText(bool offline, int code) {
    ui.label_5->setText(liveview::ConnectFailMessage(kContext, offline, code));
    ui.pushButton_retry->setVisible(true);
}

void CVideoShowFailWidgetOne::Show4GWarning(QString text) {
    ui.label_7->setText(text);
    const QSize minimum(210, 168);
    ui.label->setMaximumSize(ui.label->maximumSize().expandedTo(minimum));
    ui.label->setMinimumSize(minimum);
    ui.label->setStyleSheet(QStringLiteral(
        "QLabel{border-image:url(:/VQClient/Resources/4g_camera_play_warning.png);border-position:left right;"
        "border-origin:content;border-repeat:none;}"));
}

void CVideoShowFailWidgetOne::ShowSDCardReason(int reason) {
    if (reason < SDCardReasonNoCard || reason > SDCardReasonAllPlayed) return;
    ui.stackedWidget_sdcardcannotplayreason->setCurrentIndex(reason);
}

CVideoShowFailWidgetOne::STRU_VIEW_STATE_RESULT CVideoShowFailWidgetOne::ShowViewState(const STRU_CAMERASHOW_STATE& state) {
    STRU_VIEW_STATE_RESULT result;
    result.use = ViewShowsOverlay;
    switch (state.state) {
    case CameraShowConnecting:
        ShowStatePage(ShowFailPageConnecting);
        SetConnectingAnimationVisible(false);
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
        ShowSDCardReason(state.sdPage);
        ShowStatePage(ShowFailPageSDCard);
        result.captureFrame = true;
        break;
    case CameraShow4GNotPlayable:
        ShowStatePage(ShowFailPageNotSupport);
        Show4GWarning(FourGCameraText());
        result.captureFrame = true;
        break;
    case CameraShowPlaying:
    case CameraShowPauseCountdown:
        result.use = ViewShowsVideo;
        break;
    default:
        result.use = ViewUnchanged;
        break;
    }
    return result;
}

QString CVideoShowFailWidgetOne::FourGCameraText() {
    return QCoreApplication::translate("CCameraShowOne", "The PC Client does not support 4G camera live") + QLatin1Char('\n') +
           QCoreApplication::translate("CCameraShowOne", "Please watch it on the VO Dedi Roz");
}

int CVideoShowFailWidgetOne::CurrentPage() const { return ui.stackedWidget_videoconnectstate->currentIndex(); }

int CVideoShowFailWidgetOne::CurrentSDCardReason() const { return ui.stackedWidget_sdcardcannotplayreason->currentIndex(); }

bool CVideoShowFailWidgetOne::IsPinLockTimerRunning() const { return m_pinCode->IsLockTimerRunning(); }

int CVideoShowFailWidgetOne::PinLockTimerId() const { return m_pinCode->LockTimerId(); }

// ---- slots ----

void CVideoShowFailWidgetOne::slot_btnClickRetry() {
    if (ILogicCameraShowOne* logic = m_stCameraShowItem.pLogicOne) logic->ResetState();
}

void CVideoShowFailWidgetOne::slot_btnClickRetryCameraOff() {
    if (ILogicCameraShowOne* logic = m_stCameraShowItem.pLogicOne) logic->ResetState();
}

void CVideoShowFailWidgetOne::slot_btnClickGoBackToLive() {
    if (ILogicCameraShowOne* logic = m_stCameraShowItem.pLogicOne) logic->SetPlayMode(0);
}

void CVideoShowFailWidgetOne::slot_btnClickReSelectDate() {
    if (IUIVQVideoShowOne* view = m_stCameraShowItem.pShowOne) view->ShowSDCardCalendar();
}

void CVideoShowFailWidgetOne::slot_PinCodeInputComplete(QString astrPinCode) {
    m_strPinCode = astrPinCode;
    m_pinCode->SubmitPin(astrPinCode);
}

void CVideoShowFailWidgetOne::slot_updateCameraShowFailBkImg(QString astrDeviceID, QImage aimgBk) {
    if (astrDeviceID != DeviceId()) return;
    m_imgBk = aimgBk;
    update();
}

// ---- events ----

void CVideoShowFailWidgetOne::paintEvent(QPaintEvent* event) {
    liveview::PaintFailBackgroundImage(this, m_imgBk);
    QWidget::paintEvent(event);
}

void CVideoShowFailWidgetOne::StopConnectImgTimer() {
    if (m_nConnectImgTimerId == 0) return;
    killTimer(m_nConnectImgTimerId);
    m_nConnectImgTimerId = 0;
}

void CVideoShowFailWidgetOne::StopPinLockTimer() { m_pinCode->StopLockTimer(); }

void CVideoShowFailWidgetOne::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_nConnectImgTimerId) {
        m_nConnectImgIndex = (m_nConnectImgIndex + 1) % liveview::kConnectImgCount;
        ui.label_connect_img->setStyleSheet(liveview::ConnectImgStyle(m_nConnectImgIndex));
        return;
    }
    QWidget::timerEvent(event);
}

void CVideoShowFailWidgetOne::mouseDoubleClickEvent(QMouseEvent* event) {
    emit signal_videoshowDoubleClick();
    QWidget::mouseDoubleClickEvent(event);
}

bool CVideoShowFailWidgetOne::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui.label_connect_img) {
        if (event->type() == QEvent::Show) {
            m_nConnectImgIndex = 0;
            if (m_nConnectImgTimerId == 0) m_nConnectImgTimerId = startTimer(liveview::kConnectImgIntervalMs);
        } else if (event->type() == QEvent::Hide) {
            StopConnectImgTimer();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CVideoShowFailWidgetOne::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        RetranslateUi();
        m_pinCode->Retranslate();
        return;
    }
    QWidget::changeEvent(event);
}
