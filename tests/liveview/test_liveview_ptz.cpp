// The pan-tilt pad: move at once and every 500 ms while an arrow is held, stop on release and
// on destruction, one direction at a time, and the usage events of mouse and keyboard.

#include "liveview/ptz/UICameraPTZDirection.h"
#include "liveview_test_support.h"
#include "single_test_support.h"
#include "tests/support/ManualLogicTimers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>

namespace {

// Fixture for the pan-tilt pad. The repeat timer runs only when Tick() fires it. The pad is held
// by a QPointer, so any test can see when it has been deleted, whatever path deleted it.
class PTZPad : public ::testing::Test {
protected:
    // The manual timer source is installed before the pad is built, so the pad's timers come from
    // it from the start. param is linked to item before construction because the pad's backend
    // calls carry its deviceId, "CAM-1".
    void SetUp() override {
        SetLogicTimerSource(&timers);
        param.deviceId = "CAM-1";
        item.pParam = &param;
        pad = new CUICameraPTZDirection(&item, &owner);
    }
    // pad.data() is null when a test has already deleted the pad, and deleting null does nothing.
    // The timer source is removed only after the pad is gone, so the pad's destruction still sees
    // it.
    void TearDown() override {
        delete pad.data();
        SetLogicTimerSource(nullptr);
    }
    // The repeat timer, every 500 ms, fires once.
    void Tick() {
        // These are ASSERTs in a void helper, so a failure returns from Tick() only; the test
        // still records the failure. FireOnly fires just this pad's timer.
        ASSERT_NE(pad->RepeatTimerId(), 0);
        ASSERT_EQ(timers.RunningInterval(pad), 500);
        ASSERT_TRUE(timers.FireOnly(pad));
    }
    // Keeps only the counting events and drops entries such as "ptzBegin" and "ptzEnd".
    QStringList Usage() const { return usage.log.filter("count:"); }

    ManualLogicTimers timers;
    CRecordingBackend backend;
    CRecordingUsage usage;
    STRU_CAMERASHOW_PARAM param;
    STRU_CAMERASHOW_ITEM item;
    QWidget owner;
    QPointer<CUICameraPTZDirection> pad;
};

// The arrows are centred on the pad's edges: (150 - 44) / 2 = 53 and 150 - 44 = 106. Building the
// pad logs only "ptzBegin".
TEST_F(PTZPad, FormAndWindow) {
    EXPECT_EQ(pad->size(), QSize(150, 150));
    EXPECT_EQ(pad->objectName(), "CUICameraPTZDirection");
    EXPECT_TRUE(pad->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(pad->windowType(), Qt::Tool);
    EXPECT_TRUE(pad->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(pad->testAttribute(Qt::WA_DeleteOnClose));
    const struct {
        int direction;
        const char* name;
        QRect geometry;
    } buttons[] = {{1, "pushButton_up", {53, 0, 44, 44}},
                   {2, "pushButton_bottom", {53, 106, 44, 44}},
                   {3, "pushButton_left", {0, 53, 44, 44}},
                   {4, "pushButton_right", {106, 53, 44, 44}}};
    for (const auto& b : buttons) {
        QPushButton* button = pad->Button(b.direction);
        ASSERT_TRUE(button);
        EXPECT_EQ(button->objectName(), b.name);
        EXPECT_EQ(button->geometry(), b.geometry);
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
        EXPECT_TRUE(button->text().isEmpty());
    }
    EXPECT_EQ(usage.log, QStringList{"ptzBegin"});
    pad->show();
    Render(pad, "ptz_pad");
}

// For each arrow, the press sends one move at once and each of the two ticks sends another, so
// three moves come before the release's stop. Releasing clears the timer id and stops the
// interval. One press-release pair counts as a single mouse use.
TEST_F(PTZPad, HeldArrowMovesAtOnceAndEveryRepeatThenStops) {
    const struct {
        int direction;
    } cases[] = {{1}, {2}, {3}, {4}};
    for (const auto& c : cases) {
        backend.log.clear();
        usage.log.clear();
        QTest::mousePress(pad->Button(c.direction), Qt::LeftButton);
        EXPECT_TRUE(pad->IsDirectionDown());
        EXPECT_EQ(backend.log, QStringList{QString("move(CAM-1,%1)").arg(c.direction)});
        Tick();  // 500 ms
        Tick();  // 1000 ms
        QTest::mouseRelease(pad->Button(c.direction), Qt::LeftButton);
        const QString move = QString("move(CAM-1,%1)").arg(c.direction);
        EXPECT_EQ(backend.log, (QStringList{move, move, move, "stop(CAM-1)"}));
        EXPECT_FALSE(pad->IsDirectionDown());
        EXPECT_EQ(pad->RepeatTimerId(), 0);
        EXPECT_EQ(timers.RunningInterval(pad), 0);
        EXPECT_EQ(Usage(), QStringList{"count:PTZDirectionMouse"});
    }
}

// While the keyboard holds left (3), the mouse on right (4) neither moves nor stops the camera,
// but its release still logs a mouse count. A second key is neither acted on nor counted.
// Releasing key 4 does not stop the camera, because only 3 is held.
TEST_F(PTZPad, KeyboardLeftHeldIgnoresTheMouseOnAnotherArrow) {
    pad->SetDirectionDown(true, 3);
    EXPECT_TRUE(pad->Button(3)->isDown());
    QTest::mousePress(pad->Button(4), Qt::LeftButton);   // ignored
    QTest::mouseRelease(pad->Button(4), Qt::LeftButton);  // counted, changes nothing
    EXPECT_EQ(backend.log, QStringList{"move(CAM-1,3)"});
    EXPECT_TRUE(pad->IsDirectionDown());
    pad->SetDirectionDown(true, 4);  // another key: ignored, not counted
    pad->SetDirectionDown(false, 4);
    pad->SetDirectionDown(false, 3);
    EXPECT_EQ(backend.log, (QStringList{"move(CAM-1,3)", "stop(CAM-1)"}));
    EXPECT_FALSE(pad->Button(3)->isDown());
    EXPECT_EQ(Usage(), (QStringList{"count:PTZDirectionMouse", "count:PTZDirectionKeyboard"}));
}

// The key down on the arrow the mouse already holds adds no move. The key up stops the camera at
// once even though the mouse is still pressed. The later mouse release sends nothing, so the log
// stays at two entries.
TEST_F(PTZPad, KeyUpStopsWhileTheMouseStillHoldsTheSameArrow) {
    QTest::mousePress(pad->Button(1), Qt::LeftButton);
    pad->SetDirectionDown(true, 1);  // nothing new
    EXPECT_EQ(backend.log, QStringList{"move(CAM-1,1)"});
    pad->SetDirectionDown(false, 1);
    EXPECT_EQ(backend.log, (QStringList{"move(CAM-1,1)", "stop(CAM-1)"}));
    EXPECT_FALSE(pad->IsDirectionDown());
    QTest::mouseRelease(pad->Button(1), Qt::LeftButton);
    EXPECT_EQ(backend.log.size(), 2);
}

// Values outside 1..4 reach no backend and leave nothing held. The pair still yields one keyboard
// count.
TEST_F(PTZPad, KeyOutsideTheFourDirectionsIsOnlyCounted) {
    pad->SetDirectionDown(true, 7);
    pad->SetDirectionDown(false, 0);
    EXPECT_TRUE(backend.log.isEmpty());
    EXPECT_FALSE(pad->IsDirectionDown());
    EXPECT_EQ(Usage(), QStringList{"count:PTZDirectionKeyboard"});
}

// CloseDlg hands off to WA_DeleteOnClose, so the deletion is deferred and WaitFor runs the loop
// until the QPointer is null. The destructor sends the stop for the held arrow and logs "ptzEnd".
TEST_F(PTZPad, DestroyingThePadWhileHeldStopsTheCamera) {
    pad->SetDirectionDown(true, 2);
    pad->CloseDlg();  // deleted on close
    ASSERT_TRUE(WaitFor([&] { return pad.isNull(); }));
    EXPECT_EQ(backend.log, (QStringList{"move(CAM-1,2)", "stop(CAM-1)"}));
    EXPECT_EQ(usage.log.filter("ptz"), (QStringList{"ptzBegin", "ptzEnd"}));
}

// With no arrow held, the destructor sends no stop but still logs "ptzEnd".
TEST_F(PTZPad, DestroyingAnIdlePadSendsNothing) {
    delete pad.data();
    EXPECT_TRUE(backend.log.isEmpty());
    EXPECT_EQ(usage.log, (QStringList{"ptzBegin", "ptzEnd"}));
}

// close() returning false means the close was refused, so the pad stays shown after Escape too.
TEST_F(PTZPad, EscapeDoesNotClose) {
    pad->show();
    QTest::keyClick(pad, Qt::Key_Escape);
    EXPECT_FALSE(pad->close());
    EXPECT_TRUE(pad->isVisible());
}

}  // namespace
