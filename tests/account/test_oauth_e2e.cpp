// The partner and Facebook sign-in through the real main window and the real embedded browser
// (Qt WebEngine) on an X server, against the cloud simulator over HTTPS with a test CA that
// this test's browser profile (its own NSS database under a throw-away HOME) and network
// requests trust: typing into the provider's page, the redirect, the profile, v2/auth/login,
// the partner's cameras and the user photo; and the pages that must not sign anyone in.
#include "AccountTestSupport.h"
#include "BrowserProgramSupport.h"
#include "OAuthTestSupport.h"

#include "account/UIVQLogin.h"
#include "account/VQLoginOAuth.h"
#include "app/paths/DataPaths.h"
#include "app/region/LocationLanguage.h"
#include "services/session/VQUserInfoMgr.h"
#include "shell/CefWebView/CefApp.h"
#include "shell/CefWebView/CefWebViewBase.h"
#include "shell/ProgramParts.h"
#include "shell/VQClient.h"
#include "tests/support/TestMain.h"
#include "tests/support/WhenModal.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <cstdlib>

namespace {

CloudSimProcess* g_sim = nullptr;
QTemporaryDir* g_simDir = nullptr;

// Runs before the application and the browser exist: the simulator with its fresh CA, and a
// HOME whose NSS database trusts that CA (the browser reads it at start).
void PrepareBrowserTrust(const QString& root) {
    g_simDir = new QTemporaryDir;
    g_sim = new CloudSimProcess(oauthtest::SimOptions(oauthtest::WriteSimData(g_simDir->path())));
    std::string error;
    if (!g_sim->Start(&error)) {
        std::fprintf(stderr, "cloudsim: %s\n", error.c_str());
        std::exit(1);
    }
    if (!oauthtest::TrustTestCaInBrowser(*g_sim, root)) {
        std::fprintf(stderr, "certutil failed\n");
        std::exit(1);
    }
    // the browser engine shares OpenGL contexts: asked for before the application exists
    InitCef(0, nullptr);
}

omdtest::TestMainSetup g_setup([](omdtest::TestMainOptions& o) {
    o.beforeApp = PrepareBrowserTrust;
    o.afterApp = [] { oauthtest::WireProgramTo(*g_sim); };
    o.afterTests = [] { oauthtest::EndBrowserAndSim(g_sim, g_simDir); };
});

// Stands in for the desktop: records the addresses the program hands to it.
class DesktopCatcher : public QObject {
    Q_OBJECT
public:
    QStringList opened;
public slots:
    void open(const QUrl& url) { opened << url.toString(); }
};

void Shot(QWidget* w, const QString& name) {
    const QString dir = qEnvironmentVariable("OMD_SCREENSHOT_DIR");
    if (dir.isEmpty() || !w->windowHandle()) return;
    QDir().mkpath(dir);
    w->screen()->grabWindow(w->winId()).save(dir + "/" + name + ".png");
}

class OAuthE2ETest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(g_sim->Reset());
        ApiBaseUrl.set(g_sim->ApiBaseUrl());
        CVQUserInfoMgr* session = CVQUserInfoMgr::GetInstance();
        session->SetSessionHost(nullptr);
        session->SetLoginType(0);
        session->SetVQUserInfo(STRU_VQ_USER_INFO());
        session->SetBROAuthToken(STRU_BR_OAUTH_TOKEN());
        session->SetFaceBookOAuthToken(STRU_FACEBOOK_OAUTH_TOKEN());
        window = new VQClient;
        g_pMainWindow = window;
        window->Init();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    void TearDown() override {
        g_pMainWindow = nullptr;
        delete window;
        window = nullptr;
        oauthtest::PointEndpointsAt(*g_sim);
        ApiBaseUrl.reset();
    }

    int MainPage() { return QueryInterface<IUIMain>(GetInterfaceMgr())->GetCurrentPage(); }
    QPushButton* Button(const char* name) { return window->LoginWindow()->findChild<QPushButton*>(name); }

    static QWebEngineView* View(CVQLoginOAuth* dialog) {
        return qobject_cast<QWebEngineView*>(dialog->GetWebView()->GetPageWidget());
    }
    static QString RunJs(CVQLoginOAuth* dialog, const QString& script) {
        QString result;
        bool done = false;
        View(dialog)->page()->runJavaScript(script, [&](const QVariant& v) {
            result = v.toString();
            done = true;
        });
        WaitFor([&] { return done; }, 10000);
        return result;
    }
    static bool PageShown(CVQLoginOAuth* dialog) {
        return WaitFor([&] { return dialog->findChild<QStackedWidget*>("stackedWidget")->currentIndex() == 1; });
    }
    // Waits for the sign-in form, then types into it and presses Enter, as a user would.
    static void TypeAndSubmit(CVQLoginOAuth* dialog, const QString& account, const QString& password) {
        ASSERT_TRUE(PageShown(dialog));
        ASSERT_TRUE(WaitFor([&] { return RunJs(dialog, "document.getElementById('username') ? 'y' : 'n'") == "y"; }));
        QWebEngineView* view = View(dialog);
        RunJs(dialog, "document.getElementById('username').focus(); 'ok'");
        QWidget* input = view->focusProxy();
        ASSERT_NE(input, nullptr);
        QTest::keyClicks(input, account);
        QTest::keyClick(input, Qt::Key_Tab);
        QTest::keyClicks(input, password);
        ASSERT_TRUE(WaitFor([&] { return RunJs(dialog, "document.getElementById('password').value") == password; }));
        EXPECT_EQ(RunJs(dialog, "document.getElementById('username').value"), account);
        QTest::keyClick(input, Qt::Key_Return);
    }
    // A sign-in page that must not sign in: its status text once the browser went there.
    QString RefusedSignIn(const QString& account, QString* status) {
        omdtest::WhenModal<CVQLoginOAuth>([&](CVQLoginOAuth* dialog) {
            if (PageShown(dialog)) {
                RunJs(dialog, QString("document.getElementById('username').value='%1';"
                                      "document.getElementById('password').value='Trick#1';"
                                      "document.getElementById('submit').click(); 'ok'")
                                  .arg(account));
                auto* retry = dialog->findChild<QPushButton*>("pushButton_retry");
                WaitFor([&] { return retry->isVisible(); }, 20000);
                Shot(dialog, "oauth-refused-" + account.section('@', 0, 0));
            }
            *status = dialog->findChild<QLabel*>("label_2")->text();
            QTest::mouseClick(dialog->findChild<QPushButton*>("pushButton_close"), Qt::LeftButton);
        });
        QTest::mouseClick(Button("pushButton_loginBrindle"), Qt::LeftButton);
        return *status;
    }

    VQClient* window = nullptr;
    RecordingUsage usage;
};

TEST_F(OAuthE2ETest, PartnerSignInThroughTheProvidersPageReachesTheMainFrameWithItsCamerasAndPhoto) {
    ASSERT_TRUE(Button("pushButton_loginBrindle")->isVisible());
    QUrl loaded;
    QWebEngineProfile* profile = nullptr;
    omdtest::WhenModal<CVQLoginOAuth>([&](CVQLoginOAuth* dialog) {
        loaded = dialog->GetAuthorizeUrl();
        ASSERT_NE(View(dialog), nullptr);
        profile = View(dialog)->page()->profile();
        EXPECT_EQ(dialog->size(), QSize(700, 700));
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
        Shot(dialog, "oauth-partner-opened");
        TypeAndSubmit(dialog, "partner@example.com", "Partner#2024");
        Shot(dialog, "oauth-partner-page");
    });
    QTest::mouseClick(Button("pushButton_loginBrindle"), Qt::LeftButton);
    EXPECT_EQ(loaded.path(), "/partner/account/oauth2/authorize");

    ASSERT_TRUE(WaitFor([&] { return MainPage() == 1; }));
    CVQUserInfoMgr* session = CVQUserInfoMgr::GetInstance();
    EXPECT_EQ(session->GetLoginType(), 2);
    EXPECT_EQ(QString::fromStdWString(session->GetBROAuthToken().access_token), "partnerDemoAccessToken01");
    EXPECT_EQ(QString::fromStdWString(session->GetBROAuthToken().mac_key), "partner-mac-key");
    const QJsonArray authorize = g_sim->RequestsTo("partner/account/oauth2/authorize");
    ASSERT_EQ(authorize.size(), 2);  // the page and the form
    EXPECT_EQ(authorize.first().toObject().value("verdict").toString(), "ok");
    EXPECT_EQ(g_sim->RequestsTo("v2/auth/login").first().toObject().value("verdict").toString(), "ok");
    // the process's one browser profile keeps its cache under the data root and asks for pages
    // in the fixed language
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->cachePath(), GetCefCachePath() + "Cache");
    EXPECT_EQ(profile->httpAcceptLanguage(), "zh-cn");
    EXPECT_TRUE(WaitFor([] { return QFileInfo::exists(GetCefCachePath() + "Cache"); }));
    // the endpoint itself is never loaded: the token stays in the client
    EXPECT_TRUE(oauthtest::RequestsUnder(*g_sim, "oauth/").isEmpty());

    // the partner's camera list
    ASSERT_TRUE(WaitFor([&] {
        STRU_DEVICE_INFO info;
        return session->GetDeviceInfo("OMBRDEMO000000000006", &info) && info.name == "Porch";
    }));
    EXPECT_FALSE(g_sim->RequestsTo("partner/openapp/user/device_list").isEmpty());
    // the user photo, after its redirects
    auto* photo = window->findChild<QLabel*>("label_photo");
    ASSERT_NE(photo, nullptr);
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(GetUserPhotoDirPath("vq") + "1234.png"); }));
    // the partner's picture: an orange disc
    auto orange = [](const QImage& image) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.alpha() == 255 && c.red() > 200 && c.green() < 120 && c.blue() < 60) return true;
            }
        return false;
    };
    EXPECT_TRUE(orange(QImage(GetUserPhotoDirPath("vq") + "1234.png")));
    EXPECT_TRUE(WaitFor([&] { return orange(photo->pixmap(Qt::ReturnByValue).toImage()); }));
    omdtest::Settle();
    Shot(window, "oauth-partner-mainframe");
    EXPECT_EQ(usage.events.first(), "LoginResult(2,0,)");
}

TEST_F(OAuthE2ETest, FaceBookSignInLikewise) {
    QPushButton* button = Button("pushButton_loginFaceBook");
    button->show();  // offered in some regions only
    omdtest::WhenModal<CVQLoginOAuth>([&](CVQLoginOAuth* dialog) {
        TypeAndSubmit(dialog, "fb-demo@example.com", "Facebook#2024");
        Shot(dialog, "oauth-facebook-page");
    });
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return MainPage() == 1; }));
    EXPECT_EQ(CVQUserInfoMgr::GetInstance()->GetLoginType(), 3);
    const QJsonArray signIn = g_sim->RequestsTo("v2/auth/login");
    ASSERT_EQ(signIn.size(), 1);
    EXPECT_EQ(oauthtest::Item(signIn.first().toObject(), "type"), "9");
    EXPECT_EQ(oauthtest::Item(signIn.first().toObject(), "email"), "fb-demo@example.com");
    ASSERT_TRUE(WaitFor([&] { return !g_sim->RequestsTo("photo/0/facebook.png").isEmpty(); }));
}

TEST_F(OAuthE2ETest, PagesThatMustNotSignInLeaveTheUserSignedOutWithAMessage) {
    struct Case {
        QString account;
        const char* why;
    } cases[] = {
        {"http@example.com", "the redirect comes over http"},
        {"subframe@example.com", "a sub-frame is sent to the redirect address"},
        {"wrongstate@example.com", "the state is not the one sent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ASSERT_TRUE(g_sim->Reset());
        QString status;
        RefusedSignIn(c.account, &status);
        EXPECT_EQ(status, "The sign-in could not be completed, please try again");
        EXPECT_EQ(window->LoginWindow()->GetCurrentPage(), 0);
        EXPECT_EQ(MainPage(), 0);
        EXPECT_TRUE(g_sim->RequestsTo("partner/account/user/profile").isEmpty());
        EXPECT_TRUE(g_sim->RequestsTo("v2/auth/login").isEmpty());
        EXPECT_TRUE(CVQUserInfoMgr::GetInstance()->GetBROAuthToken().access_token.empty());
    }
    EXPECT_EQ(CVQUserInfoMgr::GetInstance()->GetLoginType(), 0);
}

TEST_F(OAuthE2ETest, APageWithAnUntrustedCertificateIsNotShown) {
    CloudSimProcess::Options options;
    options.tls = true;  // self-signed: nobody trusts it
    CloudSimProcess untrusted(options);
    ASSERT_TRUE(untrusted.Start());
    qputenv("OMDESK_PARTNER_ACCOUNT_BASE", (untrusted.BaseUrl() + "/partner/account").toUtf8());
    ReloadProviderEndpoints();
    QString status;
    bool retry = false;
    omdtest::WhenModal<CVQLoginOAuth>([&](CVQLoginOAuth* dialog) {
        auto* label = dialog->findChild<QLabel*>("label_2");
        WaitFor([&] { return label->text() != "Loading..."; }, 20000);
        status = label->text();
        retry = dialog->findChild<QPushButton*>("pushButton_retry")->isVisible();
        EXPECT_EQ(dialog->findChild<QStackedWidget*>("stackedWidget")->currentIndex(), 0);
        Shot(dialog, "oauth-bad-certificate");
        QTest::mouseClick(dialog->findChild<QPushButton*>("pushButton_close"), Qt::LeftButton);
    });
    QTest::mouseClick(Button("pushButton_loginBrindle"), Qt::LeftButton);
    EXPECT_EQ(status, "The sign-in page's certificate is not trusted, please try again later");
    EXPECT_TRUE(retry);
    EXPECT_EQ(MainPage(), 0);
    EXPECT_TRUE(untrusted.RequestsTo("partner/account/oauth2/authorize").isEmpty());
}

TEST_F(OAuthE2ETest, PopupsGoToTheDesktopOnlyForWebAddresses) {
    DesktopCatcher desktop;
    for (const char* scheme : {"http", "https", "file", "ftp", "mailto"}) QDesktopServices::setUrlHandler(scheme, &desktop, "open");
    QStringList popups;
    omdtest::WhenModal<CVQLoginOAuth>([&](CVQLoginOAuth* dialog) {
        if (PageShown(dialog)) {
            QObject::connect(dialog->GetWebView(), &CCefWebViewBase::signal_OnOpenNewWnd,
                             [&](QString url) { popups << url; });
            // a link with a new-window target, and scripts opening windows
            RunJs(dialog, "document.getElementById('help').click();"
                          "window.open('https://help.example/a?b=1');"
                          "window.open('file:///etc/hostname');"
                          "window.open('ftp://127.0.0.1/x'); 'ok'");
            WaitFor([&] { return desktop.opened.size() >= 2; });
            // the page runs in the engine's own process: a navigation it might start has no
            // sign here, so this checks that none comes in this time
            QTest::qWait(300);
            // the view itself stays on the sign-in page
            EXPECT_EQ(dialog->GetWebView()->Url().path(), "/partner/account/oauth2/authorize");
        }
        QTest::mouseClick(dialog->findChild<QPushButton*>("pushButton_close"), Qt::LeftButton);
    });
    QTest::mouseClick(Button("pushButton_loginBrindle"), Qt::LeftButton);
    for (const char* scheme : {"http", "https", "file", "ftp", "mailto"}) QDesktopServices::unsetUrlHandler(scheme);
    desktop.opened.sort();
    EXPECT_EQ(desktop.opened, QStringList({"https://help.example/a?b=1", "https://help.example/signin"}));
    EXPECT_TRUE(popups.contains("https://help.example/signin")) << popups.join(" ").toStdString();
    EXPECT_EQ(MainPage(), 0);
}

}  // namespace

#include "test_oauth_e2e.moc"
