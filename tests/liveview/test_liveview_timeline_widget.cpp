// The SD-card bar with synthetic mouse input: clicks and drags on the ruler, the zoom, play
// and pause buttons, rewind and fast forward held on hand-fired timers, the playback position
// and what reaches the view, its logic, the adapter and the usage counters.

#include "liveview/timeline/CameraShowSDCardControl.h"
#include "timeline_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QWheelEvent>
#include <QtTest/QTest>

namespace {

class TimelineBar : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        // The camera entry from the doubles is given before the bar is shown, so every later
        // click, seek and toast in these tests reaches the doubles' logic, view and usage counters
        // through it.
        bar.SetCameraShowItem(doubles.item);
        bar.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
        ruler = bar.findChild<QWidget*>("widget_showRecord");
        ASSERT_NE(ruler, nullptr);
        // c is the ruler's centre, where the cursor line sits. Shown times are read there, and
        // clicks are given as offsets from it. With the 443-px bar the ruler is 243 px wide, so c
        // is 121.
        c = ruler->width() / 2;
        // 08:00-09:00, 11:00-11:20 (a two-hour gap between them).
        SDCardRecordMap records;
        records.insert(L(2026, 6, 10, 8, 0), 3600);
        records.insert(L(2026, 6, 10, 11, 0), 1200);
        bar.SetRecordInfo(records, true);
        // 08:30 lies inside the first range, so tests start with the cursor 30 minutes into it and
        // 2.5 hours before the last end.
        bar.SetCursorTime(L(2026, 6, 10, 8, 30));
        ASSERT_EQ(Fmt(bar.GetShownTime()), "2026-06-10 08:30:00");
    }
    QPushButton* Button(const char* name) { return bar.findChild<QPushButton*>(name); }
    // The move is sent straight to the ruler with the left button marked as held, so the ruler
    // treats it as part of a drag. y 17 is the middle of the 34-px ruler, and every synthetic
    // event uses it.
    void Move(int x) {
        QMouseEvent move(QEvent::MouseMove, QPointF(x, 17), ruler->mapToGlobal(QPoint(x, 17)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(ruler, &move);
    }
    QPoint At(int x) const { return QPoint(x, 17); }
    QStringList& Log() { return doubles.logic.log; }
    QStringList& Tips() { return doubles.view.tips; }
    QStringList& Events() { return doubles.usage.events; }

    // Members are built in order, so the time zone is set before the doubles and the bar exist.
    // They are destroyed in reverse, so the zone is restored only after the bar is gone.
    ScopedTimeZone zone{GetParam()};
    TimelineDoubles doubles;
    // Declared after the doubles, the bar is destroyed before the objects it was given.
    CCameraShowSDCardControl bar;
    QWidget* ruler = nullptr;
    int c = 0;
};

TEST_P(TimelineBar, WidgetTreeAndInitialState) {
    CCameraShowSDCardControl fresh;
    EXPECT_EQ(fresh.objectName(), "CCameraShowSDCardControl");
    EXPECT_EQ(fresh.windowTitle(), "CCameraShowSDCardControl");
    EXPECT_EQ(fresh.GetScale(), 1);
    EXPECT_TRUE(fresh.IsRecordListEmpty());
    // A fresh bar with no list shows today's midnight and plays from the same instant.
    EXPECT_EQ(fresh.GetShownTime(), QDateTime(QDate::currentDate(), QTime(0, 0)));
    EXPECT_EQ(fresh.GetPlayTime(), fresh.GetShownTime());
    EXPECT_EQ(fresh.size(), QSize(443, 64));
    EXPECT_EQ(fresh.minimumHeight(), 64);
    EXPECT_EQ(fresh.maximumHeight(), 64);
    const struct {
        const char* name;
        QSize size;
        const char* tip;
    } buttons[] = {
        {"pushButton_SDCard_Pre", {12, 10}, "Rewind"},       {"pushButton_SDCardPause", {26, 26}, "Pause"},
        {"pushButton_SDCardPlay", {26, 26}, "Play"},         {"pushButton_SDCard_Next", {12, 10}, "Fast Forward"},
        {"pushButton_SDCard_Large", {14, 14}, "Zoom In"},    {"pushButton_SDCard_Small", {14, 14}, "Zoom Out"},
    };
    for (const auto& b : buttons) {
        auto* button = fresh.findChild<QPushButton*>(b.name);
        ASSERT_NE(button, nullptr) << b.name;
        EXPECT_EQ(button->size(), b.size) << b.name;
        EXPECT_EQ(button->toolTip(), b.tip);
        EXPECT_TRUE(button->text().isEmpty());
        EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);
    }
    EXPECT_EQ(fresh.findChild<QWidget*>("widget_SDCardControlMain")->maximumHeight(), 46);
    EXPECT_EQ(fresh.findChild<QWidget*>("widget_controlbk")->maximumHeight(), 36);
    auto* showRecord = fresh.findChild<QWidget*>("widget_showRecord");
    EXPECT_EQ(showRecord->maximumHeight(), 34);
    EXPECT_FALSE(showRecord->hasMouseTracking());
    EXPECT_EQ(showRecord->cursor().shape(), Qt::PointingHandCursor);
    // The ruler takes the width the fixed parts leave.
    EXPECT_EQ(ruler->width(), 443 - 10 - 30 - 15 - 15 - (12 + 5 + 26 + 5 + 12 + 15 + 15 + 14 + 10 + 14) - 2);
}

TEST_P(TimelineBar, ClickBringsTheClickedTimeToTheCursorAndSeeks) {
    bar.slot_btnClickSmall();  // scale 2: a minute per pixel
    ASSERT_EQ(bar.GetScale(), 2);
    // At scale 2, 30 px right of the cursor is 30 x 60 s later: 08:30 becomes 09:00.
    QTest::mouseClick(ruler, Qt::LeftButton, {}, At(c + 30));
    EXPECT_EQ(Fmt(bar.GetShownTime()), "2026-06-10 09:00:00");
    // 09:00 is the end of the first range, inside the list's span: a seek toast.
    EXPECT_EQ(Tips(), QStringList{"2026-06-10 09:00:00 fwd"});
    EXPECT_EQ(Events(), QStringList{"SDCardControlMouseClick"});
    // Not inside a range: the list is asked for again before playing.
    EXPECT_EQ(Log(), (QStringList{"UpdateRecordInfo cam-1", "Play 2026-06-10 09:00:00"}));
    // After a click the played time and the shown time agree, and the ruler is no longer held.
    EXPECT_EQ(bar.GetPlayTime(), bar.GetShownTime());
    EXPECT_FALSE(bar.IsBusy());

    // A click to the left, inside a range: played without asking.
    Log().clear();
    Tips().clear();
    // Either button clicks. 10 px left at a minute per pixel takes 09:00 back to 08:50, so the
    // toast reads back.
    QTest::mouseClick(ruler, Qt::RightButton, {}, At(c - 10));
    EXPECT_EQ(Tips(), QStringList{"2026-06-10 08:50:00 back"});
    EXPECT_EQ(Log(), QStringList{"Play 2026-06-10 08:50:00"});
}

TEST_P(TimelineBar, PressAndReleaseAtTheSameXIsAClickEvenAfterMoving) {
    // Pressing holds the ruler (IsBusy) until the release.
    QTest::mousePress(ruler, Qt::LeftButton, {}, At(c + 6));
    EXPECT_TRUE(bar.IsBusy());
    Move(c + 20);
    Move(c + 6);
    Tips().clear();
    // Release at the press x counts as a click, whatever the moves in between did.
    QTest::mouseRelease(ruler, Qt::LeftButton, {}, At(c + 6));
    // The two moves cancel out; the click adds 6 px at 10 s.
    EXPECT_EQ(Fmt(bar.GetShownTime()), "2026-06-10 08:31:00");
    EXPECT_EQ(Events(), QStringList{"SDCardControlMouseClick"});
    EXPECT_EQ(Log(), QStringList{"Play 2026-06-10 08:31:00"});
}

TEST_P(TimelineBar, DragMovesTheRulerAndSeeksOnRelease) {
    QTest::mousePress(ruler, Qt::LeftButton, {}, At(100));
    Move(100);  // same x: nothing
    EXPECT_TRUE(Tips().isEmpty());
    Move(70);  // 30 px to the left: 300 s later
    EXPECT_EQ(Fmt(bar.GetShownTime()), "2026-06-10 08:35:00");
    // 10 px right is 100 s earlier: 08:35:00 becomes 08:33:20. Each move that changes the time
    // adds its own toast with its direction.
    Move(80);
    EXPECT_EQ(Tips(), (QStringList{"2026-06-10 08:35:00 fwd", "2026-06-10 08:33:20 back"}));
    // Playback positions do not move the ruler while it is held.
    bar.SetCursorTime(L(2026, 6, 10, 8, 45));
    EXPECT_EQ(Fmt(bar.GetShownTime()), "2026-06-10 08:33:20");
    EXPECT_TRUE(Log().isEmpty());
    QTest::mouseRelease(ruler, Qt::LeftButton, {}, At(80));
    // A drag is counted as a move, not a click, and seeks only once, on release.
    EXPECT_EQ(Events(), QStringList{"SDCardControlMouseMove"});
    EXPECT_EQ(Log(), QStringList{"Play 2026-06-10 08:33:20"});
    EXPECT_FALSE(bar.IsBusy());
}

TEST_P(TimelineBar, DraggingPastEitherEndPinsTheTimeThere) {
    QTest::mousePress(ruler, Qt::LeftButton, {}, At(10));
    Move(200);  // 190 px right: 31 min 40 s earlier, before 08:00
    // 190 x 10 s = 1900 s before 08:30 would be 07:58:20, which is before the first start.
    EXPECT_EQ(Fmt(bar.GetShownTime()), "2026-06-10 08:00:00");
    EXPECT_EQ(Tips(), QStringList{"2026-06-10 08:00:00 back limit"});
    QTest::mouseRelease(ruler, Qt::LeftButton, {}, At(200));
    EXPECT_EQ(Log(), QStringList{"Play 2026-06-10 08:00:00"});

    // Far to the left: pinned at the end of the last range, which ends playback.
    Log().clear();
    Tips().clear();
    bar.slot_btnClickSmall();
    // Each zoom-out raises the scale by one, here from 1 to 3.
    bar.slot_btnClickSmall();  // 10 min per pixel
    QTest::mousePress(ruler, Qt::LeftButton, {}, At(200));
    // 50 px left at 600 s per pixel is 500 minutes after 08:30, far past 11:20.
    Move(150);
    EXPECT_EQ(Fmt(bar.GetShownTime()), "2026-06-10 11:20:00");
    EXPECT_EQ(Tips(), QStringList{"2026-06-10 11:20:00 fwd limit"});
    QTest::mouseRelease(ruler, Qt::LeftButton, {}, At(150));
    // Pinned at the last end, the list is asked for again, and SDCardMode 3 takes the place of a
    // Play.
    EXPECT_EQ(Log(), (QStringList{"UpdateRecordInfo cam-1", "SDCardMode 3"}));
}

TEST_P(TimelineBar, WithoutRecordingsTheRulerMovesFreelyWithoutToasts) {
    bar.SetRecordInfo(SDCardRecordMap(), true);
    Log().clear();
    QTest::mousePress(ruler, Qt::LeftButton, {}, At(100));
    // Negative x is still delivered to the ruler, because the move is sent to it directly.
    Move(-400);  // 500 px at 10 s: 5000 s later
    QTest::mouseRelease(ruler, Qt::LeftButton, {}, At(-400));
    // 5000 s is 1 h 23 min 20 s after 08:30. With no list there is no lower or upper pin.
    EXPECT_EQ(Fmt(bar.GetShownTime()), "2026-06-10 09:53:20");
    EXPECT_TRUE(Tips().isEmpty());
    EXPECT_EQ(Log(), (QStringList{"UpdateRecordInfo cam-1", "Play 2026-06-10 09:53:20"}));
    // Rewind and fast forward have nowhere to go.
    bar.PressFastForward();
    bar.ReleaseFastForward();
    // Fast forward with an empty list only reports the limit, at the unchanged time.
    EXPECT_EQ(Tips(), QStringList{"2026-06-10 09:53:20 fwd limit"});
}

TEST_P(TimelineBar, PlaybackPositionFollowsUnlessHiddenDisabledOrPastTheEnd) {
    bar.SetCursorTime(L(2026, 6, 10, 8, 40));
    EXPECT_EQ(Fmt(bar.GetShownTime()), "2026-06-10 08:40:00");
    EXPECT_EQ(Fmt(bar.GetPlayTime()), "2026-06-10 08:40:00");
    // Disabling the whole bar stops playback positions from moving the ruler.
    bar.SetPartsEnabled(CCameraShowSDCardControl::PartWholeBar, false);
    bar.SetCursorTime(L(2026, 6, 10, 8, 41));
    EXPECT_EQ(Fmt(bar.GetShownTime()), "2026-06-10 08:40:00");
    // Past the end: the view learns that everything was played, even while disabled or held.
    bar.SetCursorTime(L(2026, 6, 10, 11, 20));
    EXPECT_EQ(Log(), QStringList{"SDCardMode 3"});
    bar.SetPartsEnabled(CCameraShowSDCardControl::PartWholeBar, true);
    QTest::mousePress(ruler, Qt::LeftButton, {}, At(50));
    // The same report comes while the ruler is held by a press.
    bar.SetCursorTime(L(2026, 6, 10, 12, 0));
    EXPECT_EQ(Log(), (QStringList{"SDCardMode 3", "SDCardMode 3"}));
    QTest::mouseRelease(ruler, Qt::LeftButton, {}, At(50));
    Log().clear();
    // A hidden bar neither follows the playback position nor reports the end.
    bar.hide();
    bar.SetCursorTime(L(2026, 6, 10, 8, 50));
    EXPECT_NE(Fmt(bar.GetShownTime()), "2026-06-10 08:50:00");
    EXPECT_TRUE(Log().isEmpty());
}

TEST_P(TimelineBar, DisabledBarIgnoresTheMouseAndTheSteps) {
    bar.SetPartsEnabled(CCameraShowSDCardControl::PartWholeBar, false);
    const QDateTime before = bar.GetShownTime();
    QTest::mouseClick(ruler, Qt::LeftButton, {}, At(c + 30));
    bar.PressFastForward();
    bar.ReleaseFastForward();
    EXPECT_EQ(bar.GetShownTime(), before);
    EXPECT_TRUE(Log().isEmpty());
    EXPECT_TRUE(Tips().isEmpty());
    // No hold timer was started by the refused fast-forward press.
    EXPECT_TRUE(doubles.timers.running.empty());
}

TEST_P(TimelineBar, ZoomButtonsStopAtBothEnds) {
    QPushButton* in = Button("pushButton_SDCard_Large");
    QPushButton* out = Button("pushButton_SDCard_Small");
    // Zoom in lowers the scale. At 0 its button is disabled.
    QTest::mouseClick(in, Qt::LeftButton);
    EXPECT_EQ(bar.GetScale(), 0);
    EXPECT_FALSE(in->isEnabled());
    bar.slot_btnClickLarge();  // refused at 0
    EXPECT_EQ(bar.GetScale(), 0);
    // Three zoom-outs take the scale from 0 to 3, the other end, where zoom out is disabled.
    for (int i = 0; i < 3; ++i) QTest::mouseClick(out, Qt::LeftButton);
    EXPECT_EQ(bar.GetScale(), 3);
    EXPECT_TRUE(in->isEnabled());
    EXPECT_FALSE(out->isEnabled());
    bar.slot_btnClickSmall();  // refused at 3
    EXPECT_EQ(bar.GetScale(), 3);
    QTest::mouseClick(in, Qt::LeftButton);
    EXPECT_EQ(bar.GetScale(), 2);
    EXPECT_TRUE(out->isEnabled());
    // The shown time stays under the cursor; nothing is played.
    EXPECT_EQ(Fmt(bar.GetShownTime()), "2026-06-10 08:30:00");
    EXPECT_TRUE(Log().isEmpty());
}

TEST_P(TimelineBar, WheelOverTheRulerChangesNothing) {
    const QPointF global(ruler->mapToGlobal(QPoint(c, 17)));
    // A one-notch wheel step (120) upward, sent to the ruler's centre.
    QWheelEvent wheel(QPointF(c, 17), global, QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(ruler, &wheel);
    EXPECT_EQ(bar.GetScale(), 1);
    EXPECT_EQ(Fmt(bar.GetShownTime()), "2026-06-10 08:30:00");
    EXPECT_TRUE(Log().isEmpty());
}

TEST_P(TimelineBar, PlayPauseButtonsAndParts) {
    QPushButton* play = Button("pushButton_SDCardPlay");
    QPushButton* pause = Button("pushButton_SDCardPause");
    // Only one of play and pause is visible at a time, chosen by the playing state.
    bar.SetPlaying(true);
    EXPECT_FALSE(play->isVisible());
    EXPECT_TRUE(pause->isVisible());
    QTest::mouseClick(pause, Qt::LeftButton);
    bar.SetPlaying(false);
    EXPECT_TRUE(play->isVisible());
    EXPECT_FALSE(pause->isVisible());
    QTest::mouseClick(play, Qt::LeftButton);
    // Each button click reaches the logic once: pause as UserPause, play as Resume.
    EXPECT_EQ(Log(), (QStringList{"UserPause", "Resume"}));

    bar.SetPartsEnabled(CCameraShowSDCardControl::PartPlayPause, false);
    EXPECT_FALSE(play->isEnabled());
    EXPECT_FALSE(pause->isEnabled());
    EXPECT_TRUE(bar.isEnabled());
    // Parts are bit flags, so several can be switched in one call.
    bar.SetPartsEnabled(CCameraShowSDCardControl::PartPlayPause | CCameraShowSDCardControl::PartRuler, true);
    EXPECT_TRUE(play->isEnabled());
    // The ruler part covers widget_controlbk as well as the ruler, but not the step buttons.
    bar.SetPartsEnabled(CCameraShowSDCardControl::PartRuler, false);
    EXPECT_FALSE(bar.findChild<QWidget*>("widget_controlbk")->isEnabled());
    EXPECT_FALSE(ruler->isEnabled());
    EXPECT_TRUE(Button("pushButton_SDCard_Next")->isEnabled());

    // Without a view logic the buttons do nothing.
    bar.SetCameraShowItem(STRU_CAMERASHOW_ITEM());
    bar.slot_btnClickPlay();
    bar.slot_btnClickPause();
    EXPECT_EQ(Log().size(), 2);
}

TEST_P(TimelineBar, HoldingFastForwardStepsFiveMinutesThenHalfHours) {
    QPushButton* next = Button("pushButton_SDCard_Next");
    // The press steps 5 minutes at once and starts a 1000 ms hold timer.
    QTest::mousePress(next, Qt::LeftButton);
    EXPECT_EQ(Fmt(bar.GetShownTime()), "2026-06-10 08:35:00");
    EXPECT_TRUE(bar.IsBusy());
    EXPECT_EQ(doubles.timers.RunningInterval(&bar), 1000);
    // The first firing steps nothing; it only switches the timer to 300 ms steps.
    ASSERT_TRUE(doubles.timers.FireOnly(&bar));  // one second held
    EXPECT_EQ(doubles.timers.RunningInterval(&bar), 300);
    EXPECT_EQ(Fmt(bar.GetShownTime()), "2026-06-10 08:35:00");
    ASSERT_TRUE(doubles.timers.FireOnly(&bar));
    // 08:35 + 30 min would land in the gap after 09:00, so the step goes to the next start, 11:00.
    EXPECT_EQ(Fmt(bar.GetShownTime()), "2026-06-10 11:00:00");  // 25 min left: the gap is skipped
    ASSERT_TRUE(doubles.timers.FireOnly(&bar));
    EXPECT_EQ(Fmt(bar.GetShownTime()), "2026-06-10 11:20:00");  // less than 30 min left: the end
    // At the end a further step only repeats the limit toast.
    ASSERT_TRUE(doubles.timers.FireOnly(&bar));
    EXPECT_EQ(Fmt(bar.GetShownTime()), "2026-06-10 11:20:00");
    EXPECT_EQ(Tips(), (QStringList{"2026-06-10 08:35:00 fwd", "2026-06-10 11:00:00 fwd", "2026-06-10 11:20:00 fwd",
                                   "2026-06-10 11:20:00 fwd limit"}));
    // While held, steps only move the ruler and toast. The seek waits for the release.
    EXPECT_TRUE(Log().isEmpty());
    QTest::mouseRelease(next, Qt::LeftButton);
    EXPECT_TRUE(doubles.timers.running.empty());
    EXPECT_FALSE(bar.IsBusy());
    EXPECT_EQ(Events(), QStringList{"SDCardControlMouseSpeed"});
    // Released at the last end, the bar asks for the list again and reports the end instead of
    // playing.
    EXPECT_EQ(Log(), (QStringList{"UpdateRecordInfo cam-1", "SDCardMode 3"}));
}

TEST_P(TimelineBar, FastForwardNearTheEndOfARangeLandsOnTheNextStart) {
    // 08:58:20 + 5 min overshoots the 09:00 end, so the single step lands on 11:00.
    bar.SetCursorTime(L(2026, 6, 10, 8, 58, 20));  // 100 s before the end, next range 2 h later
    bar.PressFastForward();
    EXPECT_EQ(Fmt(bar.GetShownTime()), "2026-06-10 11:00:00");
    bar.ReleaseRewind();  // another key's release: ignored
    EXPECT_TRUE(Log().isEmpty());
    bar.PressRewind();  // a second press while one is held: ignored
    EXPECT_EQ(Fmt(bar.GetShownTime()), "2026-06-10 11:00:00");
    bar.ReleaseFastForward();
    EXPECT_EQ(Log(), QStringList{"Play 2026-06-10 11:00:00"});
    EXPECT_TRUE(Events().isEmpty());  // keys count nothing here
}

TEST_P(TimelineBar, RewindAtTheFirstStartShowsTheLimitAndSeeksNothing) {
    bar.SetCursorTime(L(2026, 6, 10, 8, 0));
    QPushButton* pre = Button("pushButton_SDCard_Pre");
    // At the first start a rewind press toasts the limit and starts no hold timer.
    QTest::mouseClick(pre, Qt::LeftButton);
    QTest::mouseDClick(pre, Qt::LeftButton);  // the double click alone presses
    QTest::mouseRelease(pre, Qt::LeftButton);
    EXPECT_EQ(Tips(), (QStringList{"2026-06-10 08:00:00 back limit", "2026-06-10 08:00:00 back limit"}));
    EXPECT_TRUE(doubles.timers.running.empty());
    EXPECT_FALSE(bar.IsBusy());
    EXPECT_TRUE(Log().isEmpty());
    // Each press counts one speed event; nothing is played.
    EXPECT_EQ(Events(), (QStringList{"SDCardControlMouseSpeed", "SDCardControlMouseSpeed"}));
    // A short rewind press inside the range moves five minutes back.
    Tips().clear();
    bar.SetCursorTime(L(2026, 6, 10, 8, 30));
    QTest::mouseClick(pre, Qt::LeftButton);
    // Released after one step: 08:30 - 5 min is played.
    EXPECT_EQ(Log(), QStringList{"Play 2026-06-10 08:25:00"});
    // The right button does not step.
    QTest::mouseClick(pre, Qt::RightButton);
    EXPECT_EQ(Log().size(), 1);
}

TEST_P(TimelineBar, SeekNeedsTheWholeEntry) {
    // A copy of the full entry with only pParam cleared.
    STRU_CAMERASHOW_ITEM item = doubles.item;
    item.pParam = nullptr;
    bar.SetCameraShowItem(item);
    QTest::mouseClick(ruler, Qt::LeftButton, {}, At(c + 12));
    // The ruler still moves and toasts. Without pParam neither the list request nor the Play is
    // made.
    EXPECT_EQ(Fmt(bar.GetShownTime()), "2026-06-10 08:32:00");
    EXPECT_EQ(Tips().size(), 1);
    EXPECT_TRUE(Log().isEmpty());
}

// Every expected time string is local. Running under UTC and Europe/Berlin checks that the bar's
// arithmetic does not depend on the offset.
INSTANTIATE_TEST_SUITE_P(Zones, TimelineBar, ::testing::Values("UTC", "Europe/Berlin"), ZoneTestName);

}  // namespace
