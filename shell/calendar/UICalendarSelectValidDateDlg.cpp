/*
 * Builds the two date dialogs around the calendar picker. Each constructor sets up its form, hands
 * the picker and both buttons to AttachForm, then configures the picker in the order it needs:
 * type, for cloud storage the service range, then the valid days. OK closes and keeps the chosen
 * day, while close clears it first so GetSelectDate reads null. IsPointOnControl tells the popup
 * base which points belong to controls rather than to the background it drags by.
 */
#include "shell/calendar/UICalendarSelectValidDateDlg.h"
#include "ui_UICalendarSelectValidDateCloudStorage.h"
#include "ui_UICalendarSelectValidDateSDCard.h"

#include <QDateTime>
#include <QPushButton>

// ---- both dialogs

CUICalendarSelectValidDateDlg::CUICalendarSelectValidDateDlg(QWidget* parent)
    : CUIDlgPopupParentOwner(parent, Qt::FramelessWindowHint) {
    // The top-level window paints no background of its own; only the body, styled in AttachForm,
    // shows.
    setAttribute(Qt::WA_TranslucentBackground);
}

void CUICalendarSelectValidDateDlg::AttachForm(QWidget* body, CUICalendarSelectValidDate* calendar, QPushButton* ok,
                                               QPushButton* close) {
    // A plain QWidget body would not paint its style-sheet background without this attribute.
    body->setAttribute(Qt::WA_StyledBackground);
    m_pCalendar = calendar;
    m_pOk = ok;
    m_pClose = close;
    connect(close, &QPushButton::clicked, this, &CUICalendarSelectValidDateDlg::slot_btnClickClose);
    connect(ok, &QPushButton::clicked, this, &CUICalendarSelectValidDateDlg::slot_btnClickOK);
}

bool CUICalendarSelectValidDateDlg::IsPointOnControl(const QPoint& point) {
    // A press on the close button, the picker or OK is left to that control; anywhere else the
    // popup base may treat it as a drag.
    return IsPointOnAnyOf(point, {m_pClose, m_pCalendar, m_pOk});
}

void CUICalendarSelectValidDateDlg::slot_btnClickOK() { CloseDlg(); }

void CUICalendarSelectValidDateDlg::slot_btnClickClose() {
    // Clearing before closing makes GetSelectDate return a null date, which is how the owner tells
    // a cancel from a choice.
    m_pCalendar->ClearSelection();
    CloseDlg();
}

// ---- SD card

CUICalendarSelectValidDateSDCard::CUICalendarSelectValidDateSDCard(const CUICalendarSelectValidDate::DayMap& days,
                                                                   QWidget* parent)
    : CUICalendarSelectValidDateDlg(parent), ui(new Ui::CUICalendarSelectValidDateSDCard) {
    ui->setupUi(this);
    AttachForm(ui->widget_main, ui->widget_Calendar, ui->pushButton_Ok, ui->pushButton_close);
    ui->widget_Calendar->SetCalendarType(CUICalendarSelectValidDate::TypeSDCard);
    ui->widget_Calendar->SetValidDates(days, QDate());
}

CUICalendarSelectValidDateSDCard::~CUICalendarSelectValidDateSDCard() = default;

// ---- cloud storage

CUICalendarSelectValidDateCloudStorage::CUICalendarSelectValidDateCloudStorage(
    const CUICalendarSelectValidDate::DayMap& days, unsigned int serviceStart, unsigned int serviceEnd, QDate currentDay,
    QWidget* parent)
    : CUICalendarSelectValidDateDlg(parent), ui(new Ui::CUICalendarSelectValidDateCloudStorage) {
    ui->setupUi(this);
    AttachForm(ui->widget_main, ui->widget_Calendar, ui->pushButton_Ok, ui->pushButton_close);

    // Seconds since the epoch become local date-times; only their dates reach the picker and the
    // label.
    const QDateTime start = QDateTime::fromSecsSinceEpoch(serviceStart);
    const QDateTime end = QDateTime::fromSecsSinceEpoch(serviceEnd);
    ui->widget_Calendar->SetCalendarType(CUICalendarSelectValidDate::TypeCloudStorage);
    // The range has to come before SetValidDates, which widens the shown range to the valid days.
    ui->widget_Calendar->SetDateRange(start.date(), end.date());
    ui->widget_Calendar->SetValidDates(days, currentDay);
    ui->label_Start2EndTime->setText(
        tr("Service valid: %1 - %2").arg(start.toString("yyyy/MM/dd"), end.toString("yyyy/MM/dd")));
    const QDateTime now = QDateTime::currentDateTime();
    // The comparison uses full timestamps, so a service ending earlier today counts as expired,
    // while one ending later today shows 0 days left.
    if (end < now) {
        ui->label_Start2EndTime->hide();
        ui->label_expired->setText(tr("RI Divad Service subscription has expired"));
    } else {
        ui->label_Start2EndTime->show();
        // Whole calendar days between the two dates: Julian days 2460010 and 2460000 give 10.
        const qint64 daysLeft = end.date().toJulianDay() - now.date().toJulianDay();
        ui->label_expired->setText(tr("%1 days left on your service subscription").arg(daysLeft));
    }
}

CUICalendarSelectValidDateCloudStorage::~CUICalendarSelectValidDateCloudStorage() = default;
