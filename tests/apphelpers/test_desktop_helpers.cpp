// Opening addresses and folders, and the Wi-Fi list, against a private message bus that
// carries stand-ins for the network manager and the file manager, and with stand-ins for the
// desktop's opener (xdg-open) on the search path.
#include "app/common/CommonHelpers.h"
#include "app/paths/DataPaths.h"
#include "app/region/LocationLanguage.h"
#include "app/common/NetworkHelpers.h"
#include "logdll/VQLog.h"
#include "tests/support/CapturedOutput.h"
#include "tests/support/TestMain.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QMutex>
#include <QTest>
#include <QThread>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace {

QString g_busAddress;

// Records what the desktop services were asked to open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.push_back(url); }
};

const QString kNm = "/org/freedesktop/NetworkManager";

class FakeNetworkManager : public QDBusVirtualObject {
public:
    explicit FakeNetworkManager(QObject* parent) : QDBusVirtualObject(parent) {}
    QString introspect(const QString&) const override { return QString(); }
    bool handleMessage(const QDBusMessage& m, const QDBusConnection& c) override {
        const QString path = m.path();
        QVariant result;
        if (path == kNm && m.member() == "GetDevices") {
            result = QVariant::fromValue(QList<QDBusObjectPath>{
                QDBusObjectPath(kNm + "/Devices/1"), QDBusObjectPath(kNm + "/Devices/2"),
                QDBusObjectPath(kNm + "/Devices/3")});
        } else if (path == kNm + "/Devices/2" && m.member() == "GetAllAccessPoints") {
            QList<QDBusObjectPath> aps;
            for (int i = 1; i <= 4; ++i) aps << QDBusObjectPath(kNm + "/AccessPoint/" + QString::number(i));
            result = QVariant::fromValue(aps);
        } else if (m.member() == "Get" && m.arguments().size() == 2) {
            const QString prop = m.arguments().at(1).toString();
            static const std::map<QString, QVariant> props = {
                {kNm + "/Devices/1 DeviceType", QVariant::fromValue(1u)},  // Ethernet
                {kNm + "/Devices/2 DeviceType", QVariant::fromValue(2u)},  // Wi-Fi
                {kNm + "/Devices/3 DeviceType", QVariant::fromValue(14u)},
                {kNm + "/Devices/2 ActiveAccessPoint", QVariant::fromValue(QDBusObjectPath(kNm + "/AccessPoint/3"))},
                {kNm + "/AccessPoint/1 Ssid", QByteArray("Home")},
                {kNm + "/AccessPoint/2 Ssid", QByteArray()},  // hidden network
                {kNm + "/AccessPoint/3 Ssid", QByteArray("Caf\xc3\xa9 5G")},
                {kNm + "/AccessPoint/4 Ssid", QByteArray("Home")},
            };
            auto it = props.find(path + " " + prop);
            if (it != props.end()) result = QVariant::fromValue(QDBusVariant(it->second));
        }
        c.send(result.isValid() ? m.createReply(result) : m.createErrorReply(QDBusError::UnknownMethod, "no such call"));
        return true;
    }
};

class FakeFileManager : public QDBusVirtualObject {
public:
    explicit FakeFileManager(QObject* parent) : QDBusVirtualObject(parent) {}
    QString introspect(const QString&) const override { return QString(); }
    bool handleMessage(const QDBusMessage& m, const QDBusConnection& c) override {
        if (m.member() != "ShowItems") return false;
        {
            QMutexLocker lock(&mutex);
            shown += m.arguments().value(0).toStringList();
        }
        c.send(m.createReply());
        return true;
    }
    QStringList take() {
        QMutexLocker lock(&mutex);
        QStringList s = shown;
        shown.clear();
        return s;
    }
    QMutex mutex;
    QStringList shown;
};

// The services run on their own thread, as a separate process would, so that the client's
// blocking calls can be answered.
class Services : public QObject {
public:
    // children, so that they move to the services' thread with their parent
    FakeNetworkManager nm{this};
    FakeFileManager fm{this};
    void Run(const std::function<void()>& f) { QMetaObject::invokeMethod(this, f, Qt::BlockingQueuedConnection); }
    bool Start() {
        bool ok = false;
        Run([&] {
            QDBusConnection bus = QDBusConnection::connectToBus(g_busAddress, "services");
            ok = bus.isConnected() && bus.registerVirtualObject(kNm, &nm, QDBusConnection::SubPath) &&
                 bus.registerVirtualObject("/org/freedesktop/FileManager1", &fm);
        });
        return ok;
    }
    bool Own(const QString& name, bool own) {
        bool ok = false;
        Run([&] {
            QDBusConnection bus("services");
            ok = own ? bus.registerService(name) : bus.unregisterService(name);
        });
        return ok;
    }
};

class DesktopHelpersTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        thread = new QThread;
        services = new Services;
        services->moveToThread(thread);
        thread->start();
        ASSERT_TRUE(services->Start());
    }
    static void TearDownTestSuite() {
        services->Run([] { QDBusConnection::disconnectFromBus("services"); });
        thread->quit();
        thread->wait();
        delete services;
        delete thread;
    }
    void SetUp() override {
        for (const char* scheme : {"http", "https", "file", "ftp", "javascript", "mailto", "smb"})
            QDesktopServices::setUrlHandler(scheme, &recorder, "open");
    }
    void TearDown() override {
        for (const char* scheme : {"http", "https", "file", "ftp", "javascript", "mailto", "smb"})
            QDesktopServices::unsetUrlHandler(scheme);
    }
    static QThread* thread;
    static Services* services;
    UrlRecorder recorder;
};
QThread* DesktopHelpersTest::thread = nullptr;
Services* DesktopHelpersTest::services = nullptr;

TEST_F(DesktopHelpersTest, OpenUrlOpensOnlyWebAddresses) {
    const std::pair<const char*, bool> cases[] = {
        {"https://shop.example.com/buy?plan=1", true},
        {"http://example.com", true},
        {"HTTPS://EXAMPLE.COM/Path", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.com/file", false},
        {"mailto:someone@example.com", false},
        {"smb://server/share", false},
        {"/usr/bin/xterm", false},
        {"http:///no-host", false},
        {"", false},
    };
    for (const auto& [text, opens] : cases) {
        recorder.opened.clear();
        const QUrl url(QString::fromLatin1(text));
        EXPECT_EQ(OpenUrl(url), opens) << text;
        if (opens) {
            ASSERT_EQ(recorder.opened.size(), 1) << text;
            EXPECT_EQ(recorder.opened.front(), url);
        } else {
            EXPECT_TRUE(recorder.opened.isEmpty()) << text;
        }
    }
}

// A web address no browser takes is told through the installed notice, once; a refused address
// and an opened one are not.
TEST_F(DesktopHelpersTest, AWebAddressNoBrowserOpensIsTold) {
    QList<QUrl> told;
    SetUnopenedAddressNotice([&](const QUrl& url, EUnopened why) {
        told << url;
        EXPECT_EQ(why, EUnopened::NoProgram) << url.toString().toStdString();
    });
    const QUrl page("https://shop.example.com/buy?plan=1");
    EXPECT_TRUE(OpenUrl(page));  // the recorder stands in for the browser
    EXPECT_FALSE(OpenUrl(QUrl("file:///etc/passwd")));
    EXPECT_TRUE(told.isEmpty());

    // no browser: no handler, nothing on the search path, no browser setting
    QDesktopServices::unsetUrlHandler("https");
    QTemporaryDir nothing;
    const QByteArray path = qgetenv("PATH"), browser = qgetenv("BROWSER"), preferred = qgetenv("DEFAULT_BROWSER");
    qputenv("PATH", nothing.path().toLocal8Bit());
    qunsetenv("BROWSER");
    qunsetenv("DEFAULT_BROWSER");
    EXPECT_FALSE(OpenUrl(page));
    EXPECT_FALSE(OpenUrl(QUrl("ftp://example.com/file")));
    qputenv("PATH", path);
    if (!browser.isNull()) qputenv("BROWSER", browser);
    if (!preferred.isNull()) qputenv("DEFAULT_BROWSER", preferred);
    EXPECT_EQ(told, QList<QUrl>{page});
    EXPECT_EQ(recorder.opened.size(), 1);

    // a folder no file manager opens (none on the bus, none found) is told with its address
    told.clear();
    QDesktopServices::unsetUrlHandler("file");
    qputenv("PATH", nothing.path().toLocal8Bit());
    ShowFileInExplorer("/tmp/omd videos/clip 1.mp4");
    EXPECT_TRUE(omdtest::WaitFor([&] { return !told.isEmpty(); }));
    qputenv("PATH", path);
    EXPECT_EQ(told, QList<QUrl>{QUrl::fromLocalFile("/tmp/omd videos")});

    // without a notice the failure is only logged
    SetUnopenedAddressNotice(nullptr);
    qputenv("PATH", nothing.path().toLocal8Bit());
    EXPECT_FALSE(OpenUrl(page));
    qputenv("PATH", path);
    EXPECT_EQ(told.size(), 1);
}

// A stand-in for the desktop's opener while it lives: a script named xdg-open with the given
// body, first on the search path. With no body there is no opener at all on the search path.
class StandInOpener {
public:
    explicit StandInOpener(const QByteArray& body) : m_path(qgetenv("PATH")) {
        if (body.isNull()) {
            qputenv("PATH", m_folder.path().toLocal8Bit());
            return;
        }
        QFile script(m_folder.path() + "/xdg-open");
        if (script.open(QIODevice::WriteOnly)) script.write("#!/bin/sh\n" + body);
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", m_folder.path().toLocal8Bit() + ":" + m_path);
    }
    ~StandInOpener() { qputenv("PATH", m_path); }

private:
    QTemporaryDir m_folder;
    QByteArray m_path;
};

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Whether the process pid runs: not a process that was ended and not yet collected.
bool Running(pid_t pid) {
    const QByteArray text = ReadFile(QString("/proc/%1/stat").arg(pid));
    const int paren = text.lastIndexOf(')');
    return paren > 0 && text.mid(paren + 2, 1) != "Z";
}

// The opener was counted as opening whatever it was given once it started; it then found no
// browser, exited with a failure, nothing was shown, and what it wrote went to the program's
// terminal. Now its failure, or no opener at all, is told, each as what it is (the notice said
// that no browser was found when the opener had failed); what it writes goes to the log.
TEST_F(DesktopHelpersTest, TheOpenersFailureIsToldAndWhatItWritesIsLogged) {
    InstallDesktopOpener();
    QList<QUrl> told;
    QList<EUnopened> reasons;
    SetUnopenedAddressNotice([&](const QUrl& url, EUnopened why) {
        told << url;
        reasons << why;
    });
    LogInit(GetLogDirPath().toStdWString());
    const QString log = GetLogDirPath() + "OMDeskClient.log";
    const QUrl page("https://shop.example.com/buy?plan=1");
    const QUrl folder = QUrl::fromLocalFile("/tmp/omd videos");
    const QByteArray writes = "echo \"opening $1\"\necho \"xdg-open: no method available for opening '$1'\" >&2\n";
    struct Case {
        const char* what;
        QByteArray opener;
        QUrl url;
        bool told;
        EUnopened why;
    };
    const Case cases[] = {
        {"fails", writes + "exit 3\n", page, true, EUnopened::OpenerFailed},
        {"opens", writes + "exit 0\n", page, false, {}},
        {"fails for a folder", writes + "exit 3\n", folder, true, EUnopened::OpenerFailed},
        {"opens a folder", writes + "exit 0\n", folder, false, {}},
        {"none", QByteArray(), page, true, EUnopened::NoProgram},
    };
    // the program's temporary files go to a folder of this test's own
    QTemporaryDir temporaries;
    const QByteArray temporaryFolder = qgetenv("TMPDIR");
    qputenv("TMPDIR", temporaries.path().toLocal8Bit());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        told.clear();
        reasons.clear();
        QFile::remove(log);
        StandInOpener opener(c.opener);
        const QString out = omdtest::DataRoot() + "/stdout.txt", err = omdtest::DataRoot() + "/stderr.txt";
        std::string terminal;
        bool ended = false;
        {
            omdtest::CapturedOutput captureOut(1, out.toStdString()), captureErr(2, err.toStdString());
            if (c.url.isLocalFile())
                ShowFileInExplorer(c.url.toLocalFile() + "/clip 1.mp4");  // no file manager on the bus
            else
                OpenUrl(c.url);
            // the opener's end is logged, the failure told after it
            ended = omdtest::WaitFor([&] {
                const QByteArray text = ReadFile(log);
                return text.contains("xdg-open done") || text.contains("xdg-open failed") ||
                       text.contains("no xdg-open");
            });
            if (c.told) omdtest::WaitFor([&] { return !told.isEmpty(); });
            omdtest::Settle();
            terminal = captureOut.Release() + captureErr.Release();
        }
        EXPECT_TRUE(ended);
        EXPECT_EQ(terminal, "");
        EXPECT_EQ(told, c.told ? QList<QUrl>{c.url} : QList<QUrl>{});
        EXPECT_EQ(reasons, c.told ? QList<EUnopened>{c.why} : QList<EUnopened>{});
        const QByteArray text = ReadFile(log);
        // the address as the log writes addresses, without its query
        EXPECT_FALSE(text.contains("plan=1")) << text.toStdString();
        // nothing of the opener's output is left in the temporary folder
        EXPECT_EQ(QDir(temporaries.path()).entryList({"omd-opener-*"}, QDir::Files | QDir::Hidden), QStringList());
        if (!c.opener.isNull()) {
            const QByteArray given =
                c.url.isLocalFile() ? c.url.toLocalFile().toUtf8() : c.url.adjusted(QUrl::RemoveQuery).toEncoded();
            EXPECT_TRUE(text.contains("xdg-open: opening " + given)) << text.toStdString();
            EXPECT_TRUE(text.contains("xdg-open: xdg-open: no method available for opening '" + given + "'"))
                << text.toStdString();
        }
    }
    if (temporaryFolder.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", temporaryFolder);
    SetUnopenedAddressNotice(nullptr);
}

// Runs a child of this program that opens a page through the installed opener and ends at once
// (DesktopOpenerChild.DISABLED_OpenAndEnd); the stand-in opener is told pidFile in
// OMD_OPENER_PID_FILE. False when the child did not end.
bool RunOpenerChild(QProcess& child, const QString& pidFile) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("OMD_OPENER_PID_FILE", pidFile);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests", "--gtest_filter=DesktopOpenerChild.DISABLED_OpenAndEnd"});
    return child.waitForFinished(omdtest::ScaledTimeout(60000));
}

// The program ends while an opener still runs (one that keeps a browser in the foreground): it
// neither waits for the opener nor ends it, and says nothing on its terminal. A child run of
// this program opens a page and ends as soon as the stand-in runs.
TEST_F(DesktopHelpersTest, TheProgramEndsWithoutWaitingForOrEndingARunningOpener) {
    const QString pidFile = omdtest::DataRoot() + "/opener.pid";
    QFile::remove(pidFile);
    // Once the program has ended, the stand-in writes a line, as a browser kept in the
    // foreground does: its output must still have somewhere to go (a pipe without its reader
    // ends the writer with SIGPIPE).
    const QString lateFile = pidFile + ".late";
    QFile::remove(lateFile);
    StandInOpener opener(
        "echo $$ > \"$OMD_OPENER_PID_FILE\"\n"
        "while [ -e \"$OMD_OPENER_PID_FILE\" ]; do sleep 0.05; done\n"
        "echo a late line\n"
        "echo written > \"$OMD_OPENER_PID_FILE.late\"\n"
        "exec sleep 3600\n");
    QProcess child;
    // the stand-in sleeps for an hour: a child that waited for it would not end here
    ASSERT_TRUE(RunOpenerChild(child, pidFile));
    const pid_t pid = static_cast<pid_t>(ReadFile(pidFile).trimmed().toLong());
    ASSERT_GT(pid, 0);
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
    EXPECT_EQ(child.readAllStandardError().toStdString(), "");
    QFile::remove(pidFile);  // the program has ended: the stand-in writes its late line
    EXPECT_TRUE(omdtest::WaitFor([&] { return QFile::exists(lateFile); }, omdtest::ScaledTimeout(60000)));
    EXPECT_TRUE(Running(pid)) << ReadFile(QString("/proc/%1/stat").arg(pid)).toStdString();
    kill(pid, SIGTERM);
}

// The write calls the process pid has made, failed ones included (-1: no such process).
qint64 WriteCalls(pid_t pid) {
    for (const QByteArray& line : ReadFile(QString("/proc/%1/io").arg(pid)).split('\n'))
        if (line.startsWith("syscw:")) return line.mid(6).trimmed().toLongLong();
    return -1;
}

// What the standard output of the process pid goes to holds: a file's size, or the bytes queued
// in a pipe (-1: neither, or no such process).
qint64 HeldByOutput(pid_t pid) {
    const QByteArray output = QString("/proc/%1/fd/1").arg(pid).toLocal8Bit();
    struct stat info {};
    if (stat(output.constData(), &info) != 0) return -1;
    if (S_ISREG(info.st_mode)) return info.st_size;
    if (!S_ISFIFO(info.st_mode)) return -1;
    const int pipe = open(output.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (pipe < 0) return -1;
    int queued = 0;
    const int rc = ioctl(pipe, FIONREAD, &queued);
    close(pipe);
    return rc == 0 ? queued : -1;
}

// A program the opener leaves running (a browser it started) keeps writing into the output it
// inherited after the program has ended. That grew without bound (a file that had lost its
// name); now it holds no more than a pipe can, and the writer is not ended by writing into it.
// The stand-in leaves a writer that writes flat out and ignores every failed write, and exits.
TEST_F(DesktopHelpersTest, WhatAProgramLeftRunningByTheOpenerWritesStaysBounded) {
    const QString pidFile = omdtest::DataRoot() + "/writer.pid";
    QFile::remove(pidFile);
    StandInOpener opener(
        "line=$(printf '%01000d' 0)\n"
        "(while :; do echo \"$line\" || :; done) &\n"
        "echo $! > \"$OMD_OPENER_PID_FILE\"\n"
        "exit 0\n");
    pid_t writer = 0;
    const auto endWriter = qScopeGuard([&] {
        if (writer > 0) kill(writer, SIGKILL);
    });
    QProcess child;
    ASSERT_TRUE(RunOpenerChild(child, pidFile));
    writer = static_cast<pid_t>(ReadFile(pidFile).trimmed().toLong());
    ASSERT_GT(writer, 0);
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
    // a second after the program ended, and some thousands of writes (4 MB and more, had they
    // all gone through)
    QElapsedTimer sinceTheEnd;
    sinceTheEnd.start();
    const qint64 writesAtTheEnd = WriteCalls(writer);
    EXPECT_TRUE(omdtest::WaitFor(
        [&] {
            const qint64 writes = WriteCalls(writer);
            return writes < 0 || !Running(writer) ||
                   (sinceTheEnd.elapsed() >= 1000 && writes >= writesAtTheEnd + 4000);
        },
        omdtest::ScaledTimeout(60000)));
    EXPECT_TRUE(Running(writer)) << ReadFile(QString("/proc/%1/stat").arg(writer)).toStdString();
    const qint64 held = HeldByOutput(writer);
    EXPECT_GE(held, 0);
    EXPECT_LE(held, 1024 * 1024);
}

TEST_F(DesktopHelpersTest, BuyPageOpensTheStoredRegionsShop) {
    qputenv("OMDESK_CLOUD_WEB_BASE_EU", "https://eu-shop.example.com/web");
    ReloadServiceBaseSettings();
    CLocationLanguageMgr::GetInstance()->SetCurLocation(1);  // a European region
    recorder.opened.clear();
    EXPECT_TRUE(OpenCloudStorageBuyPage());
    ASSERT_EQ(recorder.opened.size(), 1);
    EXPECT_EQ(recorder.opened.front().host(), "eu-shop.example.com");
    qunsetenv("OMDESK_CLOUD_WEB_BASE_EU");
    ReloadServiceBaseSettings();
}

TEST_F(DesktopHelpersTest, ShowFileSelectsItInTheFileManagerOrOpensItsFolder) {
    const QString file = "/tmp/omd videos/clip 1.mp4";

    // no file manager on the bus: the folder is opened instead
    ShowFileInExplorer(file);
    EXPECT_TRUE(omdtest::WaitFor([&] { return !recorder.opened.isEmpty(); }));
    ASSERT_EQ(recorder.opened.size(), 1);
    EXPECT_EQ(recorder.opened.front(), QUrl::fromLocalFile("/tmp/omd videos"));

    recorder.opened.clear();
    ASSERT_TRUE(services->Own("org.freedesktop.FileManager1", true));
    ShowFileInExplorer(file);
    QStringList shown;
    EXPECT_TRUE(omdtest::WaitFor([&] { return !(shown = services->fm.take()).isEmpty(); }));
    EXPECT_EQ(shown, QStringList{"file:///tmp/omd%20videos/clip%201.mp4"});
    QTest::qWait(50);  // checks that the folder is not opened as well in this time
    EXPECT_TRUE(recorder.opened.isEmpty());
    services->Own("org.freedesktop.FileManager1", false);

    ShowFileInExplorer(QString());
    QTest::qWait(50);  // checks that nothing is shown in this time
    EXPECT_TRUE(services->fm.take().isEmpty());
    EXPECT_TRUE(recorder.opened.isEmpty());
}

TEST_F(DesktopHelpersTest, WifiListPutsTheConnectedNetworkFirstAndNamesEachOnce) {
    QDBusConnection client = QDBusConnection::connectToBus(g_busAddress, "wifi-client");
    ASSERT_TRUE(client.isConnected());
    EXPECT_TRUE(GetWifiNameList(client).isEmpty()) << "no network manager yet";

    ASSERT_TRUE(services->Own("org.freedesktop.NetworkManager", true));
    EXPECT_EQ(GetWifiNameList(client), (QStringList{QString::fromUtf8("Caf\xc3\xa9 5G"), "Home"}));
    services->Own("org.freedesktop.NetworkManager", false);

    EXPECT_TRUE(GetWifiNameList(QDBusConnection("not-connected")).isEmpty());
    QDBusConnection::disconnectFromBus("wifi-client");
}

// The child run of the test above: opens a page through the opener and ends once it runs.
TEST(DesktopOpenerChild, DISABLED_OpenAndEnd) {
    InstallDesktopOpener();
    ASSERT_TRUE(OpenUrl(QUrl("https://shop.example.com/buy")));
    const QString pidFile = qEnvironmentVariable("OMD_OPENER_PID_FILE");
    ASSERT_TRUE(omdtest::WaitFor([&] { return !ReadFile(pidFile).trimmed().isEmpty(); }));
}

// Starts a private message bus for this process; its pid goes to *pid.
QString StartBus(long* pid) {
    FILE* p = popen("dbus-daemon --session --fork --print-address=1 --print-pid=1", "r");
    if (!p) return QString();
    char address[512] = {0};
    char pidText[32] = {0};
    const bool ok = fgets(address, sizeof address, p) && fgets(pidText, sizeof pidText, p);
    pclose(p);
    if (!ok) return QString();
    *pid = strtol(pidText, nullptr, 10);
    return QString::fromLatin1(address).trimmed();
}

}  // namespace

// The program runs on a private message bus of its own, stopped after the last test.
static long g_busPid = 0;
static omdtest::TestMainSetup g_main([](omdtest::TestMainOptions& o) {
    o.beforeApp = [](const QString&) {
        g_busAddress = StartBus(&g_busPid);
        if (g_busAddress.isEmpty()) {
            fprintf(stderr, "dbus-daemon could not be started\n");
            std::exit(1);
        }
        // the session bus of this process is the private one
        qputenv("DBUS_SESSION_BUS_ADDRESS", g_busAddress.toLatin1());
    };
    o.afterTests = [] {
        if (g_busPid > 0) kill(static_cast<pid_t>(g_busPid), SIGTERM);
    };
});

#include "test_desktop_helpers.moc"
