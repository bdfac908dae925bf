#include "liveview/tips/UICameraShowTips.h"
#include "ui_UICameraVideoShowCommonTip.h"

#include "liveview/LiveViewResources.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QTimerEvent>

namespace {

const char* const kArrowPreNormal = "border-image: url(:/VQClient/Resources/Camera_btn_SDCard_Pre.png) 0 12 0 12;";
const char* const kArrowPreActive = "border-image: url(:/VQClient/Resources/Camera_btn_SDCard_Pre.png) 0 24 0 0;";
const char* const kArrowNextNormal = "border-image: url(:/VQClient/Resources/Camera_btn_SDCard_Next.png) 0 12 0 12;";
const char* const kArrowNextActive = "border-image: url(:/VQClient/Resources/Camera_btn_SDCard_Next.png) 0 24 0 0;";

QHBoxLayout* HBox(QWidget* owner, const char* name, int spacing, int left, int top, int right, int bottom) {
    auto* layout = new QHBoxLayout(owner);
    layout->setObjectName(name);
    layout->setSpacing(spacing);
    layout->setContentsMargins(left, top, right, bottom);
    return layout;
}

// Frameless translucent tool window that deletes itself when closed.
void SetTipWindow(QWidget* tip, bool noActivate) {
    tip->setAttribute(Qt::WA_TranslucentBackground);
    Qt::WindowFlags flags = Qt::FramelessWindowHint | Qt::Tool;
    // Showing or clicking these never takes the activation from the main window.
    if (noActivate) {
        flags |= Qt::WindowDoesNotAcceptFocus;
        tip->setAttribute(Qt::WA_ShowWithoutActivating);
    }
    tip->setWindowFlags(flags);
    tip->setAttribute(Qt::WA_DeleteOnClose);
}

QString TwoDigits(qint64 value) { return QString::number(value).rightJustified(2, QLatin1Char('0')); }

}  // namespace

// ---- toast ----

CUICameraVideoShowCommonTip::CUICameraVideoShowCommonTip(QWidget* parent)
    : CUIDlgPopupParentOwner(parent), ui(new Ui::CUICameraVideoShowCommonTip()) {
    InitLiveViewResources();
    ui->setupUi(this);
    SetTipWindow(this, false);
}

CUICameraVideoShowCommonTip::~CUICameraVideoShowCommonTip() = default;

void CUICameraVideoShowCommonTip::RetranslateUi() {
    ui->retranslateUi(this);
    if (m_atLimit) ui->label_time->setText(tr("Can't move any more"));
}

void CUICameraVideoShowCommonTip::ShowText(QString text) {
    ui->stackedWidget->setCurrentIndex(0);
    ui->label->setText(text);
}

void CUICameraVideoShowCommonTip::ShowSeekTime(QDateTime time, bool forward, bool atLimit) {
    ui->stackedWidget->setCurrentIndex(1);
    m_atLimit = atLimit;
    if (atLimit) {
        ui->label_time->setText(tr("Can't move any more"));
        return;
    }
    ui->label_time->setText(time.toString(QStringLiteral("MM/dd hh:mm:ss")));
    ui->widget->setStyleSheet(forward ? kArrowPreNormal : kArrowPreActive);
    ui->widget_2->setStyleSheet(forward ? kArrowNextActive : kArrowNextNormal);
}

QSize CUICameraVideoShowCommonTip::GetTipSize() const { return QSize(qMax(ui->label->sizeHint().width(), 400), 50); }

void CUICameraVideoShowCommonTip::StartHideTimer(int milliseconds) {
    if (m_nHideTimerId != 0) killTimer(m_nHideTimerId);
    m_nHideTimerId = startTimer(milliseconds, Qt::CoarseTimer);
}

void CUICameraVideoShowCommonTip::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_nHideTimerId && m_nHideTimerId != 0) {
        killTimer(m_nHideTimerId);
        m_nHideTimerId = 0;
        emit signal_DestoryMe();
        return;
    }
    CUIDlgPopupParentOwner::timerEvent(event);
}

void CUICameraVideoShowCommonTip::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) RetranslateUi();
    CUIDlgPopupParentOwner::changeEvent(event);
}

// ---- white tips ----

CUICameraShowWhiteTip::CUICameraShowWhiteTip(QWidget* parent, const char* name, QSize defaultSize, int leftSpacerWidth,
                                             const char* firstButton, const char* secondButton, bool noActivate)
    : CUIDlgPopupParentOwner(parent) {
    InitLiveViewResources();
    setObjectName(name);
    resize(defaultSize);
    QHBoxLayout* top = HBox(this, "horizontalLayout", 0, 0, 0, 0, 0);

    auto* widgetMain = new QWidget(this);
    widgetMain->setObjectName(QStringLiteral("widget_main"));
    widgetMain->setStyleSheet(QStringLiteral(
        "QWidget#widget_main{background-color: rgb(255, 255, 255); border-radius: 10px; border: 2px solid #DEDEDE;}"));
    top->addWidget(widgetMain);
    QHBoxLayout* main = HBox(widgetMain, "horizontalLayout_2", 0, 6, 0, 6, 0);

    auto* left = new QWidget(widgetMain);
    left->setObjectName(QStringLiteral("widget"));
    QHBoxLayout* leftLayout = HBox(left, "horizontalLayout_4", 0, 0, 0, 0, 0);
    m_label = new QLabel(left);
    m_label->setObjectName(QStringLiteral("label"));
    m_label->setStyleSheet(QStringLiteral("color: rgb(66, 66, 66); font-family: \"微软雅黑\"; font-size: 14px;"));
    m_label->setAlignment(Qt::AlignCenter);
    leftLayout->addWidget(m_label);
    leftLayout->addItem(new QSpacerItem(leftSpacerWidth, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    main->addWidget(left);

    auto* right = new QWidget(widgetMain);
    right->setObjectName(QStringLiteral("widget_2"));
    QHBoxLayout* rightLayout = HBox(right, "horizontalLayout_3", 6, 6, 0, 0, 0);
    rightLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    const QString buttonStyle = QStringLiteral(
        "QPushButton{border: 1px solid rgb(49, 202, 125); border-radius: 5px; color: rgb(49, 202, 125);"
        " font-family: \"微软雅黑\"; font-size: 14px; background: transparent;}"
        "QPushButton:hover{border: 1px solid rgb(49, 202, 125); border-radius: 5px; color: rgb(49, 202, 125);"
        " font-family: \"微软雅黑\"; font-size: 14px;}");
    auto makeButton = [&](const char* buttonName) {
        auto* b = new QPushButton(right);
        b->setObjectName(buttonName);
        b->setFixedSize(80, 30);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(buttonStyle);
        b->setAutoDefault(false);  // Return and Enter do not click a focused button
        rightLayout->addWidget(b);
        return b;
    };
    m_first = makeButton(firstButton);
    m_second = makeButton(secondButton);
    main->addWidget(right);

    SetTipWindow(this, noActivate);
}

QSize CUICameraShowWhiteTip::GetTipSize() const {
    return QSize(qMax(m_label->sizeHint().width() + m_first->width() + m_second->width() + 54, 453), 64);
}

// ---- recording tip ----

CUICameraShowLocalRecordTip::CUICameraShowLocalRecordTip(QWidget* parent)
    : CUICameraShowWhiteTip(parent, "CUICameraShowLocalRecordTip", QSize(503, 82), 40, "pushButton_cancel",
                            "pushButton_save", true) {
    connect(m_first, SIGNAL(clicked()), this, SLOT(slot_btnClickCancel()));
    connect(m_second, SIGNAL(clicked()), this, SLOT(slot_btnClickSave()));
    RetranslateUi();
}

void CUICameraShowLocalRecordTip::RetranslateUi() {
    setWindowTitle(tr("CUICameraShowLocalRecordTip"));
    m_first->setText(tr("Cancel"));
    m_second->setText(tr("Save"));
    SetRecordSeconds(m_seconds);
}

void CUICameraShowLocalRecordTip::SetRecordSeconds(qint64 seconds) {
    m_seconds = seconds;
    m_label->setText(tr("The video has recorded %1:%2:%3")
                         .arg(TwoDigits(seconds / 3600), TwoDigits((seconds % 3600) / 60), TwoDigits(seconds % 60)));
}

void CUICameraShowLocalRecordTip::slot_btnClickCancel() { emit signal_btnClickCancel(); }

void CUICameraShowLocalRecordTip::slot_btnClickSave() { emit signal_btnClickSave(); }

void CUICameraShowLocalRecordTip::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) RetranslateUi();
    CUICameraShowWhiteTip::changeEvent(event);
}

// ---- inactivity notice ----

CUICameraShowNotifyPauseVideo::CUICameraShowNotifyPauseVideo(QWidget* parent)
    : CUICameraShowWhiteTip(parent, "CUICameraShowNotifyPauseVideo", QSize(513, 62), 236, "pushButton_pause",
                            "pushButton_continuewatch", true) {
    connect(m_first, SIGNAL(clicked()), this, SLOT(slot_btnClickPause()));
    connect(m_second, SIGNAL(clicked()), this, SLOT(slot_btnClickContinueWatch()));
    RetranslateUi();
}

void CUICameraShowNotifyPauseVideo::RetranslateUi() {
    setWindowTitle(tr("CUICameraShowNotifyPauseVideo"));
    m_first->setText(tr("Pause"));
    m_second->setText(tr("Remain on"));
    if (m_hasCountdown) SetCountdownText(m_countdown);
}

void CUICameraShowNotifyPauseVideo::SetCountdownText(QString countdown) {
    m_countdown = countdown;
    m_hasCountdown = true;
    m_label->setText(tr("You have been inactive for 30 minutes. Do you wish to continue?(%1)").arg(countdown));
}

void CUICameraShowNotifyPauseVideo::slot_btnClickPause() { emit signal_btnClickPause(); }

void CUICameraShowNotifyPauseVideo::slot_btnClickContinueWatch() { emit signal_btnClickContinueWatch(); }

void CUICameraShowNotifyPauseVideo::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) RetranslateUi();
    CUICameraShowWhiteTip::changeEvent(event);
}

// ---- cloud select-time tip ----

CUICameraShowCloudStorageSelectTimeTip::CUICameraShowCloudStorageSelectTimeTip(QWidget* parent)
    : CUICameraShowWhiteTip(parent, "CUICameraShowCloudStorageSelectTimeTip", QSize(548, 63), 236, "pushButton_Cancel",
                            "pushButton_OK", false) {
    connect(m_second, SIGNAL(clicked()), this, SLOT(slot_btnClickOK()));
    connect(m_first, SIGNAL(clicked()), this, SLOT(slot_btnClickCancel()));
    RetranslateUi();
}

void CUICameraShowCloudStorageSelectTimeTip::RetranslateUi() {
    setWindowTitle(tr("CUICameraShowCloudStorageSelectTimeTip"));
    m_first->setText(tr("Cancel"));
    m_second->setText(tr("OK"));
}

void CUICameraShowCloudStorageSelectTimeTip::SetTipText(QString text) { m_label->setText(text); }

void CUICameraShowCloudStorageSelectTimeTip::slot_btnClickOK() {}

void CUICameraShowCloudStorageSelectTimeTip::slot_btnClickCancel() {}

void CUICameraShowCloudStorageSelectTimeTip::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) RetranslateUi();
    CUICameraShowWhiteTip::changeEvent(event);
}
