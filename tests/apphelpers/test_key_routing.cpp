// Key and mouse routing of the application object to the live-view manager, the live-view
// page and the device list.
#include "app/GlobalApplication.h"
#include "camera/showmgr/ICameraShowMgr.h"
#include "shell/interface/IUIDeviceList.h"
#include "shell/interface/IUIVQCameraVideoShowMain.h"
#include "tests/support/FakeMainWindow.h"
#include "tests/support/NullCameraVideoShowMain.h"
#include "tests/support/NullDeviceList.h"
#include "tests/support/TestMain.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWindow>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// FakeShowMgr stands in for the live-view manager and logs every call the application routes to
// it, so each test can check exactly what arrived and in what order.
struct FakeShowMgr : ICameraShowMgr {
    std::vector<std::pair<int, bool>> keys;
    std::vector<bool> activity;
    std::vector<QPoint> moves;
    int overlayToggles = 0;
    void NotifyUserActivity(bool fromMouse) override { activity.push_back(fromMouse); }
    void DealKeyPress(int key, bool pressed) override { keys.emplace_back(key, pressed); }
    void DealMouseMove(int x, int y) override { moves.emplace_back(x, y); }
    void ToggleInfoOverlay() override { ++overlayToggles; }
    bool CanCloseCameraShow() override { return true; }
    void CloseAllCameraShow(bool) override {}
    void CloseAllOnAppExit() override {}
    void SetMainWindowHidden(bool) override {}
    void SuspendAllCameraShow() override {}
    // Assigning a default-constructed object empties every log and sets overlayToggles back to
    // zero in one step.
    void clear() { *this = FakeShowMgr(); }
};
FakeShowMgr g_show;
// Installed through SetCameraShowMgrProvider so the application reaches g_show; passing nullptr
// instead simulates having no live-view manager.
ICameraShowMgr* ProvideShowMgr() { return &g_show; }

// The key-sequence clock reads only this value, so sequence timing depends on the steps each test
// adds by hand and never on real time.
qint64 g_now = 1700000000000;
qint64 TestClock() { return g_now; }

struct FakeVideoMain : NullCameraVideoShowMain {
    bool fullScreen = false;
    std::vector<bool> setCalls;
    bool IsFullScreen() override { return fullScreen; }
    // Records the call and also updates the state, so IsFullScreen reports the result of the last
    // SetFullScreen call.
    void SetFullScreen(bool on) override {
        setCalls.push_back(on);
        fullScreen = on;
    }
};

struct FakeDeviceList : NullDeviceList {
    int escapes = 0;
    void OnEscapeKey() override { ++escapes; }
};

// Records the keys that reach it.
class KeySink : public QWidget {
public:
    // StrongFocus lets the sink take keyboard focus, so key clicks and native-window keys are
    // delivered to it.
    KeySink() { setFocusPolicy(Qt::StrongFocus); }
    std::vector<int> pressed, released;

protected:
    void keyPressEvent(QKeyEvent* e) override { pressed.push_back(e->key()); }
    void keyReleaseEvent(QKeyEvent* e) override { released.push_back(e->key()); }
};

// Builds the event with an explicit autoRepeat flag, which QTest::keyClick cannot set, and
// delivers it synchronously through QApplication::sendEvent.
void SendKey(QWidget* w, QEvent::Type type, int key, bool autoRepeat, const QString& text = QString()) {
    QKeyEvent e(type, key, Qt::NoModifier, text, autoRepeat);
    QApplication::sendEvent(w, &e);
}

using KeyLog = std::vector<std::pair<int, bool>>;

class KeyRoutingTest : public ::testing::Test {
protected:
    // The order matters: providers and clock are installed first, and g_pMainWindow is set just
    // before ResetSequence so the X click is routed and leaves the sequence idle. The second clear
    // and the sink resets then drop whatever that click logged.
    void SetUp() override {
        g_show.clear();
        SetCameraShowMgrProvider(&ProvideShowMgr);
        SetKeySequenceClock(&TestClock);
        window = std::make_unique<omdtest::FakeMainWindow>();
        // The fake window's interface map returns the fixture's own fakes, so lookups by interface
        // id reach video and deviceList.
        window->interfaces[IUIVQCameraVideoShowMain::kInterfaceId] = &video;
        window->interfaces[IUIDeviceList::kInterfaceId] = &deviceList;
        // The layout parents all three widgets to the window, so window.reset() deletes them and
        // the raw pointers are never owned by the fixture.
        auto* layout = new QVBoxLayout(window.get());
        sink = new KeySink;
        lineEdit = new QLineEdit;
        textEdit = new QTextEdit;
        layout->addWidget(sink);
        layout->addWidget(lineEdit);
        layout->addWidget(textEdit);
        g_pMainWindow = window.get();
        ResetSequence();
        g_show.clear();
        sink->pressed.clear();
        sink->released.clear();
    }
    void TearDown() override {
        // With g_pMainWindow null nothing is routed, as NothingIsRoutedBeforeTheMainWindowExists
        // shows, so destroying the window cannot reach the fakes.
        g_pMainWindow = nullptr;
        window.reset();
        SetKeySequenceClock(nullptr);
        SetCameraShowMgrProvider(nullptr);
    }
    // A character outside the sequence always returns it to idle.
    void ResetSequence() { QTest::keyClick(sink, Qt::Key_X); }
    // Types text one letter at a time, the clock moving by the given steps before each letter.
    void Type(QWidget* w, const QString& text, const std::vector<int>& steps) {
        for (int i = 0; i < text.size(); ++i) {
            // The step index is clamped to the last entry. With {10}, 10 ms is added before every
            // letter; an empty list leaves the clock unchanged.
            g_now += steps.empty() ? 0 : steps[std::min<size_t>(i, steps.size() - 1)];
            QTest::keyClick(w, text.at(i).toLatin1());
        }
    }

    FakeVideoMain video;
    FakeDeviceList deviceList;
    std::unique_ptr<omdtest::FakeMainWindow> window;
    KeySink* sink = nullptr;
    QLineEdit* lineEdit = nullptr;
    QTextEdit* textEdit = nullptr;
};

// Arrows map to codes 0 to 3. One real press, three auto-repeat release/press pairs and one real
// release make eight events. Only the real press and real release reach DealKeyPress, and all
// eight report keyboard activity.
TEST_F(KeyRoutingTest, HeldArrowIsOnePressAndOneReleaseAndNeverReachesTheWidget) {
    const std::pair<int, int> arrows[] = {{Qt::Key_Up, 0}, {Qt::Key_Down, 1}, {Qt::Key_Left, 2}, {Qt::Key_Right, 3}};
    for (const auto& [key, code] : arrows) {
        g_show.clear();
        SendKey(sink, QEvent::KeyPress, key, false);
        for (int i = 0; i < 3; ++i) {
            SendKey(sink, QEvent::KeyRelease, key, true);
            SendKey(sink, QEvent::KeyPress, key, true);
        }
        SendKey(sink, QEvent::KeyRelease, key, false);
        EXPECT_EQ(g_show.keys, (KeyLog{{code, true}, {code, false}})) << "key " << key;
        EXPECT_EQ(g_show.activity, std::vector<bool>(8, false));
    }
    // Every arrow event is consumed, so none reach the widget.
    EXPECT_TRUE(sink->pressed.empty());
    EXPECT_TRUE(sink->released.empty());
}

// Space maps to code 4; each press, including auto-repeats, is routed and consumed.
TEST_F(KeyRoutingTest, HeldSpaceRoutesEveryRepeatAndNothingOnRelease) {
    SendKey(sink, QEvent::KeyPress, Qt::Key_Space, false, " ");
    SendKey(sink, QEvent::KeyPress, Qt::Key_Space, true, " ");
    SendKey(sink, QEvent::KeyPress, Qt::Key_Space, true, " ");
    SendKey(sink, QEvent::KeyRelease, Qt::Key_Space, false, " ");
    EXPECT_EQ(g_show.keys, (KeyLog{{4, true}, {4, true}, {4, true}}));
    EXPECT_TRUE(sink->pressed.empty());
    // the release is not consumed: it reaches the widget
    EXPECT_EQ(sink->released, std::vector<int>{Qt::Key_Space});
}

// Text fields keep normal editing, and nothing is routed. Two Left presses from position 6 leave
// the cursor at 4, where Space is inserted; in the text edit, Home then Right puts the space after
// "a".
TEST_F(KeyRoutingTest, ArrowsAndSpaceEditTextFields) {
    lineEdit->setText("secret");
    lineEdit->setCursorPosition(6);
    QTest::keyClick(lineEdit, Qt::Key_Left);
    QTest::keyClick(lineEdit, Qt::Key_Left);
    EXPECT_EQ(lineEdit->cursorPosition(), 4);
    QTest::keyClick(lineEdit, Qt::Key_Space);
    EXPECT_EQ(lineEdit->text(), "secr et");

    textEdit->setPlainText("ab");
    QTest::keyClick(textEdit, Qt::Key_Home);
    QTest::keyClick(textEdit, Qt::Key_Right);
    QTest::keyClick(textEdit, Qt::Key_Space);
    EXPECT_EQ(textEdit->toPlainText(), "a b");
    EXPECT_TRUE(g_show.keys.empty());
}

// In full screen, Esc calls SetFullScreen(false) once and notifies the device list, yet the key is
// still delivered to the sink.
TEST_F(KeyRoutingTest, EscLeavesFullScreenClosesPopupsAndStillReachesTheWidget) {
    video.fullScreen = true;
    QTest::keyClick(sink, Qt::Key_Escape);
    EXPECT_EQ(video.setCalls, std::vector<bool>{false});
    EXPECT_EQ(deviceList.escapes, 1);
    EXPECT_EQ(sink->pressed, std::vector<int>{Qt::Key_Escape});

    // not full screen: the pane is left alone, the device list still hears the key
    QTest::keyClick(sink, Qt::Key_Escape);
    EXPECT_EQ(video.setCalls.size(), 1u);
    EXPECT_EQ(deviceList.escapes, 2);

    // without either interface Esc still reaches its receiver
    window->interfaces.clear();
    QTest::keyClick(sink, Qt::Key_Escape);
    EXPECT_EQ(sink->pressed.size(), 3u);
    EXPECT_TRUE(g_show.keys.empty());
}

TEST_F(KeyRoutingTest, MouseReportsActivityAndGlobalPosition) {
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QTest::mousePress(sink, Qt::LeftButton, Qt::NoModifier, QPoint(3, 4));
    QTest::mouseRelease(sink, Qt::LeftButton, Qt::NoModifier, QPoint(3, 4));
    // A press-and-release pair yields exactly one activity entry, flagged as coming from the
    // mouse.
    EXPECT_EQ(g_show.activity, std::vector<bool>{true});

    g_show.clear();
    const QPoint local(5, 6);
    // The move enters through the native window at the sink-local point mapped into window
    // coordinates. The routed position must be that point's global position.
    QTest::mouseMove(window->windowHandle(), sink->mapTo(window.get(), local));
    ASSERT_FALSE(g_show.moves.empty());
    EXPECT_EQ(g_show.moves.back(), sink->mapToGlobal(local));
    EXPECT_EQ(g_show.moves.size(), 1u) << "a move is routed once, not once per receiver";
}

// Keys entering through the native window pass through several receivers but are routed once. A
// Right click with the sink focused gives just one press and one release.
TEST_F(KeyRoutingTest, KeysThroughTheNativeWindowAreRoutedOnce) {
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QApplication::setActiveWindow(window.get());
    sink->setFocus();
    QTest::keyClick(window->windowHandle(), Qt::Key_Right);
    EXPECT_EQ(g_show.keys, (KeyLog{{3, true}, {3, false}}));

    lineEdit->setFocus();
    // setText leaves the cursor at the end (2), so Left moves it to 1. The key count staying at 2
    // shows keys for a focused line edit are not routed.
    lineEdit->setText("ab");
    QTest::keyClick(window->windowHandle(), Qt::Key_Left);
    EXPECT_EQ(lineEdit->cursorPosition(), 1);
    EXPECT_EQ(g_show.keys.size(), 2u);

    g_show.clear();
    // With 100 ms between letters, the sequence typed through the native window toggles the
    // overlay exactly once.
    for (char c : std::string("quietmodeglass")) {
        g_now += 100;
        QTest::keyClick(window->windowHandle(), c);
    }
    EXPECT_EQ(g_show.overlayToggles, 1);
}

TEST_F(KeyRoutingTest, HiddenSequenceTiming) {
    struct Case {
        const char* name;
        QString text;
        std::vector<int> steps;  // clock step before each letter
        int toggles;
    };
    const QString seq = "quietmodeglass";
    // 999 ms before every letter except 1000 ms before the eighth, so a gap of exactly 1000 ms
    // breaks the sequence while 999 ms does not.
    std::vector<int> at1000(14, 999);
    at1000[7] = 1000;
    const Case cases[] = {
        {"999 ms between letters", seq, {999}, 1},
        {"1000 ms between two letters", seq, at1000, 0},
        {"upper case letters", seq.toUpper(), {10}, 1},
        {"repeated first letter", "q" + seq, {10}, 0},
        {"wrong letter in between", "quietxmodeglass", {10}, 0},
        {"typed twice", seq + seq, {10}, 2},
    };
    for (const Case& c : cases) {
        // Each case starts idle with a cleared log, so no case inherits progress or toggles from
        // the one before.
        ResetSequence();
        g_show.clear();
        Type(sink, c.text, c.steps);
        EXPECT_EQ(g_show.overlayToggles, c.toggles) << c.name;
    }
}

TEST_F(KeyRoutingTest, HiddenSequenceStartsAfreshAfterABreak) {
    Type(sink, "quiet", {10});
    // The 1000 ms gap breaks the partial sequence, and "m" cannot start a new one, so the state
    // returns to idle.
    g_now += 1000;
    Type(sink, "m", {0});  // breaks; "m" is no first letter
    Type(sink, "quietmodeglass", {10});  // a full sequence right after still counts
    EXPECT_EQ(g_show.overlayToggles, 1);
}

TEST_F(KeyRoutingTest, HiddenSequenceWorksInTextFields) {
    // The sequence is detected even while a line edit has focus, and every letter still reaches
    // the edit.
    Type(lineEdit, "quietmodeglass", {50});
    EXPECT_EQ(g_show.overlayToggles, 1);
    EXPECT_EQ(lineEdit->text(), "quietmodeglass");
}

TEST_F(KeyRoutingTest, NothingIsRoutedBeforeTheMainWindowExists) {
    // With no main window nothing is routed at all. The arrow then reaches the sink, whereas with
    // a window it would be consumed.
    g_pMainWindow = nullptr;
    QTest::keyClick(sink, Qt::Key_Left);
    QTest::keyClick(sink, Qt::Key_Escape);
    QTest::mouseClick(sink, Qt::LeftButton);
    Type(sink, "quietmodeglass", {10});
    EXPECT_TRUE(g_show.keys.empty());
    EXPECT_TRUE(g_show.activity.empty());
    EXPECT_EQ(g_show.overlayToggles, 0);
    EXPECT_EQ(deviceList.escapes, 0);
    EXPECT_EQ(sink->pressed.front(), Qt::Key_Left);
}

TEST_F(KeyRoutingTest, WithoutALiveViewManagerKeysAreStillConsumed) {
    // Without a provider, arrows and Space are still consumed and never reach the widget.
    SetCameraShowMgrProvider(nullptr);
    QTest::keyClick(sink, Qt::Key_Up);
    QTest::keyClick(sink, Qt::Key_Space);
    EXPECT_TRUE(sink->pressed.empty());
}

}  // namespace

// The test main creates a CGlobalApplication, the application object whose routing these tests
// exercise.
static omdtest::TestMainSetup g_main([](omdtest::TestMainOptions& o) { o.makeApp = omdtest::MakeApp<CGlobalApplication>; });
