/*
 * Implements the one-shot value menus. The base class maps buttons to values and lets
 * signal_SelectResult fire at most once. Each subclass sets up its form, binds every button to the
 * value it reports, and routes each click to ReportResult with that fixed value. Losing activation
 * reports 0 through a queued call. A click that took the activation away therefore reports its
 * value first, and the later 0 is dropped by the sent flag.
 */
#include "liveview/menus/MenuSelectValue.h"

#include "ui_MenuSelectCloudStoragePlaySpeed.h"
#include "ui_MenuSelectSDCardPlaySpeed.h"
#include "ui_MenuSelectVideoResolution.h"

#include <QEvent>
#include <QPushButton>

CMenuSelectValue::CMenuSelectValue(QWidget* parent) : CUIDlgPopupParentOwner(parent) {}

void CMenuSelectValue::BindButtons(const QList<QPair<QPushButton*, int>>& buttons) {
    m_buttons = buttons;
    // Called during construction: setWindowFlags would hide a window that is already shown.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_DeleteOnClose);
}

QPushButton* CMenuSelectValue::ButtonOfValue(int value) const {
    // Returns the first match in bind order. A value bound to no button gives null.
    for (const auto& button : m_buttons)
        if (button.second == value) return button.first;
    return nullptr;
}

void CMenuSelectValue::ReportResult(int value) {
    // Whichever report comes first wins. Later clicks and the deferred 0 are ignored.
    if (m_bSelectResultSent) return;
    emit signal_SelectResult(value);
    m_bSelectResultSent = true;
}

void CMenuSelectValue::changeEvent(QEvent* event) {
    // Only a change that leaves the menu inactive schedules the deferred report. Gaining
    // activation does nothing here.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) {
        // Report once the activation change has been handled completely: a click on a button
        // that took the activation along reports its value first.
        QMetaObject::invokeMethod(this, "slot_reportDeactivated", Qt::QueuedConnection);
    } else if (event->type() == QEvent::LanguageChange) {
        RetranslateUi();
    }
    // The base class sees every change event, including the two handled above.
    CUIDlgPopupParentOwner::changeEvent(event);
}

// If a button already reported its value, this does nothing.
void CMenuSelectValue::slot_reportDeactivated() { ReportResult(0); }

// ---- the three menus ----

CMenuSelectVideoResolution::CMenuSelectVideoResolution(QWidget* parent)
    : CMenuSelectValue(parent), ui(new Ui::CMenuSelectVideoResolution()) {
    ui->setupUi(this);
    pushButton_HD = ui->pushButton_HD;
    pushButton_SD = ui->pushButton_SD;
    pushButton_Auto = ui->pushButton_Auto;
    // The bound values must match the values the three click slots report, so that ButtonOfValue
    // finds the button that reports a given value.
    BindButtons({{pushButton_HD, 3}, {pushButton_SD, 2}, {pushButton_Auto, 1}});
    connect(pushButton_HD, SIGNAL(clicked()), this, SLOT(slot_btnClickHD()));
    connect(pushButton_SD, SIGNAL(clicked()), this, SLOT(slot_btnClickSD()));
    connect(pushButton_Auto, SIGNAL(clicked()), this, SLOT(slot_btnClickAuto()));
}

CMenuSelectVideoResolution::~CMenuSelectVideoResolution() = default;
void CMenuSelectVideoResolution::RetranslateUi() { ui->retranslateUi(this); }

void CMenuSelectVideoResolution::SetCurrentResolution(QString text) {
    // The comparison is exact, so it depends on the buttons' current, possibly retranslated, text.
    // Every matching button is checked and none is unchecked.
    for (QPushButton* button : {pushButton_HD, pushButton_SD, pushButton_Auto})
        if (button->text() == text) button->setChecked(true);
}

void CMenuSelectVideoResolution::slot_btnClickHD() { ReportResult(3); }
void CMenuSelectVideoResolution::slot_btnClickSD() { ReportResult(2); }
void CMenuSelectVideoResolution::slot_btnClickAuto() { ReportResult(1); }

CMenuSelectSDCardPlaySpeed::CMenuSelectSDCardPlaySpeed(QWidget* parent)
    : CMenuSelectValue(parent), ui(new Ui::CMenuSelectSDCardPlaySpeed()) {
    ui->setupUi(this);
    pushButton_X8 = ui->pushButton_X8;
    pushButton_X4 = ui->pushButton_X4;
    pushButton_X1 = ui->pushButton_X1;
    // The same value pairing as the slots: 8, 4 and 1.
    BindButtons({{pushButton_X8, 8}, {pushButton_X4, 4}, {pushButton_X1, 1}});
    connect(pushButton_X8, SIGNAL(clicked()), this, SLOT(slot_btnClickX8()));
    connect(pushButton_X4, SIGNAL(clicked()), this, SLOT(slot_btnClickX4()));
    connect(pushButton_X1, SIGNAL(clicked()), this, SLOT(slot_btnClickX1()));
}

CMenuSelectSDCardPlaySpeed::~CMenuSelectSDCardPlaySpeed() = default;
void CMenuSelectSDCardPlaySpeed::RetranslateUi() { ui->retranslateUi(this); }

void CMenuSelectSDCardPlaySpeed::SetCurrentSpeed(int speed) {
    // A speed that no button reports checks nothing.
    if (QPushButton* button = ButtonOfValue(speed)) button->setChecked(true);
}

void CMenuSelectSDCardPlaySpeed::slot_btnClickX8() { ReportResult(8); }
void CMenuSelectSDCardPlaySpeed::slot_btnClickX4() { ReportResult(4); }
void CMenuSelectSDCardPlaySpeed::slot_btnClickX1() { ReportResult(1); }

CMenuSelectCloudStoragePlaySpeed::CMenuSelectCloudStoragePlaySpeed(QWidget* parent)
    : CMenuSelectValue(parent), ui(new Ui::CMenuSelectCloudStoragePlaySpeed()) {
    ui->setupUi(this);
    pushButton_X32 = ui->pushButton_X32;
    pushButton_X16 = ui->pushButton_X16;
    pushButton_X8 = ui->pushButton_X8;
    pushButton_X4 = ui->pushButton_X4;
    pushButton_X1 = ui->pushButton_X1;
    // Five buttons, bound in the same order and with the same values as the click slots below.
    BindButtons({{pushButton_X32, 32}, {pushButton_X16, 16}, {pushButton_X8, 8}, {pushButton_X4, 4}, {pushButton_X1, 1}});
    connect(pushButton_X32, SIGNAL(clicked()), this, SLOT(slot_btnClickX32()));
    connect(pushButton_X16, SIGNAL(clicked()), this, SLOT(slot_btnClickX16()));
    connect(pushButton_X8, SIGNAL(clicked()), this, SLOT(slot_btnClickX8()));
    connect(pushButton_X4, SIGNAL(clicked()), this, SLOT(slot_btnClickX4()));
    connect(pushButton_X1, SIGNAL(clicked()), this, SLOT(slot_btnClickX1()));
}

CMenuSelectCloudStoragePlaySpeed::~CMenuSelectCloudStoragePlaySpeed() = default;
void CMenuSelectCloudStoragePlaySpeed::RetranslateUi() { ui->retranslateUi(this); }

void CMenuSelectCloudStoragePlaySpeed::SetCurrentSpeed(int speed) {
    // A speed outside 32, 16, 8, 4 and 1 leaves every button as it was.
    if (QPushButton* button = ButtonOfValue(speed)) button->setChecked(true);
}

void CMenuSelectCloudStoragePlaySpeed::slot_btnClickX32() { ReportResult(32); }
void CMenuSelectCloudStoragePlaySpeed::slot_btnClickX16() { ReportResult(16); }
void CMenuSelectCloudStoragePlaySpeed::slot_btnClickX8() { ReportResult(8); }
void CMenuSelectCloudStoragePlaySpeed::slot_btnClickX4() { ReportResult(4); }
void CMenuSelectCloudStoragePlaySpeed::slot_btnClickX1() { ReportResult(1); }
