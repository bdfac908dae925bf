// The real program keeps the user's camera groups: OMDeskClient is started against the
// simulators with a remembered sign-in, finds the groups saved by earlier runs, still has them
// after a restart, and ends with exit code 0 without touching the file, also when asked to quit
// while it is still starting.
#include "app/paths/DataPaths.h"
#include "services/session/VQUserInfoMgr.h"
#include "services/stores/CameraGroupMgr.h"
#include "services/stores/LoginDatStore.h"
#include "tests/support/CloudSimProcess.h"
#include "tests/support/PrivateDataRoot.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <signal.h>

namespace {

const qint64 kDemoUser = 1234;

QTemporaryDir* g_root = nullptr;

QStringList GroupNamesOnDisk() {
    CCameraGroupMgr store;
    store.Load();
    QList<STRU_CAMERA_GROUP> groups;
    store.GetGroupsByName(QString(), &groups);
    QStringList names;
    for (const STRU_CAMERA_GROUP& g : groups) names << g.name;
    return names;
}

class ProgramGroups : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        cloud_ = new CloudSimProcess;
        std::string error;
        ASSERT_TRUE(cloud_->Start(&error)) << error;
    }
    static void TearDownTestSuite() {
        delete cloud_;
        cloud_ = nullptr;
    }

    void SetUp() override {
        // The demo user signed in with "Keep me logged in" during an earlier run.
        STRU_VQ_USER_INFO user;
        user.userid = kDemoUser;
        user.token = L"demoToken0123456789abcdef";
        user.token_secret = L"demoSecret0123456789abcdef";
        user.email = L"demo@example.com";
        CVQUserInfoMgr::GetInstance()->SetVQUserInfo(user);
        ASSERT_TRUE(SaveLoginDatVQ(user));
        WriteSetIni("LastLoginType", "vq");
        WriteSetIni("LastLoginTime", QString::number(QDateTime::currentMSecsSinceEpoch()));
        QFile::remove(GetCameraGroupsPath(kDemoUser));
    }

    // Runs the program until it has signed in and read the groups; then asks it to quit the way
    // the desktop does and returns the number of groups it reported, -1 when it never did.
    int RunProgramOnce(int* exitCode) { return RunProgramUntil("camera groups of the user: ", exitCode); }

    // Runs the program until its log holds `mark`, then sends it the desktop's SIGTERM. Answers
    // the number after the mark (-1 when the mark never came).
    int RunProgramUntil(const QString& mark, int* exitCode) {
        const QString log = GetLogDirPath() + "OMDeskClient.log";
        QFile::remove(log);
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("OMDESK_API_BASE", cloud_->ApiBaseUrl());
        env.insert("OMDESK_LOG_BASE", cloud_->ApiBaseUrl());
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QString::fromLocal8Bit(qgetenv("OMD_BINARY_DIR")) + "/bin/OMDeskClient", QStringList());
        EXPECT_TRUE(program.waitForStarted(10000));
        int reported = -1;
        omdtest::WaitFor([&] {
            QFile file(log);
            if (file.open(QIODevice::ReadOnly)) {
                const QString text = QString::fromUtf8(file.readAll());
                const int at = text.indexOf(mark);
                if (at >= 0) reported = qMax(0, text.mid(at + mark.size()).section('\n', 0, 0).trimmed().toInt());
            }
            return reported >= 0 || program.state() != QProcess::Running;
        }, 60000);
        ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
        EXPECT_TRUE(program.waitForFinished(omdtest::ScaledTimeout(30000)));
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(5000);
        }
        *exitCode = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : 128 + SIGKILL;
        return reported;
    }

    static inline CloudSimProcess* cloud_ = nullptr;
};

TEST_F(ProgramGroups, GroupsSavedEarlierAreLoadedAtSignInAndKeptAcrossRestarts) {
    // Two groups made in an earlier run.
    CCameraGroupMgr earlier;
    earlier.AddGroup("Garden", 0, {{0, "DEMO-TNP-000001-ABCDE"}});
    earlier.AddGroup("Porch", 1, {{0, "TNPDEMO-000007-KLMNO"}, {1, "DEMO-TNP-000001-ABCDE"}});
    ASSERT_EQ(GroupNamesOnDisk(), QStringList({"Garden", "Porch"}));

    int exitCode = -1;
    EXPECT_EQ(RunProgramOnce(&exitCode), 2);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(GroupNamesOnDisk(), QStringList({"Garden", "Porch"}));

    // One more, then a second start still finds all three.
    CCameraGroupMgr later;
    later.Load();
    later.AddGroup("Attic", 0, {{0, "TNPDEMO-000007-KLMNO"}});
    EXPECT_EQ(RunProgramOnce(&exitCode), 3);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(GroupNamesOnDisk(), QStringList({"Garden", "Porch", "Attic"}));
}

// A log-out while the program is still starting (signed in by itself, its main frame being built)
// closes it the ordinary way: the groups file is still whole and the program says it stopped.
TEST_F(ProgramGroups, AQuitSignalDuringStartUpClosesTheProgramNormally) {
    CCameraGroupMgr earlier;
    earlier.AddGroup("Garden", 0, {{0, "DEMO-TNP-000001-ABCDE"}});
    int exitCode = -1;
    EXPECT_EQ(RunProgramUntil("client starting", &exitCode), 0);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(GroupNamesOnDisk(), QStringList({"Garden"}));
    QFile file(GetLogDirPath() + "OMDeskClient.log");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("client stopped, result=0"));
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir root;
    g_root = &root;
    omdtest::UsePrivateDataRoot(root.path());
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

