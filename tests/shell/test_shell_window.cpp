// The main window on a real X server: the login page, a test sign-in to the main frame,
// sign-out, closing during a recording, moving and maximizing by the title bar. Screenshots
// of the login page and the main frame are written to screenshots/ in the test's build folder.
#include "shell_test_support.h"

#include "app/startup/SingleInstance.h"
#include "shell/VQClient.h"
#include "shell/interface/IUIMain.h"
#include "shell/mainframe/UIVQMainFrame.h"
#include "tests/support/PrivateDataRoot.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QScreen>
#include <QStackedWidget>
#include <QWindow>

namespace {

class WindowTest : public ShownMainWindowTest {
protected:
    void SetUp() override {
        const QPoint at(100, 80);
        OpenWindow(&at);
    }

    // What the X server shows of the window, saved under screenshots/.
    QImage Screenshot(const QString& name) {
        omdtest::Settle();  // what is due to be painted reaches the server before it is read back
        QImage shot = window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
        QDir().mkpath("screenshots");
        shot.save("screenshots/" + name + ".png");
        return shot;
    }
};

QColor At(const QImage& image, int x, int y) { return QColor(image.pixel(x, y)); }

}  // namespace

TEST_F(WindowTest, LoginPageThenTestSignInThenLogout) {
    IUIMain* main = Main();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->GetCurrentPage(), 0);
    auto* stack = window->findChild<QStackedWidget*>("stackedWidget");
    EXPECT_EQ(stack->currentWidget()->objectName(), "page_login");
    EXPECT_EQ(window->windowTitle(), "ZA Viro Zedodo");
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);

    const QImage login = Screenshot("login_page");
    ASSERT_EQ(login.size(), QSize(1024, 700));
    EXPECT_EQ(At(login, 300, 40), QColor(0, 186, 173));    // title bar
    EXPECT_EQ(At(login, 600, 20), QColor(0, 186, 173));
    EXPECT_EQ(At(login, 500, 75), QColor(255, 255, 255));  // top of the login page

    // the login logic's entry after a successful sign-in
    main->ShowPage(1);
    main->OnLoginSuccess();
    EXPECT_EQ(main->GetCurrentPage(), 1);
    EXPECT_EQ(stack->currentWidget()->objectName(), "page_mainframe");
    const QImage frame = Screenshot("main_frame");
    ASSERT_EQ(frame.size(), QSize(1024, 700));
    EXPECT_EQ(At(frame, 300, 40), QColor(0, 186, 173));
    EXPECT_EQ(At(frame, 10, 400), QColor(248, 247, 247));   // tab column
    EXPECT_EQ(At(frame, 88, 400), QColor(232, 232, 232));   // its right line
    EXPECT_EQ(At(frame, 150, 400), QColor(255, 255, 255));  // side panel, 195 px
    EXPECT_EQ(At(frame, 1 + 88 + 194, 400), QColor(232, 232, 232));
    EXPECT_EQ(At(frame, 600, 400), QColor(255, 255, 255));  // right-hand pane: its welcome page
    // the photo and the tab buttons sit in the column
    auto* photo = window->MainFrame()->findChild<QWidget*>("label_photo");
    EXPECT_EQ(photo->size(), QSize(60, 60));
    EXPECT_EQ(photo->mapTo(window, QPoint(0, 0)).y(), 1 + 69 + 20);

    main->OnLogout();
    EXPECT_EQ(main->GetCurrentPage(), 0);
    EXPECT_EQ(stack->currentWidget()->objectName(), "page_login");
}

TEST_F(WindowTest, ClosingDuringATestRecordingAsksAndCanBeRefused) {
    services.canClose = [] {
        return CVQCommonShowDlg::ShowMsg("Local recording in progress. Stop it and exit?", 3) ==
               CVQCommonShowDlg::ResultOK;
    };
    QString asked;
    QImage box;
    QRect boxGeometry;
    AnswerNextMessageBox("pushButton_Cancel", &asked, [&](CVQCommonShowDlg* dlg) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dlg));
        omdtest::Settle();
        boxGeometry = dlg->geometry();
        box = dlg->screen()->grabWindow(0, boxGeometry.x(), boxGeometry.y(), boxGeometry.width(), boxGeometry.height()).toImage();
        QDir().mkpath("screenshots");
        box.save("screenshots/message_box.png");
    });
    QTest::mouseClick(window->findChild<QPushButton*>("pushButton_close"), Qt::LeftButton);
    // the box is 384 x 250, centred on the main window
    EXPECT_EQ(boxGeometry.size(), QSize(384, 250));
    EXPECT_EQ(boxGeometry.center(), window->geometry().center());
    EXPECT_EQ(asked, "Local recording in progress. Stop it and exit?");
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(services.log.contains("UnInitCameraStates"));

    AnswerNextMessageBox("pushButton_OK");
    QTest::mouseClick(window->findChild<QPushButton*>("pushButton_close"), Qt::LeftButton);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(services.log.contains("UnInitCameraStates"));
}

TEST_F(WindowTest, TitleBarMovesAndDoubleClickMaximizes) {
    QWindow* handle = window->windowHandle();
    const QPoint before = window->pos();
    // the pointer travels in screen coordinates; the events carry window coordinates
    auto local = [this](const QPoint& global) { return global - window->mapToGlobal(QPoint(0, 0)); };
    const QPoint press = window->mapToGlobal(QPoint(300, 30));
    QTest::mousePress(handle, Qt::LeftButton, {}, local(press));
    QTest::mouseMove(handle, local(press + QPoint(40, 30)));
    QTest::mouseMove(handle, local(press + QPoint(60, 40)));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, local(press + QPoint(60, 40)));
    EXPECT_TRUE(WaitFor([&] { return window->pos() == before + QPoint(60, 40); }))
        << window->pos().x() << "," << window->pos().y() << " from " << before.x() << "," << before.y();

    QTest::mouseDClick(handle, Qt::LeftButton, {}, QPoint(300, 500));  // below the title: nothing
    EXPECT_FALSE(window->isMaximized());
    QTest::mouseDClick(handle, Qt::LeftButton, {}, QPoint(300, 30));
    EXPECT_TRUE(WaitFor([&] { return window->isMaximized(); }));
    EXPECT_TRUE(window->findChild<QPushButton*>("pushButton_restore")->isVisible());
    QTest::mouseDClick(handle, Qt::LeftButton, {}, QPoint(300, 30));
    EXPECT_TRUE(WaitFor([&] { return !window->isMaximized(); }));
    EXPECT_TRUE(window->findChild<QPushButton*>("pushButton_max")->isVisible());
}

static omdtest::TestMainSetup g_main([](omdtest::TestMainOptions& o) { o.afterApp = [] { InstallChineseTranslators(); }; });
