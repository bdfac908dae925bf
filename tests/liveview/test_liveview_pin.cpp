// The PIN entry widget (keys, input-method commits, painting) and the PIN lock decided from
// the store of wrong PIN entries under an injected clock, including a restart of the store.

#include "liveview/pin/PinCodeLockState.h"
#include "liveview/pin/UIPinCodeInputWidget.h"
#include "liveview_test_support.h"
#include "services/stores/PerCameraStores.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QSignalSpy>

namespace {

// Feeds one token: a digit "0".."9", "KP5" (number pad), "BS" (Backspace), "A", "Space",
// "IME:<commit>" (input-method commit), "PRE:<text>" (pre-edit text only).
void Feed(CUIPinCodeInputWidget* w, const QString& token) {
    // Tokens are matched in order, and anything that matches no earlier branch falls to the final
    // branch and is read as a digit with toInt, so a new token kind must be added above that
    // branch.
    if (token.startsWith("IME:")) {
        QInputMethodEvent e;
        // Only a commit string is set and the pre-edit text stays empty, so the widget gets a
        // finished input-method commit. For example, "IME:12" commits "12" in a single event.
        e.setCommitString(token.mid(4));
        QApplication::sendEvent(w, &e);
    } else if (token.startsWith("PRE:")) {
        // Pre-edit text with no attributes and no commit string, so nothing is committed and the
        // widget should not take a digit.
        QInputMethodEvent e(token.mid(4), {});
        QApplication::sendEvent(w, &e);
    } else if (token == "BS") {
        QTest::keyClick(w, Qt::Key_Backspace);
    } else if (token == "A") {
        QTest::keyClick(w, Qt::Key_A);
    } else if (token == "Space") {
        QTest::keyClick(w, Qt::Key_Space);
    } else if (token.startsWith("KP")) {
        // Qt::Key_0 to Qt::Key_9 are consecutive codes. So "KP9" gives mid(2) = "9" and Key_0 + 9
        // = Key_9, sent with KeypadModifier as a number-pad press.
        QTest::keyClick(w, static_cast<Qt::Key>(Qt::Key_0 + token.mid(2).toInt()), Qt::KeypadModifier);
    } else {
        // A plain digit token such as "7" becomes Key_0 + 7 = Key_7.
        QTest::keyClick(w, static_cast<Qt::Key>(Qt::Key_0 + token.toInt()));
    }
}

// One table row: the tokens are fed in order, and the row lists every string the completion signal
// carried and the number of filled boxes afterwards.
struct KeyCase {
    const char* name;
    const char* tokens;  // space separated
    QStringList emitted;
    int filledAfter;
};

class PinWidget : public ::testing::Test {
protected:
    // The widget is 197 px wide, which is the size the paint test asserts and the size its fixed
    // coordinates assume: boxes on a 49 px pitch with dividers at x 49, 98 and 147.
    void SetUp() override {
        parent.resize(300, 100);
        w = new CUIPinCodeInputWidget(&parent);
        w->setGeometry(10, 10, 197, 50);
        parent.show();
        w->setFocus();
    }
    // The spy exists before the first token, so it records only the emissions caused by these
    // tokens. The first signal argument of each emission is returned in order.
    QStringList Type(const QString& tokens) {
        QSignalSpy spy(w, &CUIPinCodeInputWidget::signal_PinCodeInputComplete);
        for (const QString& t : tokens.split(' ', Qt::SkipEmptyParts)) Feed(w, t);
        QStringList out;
        for (const auto& args : spy) out << args.at(0).toString();
        return out;
    }
    QWidget parent;
    CUIPinCodeInputWidget* w = nullptr;
};

TEST_F(PinWidget, KeyTable) {
    // Worked row: in "1 2 3 4 BS 9" the fourth digit emits "1234" and Backspace clears the last
    // box. Then 9 fills the fourth box again and emits "1239", so the count ends at 4 with two
    // emissions.
    const KeyCase cases[] = {
        {"three digits emit nothing", "1 2 3", {}, 3},
        {"the fourth digit emits once", "1 2 3 4", {"1234"}, 4},
        {"leading zeros are kept", "0 0 4 2", {"0042"}, 4},
        {"a fifth digit emits the same four again", "1 2 3 4 5", {"1234", "1234"}, 4},
        {"backspace then a digit replaces the last", "1 2 3 4 BS 9", {"1234", "1239"}, 4},
        {"backspace after two digits leaves one", "1 2 BS", {}, 1},
        {"backspace on an empty widget does nothing", "BS BS", {}, 0},
        {"other keys are ignored", "A 1 Space 2 A 3 4", {"1234"}, 4},
        {"number pad digits count", "KP9 KP0 KP1 KP7", {"9017"}, 4},
        {"single-digit commits count like keys", "IME:5 IME:6 7 IME:8", {"5678"}, 4},
        {"longer, letter, full-width and pre-edit commits are ignored", "IME:12 IME:a IME:１ PRE:3 1", {}, 1},
        {"backspace empties the box a commit filled", "IME:4 BS IME:2 3 4 5", {"2345"}, 4},
    };
    // Each row starts from ClearInput, so boxes filled by one row never carry into the next. The
    // row name is streamed so a failure shows which row broke.
    for (const KeyCase& c : cases) {
        w->ClearInput();
        EXPECT_EQ(Type(c.tokens), c.emitted) << c.name;
        EXPECT_EQ(w->EnteredCount(), c.filledAfter) << c.name;
    }
}

// ClearInput empties all four boxes without emitting, and after it a fresh run of four digits
// completes and emits again.
TEST_F(PinWidget, ClearInputEmitsNothingAndTheNextFourEmitAgain) {
    EXPECT_EQ(Type("1 2 3 4"), QStringList{"1234"});
    QSignalSpy spy(w, &CUIPinCodeInputWidget::signal_PinCodeInputComplete);
    w->ClearInput();
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(w->EnteredCount(), 0);
    EXPECT_EQ(Type("4 3 2 1"), QStringList{"4321"});
}

TEST_F(PinWidget, KeysReachTheParentAsWell) {
    struct Counter : QObject {
        int keys = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::KeyPress) ++keys;
            // Returning false lets the parent go on handling the event; the filter only counts.
            return false;
        }
    } counter;
    // The parent sees a key press only when the widget leaves it unaccepted.
    parent.installEventFilter(&counter);
    Type("1 BS A");
    // Three means all three presses reached the parent, including the digit and the Backspace the
    // widget acted on, not just the ignored A.
    EXPECT_EQ(counter.keys, 3);
}

// Qt does not deliver key events to a disabled widget, so no box fills and nothing is emitted.
TEST_F(PinWidget, DisabledWidgetTakesNoDigits) {
    w->setEnabled(false);
    EXPECT_EQ(Type("1 2 3 4"), QStringList{});
    EXPECT_EQ(w->EnteredCount(), 0);
}

// With ClickFocus, Tab never moves the focus here. Input methods are enabled so commits arrive as
// QInputMethodEvent, and the hint asks for numeric input.
TEST_F(PinWidget, SetupForFocusAndInputMethods) {
    EXPECT_EQ(w->focusPolicy(), Qt::ClickFocus);
    EXPECT_TRUE(w->testAttribute(Qt::WA_InputMethodEnabled));
    EXPECT_EQ(w->inputMethodHints(), Qt::ImhPreferNumbers);
}

// Counts dark (mask) pixels inside box i.
int MaskPixels(const QImage& image, int box) {
    // Scans a 40 x 40 square inset 5 px inside box i and counts pixels darker than grey 180. For
    // box 2 that is x 103..142 and y 5..44.
    int n = 0;
    for (int y = 5; y < 45; ++y)
        for (int x = 49 * box + 5; x < 49 * box + 45; ++x)
            if (qGray(image.pixel(x, y)) < 180) ++n;
    return n;
}

TEST_F(PinWidget, PaintsFrameDividersAndMasks) {
    // Two digits fill boxes 0 and 1, so only those should show masks. The point (100, 25) lies
    // inside the empty box 2 and must stay white.
    Type("7 0");
    const QImage enabled = w->grab().toImage();
    ASSERT_EQ(enabled.size(), QSize(197, 50));
    EXPECT_GT(MaskPixels(enabled, 0), 20);
    EXPECT_GT(MaskPixels(enabled, 1), 20);
    EXPECT_EQ(MaskPixels(enabled, 2), 0);
    EXPECT_EQ(MaskPixels(enabled, 3), 0);
    EXPECT_EQ(enabled.pixelColor(100, 25), QColor(255, 255, 255)) << "white box";

    // Dividers at x 49, 98 and 147 in rgb(215,215,215), enabled or not.
    for (int x : {49, 98, 147}) {
        // Red equal to blue and below 245 accepts any grey darker than white without pinning the
        // exact divider value.
        const QColor c = enabled.pixelColor(x, 25);
        EXPECT_EQ(c.red(), c.blue()) << x;
        EXPECT_LT(c.red(), 245) << x;
    }

    w->setEnabled(false);
    const QImage disabled = w->grab().toImage();
    // The frame's left edge turns reddish rgb(248,120,120); the dividers stay grey.
    const QColor edgeOn = enabled.pixelColor(1, 25), edgeOff = disabled.pixelColor(1, 25);
    EXPECT_LE(qAbs(edgeOn.red() - edgeOn.green()), 2);
    EXPECT_GT(edgeOff.red() - edgeOff.green(), 40);
    EXPECT_EQ(disabled.pixelColor(98, 25), enabled.pixelColor(98, 25));
    QDir().mkpath("screenshots");
    enabled.save("screenshots/pin_input_enabled.png");
    disabled.save("screenshots/pin_input_disabled.png");
}

// ---- the lock ----

constexpr qint64 kMinute = 60 * 1000;

// The table shows that a leftover of 50 s or more rounds up to the next minute. 29 min + 50000 ms
// gives 30 and 29 min + 49999 ms gives 29, while 50000 ms gives 1 and 49999 ms gives 0.
TEST(PinLock, RemainingMinutesRounding) {
    struct {
        qint64 ms;
        int minutes;
    } cases[] = {
        {30 * kMinute, 30},
        {29 * kMinute + 59999, 30},
        {29 * kMinute + 50000, 30},
        {29 * kMinute + 49999, 29},
        {29 * kMinute + 49000, 29},
        {29 * kMinute, 29},
        {50000, 1},
        {49999, 0},
        {999, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(CPinCodeLockState::RemainingMinutes(c.ms), c.minutes) << c.ms;
}

TEST(PinLock, StateFromTheStoreAtTheBoundaries) {
    CMemoryPinCodeErrorStore store;
    qint64 now = 1700000000000LL;
    // The clock lambda captures now by reference, so changing now between Evaluate calls moves the
    // lock's time without waiting.
    CPinCodeLockState lock(&store, [&now] { return now; });
    const char* ctx = "CVideoShowFailWidgetOne";

    STRU_PINCODE_STATE s = lock.Evaluate("cam");
    EXPECT_EQ(s.state, PinCodePrompt);
    EXPECT_TRUE(s.InputEnabled());
    EXPECT_FALSE(s.ShowFlag());
    EXPECT_TRUE(s.FocusInput());
    EXPECT_EQ(CPinCodeLockState::Message(ctx, s), "Require PIN to access camera,enter your PIN");

    // Each entry holds a count and a time. One wrong PIN reports 4 remaining, so the fifth wrong
    // entry is the one that locks.
    store.entries["cam"] = {1, now};
    s = lock.Evaluate("cam");
    EXPECT_EQ(CPinCodeLockState::Message(ctx, s), "Incorrect PIN. 1 attempted, 4 remaining.");
    EXPECT_TRUE(s.InputEnabled());
    EXPECT_FALSE(s.ShowFlag());
    store.entries["cam"] = {4, now};
    EXPECT_EQ(CPinCodeLockState::Message(ctx, lock.Evaluate("cam")), "Incorrect PIN. 4 attempted, 1 remaining.");

    const qint64 fifth = now;
    store.entries["cam"] = {5, fifth};
    // Elapsed time is measured from the fifth wrong entry. For example, 11 s elapsed leaves 29:49,
    // which is under the 50 s threshold and so shows 29.
    struct {
        qint64 elapsed;
        int minutes;
    } locked[] = {
        {0, 30},
        {10 * 1000, 30},                   // 29:50 left
        {11 * 1000, 29},                   // 29:49 left
        {kMinute, 29},
        {29 * kMinute + 10 * 1000, 1},     // 0:50 left
        {29 * kMinute + 11 * 1000, 0},     // 0:49 left
        {30 * kMinute - 1, 0},
    };
    for (const auto& c : locked) {
        now = fifth + c.elapsed;
        s = lock.Evaluate("cam");
        EXPECT_EQ(s.state, PinCodeLocked) << c.elapsed;
        EXPECT_EQ(s.remainingMinutes, c.minutes) << c.elapsed;
        EXPECT_FALSE(s.InputEnabled());
        EXPECT_TRUE(s.ShowFlag());
        EXPECT_TRUE(s.LockTimerRunning());
    }
    now = fifth + 11 * 1000;
    EXPECT_EQ(CPinCodeLockState::Message(ctx, lock.Evaluate("cam")),
              "You have entered an incorrect PIN code 5 times\nPlease try again in 29 minutes or reset the camera");
    // While the lock runs, Evaluate leaves the store entry in place.
    EXPECT_EQ(store.removals, 0);

    // Exactly 30 minutes after the fifth wrong PIN the lock has run out: the entry goes.
    now = fifth + 30 * kMinute;
    s = lock.Evaluate("cam");
    EXPECT_EQ(s.state, PinCodePrompt);
    EXPECT_TRUE(s.lockExpired);
    EXPECT_TRUE(s.InputEnabled());
    EXPECT_FALSE(s.LockTimerRunning());
    EXPECT_EQ(store.entries.count("cam"), 0u);
    EXPECT_EQ(CPinCodeLockState::Message(ctx, s), "Require PIN to access camera,enter your PIN");

    // More than five counts as five; the lock is per camera.
    now = fifth;
    // A count of 7 still locks, and a different camera id has no entry. A negative count falls
    // back to the prompt.
    store.entries["cam"] = {7, fifth};
    EXPECT_EQ(lock.Evaluate("cam").state, PinCodeLocked);
    EXPECT_EQ(lock.Evaluate("other").state, PinCodePrompt);
    store.entries["neg"] = {-3, fifth};
    EXPECT_EQ(lock.Evaluate("neg").state, PinCodePrompt);
}

TEST(PinLock, SendFailMessage) {
    EXPECT_EQ(CPinCodeLockState::SendFailMessage("CVideoShowFailWidgetOne", 99), "Send Http Fail(99)");
    EXPECT_EQ(CPinCodeLockState::SendFailMessage("CVideoShowFailWidgetOne", 0), "Send Http Fail(0)");
}

// The device-list logic counts wrong PINs in the store on disk; a program started afterwards
// (a fresh store loaded from the same file) still shows the lock, per camera.
TEST(PinLock, LockSurvivesARestart) {
    const qint64 fifth = 1700000000000LL;
    {
        CPinCodeErrorCountMgr before;
        before.Load();
        before.SetErrorInfo("DEMO-TNP-000001-AAAAA", 5, fifth);
        before.SetErrorInfo("DEMO-TNP-000002-BBBBB", 2, fifth);
    }
    CPinCodeErrorCountMgr after;
    ASSERT_TRUE(after.Load());
    // The adapter lets CPinCodeLockState read and remove entries held by the file-backed manager.
    CPinCodeErrorCountStore store(&after);
    qint64 now = fifth + 11 * 1000;
    CPinCodeLockState lock(&store, [&now] { return now; });

    STRU_PINCODE_STATE s = lock.Evaluate("DEMO-TNP-000001-AAAAA");
    EXPECT_EQ(s.state, PinCodeLocked);
    EXPECT_EQ(s.remainingMinutes, 29);
    // The clock is only the lambda, so now may move backwards. 10 s after the fifth wrong entry
    // still rounds to 30.
    now = fifth + 10 * 1000;
    EXPECT_EQ(lock.Evaluate("DEMO-TNP-000001-AAAAA").remainingMinutes, 30);
    s = lock.Evaluate("DEMO-TNP-000002-BBBBB");
    EXPECT_EQ(s.state, PinCodeIncorrect);
    EXPECT_EQ(s.errorCount, 2);
    EXPECT_EQ(lock.Evaluate("DEMO-TNP-000003-CCCCC").state, PinCodePrompt);

    // The lock runs out: the entry is removed from the file as well.
    now = fifth + CPinCodeLockState::kLockMs;
    EXPECT_EQ(lock.Evaluate("DEMO-TNP-000001-AAAAA").state, PinCodePrompt);
    CPinCodeErrorCountMgr later;
    ASSERT_TRUE(later.Load());
    int count = -1;
    qint64 time = -1;
    // A manager loaded fresh from the file confirms that the expiry removal was written to disk,
    // while the other camera's entry is kept.
    EXPECT_FALSE(later.GetErrorInfo("DEMO-TNP-000001-AAAAA", &count, &time));
    EXPECT_TRUE(later.GetErrorInfo("DEMO-TNP-000002-BBBBB", &count, &time));
}

// Without a store set for a test, the lock reads the process's store in the data root.
TEST(PinLock, ProcessStoreIsTheOneOnDisk) {
    CTestClock clock;
    CPinCodeErrorCountMgr::GetInstance()->SetErrorInfo("DEMO-TNP-000009-ZZZZZ", 3, clock.now);
    CPinCodeLockState lock;
    EXPECT_EQ(lock.Evaluate("DEMO-TNP-000009-ZZZZZ").errorCount, 3);
    CPinCodeErrorCountMgr fromDisk;
    ASSERT_TRUE(fromDisk.Load());
    int count = 0;
    qint64 time = 0;
    EXPECT_TRUE(fromDisk.GetErrorInfo("DEMO-TNP-000009-ZZZZZ", &count, &time));
    // The entry is removed again so the shared on-disk store is left as the test found it.
    CPinCodeErrorCountMgr::GetInstance()->RemoveErrorInfo("DEMO-TNP-000009-ZZZZZ");
}

}  // namespace
