// The update checker against the cloud simulator over TLS, with a stand-in main window: the
// three kinds of offer, the once-per-version prompt, retries, and the installer that is run
// only when its signature and hash hold and it came over a trusted https connection.
#include "app/paths/DataPaths.h"
#include "app/region/LocationLanguage.h"
#include "auxiliary/update/LogicUpdate.h"
#include "auxiliary/update/UIUpdateDialogs.h"
#include "auxiliary/update/UpdateHost.h"
#include "shell/popup/VQCommonShowDlg.h"
#include "tests/support/CloudSimProcess.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QUrl>

using omdtest::WaitFor;

// Looks a child widget up by object name and records a non-fatal failure naming it when absent,
// but still returns whatever findChild gave, so the test goes on and the caller gets null.
template <class T = QPushButton>
T* Child(const QWidget* w, const char* name) {
    T* child = w->findChild<T*>(name);
    EXPECT_NE(child, nullptr) << name;
    return child;
}

namespace {

// Stands in for the main window by recording each host call: activate starts true so tests can
// check it is true after a prompt, and closes counts how often the updater asked the window to
// close.
class FakeMainWindow : public QWidget, public IUpdateHost {
public:
    bool activate = true, newVersion = false;
    int closes = 0;
    void SetActivateEnable(bool enable) override { activate = enable; }
    void SetHasNewVersion(bool hasNewVersion) override { newVersion = hasNewVersion; }
    void CloseMainWindow() override { ++closes; }
};

// Answers the update prompt with the given button and every message box with OK; keeps what
// it saw.
class DialogAnswerer : public QObject {
public:
    // Object name of the prompt button to click; tests switch it to download or close before
    // starting a check.
    QString button = "pushButton_RemindLater";
    int prompts = 0;
    bool lastForced = false;
    QStringList messages;
    DialogAnswerer() {
        // Each tick handles only the current top modal widget, so nested dialogs are answered one
        // per tick, outermost last.
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* prompt = qobject_cast<CUIUpdateAffirm*>(modal)) {
                // A prompt that exists but is not yet shown is left for a later tick, so it is
                // counted once it is on screen.
                if (!prompt->isVisible()) return;
                ++prompts;
                // A forced prompt hides Remind Later, as the FormsAndStates test checks, so its
                // hidden state tells a forced offer from an optional one.
                lastForced = Child(prompt, "pushButton_RemindLater")->isHidden();
                // Uses findChild directly, so the name held in button must be one the prompt has.
                prompt->findChild<QPushButton*>(button)->click();
            } else if (auto* box = qobject_cast<CVQCommonShowDlg*>(modal)) {
                // the program's own message box, never a plain system one
                messages << box->findChild<QLabel*>("label")->text();
                box->findChild<QPushButton*>("pushButton_OK")->click();
            }
        });
        // Polls every 20 ms; Qt timers are also serviced by the nested event loop a modal dialog
        // runs, so the answer arrives while exec() is blocking the code under test.
        m_timer.start(20);
    }

private:
    QTimer m_timer;
};

// Receives https URLs in place of the system browser; QDesktopServices calls the slot by its name
// "open", so it must stay a slot, which needs Q_OBJECT and the moc include at the end of the file.
class BrowserRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

class UpdateTest : public ::testing::Test {
protected:
    // Starts one TLS simulator for the whole suite; every test shares it and calls Reset before
    // using it.
    static void SetUpTestSuite() {
        CloudSimProcess::Options options;
        options.tls = true;
        sim_ = new CloudSimProcess(options);
        std::string error;
        ASSERT_TRUE(sim_->Start(&error)) << error;
        // the test trusts its own simulator's certificate, nothing else
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        // Replaces the CA list rather than adding to it, so only this simulator's certificate is
        // trusted; the untrusted-server test depends on a second simulator's certificate failing.
        config.setCaCertificates(QSslCertificate::fromPath(sim_->CertificatePath()));
        QSslConfiguration::setDefaultConfiguration(config);
    }
    static void TearDownTestSuite() {
        delete sim_;
        sim_ = nullptr;
    }
    void SetUp() override {
        // An ASSERT in SetUp skips the test body if the simulator cannot be reset.
        ASSERT_TRUE(sim_->Reset());
        ApiBaseUrl.set(sim_->ApiBaseUrl());
        // Clears the stored offered code so an optional offer counts as new in each test.
        WriteSetIni("AppCode", QString());
        // Routes https links to the recorder for this test only; TearDown removes the handler
        // again.
        QDesktopServices::setUrlHandler("https", &browser, "open");
        const QJsonObject offer = Offer({});
        // Sending an empty control body returns the simulator's current offer, whose publicKey is
        // handed to the checker through the environment so signatures made by the simulator
        // verify.
        qputenv("OMDESK_UPDATE_PUBLIC_KEY", offer.value("publicKey").toString().toLatin1());
        // Deletes installers and the installer-ran marker left by an earlier test.
        QDir(GetUpdateDirPath()).removeRecursively();
    }
    void TearDown() override {
        QDesktopServices::unsetUrlHandler("https");
        ApiBaseUrl.reset();
    }
    // Posts the body to the simulator's update control and returns its reply, which carries fields
    // such as publicKey and downloads.
    static QJsonObject Offer(const QJsonObject& body) { return sim_->UpdateControl(body); }
    int VersionChecks() const { return sim_->RequestsTo("vmanager/app/version").size(); }
    // Reads the marker file an installer writes when it runs; an absent or unreadable file gives
    // an empty string.
    QString RanWith() const {
        QFile f(QDir(GetUpdateDirPath()).filePath("installer-ran.txt"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
    }

    static CloudSimProcess* sim_;
    FakeMainWindow window;
    DialogAnswerer answers;
    BrowserRecorder browser;
};

CloudSimProcess* UpdateTest::sim_ = nullptr;

TEST_F(UpdateTest, KindOneMarksTheNewVersionAndAnEmptyOfferDoesNothing) {
    // After Reset no offer is configured, so this check receives an empty offer.
    CLogicUpdate checker(nullptr, &window);
    checker.SendUpgrade();
    ASSERT_TRUE(WaitFor([&] { return VersionChecks() == 1; }));
    QTest::qWait(300);  // checks that no second check comes in this time
    EXPECT_FALSE(window.newVersion);
    EXPECT_EQ(answers.prompts, 0);
    EXPECT_EQ(VersionChecks(), 1);  // a success is not repeated

    // Kind 1 only marks the window as having a new version, with no prompt.
    Offer({{"updateType", 1}});
    CLogicUpdate second(nullptr, &window);
    second.SendUpgrade();
    ASSERT_TRUE(WaitFor([&] { return window.newVersion; }));
    EXPECT_EQ(answers.prompts, 0);
    // the user asks for it: the optional prompt, even for a code already offered
    WriteSetIni("AppCode", "9.9.9.9_209912312359");
    // The prompt count is checked right after the call with no wait, because the answerer clicks
    // inside the prompt's own modal loop.
    second.DealCompleteUpdate(false, true);
    EXPECT_EQ(answers.prompts, 1);
    EXPECT_FALSE(answers.lastForced);
    EXPECT_TRUE(window.activate);
}

TEST_F(UpdateTest, AnOptionalVersionIsOfferedOnceAForcedOneEveryTime) {
    Offer({{"updateType", 2}});
    CLogicUpdate startUp(nullptr, &window);
    startUp.SendUpgrade();
    ASSERT_TRUE(WaitFor([&] { return answers.prompts == 1; }));
    QString stored;
    ReadSetIni("AppCode", stored);
    // The first optional prompt stores the offered code, which stops the next check from
    // prompting.
    EXPECT_EQ(stored, "9.9.9.9_209912312359");
    EXPECT_TRUE(window.activate);

    CLogicUpdate afterLogin(nullptr, &window);
    afterLogin.SendUpgrade();
    // The second check still reaches the server; only the prompt is held back.
    ASSERT_TRUE(WaitFor([&] { return VersionChecks() == 2; }));
    QTest::qWait(300);  // checks that no further check comes in this time
    EXPECT_EQ(answers.prompts, 1);
    EXPECT_TRUE(window.activate);

    Offer({{"updateType", 3}});
    // Closing a forced prompt is expected to close the main window, counted by closes.
    answers.button = "pushButton_close";
    for (int i = 0; i < 2; ++i) {
        CLogicUpdate checker(nullptr, &window);
        checker.SendUpgrade();
        ASSERT_TRUE(WaitFor([&] { return window.closes == i + 1; }));
        EXPECT_TRUE(answers.lastForced);
    }
    // One optional prompt plus one forced prompt for each of the two loop runs.
    EXPECT_EQ(answers.prompts, 3);
}

TEST_F(UpdateTest, FailedChecksAreSentThreeTimesAtMost) {
    // AddFault is checked to return a value above zero before the faulty endpoint is relied on.
    ASSERT_GT(sim_->AddFault({{"path", "vmanager/app/version"}, {"kind", "code"}, {"code", "20000"}}), 0);  // text
    Offer({{"updateType", 2}});
    CLogicUpdate checker(nullptr, &window);
    checker.SendUpgrade();
    ASSERT_TRUE(WaitFor([&] { return VersionChecks() == 3; }));
    QTest::qWait(500);  // checks that no fourth check comes in this time
    EXPECT_EQ(VersionChecks(), 3);
    EXPECT_EQ(answers.prompts, 0);
}

TEST_F(UpdateTest, InstallersThatFailTheirChecksAreNeverRun) {
    answers.button = "pushButton_download";
    struct Case {
        QJsonObject offer;
        // Empty outcome marks the cases where no installer should be fetched at all.
        const char* outcome;  // empty: no download at all
    } cases[] = {
        {{{"wrongHash", true}}, "refused"},
        {{{"badSignature", true}}, "refused"},
        {{{"scheme", "http"}}, ""},
        {{{"sign", false}}, ""},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh simulator and an empty stored code so the optional prompt
        // shows again.
        ASSERT_TRUE(sim_->Reset());
        QJsonObject offer = c.offer;
        offer.insert("updateType", 2);
        Offer(offer);
        WriteSetIni("AppCode", QString());
        browser.opened.clear();
        CLogicUpdate checker(nullptr, &window);
        // The spy is made before SendUpgrade so an early signal_finished is not missed.
        QSignalSpy finished(&checker, &CLogicUpdate::signal_finished);
        checker.SendUpgrade();
        // Tests the first character, so the empty-string cases take the other branches.
        if (*c.outcome) {
            ASSERT_TRUE(WaitFor([&] { return finished.size() == 1; }, 10000)) << c.outcome;
            EXPECT_EQ(finished.first().first().toString(), c.outcome);
            // The last text the answerer read from the program's message box.
            EXPECT_EQ(answers.messages.last(), "The downloaded update could not be verified and was deleted.");
        } else if (c.offer.contains("sign")) {
            // unsigned: the download page in the browser, nothing fetched
            ASSERT_TRUE(WaitFor([&] { return !browser.opened.isEmpty(); }));
            EXPECT_EQ(browser.opened.first().path(), "/update/installer");
        } else {
            // The http case ends in the download dialog offering Try Again rather than a download.
            ASSERT_TRUE(WaitFor([&] {
                return checker.DownloadDialog() && Child(checker.DownloadDialog(), "pushButton_redownload")->isVisible();
            }));
        }
        // Whatever the case, no installer file is left, nothing ran and the window stayed open.
        EXPECT_FALSE(QFile::exists(checker.InstallerPath()));
        EXPECT_TRUE(RanWith().isEmpty());
        EXPECT_EQ(window.closes, 0);
    }
    EXPECT_EQ(Offer({}).value("downloads").toInt(), 0);  // the reset counts anew: the last two fetched nothing
}

TEST_F(UpdateTest, AnInstallerFromAnUntrustedServerIsNotFetched) {
    CloudSimProcess::Options options;
    // Its certificate is not in the CA list set for the suite.
    options.tls = true;  // a certificate the test does not trust
    CloudSimProcess other(options);
    std::string error;
    ASSERT_TRUE(other.Start(&error)) << error;
    Offer({{"updateType", 2}, {"uploadBase", other.BaseUrl()}});
    answers.button = "pushButton_download";
    CLogicUpdate checker(nullptr, &window);
    checker.SendUpgrade();
    ASSERT_TRUE(WaitFor([&] { return checker.DownloadDialog() && Child(checker.DownloadDialog(), "pushButton_redownload")->isVisible(); }, 10000));
    EXPECT_FALSE(QFile::exists(checker.InstallerPath()));
    // The second server recorded no request for the installer.
    EXPECT_TRUE(other.RequestsTo("update/installer").isEmpty());
}

TEST(UpdateDialogs, FormsAndStates) {
    // The prompt is built directly, without a checker or simulator.
    CUIUpdateAffirm optional("Notes", false, nullptr);
    EXPECT_EQ(optional.size(), QSize(384, 480));
    EXPECT_FALSE(Child(&optional, "pushButton_RemindLater")->isHidden());
    CUIUpdateAffirm forced("Notes", true, nullptr);
    EXPECT_TRUE(Child(&forced, "pushButton_RemindLater")->isHidden());
    EXPECT_EQ(Child(&forced, "pushButton_download")->geometry(), QRect(47, 392, 290, 38));
    EXPECT_EQ(Child<QTextEdit>(&forced, "textEdit")->geometry(), QRect(26, 100, 331, 260));
    Child(&forced, "pushButton_close")->click();
    EXPECT_EQ(forced.GetResult(), CUIUpdateAffirm::ResultClose);
    // Neither Escape nor Return leaves a nonzero dialog result on the optional prompt.
    QTest::keyClick(&optional, Qt::Key_Escape);
    QTest::keyClick(&optional, Qt::Key_Return);
    EXPECT_EQ(optional.result(), 0);

    CUIUpdateDownload download;
    EXPECT_EQ(download.size(), QSize(410, 210));
    // In the downloading state the label shows the percentage after the text, e.g. 37 gives
    // "Downloading...37%".
    download.SetDownloadState(true);
    download.SetProgress(37);
    EXPECT_EQ(Child<QLabel>(&download, "label_2")->text(), "Downloading...37%");
    EXPECT_EQ(Child<QProgressBar>(&download, "progressBar")->value(), 37);
    download.SetDownloadState(false);
    EXPECT_FALSE(Child(&download, "pushButton_redownload")->isHidden());
    EXPECT_TRUE(Child<QLabel>(&download, "label_2")->isHidden());
    // The failed state keeps the progress bar at its last value.
    EXPECT_EQ(Child<QProgressBar>(&download, "progressBar")->value(), 37);
    QSignalSpy again(&download, &CUIUpdateDownload::signal_btnClickReDownd);
    Child(&download, "pushButton_redownload")->click();
    EXPECT_EQ(again.size(), 1);
    // Pressing Try Again emits the signal once and hides the button again.
    EXPECT_TRUE(Child(&download, "pushButton_redownload")->isHidden());
    // Saves screenshots under OMD_BINARY_DIR, or the current directory when it is unset.
    optional.grab().save(QDir(qEnvironmentVariable("OMD_BINARY_DIR", ".")).filePath("update_prompt.png"));
    download.grab().save(QDir(qEnvironmentVariable("OMD_BINARY_DIR", ".")).filePath("update_download.png"));
}

// The texts of both dialogs in each language, the window titles among them.
TEST(UpdateDialogs, TextsInChineseAndInEnglish) {
    const struct {
        // Catalogue file name under the qm resource folder.
        const char* catalogue;  // as the language setting loads it
        const char *title, *available, *download, *later, *downloading, *again;
    } cases[] = {
        {"zh-rCH", "Ombra智能摄像机", "发现新版本", "下载", "稍后提醒我", "正在升级到最新客户端版本", "重新下载"},
        {"EN", "ZA Viro Zedodo", "New Version Available", "Download", "Remind me later",
         "Downloading to the latest version", "Try Again"},
    };
    for (const auto& c : cases) {
        QTranslator language;
        // Fails the test if the catalogue is missing from the resources.
        ASSERT_TRUE(language.load(QStringLiteral(":/QM/Resources/qm/%1.qm").arg(c.catalogue)));
        QCoreApplication::installTranslator(&language);
        {
            CUIUpdateAffirm prompt("Notes", false, nullptr);
            CUIUpdateDownload download;
            EXPECT_EQ(prompt.windowTitle().toStdString(), c.title) << c.catalogue;
            EXPECT_EQ(Child<QLabel>(&prompt, "label")->text().toStdString(), c.available) << c.catalogue;
            EXPECT_EQ(Child<QPushButton>(&prompt, "pushButton_download")->text().toStdString(), c.download);
            EXPECT_EQ(Child<QPushButton>(&prompt, "pushButton_RemindLater")->text().toStdString(), c.later);
            EXPECT_EQ(download.windowTitle().toStdString(), c.title) << c.catalogue;
            EXPECT_EQ(Child<QLabel>(&download, "label")->text().toStdString(), c.downloading) << c.catalogue;
            EXPECT_EQ(Child<QPushButton>(&download, "pushButton_redownload")->text().toStdString(), c.again);
        }
        QCoreApplication::removeTranslator(&language);
    }
}

TEST_F(UpdateTest, AnInstallerThatCannotStartIsReportedAndTheProgramGoesOn) {
    // The installer body is text, not a program, so starting it fails.
    Offer({{"updateType", 2}, {"installer", "not a program the system can start"}});
    answers.button = "pushButton_download";
    CLogicUpdate checker(nullptr, &window);
    QSignalSpy finished(&checker, &CLogicUpdate::signal_finished);
    checker.SendUpgrade();
    ASSERT_TRUE(WaitFor([&] { return finished.size() == 1; }, 10000));
    EXPECT_EQ(finished.first().first().toString(), "launch-failed");
    EXPECT_EQ(answers.messages.last(), "The update could not be started.");
    EXPECT_EQ(window.closes, 0);
    // After the failure the window is not closed and activation is on again.
    EXPECT_TRUE(window.activate);
}

// Last: the end of the flow asks the application to quit, after which no modal loop runs.
TEST_F(UpdateTest, ASignedInstallerOverHttpsIsStartedAndTheProgramEnds) {
    Offer({{"updateType", 2}});
    answers.button = "pushButton_download";
    // the first transfer is cut short: Try Again fetches a whole new file
    ASSERT_GT(sim_->AddFault({{"path", "update/installer"}, {"kind", "truncate"}, {"times", 1}}), 0);
    // The truncate fault applies once, so only the first installer transfer is cut short.
    CLogicUpdate checker(nullptr, &window);
    QSignalSpy finished(&checker, &CLogicUpdate::signal_finished);
    checker.SendUpgrade();
    ASSERT_TRUE(WaitFor([&] { return checker.DownloadDialog() && Child(checker.DownloadDialog(), "pushButton_redownload")->isVisible(); }, 10000));
    // The truncated file is not kept after the failed transfer.
    EXPECT_FALSE(QFile::exists(checker.InstallerPath()));
    Child(checker.DownloadDialog(), "pushButton_redownload")->click();
    ASSERT_TRUE(WaitFor([&] { return finished.size() == 1; }, 10000));
    EXPECT_EQ(finished.first().first().toString(), "started");
    ASSERT_TRUE(WaitFor([&] { return !RanWith().isEmpty(); }));
    // The marker holds the arguments the installer was started with.
    EXPECT_EQ(RanWith(), "/UPDATE=true");
    EXPECT_EQ(window.closes, 1);
    // Two installer requests, the truncated one and the retry.
    EXPECT_EQ(sim_->RequestsTo("update/installer").size(), 2);
}

}  // namespace

int main(int argc, char** argv) {
    // Created before the application so XDG_DATA_HOME points into a temporary folder for all data
    // paths; it is destroyed after app and removes the folder then.
    QTemporaryDir root;
    qputenv("XDG_DATA_HOME", root.path().toLocal8Bit());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include "test_update.moc"
