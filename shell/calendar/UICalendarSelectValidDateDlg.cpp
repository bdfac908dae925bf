#include "shell/calendar/UICalendarSelectValidDateDlg.h"
#include "ui_UICalendarSelectValidDateCloudStorage.h"
#include "ui_UICalendarSelectValidDateSDCard.h"

#include <QDateTime>

// ---- SD card

CUICalendarSelectValidDateSDCard::CUICalendarSelectValidDateSDCard(const CUICalendarSelectValidDate::DayMap& days,
                                                                   QWidget* parent)
    : CUIDlgPopupParentOwner(parent, Qt::FramelessWindowHint), ui(new Ui::CUICalendarSelectValidDateSDCard) {
    ui->setupUi(this);
    setAttribute(Qt::WA_TranslucentBackground);
    ui->widget_main->setAttribute(Qt::WA_StyledBackground);
    connect(ui->pushButton_close, &QPushButton::clicked, this, &CUICalendarSelectValidDateSDCard::slot_btnClickClose);
    connect(ui->pushButton_Ok, &QPushButton::clicked, this, &CUICalendarSelectValidDateSDCard::slot_btnClickOK);
    ui->widget_Calendar->SetCalendarType(CUICalendarSelectValidDate::TypeSDCard);
    ui->widget_Calendar->SetValidDates(days, QDate());
}

CUICalendarSelectValidDateSDCard::~CUICalendarSelectValidDateSDCard() = default;

QDate CUICalendarSelectValidDateSDCard::GetSelectDate() const { return ui->widget_Calendar->GetSelectDate(); }
CUICalendarSelectValidDate* CUICalendarSelectValidDateSDCard::Calendar() const { return ui->widget_Calendar; }

bool CUICalendarSelectValidDateSDCard::IsPointOnControl(const QPoint& point) {
    return IsPointOnAnyOf(point, {ui->pushButton_close, ui->widget_Calendar, ui->pushButton_Ok});
}

void CUICalendarSelectValidDateSDCard::slot_btnClickOK() { CloseDlg(); }

void CUICalendarSelectValidDateSDCard::slot_btnClickClose() {
    ui->widget_Calendar->ClearSelection();
    CloseDlg();
}

// ---- cloud storage

CUICalendarSelectValidDateCloudStorage::CUICalendarSelectValidDateCloudStorage(
    const CUICalendarSelectValidDate::DayMap& days, unsigned int serviceStart, unsigned int serviceEnd, QDate currentDay,
    QWidget* parent)
    : CUIDlgPopupParentOwner(parent, Qt::FramelessWindowHint), ui(new Ui::CUICalendarSelectValidDateCloudStorage) {
    ui->setupUi(this);
    setAttribute(Qt::WA_TranslucentBackground);
    ui->widget_main->setAttribute(Qt::WA_StyledBackground);
    connect(ui->pushButton_close, &QPushButton::clicked, this,
            &CUICalendarSelectValidDateCloudStorage::slot_btnClickClose);
    connect(ui->pushButton_Ok, &QPushButton::clicked, this, &CUICalendarSelectValidDateCloudStorage::slot_btnClickOK);

    const QDateTime start = QDateTime::fromSecsSinceEpoch(serviceStart);
    const QDateTime end = QDateTime::fromSecsSinceEpoch(serviceEnd);
    ui->widget_Calendar->SetCalendarType(CUICalendarSelectValidDate::TypeCloudStorage);
    ui->widget_Calendar->SetDateRange(start.date(), end.date());
    ui->widget_Calendar->SetValidDates(days, currentDay);
    ui->label_Start2EndTime->setText(
        tr("Service valid: %1 - %2").arg(start.toString("yyyy/MM/dd"), end.toString("yyyy/MM/dd")));
    const QDateTime now = QDateTime::currentDateTime();
    if (end < now) {
        ui->label_Start2EndTime->hide();
        ui->label_expired->setText(tr("RI Divad Service subscription has expired"));
    } else {
        ui->label_Start2EndTime->show();
        const qint64 days_left = end.date().toJulianDay() - now.date().toJulianDay();
        ui->label_expired->setText(tr("%1 days left on your service subscription").arg(days_left));
    }
}

CUICalendarSelectValidDateCloudStorage::~CUICalendarSelectValidDateCloudStorage() = default;

QDate CUICalendarSelectValidDateCloudStorage::GetSelectDate() const { return ui->widget_Calendar->GetSelectDate(); }
CUICalendarSelectValidDate* CUICalendarSelectValidDateCloudStorage::Calendar() const { return ui->widget_Calendar; }

bool CUICalendarSelectValidDateCloudStorage::IsPointOnControl(const QPoint& point) {
    return IsPointOnAnyOf(point, {ui->pushButton_close, ui->widget_Calendar, ui->pushButton_Ok});
}

void CUICalendarSelectValidDateCloudStorage::slot_btnClickOK() { CloseDlg(); }

void CUICalendarSelectValidDateCloudStorage::slot_btnClickClose() {
    ui->widget_Calendar->ClearSelection();
    CloseDlg();
}
