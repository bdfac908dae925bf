// Start-up and shutdown of the real program: single instance, activation, clean exit, the
// libraries it opens only on first use.
#include "tests/support/PrivateDataRoot.h"
#include "tests/support/TestMain.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <elf.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstring>

namespace {

QString program() { return QString::fromLocal8Bit(qgetenv("OMD_BINARY_DIR")) + "/bin/OMDeskClient"; }

// The libraries an ELF file names as needed (its DT_NEEDED entries); empty when it cannot be read.
QStringList NeededLibraries(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray elf = f.readAll();
    auto at = [&](quint64 offset, quint64 size) { return offset + size <= quint64(elf.size()); };
    Elf64_Ehdr eh;
    if (!at(0, sizeof eh)) return {};
    std::memcpy(&eh, elf.constData(), sizeof eh);
    if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64) return {};
    auto section = [&](quint64 i, Elf64_Shdr* sh) {
        const quint64 off = eh.e_shoff + i * sizeof(Elf64_Shdr);
        if (i >= eh.e_shnum || !at(off, sizeof(Elf64_Shdr))) return false;
        std::memcpy(sh, elf.constData() + off, sizeof(Elf64_Shdr));
        return at(sh->sh_offset, sh->sh_size);
    };
    QStringList needed;
    for (quint64 i = 0; i < eh.e_shnum; ++i) {
        Elf64_Shdr dyn, str;
        if (!section(i, &dyn) || dyn.sh_type != SHT_DYNAMIC || !section(dyn.sh_link, &str)) continue;
        for (quint64 d = 0; d + sizeof(Elf64_Dyn) <= dyn.sh_size; d += sizeof(Elf64_Dyn)) {
            Elf64_Dyn entry;
            std::memcpy(&entry, elf.constData() + dyn.sh_offset + d, sizeof entry);
            if (entry.d_tag == DT_NULL) break;
            if (entry.d_tag == DT_NEEDED && entry.d_un.d_val < str.sh_size)
                needed << QString::fromLatin1(elf.constData() + str.sh_offset + entry.d_un.d_val);
        }
    }
    return needed;
}

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        env = omdtest::PrivateProgramEnvironment(root.path(), "offscreen");
    }
    void TearDown() override {
        for (QProcess* p : procs) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
            delete p;
        }
    }
    QProcess* start() {
        auto* p = new QProcess;
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedChannels);
        p->start(program(), QStringList());
        procs.push_back(p);
        return p;
    }
    QString logText() const {
        QFile f(root.path() + "/tmp/OMDeskClient/logs/OMDeskClient.log");
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    bool waitForLog(const QString& text, int ms) {
        return omdtest::WaitFor([&] { return logText().contains(text); }, ms);
    }
    QTemporaryDir root;
    QProcessEnvironment env;
    std::vector<QProcess*> procs;
};

}  // namespace

TEST_F(StartupTest, SecondCopyActivatesFirstAndExitsZero) {
    QProcess* first = start();
    ASSERT_TRUE(waitForLog("main window shown", 60000)) << logText().toStdString();

    QProcess* second = start();
    ASSERT_TRUE(second->waitForFinished(omdtest::ScaledTimeout(60000)));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_TRUE(waitForLog("activation message, enabled=1", 30000)) << logText().toStdString();
    EXPECT_EQ(logText().count("client starting"), 1);  // the second copy wrote no line

    // a polite stop closes the window and ends the event loop with 0
    ::kill(static_cast<pid_t>(first->processId()), SIGTERM);
    ASSERT_TRUE(first->waitForFinished(omdtest::ScaledTimeout(60000)));
    EXPECT_EQ(first->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first->exitCode(), 0);
    EXPECT_TRUE(logText().contains("client stopped, result=0"));

    // with the first copy gone, a new start is a first copy again
    QProcess* third = start();
    omdtest::WaitFor([&] { return logText().count("main window shown") >= 2 || third->state() == QProcess::NotRunning; });
    ASSERT_EQ(logText().count("main window shown"), 2) << logText().toStdString();
    EXPECT_NE(third->state(), QProcess::NotRunning);
    ::kill(static_cast<pid_t>(third->processId()), SIGTERM);
    ASSERT_TRUE(third->waitForFinished(omdtest::ScaledTimeout(60000)));
    EXPECT_EQ(third->exitCode(), 0);
}

TEST_F(StartupTest, SecondCopyWithoutAWindowGivesUpAfterThreeRounds) {
    // hold the lock as a first copy that has not built its window yet
    const QString dir = root.path() + "/run/OMDeskClient";
    QDir().mkpath(dir);
    const QByteArray lock = QFile::encodeName(dir + "/__VQClient__MainProcess__");
    int fd = open(lock.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);

    QProcess* second = start();
    QElapsedTimer t;
    t.start();
    ASSERT_TRUE(second->waitForFinished(omdtest::ScaledTimeout(60000)));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_GE(t.elapsed(), 5500);
    EXPECT_FALSE(QFile::exists(root.path() + "/tmp/OMDeskClient/logs/OMDeskClient.log"));
    close(fd);
}

// FFmpeg, SDL2 and the C libraries that only sign-in, the camera engine and the cloud pages call
// come through stand-ins and are opened on first use: the program does not need them to start.
TEST(StartupLibraries, TheProgramStartsWithoutTheLibrariesItOpensOnFirstUse) {
    const QStringList needed = NeededLibraries(program());
    ASSERT_TRUE(needed.contains("libQt5Widgets.so.5")) << needed.join(' ').toStdString();
    for (const char* lazy : {"libavcodec", "libavformat", "libavutil", "libswscale", "libswresample", "libSDL2",
                             "libcrypto", "libcjson", "libqrencode", "libyuv", "libfaad"})
        for (const QString& lib : needed)
            EXPECT_FALSE(lib.startsWith(lazy + QString(".")) || lib.startsWith(lazy + QString("-")))
                << lib.toStdString();
}

static omdtest::TestMainSetup g_main([](omdtest::TestMainOptions& o) { o.makeApp = omdtest::MakeApp<QCoreApplication>; });
