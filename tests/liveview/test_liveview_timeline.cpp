// The SD-card timeline's time rules: scales and rounding, stepping through recordings and
// gaps, the day queries, the ruler's layout and the batched intake of recording lists. Every
// table runs under several time zones.

#include "liveview/timeline/CameraShowSDCardControl.h"
#include "liveview/timeline/SDCardTimeline.h"
#include "timeline_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <algorithm>
#include <climits>

namespace {

class TimelineZone : public ::testing::TestWithParam<const char*> {
protected:
    ScopedTimeZone zone{GetParam()};
};

// Day D holds two ranges and the start of a third that runs past midnight into D+1:
// 08:00-09:00, 11:00-11:20, 23:50-00:10.
SDCardRecordMap DayList() {
    SDCardRecordMap records;
    records.insert(L(2026, 6, 10, 8, 0), 3600);
    records.insert(L(2026, 6, 10, 11, 0), 1200);
    records.insert(L(2026, 6, 10, 23, 50), 1200);
    return records;
}

TEST_P(TimelineZone, ScalesAndRoundingToTheRuler) {
    EXPECT_EQ(SDCardSecondsPerPixel(0), 1);
    EXPECT_EQ(SDCardSecondsPerPixel(1), 10);
    EXPECT_EQ(SDCardSecondsPerPixel(2), 60);
    EXPECT_EQ(SDCardSecondsPerPixel(3), 600);
    struct Case {
        qint64 seconds;
        int s;
        qint64 rounded;
    } cases[] = {
        {1781234567, 1, 1781234567},
        {1781234565, 10, 1781234560},  // remainder 5 = s / 2: down
        {1781234566, 10, 1781234570},  // remainder 6: up
        {1781234430, 60, 1781234400},  // remainder 30: down
        {1781234431, 60, 1781234460},
        {1781234700, 600, 1781234400},  // remainder 300: down
        {1781234701, 600, 1781235000},
        {0, 600, 0},
        // Unsigned 32-bit camera times beyond the signed range (2038) keep the same rules.
        {4294967289LL, 10, 4294967290LL},
        {2147483647LL, 60, 2147483640LL},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SDCardRoundToScale(c.seconds, c.s), c.rounded) << c.seconds << " at " << c.s;
}

TEST_P(TimelineZone, StepTimeMovesThroughRecordingsAndSkipsGaps) {
    const SDCardRecordMap records = DayList();
    struct Case {
        QDateTime t;
        bool forward;
        int n;
        QDateTime expected;
        const char* what;
    } cases[] = {
        {L(2026, 6, 10, 8, 0), true, 300, L(2026, 6, 10, 8, 5), "inside the first range"},
        {L(2026, 6, 10, 8, 58, 20), true, 300, L(2026, 6, 10, 11, 0), "100 s before the end: next range's start"},
        {L(2026, 6, 10, 8, 55), true, 300, L(2026, 6, 10, 11, 0), "exactly n before the end: next range"},
        {L(2026, 6, 10, 8, 54, 59), true, 300, L(2026, 6, 10, 8, 59, 59), "n + 1 before the end"},
        {L(2026, 6, 10, 7, 0), true, 300, L(2026, 6, 10, 8, 0), "before the first range"},
        {L(2026, 6, 10, 7, 56), true, 300, L(2026, 6, 10, 8, 1), "gap shorter than n"},
        {L(2026, 6, 10, 8, 10), true, 1800, L(2026, 6, 10, 8, 40), "held step"},
        {L(2026, 6, 10, 8, 40), true, 1800, L(2026, 6, 10, 11, 0), "held step over a gap"},
        {L(2026, 6, 11, 0, 5), true, 300, L(2026, 6, 11, 0, 10), "across midnight to the last end"},
        {L(2026, 6, 11, 0, 10), true, 300, L(2026, 6, 11, 0, 10), "at the last end: no move"},
        {L(2026, 6, 11, 1, 0), true, 300, L(2026, 6, 11, 0, 10), "after the last end: back to it"},
        {L(2026, 6, 10, 8, 0), false, 300, L(2026, 6, 10, 8, 0), "at the first start: no move"},
        {L(2026, 6, 10, 8, 4), false, 300, L(2026, 6, 10, 8, 0), "less than n into the first range"},
        {L(2026, 6, 10, 11, 2), false, 300, L(2026, 6, 10, 9, 0), "early in a range: previous range's end"},
        {L(2026, 6, 10, 11, 10), false, 300, L(2026, 6, 10, 11, 5), "inside a range"},
        {L(2026, 6, 10, 7, 0), false, 300, L(2026, 6, 10, 8, 0), "before the first range: its start"},
        {L(2026, 6, 11, 2, 0), false, 300, L(2026, 6, 11, 0, 10), "after the last: its end"},
        {L(2026, 6, 11, 0, 30), false, 1800, L(2026, 6, 11, 0, 0), "held step back to midnight"},
        {L(2026, 6, 11, 0, 20), false, 1800, L(2026, 6, 10, 11, 20), "held step back: previous range's end"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Fmt(StepTime(records, c.t, c.forward, c.n)), Fmt(c.expected)) << c.what;

    const QDateTime t = L(2026, 6, 10, 12, 0);
    EXPECT_EQ(StepTime(SDCardRecordMap(), t, true, 300), t);
    EXPECT_EQ(StepTime(SDCardRecordMap(), t, false, 1800), t);
}

TEST_P(TimelineZone, CameraTimesBeyond2038StepAndDraw) {
    // 2100: past the signed 32-bit range, within the camera's unsigned one.
    SDCardRecordMap records;
    const QDateTime a = L(2100, 1, 1, 10, 0), b = L(2100, 1, 1, 12, 0);
    records.insert(a, 600);
    records.insert(b, 600);
    ASSERT_GT(SDCardSeconds(a), qint64(INT_MAX));
    EXPECT_EQ(StepTime(records, a.addSecs(500), true, 300), b);
    EXPECT_EQ(StepTime(records, b.addSecs(100), false, 300), a.addSecs(600));
    EXPECT_TRUE(SDCardContains(records, a.addSecs(599)));
    EXPECT_FALSE(SDCardContains(records, a.addSecs(600)));
    const SDCardRulerLayout layout = LayoutSDCardRuler(records, a.addSecs(300), 1, 600, 34);
    ASSERT_EQ(layout.ranges.size(), 1);
    EXPECT_EQ(layout.ranges[0], QRect(270, 0, 60, 34));
}

TEST_P(TimelineZone, DayQueries) {
    const SDCardRecordMap records = DayList();
    EXPECT_EQ(Fmt(SDCardFirstRecordTimeOfDay(records, QDate(2026, 6, 10))), "2026-06-10 08:00:00");
    // The recording that began at 23:50 the evening before runs into the day: its midnight.
    EXPECT_EQ(Fmt(SDCardFirstRecordTimeOfDay(records, QDate(2026, 6, 11))), "2026-06-11 00:00:00");
    EXPECT_EQ(Fmt(SDCardFirstRecordTimeOfDay(records, QDate(2026, 6, 9))), "null");
    EXPECT_EQ(Fmt(SDCardFirstRecordTimeOfDay(records, QDate(2026, 6, 12))), "null");
    EXPECT_EQ(Fmt(SDCardFirstRecordTimeOfDay(SDCardRecordMap(), QDate(2026, 6, 10))), "null");

    EXPECT_EQ(SDCardRecordedSecondsOfDay(records, QDate(2026, 6, 10)), 3600 + 1200 + 600);
    EXPECT_EQ(SDCardRecordedSecondsOfDay(records, QDate(2026, 6, 11)), 600);
    EXPECT_EQ(SDCardRecordedSecondsOfDay(records, QDate(2026, 6, 12)), 0);

    std::set<QDate> dates;
    SDCardRecordDates(records, dates);
    EXPECT_EQ(dates, (std::set<QDate>{QDate(2026, 6, 10), QDate(2026, 6, 11)}));

    // A range ending exactly at midnight touches the next date as well.
    SDCardRecordMap toMidnight;
    toMidnight.insert(L(2026, 6, 20, 23, 0), 3600);
    dates.clear();
    SDCardRecordDates(toMidnight, dates);
    EXPECT_EQ(dates, (std::set<QDate>{QDate(2026, 6, 20), QDate(2026, 6, 21)}));
    EXPECT_EQ(Fmt(SDCardFirstRecordTimeOfDay(toMidnight, QDate(2026, 6, 21))), "2026-06-21 00:00:00");
    EXPECT_EQ(SDCardRecordedSecondsOfDay(toMidnight, QDate(2026, 6, 21)), 0);
}

TEST_P(TimelineZone, RangeCoveringWholeDaysCountsTheLocalDayLength) {
    // Three days around the spring change of summer time in Europe: the middle day has 23
    // hours there and 24 elsewhere.
    SDCardRecordMap records;
    records.insert(L(2026, 3, 28, 12, 0), 3 * 86400);
    const bool berlin = QByteArray(GetParam()) == "Europe/Berlin";
    EXPECT_EQ(SDCardRecordedSecondsOfDay(records, QDate(2026, 3, 29)), berlin ? 82800 : 86400);
    EXPECT_EQ(SDCardRecordedSecondsOfDay(records, QDate(2026, 3, 28)), 12 * 3600);
    EXPECT_EQ(Fmt(SDCardFirstRecordTimeOfDay(records, QDate(2026, 3, 29))), "2026-03-29 00:00:00");
    // A second range after the covering one is not counted once the day is full.
    records.insert(L(2026, 3, 29, 10, 0), 60);
    EXPECT_EQ(SDCardRecordedSecondsOfDay(records, QDate(2026, 3, 29)), berlin ? 82800 : 86400);
    std::set<QDate> dates;
    SDCardRecordDates(records, dates);
    EXPECT_EQ(dates.size(), 4u);  // 28th to the 31st, where the range ends at 12:00
}

TEST_P(TimelineZone, RulerAtScaleOneShowsHundredMinutesWithTenMinuteLabels) {
    // Shown time 10:03:27 local, 600 px at 10 s per pixel.
    const QDateTime shown = L(2026, 6, 10, 10, 3, 27);
    const SDCardRulerLayout layout = LayoutSDCardRuler(SDCardRecordMap(), shown, 1, 600, 34);
    EXPECT_EQ(layout.center, 300);
    EXPECT_EQ(layout.shown, SDCardSeconds(shown) + 3);  // remainder 7 rounds up
    EXPECT_EQ(layout.right - layout.left, 6000);        // 100 minutes
    int labels = 0;
    for (const SDCardRulerTick& tick : layout.ticks) {
        EXPECT_EQ(qint64(tick.x - layout.center) * 10, tick.seconds - layout.shown) << tick.x;
        if (!tick.longTick) {
            EXPECT_TRUE(tick.label.isEmpty());
            continue;
        }
        ++labels;
        EXPECT_EQ(tick.seconds % 600, 0);
        EXPECT_EQ(tick.label, SDCardTimeFromSeconds(tick.seconds).toString("hh:mm"));
    }
    EXPECT_GE(labels, 11);  // 600 px and 40 px either side at 60 px a label
    // Ticks every 12 px from -40 to width + 40; long every 60 px.
    std::vector<int> xs;
    for (const SDCardRulerTick& tick : layout.ticks) xs.push_back(tick.x);
    std::sort(xs.begin(), xs.end());
    EXPECT_GE(xs.front(), -40);
    EXPECT_LT(xs.front(), -40 + 12);
    EXPECT_LE(xs.back(), 640);
    EXPECT_GT(xs.back(), 640 - 12);
    for (size_t i = 1; i < xs.size(); ++i) EXPECT_EQ(xs[i] - xs[i - 1], 12);
}

TEST_P(TimelineZone, RulerTickTimesAndLabelsAtEveryScale) {
    const QDateTime shown = L(2026, 6, 10, 23, 57, 41);  // labels cross midnight
    for (int scale = 0; scale < 4; ++scale) {
        const int s = SDCardScaleSeconds[scale];
        const SDCardRulerLayout layout = LayoutSDCardRuler(SDCardRecordMap(), shown, scale, 443, 34);
        EXPECT_EQ(layout.center, 221);
        EXPECT_EQ(layout.shown % s, 0);
        EXPECT_EQ(layout.left, layout.shown - 221 * s);
        EXPECT_EQ(layout.right, layout.shown + 222 * s);
        for (const SDCardRulerTick& tick : layout.ticks) {
            EXPECT_EQ(tick.seconds - layout.shown, qint64(tick.x - layout.center) * s) << scale;
            EXPECT_EQ(tick.longTick, tick.seconds % (60 * s) == 0) << scale;
            if (tick.longTick) { EXPECT_EQ(tick.label, SDCardTimeFromSeconds(tick.seconds).toString("hh:mm")); }
        }
    }
}

TEST_P(TimelineZone, RulerRangesPositionsAndWidths) {
    const QDateTime shown = L(2026, 6, 10, 12, 0);
    SDCardRecordMap records;
    records.insert(L(2026, 6, 10, 6, 0), 3600);        // far left: before the left edge
    records.insert(L(2026, 6, 10, 11, 0), 4000);       // starts before the edge, reaches into view
    records.insert(shown.addSecs(100), 1);             // 1 s: still one pixel
    records.insert(shown.addSecs(200), 25);            // 25 s: three pixels
    records.insert(shown.addSecs(-1006), 60);          // start rounds to -1010 at 10 s
    records.insert(shown.addSecs(-994), 60);           // remainder 6 rounds up to -990
    records.insert(shown.addSecs(2999), 60);           // starts just inside the right edge
    records.insert(shown.addSecs(3001), 60);           // starts after the right edge: not drawn
    records.insert(L(2026, 6, 10, 18, 0), 60);         // far right
    const SDCardRulerLayout layout = LayoutSDCardRuler(records, shown, 1, 600, 34);
    // The last range starting before the left edge is drawn (clipped to just beyond the ruler),
    // the one before it is not.
    QVector<QRect> expected = {
        QRect(-1, 0, 341, 34),       // 11:00 + 4000 s: x -60 to 340, clipped on the left
        QRect(300 - 101, 0, 6, 34),  // -1010 s
        QRect(300 - 99, 0, 6, 34),   // -990 s
        QRect(310, 0, 1, 34),
        QRect(320, 0, 3, 34),
        QRect(600, 0, 1, 34),  // 2999 s rounds to 3000 = x 600: clipped to one pixel past the edge
    };
    EXPECT_EQ(layout.ranges, expected);
}

TEST_P(TimelineZone, RulerRangesAtCoarseScales) {
    const QDateTime shown = L(2026, 6, 10, 12, 0);
    SDCardRecordMap records;
    records.insert(shown.addSecs(1830), 59);  // 30.5 min at 60 s: start rounds down to 30 min
    records.insert(shown.addSecs(7200), 61);  // 61 s at 60 s per pixel: 2 px
    SDCardRulerLayout layout = LayoutSDCardRuler(records, shown, 2, 443, 34);
    EXPECT_EQ(layout.ranges, (QVector<QRect>{QRect(221 + 30, 0, 1, 34), QRect(221 + 120, 0, 2, 34)}));
    layout = LayoutSDCardRuler(records, shown, 3, 443, 34);
    EXPECT_EQ(layout.ranges, (QVector<QRect>{QRect(221 + 3, 0, 1, 34), QRect(221 + 12, 0, 1, 34)}));
}

// ---- batched intake of recording lists, through the bar ----

class TimelineIntake : public TimelineZone {
protected:
    TimelineDoubles doubles;
    CCameraShowSDCardControl bar;
    void SetUp() override { bar.SetCameraShowItem(doubles.item); }
};

TEST_P(TimelineIntake, ListIsReplacedOnlyWhenItsLastBatchArrives) {
    SDCardRecordMap b1, b2, b3, b4;
    b1.insert(L(2026, 6, 10, 8, 0), 60);
    b2.insert(L(2026, 6, 10, 9, 0), 60);
    b2.insert(L(2026, 6, 10, 8, 0), 120);  // a start already present takes the new length
    b3.insert(L(2026, 6, 10, 10, 0), 60);
    b4.insert(L(2026, 6, 11, 7, 0), 30);
    b4.insert(QDateTime(), 500);  // an unreadable start is dropped

    bar.SetRecordInfo(b1, false);
    bar.SetRecordInfo(b2, false);
    EXPECT_TRUE(bar.IsRecordListEmpty());
    EXPECT_EQ(bar.GetRecordedSecondsOfDay(QDate(2026, 6, 10)), 0);
    bar.SetRecordInfo(b3, true);
    EXPECT_FALSE(bar.IsRecordListEmpty());
    EXPECT_EQ(bar.GetRecordedSecondsOfDay(QDate(2026, 6, 10)), 120 + 60 + 60);
    EXPECT_EQ(Fmt(bar.GetFirstRecordTimeOfDay(QDate(2026, 6, 10))), "2026-06-10 08:00:00");

    // The next batch starts a new list; the complete one stays drawn until that one closes.
    bar.SetRecordInfo(b4, false);
    EXPECT_EQ(bar.GetRecordedSecondsOfDay(QDate(2026, 6, 10)), 240);
    bar.SetRecordInfo(SDCardRecordMap(), true);
    EXPECT_EQ(bar.GetRecordedSecondsOfDay(QDate(2026, 6, 10)), 0);
    EXPECT_EQ(bar.GetRecordedSecondsOfDay(QDate(2026, 6, 11)), 30);
    std::set<QDate> dates;
    bar.GetRecordDates(dates);
    EXPECT_EQ(dates, (std::set<QDate>{QDate(2026, 6, 11)}));
    EXPECT_EQ(Fmt(bar.GetFirstRecordTimeOfDay(QDate(2026, 6, 11))), "2026-06-11 07:00:00");
    EXPECT_TRUE(doubles.logic.log.isEmpty());

    bar.ClearRecordInfo();
    EXPECT_TRUE(bar.IsRecordListEmpty());
    EXPECT_TRUE(doubles.logic.log.isEmpty());
}

TEST_P(TimelineIntake, CompleteEmptyListSwitchesTheViewToNoVideo) {
    bar.SetRecordInfo(SDCardRecordMap(), false);
    EXPECT_TRUE(doubles.logic.log.isEmpty());
    bar.SetRecordInfo(SDCardRecordMap(), true);
    EXPECT_EQ(doubles.logic.log, QStringList{"SDCardMode 1"});
    // Without a view logic the list is still taken.
    STRU_CAMERASHOW_ITEM empty;
    bar.SetCameraShowItem(empty);
    bar.SetRecordInfo(SDCardRecordMap(), true);
    EXPECT_EQ(doubles.logic.log.size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Zones, TimelineZone, ::testing::ValuesIn(kTimelineZones), ZoneTestName);
INSTANTIATE_TEST_SUITE_P(Zones, TimelineIntake, ::testing::ValuesIn(kTimelineZones), ZoneTestName);

}  // namespace
