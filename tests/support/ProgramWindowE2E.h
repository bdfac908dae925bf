#pragma once
// What the end-to-end tests over the real main window share: where their pictures go, what the X
// server shows of a widget, and a click on a row of the device list as the pointer makes it.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QListWidget>
#include <QScreen>
#include <QString>
#include <QWidget>
#include <QtTest/QTest>

#include "tests/support/WaitFor.h"

namespace omdtest {

// <build>/tests/e2e/<name>
inline QString E2EShotPath(const QString& name) {
    const QString dir = qEnvironmentVariable("OMD_BINARY_DIR", ".") + "/tests/e2e";
    QDir().mkpath(dir);
    return dir + "/" + name;
}

// What the screen shows of a widget (the video is drawn by a window of its own over it).
inline QImage ScreenShot(QWidget* w) {
    omdtest::Settle();  // what is due to be painted reaches the server before it is read back
    const QPoint at = w->mapToGlobal(QPoint(0, 0));
    return QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), w->width(), w->height()).toImage();
}

// Clicks the widget under the middle of a row of a list, as the pointer would.
inline void ClickListItem(QListWidget* list, QListWidgetItem* item) {
    list->scrollToItem(item);
    QWidget* viewport = list->viewport();
    const QPoint at = list->visualItemRect(item).center();
    QWidget* target = viewport->childAt(at);
    if (!target) target = viewport;
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(viewport, at));
}

}  // namespace omdtest

#include "account/UIVQLogin.h"
#include "shell/ProgramParts.h"
#include "shell/VQClient.h"
#include "shell/interface/IUIMain.h"
#include "tests/support/DemoSimulators.h"
#include "tests/support/WaitFor.h"

#include <QLineEdit>
#include <QPushButton>

namespace omdtest {

// The demo account typed into the login window of the main window, up to the main frame.
inline void SignInThroughLoginWindow(VQClient* window) {
    auto page = [] { return QueryInterface<IUIMain>(GetInterfaceMgr())->GetCurrentPage(); };
    auto child = [](QWidget* parent, const char* name) {
        QWidget* w = parent ? parent->findChild<QWidget*>(QLatin1String(name)) : nullptr;
        EXPECT_NE(w, nullptr) << name;
        return w;
    };
    QWidget* login = window->LoginWindow();
    ASSERT_EQ(page(), 0);
    auto* user = qobject_cast<QLineEdit*>(child(login, "lineEdit_username"));
    auto* pass = qobject_cast<QLineEdit*>(child(child(login, "page_loginshow"), "lineEdit_password"));
    ASSERT_TRUE(user && pass);
    QTest::mouseClick(user, Qt::LeftButton);
    user->clear();
    QTest::keyClicks(user, "demo@example.com");
    QTest::mouseClick(pass, Qt::LeftButton);
    QTest::keyClicks(pass, "Demo#2024");
    QTest::mouseClick(child(login, "pushButton_login"), Qt::LeftButton);
    ASSERT_TRUE(omdtest::WaitFor([&] { return page() == 1; }, 15000));
}

}  // namespace omdtest

// A fresh, shown main window of 1280 x 800 for each test, made as the program makes it (the
// suite installs the program's wiring and whatever main-window services it needs).
template <class Base>
class ProgramWindowFixture : public Base {
protected:
    void SetUp() override {
        window = new VQClient;
        g_pMainWindow = window;
        window->Init();
        window->resize(1280, 800);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    void TearDown() override {
        g_pMainWindow = nullptr;
        delete window;
        window = nullptr;
    }

    int MainPage() { return QueryInterface<IUIMain>(GetInterfaceMgr())->GetCurrentPage(); }

    template <class T>
    T* Child(QWidget* parent, const char* name) {
        T* w = parent->findChild<T*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // The demo account typed into the login window, up to the main frame.
    void SignInDemoAccount() { omdtest::SignInThroughLoginWindow(window); }

    VQClient* window = nullptr;
};

// A suite over the real main window with the demo simulators and the program's own start-up
// wiring: each test gets a fresh, shown main window of 1280 x 800.
template <class Base>
class ProgramWindowSuite : public ProgramWindowFixture<DemoSimulatorsSuite<Base>> {
protected:
    static void SetUpTestSuite() {
        DemoSimulatorsSuite<Base>::SetUpTestSuite();
        if (::testing::Test::HasFatalFailure()) return;
        InstallProgramParts();  // the program's own start-up wiring
    }
};
