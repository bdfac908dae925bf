/*
 * Implements the toast and the three white tips. The toast switches its stacked widget between
 * page 0 (a plain text) and page 1 (a seek time with arrows). Its single hide timer, taken from
 * the logic timer source, emits signal_DestoryMe once. Each white tip sets up its own form and
 * hands its label and two buttons to BindForm, which makes the window frameless, translucent and
 * deleted on close. The subclasses then connect the buttons to slots that re-emit signals to the
 * owner. On a language change each tip reruns its form's retranslation and then reapplies the
 * texts it built in code.
 */
#include "liveview/tips/UICameraShowTips.h"
#include "ui_UICameraShowCloudStorageSelectTimeTip.h"
#include "ui_UICameraShowLocalRecordTip.h"
#include "ui_UICameraShowNotifyPauseVideo.h"
#include "ui_UICameraVideoShowCommonTip.h"

#include "app/common/LogicTimers.h"
#include "liveview/LiveViewResources.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimerEvent>

namespace {

// Each arrow has a normal and an active style over the same image, differing only in the
// border-image slice.
const char* const kArrowPreNormal = "border-image: url(:/VQClient/Resources/Camera_btn_SDCard_Pre.png) 0 12 0 12;";
const char* const kArrowPreActive = "border-image: url(:/VQClient/Resources/Camera_btn_SDCard_Pre.png) 0 24 0 0;";
const char* const kArrowNextNormal = "border-image: url(:/VQClient/Resources/Camera_btn_SDCard_Next.png) 0 12 0 12;";
const char* const kArrowNextActive = "border-image: url(:/VQClient/Resources/Camera_btn_SDCard_Next.png) 0 24 0 0;";

// Frameless translucent tool window that deletes itself when closed.
void SetTipWindow(QWidget* tip, bool noActivate) {
    // Window flags and attributes are set from the constructors, before the tip is first shown.
    tip->setAttribute(Qt::WA_TranslucentBackground);
    Qt::WindowFlags flags = Qt::FramelessWindowHint | Qt::Tool;
    // Showing or clicking these never takes the activation from the main window.
    if (noActivate) {
        flags |= Qt::WindowDoesNotAcceptFocus;
        tip->setAttribute(Qt::WA_ShowWithoutActivating);
    }
    tip->setWindowFlags(flags);
    // Closing the tip deletes it, so an owner must not touch it after closing it.
    tip->setAttribute(Qt::WA_DeleteOnClose);
}

// Pads to at least two digits without cutting longer values: 5 gives "05", and 123 stays "123".
QString TwoDigits(qint64 value) { return QString::number(value).rightJustified(2, QLatin1Char('0')); }

}  // namespace

// ---- toast ----

CUICameraVideoShowCommonTip::CUICameraVideoShowCommonTip(QWidget* parent)
    : CUIDlgPopupParentOwner(parent), m_pTimers(GetLogicTimerSource()), ui(new Ui::CUICameraVideoShowCommonTip()) {
    InitLiveViewResources();
    ui->setupUi(this);
    SetTipWindow(this, false);
}

CUICameraVideoShowCommonTip::~CUICameraVideoShowCommonTip() {
    // Stops the hide timer only when one is running, since an id of 0 means none.
    if (m_nHideTimerId != 0) m_pTimers->StopTimer(this, m_nHideTimerId);
}

void CUICameraVideoShowCommonTip::RetranslateUi() {
    ui->retranslateUi(this);
    // The limit text comes from tr in code, so it is set again in the new language after the form
    // has been retranslated.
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
        // At the limit, the arrow styles keep whatever the previous seek set.
        return;
    }
    ui->label_time->setText(time.toString(QStringLiteral("MM/dd hh:mm:ss")));
    // Forward dims the back arrow and highlights the forward one; backward does the opposite.
    ui->widget->setStyleSheet(forward ? kArrowPreNormal : kArrowPreActive);
    ui->widget_2->setStyleSheet(forward ? kArrowNextActive : kArrowNextNormal);
}

QSize CUICameraVideoShowCommonTip::GetTipSize() const { return QSize(qMax(ui->label->sizeHint().width(), 400), 50); }

void CUICameraVideoShowCommonTip::StartHideTimer(int milliseconds) {
    // Any running countdown is stopped first, so only one timer runs and the delay starts over.
    if (m_nHideTimerId != 0) m_pTimers->StopTimer(this, m_nHideTimerId);
    m_nHideTimerId = m_pTimers->StartTimer(this, milliseconds);
}

void CUICameraVideoShowCommonTip::timerEvent(QTimerEvent* event) {
    // Clearing the id before emitting makes the signal fire only once per countdown. Other timers
    // fall through to the base class.
    if (event->timerId() == m_nHideTimerId && m_nHideTimerId != 0) {
        m_pTimers->StopTimer(this, m_nHideTimerId);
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

CUICameraShowWhiteTip::CUICameraShowWhiteTip(QWidget* parent) : CUIDlgPopupParentOwner(parent) {
    InitLiveViewResources();
}

void CUICameraShowWhiteTip::BindForm(QLabel* label, QPushButton* first, QPushButton* second, bool noActivate) {
    m_label = label;
    m_first = first;
    m_second = second;
    SetTipWindow(this, noActivate);
}

QSize CUICameraShowWhiteTip::GetTipSize() const {
    // GetTipSize needs BindForm to have run, because it reads the bound label and buttons.
    // Example: a 300 px text with two 80 px buttons gives 514 × 64; anything narrower gives 453.
    return QSize(qMax(m_label->sizeHint().width() + m_first->width() + m_second->width() + 54, 453), 64);
}

// ---- recording tip ----

CUICameraShowLocalRecordTip::CUICameraShowLocalRecordTip(QWidget* parent)
    : CUICameraShowWhiteTip(parent), ui(new Ui::CUICameraShowLocalRecordTip()) {
    ui->setupUi(this);
    // BindForm must come before the connects, which use the button pointers it stores.
    BindForm(ui->label, ui->pushButton_cancel, ui->pushButton_save, true);
    connect(m_first, SIGNAL(clicked()), this, SLOT(slot_btnClickCancel()));
    connect(m_second, SIGNAL(clicked()), this, SLOT(slot_btnClickSave()));
    // This sets the initial text for zero seconds, "00:00:00".
    RetranslateUi();
}

CUICameraShowLocalRecordTip::~CUICameraShowLocalRecordTip() = default;

void CUICameraShowLocalRecordTip::RetranslateUi() {
    ui->retranslateUi(this);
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
    : CUICameraShowWhiteTip(parent), ui(new Ui::CUICameraShowNotifyPauseVideo()) {
    ui->setupUi(this);
    BindForm(ui->label, ui->pushButton_pause, ui->pushButton_continuewatch, true);
    connect(m_first, SIGNAL(clicked()), this, SLOT(slot_btnClickPause()));
    connect(m_second, SIGNAL(clicked()), this, SLOT(slot_btnClickContinueWatch()));
    RetranslateUi();
}

CUICameraShowNotifyPauseVideo::~CUICameraShowNotifyPauseVideo() = default;

void CUICameraShowNotifyPauseVideo::RetranslateUi() {
    ui->retranslateUi(this);
    // m_hasCountdown tells "never set" apart from an empty countdown. Until a countdown is set,
    // the form's own text stays.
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
    : CUICameraShowWhiteTip(parent), ui(new Ui::CUICameraShowCloudStorageSelectTimeTip()) {
    ui->setupUi(this);
    // Unlike the other two white tips, this one may take the activation from the main window.
    BindForm(ui->label, ui->pushButton_Cancel, ui->pushButton_OK, false);
    connect(m_second, SIGNAL(clicked()), this, SLOT(slot_btnClickOK()));
    connect(m_first, SIGNAL(clicked()), this, SLOT(slot_btnClickCancel()));
    RetranslateUi();
}

CUICameraShowCloudStorageSelectTimeTip::~CUICameraShowCloudStorageSelectTimeTip() = default;

void CUICameraShowCloudStorageSelectTimeTip::RetranslateUi() { ui->retranslateUi(this); }

void CUICameraShowCloudStorageSelectTimeTip::SetTipText(QString text) { m_label->setText(text); }

// These slots do nothing, so clicks have an effect only through connections the owner makes to the
// buttons.
void CUICameraShowCloudStorageSelectTimeTip::slot_btnClickOK() {}

void CUICameraShowCloudStorageSelectTimeTip::slot_btnClickCancel() {}

void CUICameraShowCloudStorageSelectTimeTip::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) RetranslateUi();
    CUICameraShowWhiteTip::changeEvent(event);
}
