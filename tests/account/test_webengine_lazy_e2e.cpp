// The program starts without its web engine: the real main window, made with the program's
// wiring, shows its login window while no Qt WebEngine library is in the process; the first web
// page (the partner sign-in page, from the cloud simulator over HTTPS) opens the engine module
// and is shown. This program links nothing of Qt WebEngine itself.
#include "AccountTestSupport.h"
#include "BrowserProgramSupport.h"
#include "OAuthTestSupport.h"

#include "account/UIVQLogin.h"
#include "account/VQLoginOAuth.h"
#include "shell/CefWebView/CefApp.h"
#include "shell/CefWebView/CefWebViewBase.h"
#include "shell/ProgramParts.h"
#include "shell/VQClient.h"
#include "tests/support/TestMain.h"
#include "tests/support/WhenModal.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>

namespace {

CloudSimProcess* g_sim = nullptr;
QTemporaryDir* g_simDir = nullptr;

omdtest::TestMainSetup g_setup([](omdtest::TestMainOptions& o) {
    o.beforeApp = [](const QString& root) {
        g_simDir = new QTemporaryDir;
        g_sim = new CloudSimProcess(oauthtest::SimOptions(oauthtest::WriteSimData(g_simDir->path())));
        std::string error;
        if (!g_sim->Start(&error) || !oauthtest::TrustTestCaInBrowser(*g_sim, root)) {
            std::fprintf(stderr, "cloudsim or certutil failed: %s\n", error.c_str());
            std::exit(1);
        }
        InitCef(0, nullptr);
    };
    o.afterApp = [] { oauthtest::WireProgramTo(*g_sim); };
    o.afterTests = [] { oauthtest::EndBrowserAndSim(g_sim, g_simDir); };
});

TEST(LazyWebEngineTest, TheLoginWindowShowsWithoutTheEngineAndTheFirstWebPageLoadsIt) {
    ASSERT_TRUE(g_sim->Reset());
    VQClient window;
    g_pMainWindow = &window;
    window.Init();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_FALSE(oauthtest::LibraryMapped("libQt5WebEngineCore"));
    EXPECT_FALSE(oauthtest::LibraryMapped("libQt5WebEngineWidgets"));
    EXPECT_FALSE(oauthtest::LibraryMapped("libomd_webengine"));

    bool shown = false, mapped = false;
    QString address;
    omdtest::WhenModal<CVQLoginOAuth>([&](CVQLoginOAuth* dialog) {
        mapped = oauthtest::LibraryMapped("libQt5WebEngineCore") && oauthtest::LibraryMapped("libomd_webengine");
        // the stack turns to the page once the page loaded
        shown = WaitFor([&] { return dialog->findChild<QStackedWidget*>("stackedWidget")->currentIndex() == 1; },
                        30000);
        address = dialog->GetWebView()->Url().path();
        dialog->close();
    });
    QTest::mouseClick(window.LoginWindow()->findChild<QPushButton*>("pushButton_loginBrindle"), Qt::LeftButton);
    EXPECT_TRUE(mapped);
    EXPECT_TRUE(shown);
    EXPECT_EQ(address, "/partner/account/oauth2/authorize");
    EXPECT_EQ(g_sim->RequestsTo("partner/account/oauth2/authorize").size(), 1);
    g_pMainWindow = nullptr;
}

}  // namespace
