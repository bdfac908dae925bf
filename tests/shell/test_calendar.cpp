// The calendar date picker and the date dialogs of the SD card and cloud storage: the month
// grid (a table of months), which days each calendar type enables, month paging, selection, and
// what the dialogs give back.
#include "shell/calendar/UICalendarSelectValidDate.h"
#include "shell/calendar/UICalendarSelectValidDateDlg.h"
#include "tests/support/WhenModal.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest/QTest>

namespace {

using DayMap = CUICalendarSelectValidDate::DayMap;
using omdtest::WhenModal;

// Tests the valid-date calendar and its two dialogs by building a DayMap of recorded days with
// Days, setting a calendar type and then valid dates, and reading the 42-cell grid back through
// FindDayCell and CellOf. Each calendar test keeps the order SetCalendarType, an optional
// SetDateRange, then SetValidDates, and then checks the shown month, which cells are enabled, the
// tooltips and the paging buttons. Presses go through QTest as real mouse clicks, and a QSignalSpy
// records signal_clickOneDay. The dialog tests queue a WhenModal handler before exec, so the
// handler clicks inside the running modal loop and GetSelectDate is read after exec returns.
DayMap Days(std::initializer_list<QDate> days) {
    DayMap map;
    for (const QDate& d : days) map.insert(d, 1);
    return map;
}

// A real left click through QTest, so the cell's own mouse handling runs, and a disabled cell
// takes no click, as Qt widgets do.
void Press(CUIButtonSelectValidDate* cell) { QTest::mouseClick(cell, Qt::LeftButton); }

// The cell showing a day, or null.
CUIButtonSelectValidDate* CellOf(CUICalendarSelectValidDate& calendar, const QDate& day) {
    // Scans all 42 cells (six weeks of seven days) in order and returns the first whose date
    // matches. A day outside the six shown weeks gives null, which is why the alert test checks
    // the result before using it.
    for (int i = 0; i < 42; ++i)
        if (calendar.FindDayCell(i)->GetDate() == day) return calendar.FindDayCell(i);
    return nullptr;
}

// Each row gives the weekday offset of the 1st, which is also the cell index of the 1st: for
// 2024/2 the 1st is a Thursday, so four January days fill cells 0 to 3 and the 1st lands in cell
// 4.
TEST(Calendar, MonthGridsStartOnSundayAndAlwaysShowSixWeeks) {
    struct Month {
        int year, month;
        int offset;     // days of the previous month in the first row
        bool leap;      // February with 29 days
        const char* header;
    };
    const Month months[] = {
        {2024, 2, 4, true, "2024/2"},    // leap February, starts on Thursday
        {2023, 2, 3, false, "2023/2"},   // starts on Wednesday
        {2023, 10, 0, false, "2023/10"}, // starts on Sunday: the first cell
        {2022, 1, 6, false, "2022/1"},   // starts on Saturday: six days before
        {2024, 1, 1, false, "2024/1"},   // no leading zero
    };
    for (const Month& m : months) {
        SCOPED_TRACE(m.header);
        const QDate first(m.year, m.month, 1);
        // The only recording is the 10th of each month, for example 2024/2/10, so it always lies
        // inside the month and exactly one cell should be enabled.
        const QDate recorded = first.addDays(9);
        CUICalendarSelectValidDate calendar;
        calendar.SetCalendarType(CUICalendarSelectValidDate::TypeSDCard);
        // A null second argument gives no preselected day, and with recordings in a single month
        // the calendar is expected to open on that month.
        calendar.SetValidDates(Days({recorded}), QDate());
        EXPECT_EQ(calendar.MonthStart(), first);
        EXPECT_EQ(calendar.HeaderText(), QString::fromLatin1(m.header));
        EXPECT_EQ(calendar.FindDayCell(m.offset)->GetDate(), first);
        // Cell 0 is offset days before the 1st, and cell 41 is 41 minus offset days after it: for
        // 2022/1 with offset 6, cell 0 is 2021/12/26 and cell 41 is 2022/2/5.
        EXPECT_EQ(calendar.FindDayCell(0)->GetDate(), first.addDays(-m.offset));
        EXPECT_EQ(calendar.FindDayCell(41)->GetDate(), first.addDays(41 - m.offset));
        if (m.month == 2) {
            // The last day is the 29th in a leap year and the 28th otherwise, so 2024/2/29 must be
            // in the month while the next cell, 2024/3/1, is a trailing day.
            const QDate last(m.year, 2, m.leap ? 29 : 28);
            EXPECT_TRUE(CellOf(calendar, last)->IsInMonth());
            EXPECT_FALSE(CellOf(calendar, last.addDays(1))->IsInMonth());
            // Confirms that the table's leap flag agrees with QDate: the day after the last day
            // must be the 1st of March.
            EXPECT_EQ(last.addDays(1).day(), 1);
        }
        for (int i = 0; i < 42; ++i) {
            CUIButtonSelectValidDate* cell = calendar.FindDayCell(i);
            EXPECT_EQ(cell->GetDate(), first.addDays(i - m.offset));
            // a day with a recording is marked and enabled; the others are not
            EXPECT_EQ(cell->HasRecord(), cell->GetDate() == recorded);
            EXPECT_EQ(cell->isEnabled(), cell->GetDate() == recorded);
            // Every day other than the recording carries the out-of-range tooltip, including the
            // days of the neighbouring months.
            if (cell->GetDate() != recorded) {
                EXPECT_EQ(cell->toolTip(), QStringLiteral("The date you selected is not in the storage time range"));
            }
        }
        // With recordings in only one month, neither paging button is enabled, so the view cannot
        // leave that month.
        EXPECT_FALSE(calendar.PreMonthButton()->isEnabled());
        EXPECT_FALSE(calendar.NextMonthButton()->isEnabled());
    }
}

// Recordings in March and May: the calendar opens on May, each press of a paging button moves one
// month, and the selection follows its date, not the position of its cell.
TEST(Calendar, SDCardPagesBetweenRecordedMonthsAndKeepsTheSelection) {
    CUICalendarSelectValidDate calendar;
    calendar.SetCalendarType(CUICalendarSelectValidDate::TypeSDCard);
    const QDate march(2024, 3, 5), may(2024, 5, 20);
    calendar.SetValidDates(Days({march, may}), QDate());
    EXPECT_EQ(calendar.MonthStart(), QDate(2024, 5, 1));  // the latest recording's month
    // No preselected day was given, so nothing is selected until a day is pressed.
    EXPECT_TRUE(calendar.GetSelectDate().isNull());
    EXPECT_TRUE(calendar.PreMonthButton()->isEnabled());
    EXPECT_FALSE(calendar.NextMonthButton()->isEnabled());

    // Each press on an enabled day adds one entry to the spy, and the entry's first argument is
    // the pressed day.
    QSignalSpy clicks(&calendar, SIGNAL(signal_clickOneDay(QDate)));
    CUIButtonSelectValidDate* cell = CellOf(calendar, may);
    EXPECT_FALSE(cell->IsSelected());
    Press(cell);
    EXPECT_TRUE(cell->IsSelected());
    EXPECT_EQ(calendar.GetSelectDate(), may);
    Press(cell);  // again: the same day once more
    // A second press on a day that is already selected still emits, so two presses give two
    // entries.
    ASSERT_EQ(clicks.count(), 2);
    EXPECT_EQ(clicks.at(1).at(0).toDate(), may);

    // a day without recordings does nothing
    Press(CellOf(calendar, may.addDays(1)));
    // Disabled cells take no click, so neither the signal count nor the selection changes.
    EXPECT_EQ(clicks.count(), 2);
    EXPECT_EQ(calendar.GetSelectDate(), may);

    QTest::mouseClick(static_cast<QPushButton*>(calendar.PreMonthButton()), Qt::LeftButton);
    QTest::mouseClick(static_cast<QPushButton*>(calendar.PreMonthButton()), Qt::LeftButton);
    // Two steps back from 2024/5 reach 2024/3. April has no recording but is still passed through
    // on the way.
    EXPECT_EQ(calendar.MonthStart(), QDate(2024, 3, 1));
    // March holds the earliest recording, so going back stops there while going forward stays
    // open.
    EXPECT_FALSE(calendar.PreMonthButton()->isEnabled());
    EXPECT_TRUE(calendar.NextMonthButton()->isEnabled());
    Press(CellOf(calendar, march));
    EXPECT_EQ(calendar.GetSelectDate(), march);
    QTest::mouseClick(static_cast<QPushButton*>(calendar.NextMonthButton()), Qt::LeftButton);
    QTest::mouseClick(static_cast<QPushButton*>(calendar.NextMonthButton()), Qt::LeftButton);
    // The March press replaced the earlier May selection, so the May cell is no longer marked.
    EXPECT_FALSE(CellOf(calendar, may)->IsSelected());
    QTest::mouseClick(static_cast<QPushButton*>(calendar.PreMonthButton()), Qt::LeftButton);
    QTest::mouseClick(static_cast<QPushButton*>(calendar.PreMonthButton()), Qt::LeftButton);
    // After paging away and back, March is marked again, so the selection is kept by date across
    // month changes.
    EXPECT_TRUE(CellOf(calendar, march)->IsSelected());
}

// Alert days are today and the six days before it. They are looked up by date and null-checked,
// because near the start of a month some of them may lie outside the shown grid.
TEST(Calendar, AlertAndCloudTypesEnableTheirDays) {
    const QDate today = QDate::currentDate();
    CUICalendarSelectValidDate alerts;
    alerts.SetCalendarType(CUICalendarSelectValidDate::TypeAlertMsg);
    // The alert type gets no recordings at all: its enabled days come from today, not from the
    // map.
    alerts.SetValidDates(DayMap(), QDate());
    for (int back = 0; back <= 6; ++back)
        if (CUIButtonSelectValidDate* cell = CellOf(alerts, today.addDays(-back))) {
            EXPECT_TRUE(cell->isEnabled());
        }
    CUIButtonSelectValidDate* future = CellOf(alerts, today.addDays(1));
    // Tomorrow can fall outside the grid when today is in the grid's last cells, hence the null
    // check.
    if (future) {
        EXPECT_FALSE(future->isEnabled());
        EXPECT_EQ(future->toolTip(), QStringLiteral("Activity alerts will only be saved for 7 days"));
    }
    // Today is not null-checked because it always lies within the grid of its own month, which the
    // alert calendar shows.
    EXPECT_TRUE(CellOf(alerts, today)->IsToday());

    // Cloud: a service from the 10th to the 20th, a recording on the 5th.
    CUICalendarSelectValidDate cloud;
    cloud.SetCalendarType(CUICalendarSelectValidDate::TypeCloudStorage);
    cloud.SetDateRange(QDate(2024, 6, 10), QDate(2024, 6, 20));
    // The third argument preselects 2024/6/12, which lies inside the service range.
    cloud.SetValidDates(Days({QDate(2024, 6, 5)}), QDate(2024, 6, 12));
    EXPECT_EQ(cloud.GetSelectDate(), QDate(2024, 6, 12));
    EXPECT_TRUE(CellOf(cloud, QDate(2024, 6, 12))->IsSelected());
    for (int day = 1; day <= 30; ++day) {
        // Enabled days are the recorded days plus the service range: the 5th by its recording and
        // the 10th to the 20th by the range, while the 9th and the 21st stay disabled.
        const bool valid = day == 5 || (day >= 10 && day <= 20);
        EXPECT_EQ(CellOf(cloud, QDate(2024, 6, day))->isEnabled(), valid) << day;
    }
    // All enabled days lie in June, so neither paging button is on.
    EXPECT_FALSE(cloud.PreMonthButton()->isEnabled());
    EXPECT_FALSE(cloud.NextMonthButton()->isEnabled());
}

// Each block queues its WhenModal handler before exec. The handler runs inside the dialog's modal
// loop, presses the day and a button, and the result is read once exec returns.
TEST(CalendarDialogs, SDCardDialogGivesTheChosenDayOrNothing) {
    const QDate recorded = QDate::currentDate().addDays(-1);
    {
        CUICalendarSelectValidDateSDCard dialog(Days({recorded}));
        WhenModal<CUICalendarSelectValidDateSDCard>([&](CUICalendarSelectValidDateSDCard* d) {
            Press(CellOf(*d->Calendar(), recorded));
            QTest::mouseClick(d->findChild<QPushButton*>("pushButton_Ok"), Qt::LeftButton);
        });
        dialog.exec();
        EXPECT_EQ(dialog.GetSelectDate(), recorded);
    }
    {
        // a day chosen, then the close button: nothing
        CUICalendarSelectValidDateSDCard dialog(Days({recorded}));
        WhenModal<CUICalendarSelectValidDateSDCard>([&](CUICalendarSelectValidDateSDCard* d) {
            Press(CellOf(*d->Calendar(), recorded));
            QTest::mouseClick(d->findChild<QPushButton*>("pushButton_close"), Qt::LeftButton);
        });
        dialog.exec();
        EXPECT_TRUE(dialog.GetSelectDate().isNull());
    }
    {
        // no recordings: the current month, nothing to choose, OK gives nothing; Escape does not close
        CUICalendarSelectValidDateSDCard dialog((DayMap()));
        // With no recordings, the calendar falls back to the 1st of the current month and cannot
        // page back.
        EXPECT_EQ(dialog.Calendar()->MonthStart(), QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1));
        EXPECT_FALSE(dialog.Calendar()->PreMonthButton()->isEnabled());
        WhenModal<CUICalendarSelectValidDateSDCard>([&](CUICalendarSelectValidDateSDCard* d) {
            QTest::keyClick(d, Qt::Key_Escape);
            EXPECT_TRUE(d->isVisible());
            QTest::mouseClick(d->findChild<QPushButton*>("pushButton_Ok"), Qt::LeftButton);
        });
        dialog.exec();
        EXPECT_TRUE(dialog.GetSelectDate().isNull());
    }
}

TEST(CalendarDialogs, CloudDialogShowsTheServicePeriod) {
    const QDate today = QDate::currentDate();
    const auto at = [](QDate day, int hour) {
        // Seconds since the epoch at 08:00 local time of the given day, narrowed to the unsigned
        // value the dialog is given; the labels show only the date part.
        return static_cast<unsigned>(QDateTime(day, QTime(hour, 0)).toSecsSinceEpoch());
    };
    {
        // A service that runs from 30 days ago until tomorrow: one day is left, and today is
        // preselected.
        CUICalendarSelectValidDateCloudStorage dialog(DayMap(), at(today.addDays(-30), 8), at(today.addDays(1), 8), today);
        EXPECT_EQ(dialog.findChild<QLabel*>("label_expired")->text(),
                  QStringLiteral("1 days left on your service subscription"));
        EXPECT_EQ(dialog.findChild<QLabel*>("label_Start2EndTime")->text(),
                  QStringLiteral("Service valid: %1 - %2")
                      .arg(today.addDays(-30).toString("yyyy/MM/dd"), today.addDays(1).toString("yyyy/MM/dd")));
        WhenModal<CUICalendarSelectValidDateCloudStorage>([](CUICalendarSelectValidDateCloudStorage* d) {
            QTest::mouseClick(d->findChild<QPushButton*>("pushButton_Ok"), Qt::LeftButton);
        });
        dialog.exec();
        EXPECT_EQ(dialog.GetSelectDate(), today);  // the preselected day
    }
    {
        // A service that ended yesterday: the period label is hidden and the expired text is
        // shown, yet the recording from three days ago stays enabled.
        CUICalendarSelectValidDateCloudStorage dialog(Days({today.addDays(-3)}), at(today.addDays(-40), 8),
                                                      at(today.addDays(-1), 8), today.addDays(-3));
        EXPECT_TRUE(dialog.findChild<QLabel*>("label_Start2EndTime")->isHidden());
        EXPECT_EQ(dialog.findChild<QLabel*>("label_expired")->text(),
                  QStringLiteral("RI Divad Service subscription has expired"));
        EXPECT_TRUE(CellOf(*dialog.Calendar(), today.addDays(-3))->isEnabled());
        WhenModal<CUICalendarSelectValidDateCloudStorage>([](CUICalendarSelectValidDateCloudStorage* d) {
            QTest::mouseClick(d->findChild<QPushButton*>("pushButton_close"), Qt::LeftButton);
        });
        dialog.exec();
        // The close button discards the preselected day, so the dialog gives back a null date.
        EXPECT_TRUE(dialog.GetSelectDate().isNull());
    }
}

}  // namespace
