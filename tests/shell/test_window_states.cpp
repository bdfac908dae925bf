// Maximise, full screen and dragging of the frameless main window on a real X server. The same
// tests run on Xvfb alone (test_window_states) and on Xvfb with the openbox window manager
// (test_window_states_openbox): the window must behave the same with and without a window
// manager. The pointer is moved by xdotool, so the window manager sees real input. Screenshots
// of the whole screen go to screenshots/ (with the window manager: screenshots/openbox_).
#include "shell_test_support.h"

#include "shell/VQClient.h"
#include "shell/chrome/WindowSystem.h"
#include "shell/interface/IUIMain.h"
#include "shell/interface/IUIVQVideoShowMain.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QScreen>

namespace {

QColor At(const QImage& image, int x, int y) { return QColor(image.pixel(x, y)); }

// The pointer, through the X server (what a window manager reacts to).
void Pointer(const QStringList& args) {
    ASSERT_EQ(QProcess::execute("xdotool", args), 0) << args.join(' ').toStdString();
    // the window manager, another process, takes the event in: it leaves no sign to wait for
    QTest::qWait(120);
}

class WindowStates : public ShownMainWindowTest {
protected:
    void SetUp() override {
        // The pointer tool's two clicks reach the program as far apart as a busy machine lets
        // them: a double click is taken as one however late its second click comes.
        QApplication::setDoubleClickInterval(3000);
        const QPoint at(100, 80);
        OpenWindow(&at);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(WaitFor([&] { return window->size() == QSize(1024, 700); }));
        QTest::qWait(200);  // the window manager's placement, which leaves no sign to wait for
        // A window manager that places a new window may leave Qt with a stale position; a move
        // it carries out tells Qt again where the window is.
        window->move(120, 90);
        ASSERT_TRUE(WaitFor([&] { return window->pos() == QPoint(120, 90); }));
        ASSERT_TRUE(WaitFor([&] { return windowsystem::ServerPosition(window) == QPoint(120, 90); }));
        normal = window->geometry();
    }
    // What the X server shows on the whole screen.
    QImage Screen(const QString& name) {
        QTest::qWait(250);  // the window manager draws its frames in its own time: no sign to wait for
        omdtest::Settle();
        QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
        QDir().mkpath("screenshots");
        shot.save("screenshots/" + Prefix() + name + ".png");
        return shot;
    }
    static QString Prefix() { return windowsystem::ManagerCarriesOut(Qt::WindowFullScreen) ? "openbox_" : ""; }
    QPushButton* Button(const char* name) { return window->findChild<QPushButton*>(name); }
    // A button clicked with the real pointer.
    void Click(QWidget* w) {
        const QPoint at = w->mapToGlobal(w->rect().center());
        Pointer({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
    }

    QRect normal;
};

const QColor kTitle(0, 186, 173);

TEST_F(WindowStates, MaximiseFillsTheWorkAreaAndRestoreReturns) {
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_GT(work.width(), 1100);  // the screen is larger than the window
    EXPECT_EQ(At(Screen("window_normal"), work.right() - 20, 30), QColor(0, 0, 0));

    Click(Button("pushButton_max"));
    ASSERT_TRUE(WaitFor([&] { return window->isMaximized() && window->geometry() == work; }))
        << window->geometry().x() << "," << window->geometry().y() << " " << window->width() << "x" << window->height();
    QImage shot = Screen("window_maximised");
    EXPECT_EQ(At(shot, work.right() - 200, 30), kTitle);  // the title bar reaches across the screen
    EXPECT_TRUE(Button("pushButton_restore")->isVisible());
    EXPECT_FALSE(Button("pushButton_max")->isVisible());

    Click(Button("pushButton_restore"));
    ASSERT_TRUE(WaitFor([&] { return !window->isMaximized() && window->geometry() == normal; }))
        << window->geometry().x() << "," << window->geometry().y() << " " << window->width() << "x" << window->height();
    shot = Screen("window_restored");
    EXPECT_EQ(At(shot, work.right() - 20, 30), QColor(0, 0, 0));
    EXPECT_EQ(At(shot, normal.x() + 300, normal.y() + 30), kTitle);

    // A double click on the title bar does the same.
    const QPoint title = window->mapToGlobal(QPoint(300, 30));
    Pointer({"mousemove", QString::number(title.x()), QString::number(title.y()), "click", "--repeat", "2",
             "--delay", "60", "1"});
    ASSERT_TRUE(WaitFor([&] { return window->isMaximized() && window->geometry() == work; }));
    const QPoint maxTitle = window->mapToGlobal(QPoint(300, 30));
    Pointer({"mousemove", QString::number(maxTitle.x()), QString::number(maxTitle.y()), "click", "--repeat", "2",
             "--delay", "60", "1"});
    ASSERT_TRUE(WaitFor([&] { return !window->isMaximized() && window->geometry() == normal; }));
}

TEST_F(WindowStates, DraggingTheTitleBarKeepsTheWindowUnderThePointer) {
    const QPoint before = window->pos();
    const QPoint press = window->mapToGlobal(QPoint(300, 30));
    auto to = [&](const QPoint& d) {
        return QStringList{"mousemove", QString::number(press.x() + d.x()), QString::number(press.y() + d.y())};
    };
    Pointer(to({0, 0}));
    Pointer({"mousedown", "1"});
    // The first step passes the drag threshold; the window must follow every step after it.
    for (const QPoint& d : {QPoint(30, 15), QPoint(60, 30), QPoint(90, 45), QPoint(120, 60)}) Pointer(to(d));
    Pointer({"mouseup", "1"});
    EXPECT_TRUE(WaitFor([&] { return window->pos() == before + QPoint(120, 60); }))
        << window->pos().x() << "," << window->pos().y() << " from " << before.x() << "," << before.y();
    const QImage shot = Screen("window_dragged");
    EXPECT_EQ(At(shot, press.x() + 120, press.y() + 60), kTitle);  // the grabbed point is still under the pointer
}

TEST_F(WindowStates, FullScreenPaneCoversTheScreenAndComesBack) {
    IUIMain* main = QueryInterface<IUIMain>(GetInterfaceMgr());
    ASSERT_NE(main, nullptr);
    main->ShowPage(1);
    auto* pane = QueryInterface<IUIVQVideoShowMain>(GetInterfaceMgr());
    ASSERT_NE(pane, nullptr);
    pane->SetPage(1);  // the live-view page, in its own colour
    QWidget* paneWidget = pane->GetWidget();
    omdtest::Settle();
    const QRect inWindow(paneWidget->mapTo(window, QPoint()), paneWidget->size());
    const QColor paneColour(63, 55, 46);
    EXPECT_EQ(At(Screen("pane_in_window"), normal.x() + inWindow.center().x(), normal.y() + inWindow.center().y()),
              paneColour);

    pane->SetFullScreen(true);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    ASSERT_TRUE(WaitFor([&] { return paneWidget->isWindow() && paneWidget->geometry() == screen; }))
        << paneWidget->geometry().width() << "x" << paneWidget->geometry().height();
    QImage shot = Screen("pane_full_screen");
    // The pane covers the whole screen, the main window and the place it left included.
    for (const QPoint& p : {QPoint(5, 5), QPoint(screen.right() - 5, screen.bottom() - 5),
                            normal.topLeft() + inWindow.center(), normal.topLeft() + QPoint(300, 30)})
        EXPECT_EQ(At(shot, p.x(), p.y()), paneColour) << p.x() << "," << p.y();

    pane->SetFullScreen(false);
    ASSERT_TRUE(WaitFor([&] { return !paneWidget->isWindow() && paneWidget->geometry().size() == inWindow.size(); }));
    ASSERT_TRUE(WaitFor([&] { return window->geometry() == normal; }));
    shot = Screen("pane_back_in_window");
    EXPECT_EQ(At(shot, normal.x() + inWindow.center().x(), normal.y() + inWindow.center().y()), paneColour);
    EXPECT_EQ(At(shot, normal.x() + 300, normal.y() + 30), kTitle);
    EXPECT_EQ(At(shot, screen.right() - 20, screen.bottom() - 20), QColor(0, 0, 0));
}

}  // namespace

static omdtest::TestMainSetup g_main([](omdtest::TestMainOptions&) {});
