// The real program reports its launch and its login page to the analytics service once the
// login window is up, and still ends promptly.
#include "tests/analytics/AnalyticsTestSupport.h"
#include "tests/support/PrivateDataRoot.h"

#include <QDir>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include <signal.h>

namespace {

// The fixture adds nothing of its own. The program runs in its own process, so the fixed clock and
// the fake host do not reach it; what this test uses is the simulator and its request log.
class AnalyticsProgramTest : public AnalyticsSimTest {};

TEST_F(AnalyticsProgramTest, LaunchEventsReachTheServiceOfTheRegion) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // The program gets a private data root and the offscreen platform. The API and log bases both
    // point at the simulator, so its analytics requests end up in the log that Requests() reads.
    QProcessEnvironment env = omdtest::PrivateProgramEnvironment(root.path(), "offscreen");
    env.insert("OMDESK_API_BASE", sim_->BaseUrl());
    env.insert("OMDESK_LOG_BASE", sim_->BaseUrl());

    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QString::fromLocal8Bit(qgetenv("OMD_BINARY_DIR")) + "/bin/OMDeskClient", QStringList());
    ASSERT_TRUE(program.waitForStarted(10000));
    // Three requests are awaited, one for each record name compared below.
    EXPECT_TRUE(WaitForRequests(3, 30000));

    QStringList names;
    for (const QJsonValue& entry : Requests()) {
        EXPECT_EQ(entry.toObject().value("status").toInt(), 200) << entry.toObject().value("code").toString().toStdString();
        const QJsonObject data = QJsonDocument::fromJson(Item(entry.toObject(), "data").toUtf8()).object();
        for (const QJsonValue& record : data.value("data").toArray()) names << record.toObject().value("c").toString();
    }
    // Requests may overtake each other, so the names are sorted before the comparison.
    names.sort();
    EXPECT_EQ(names, QStringList({"AppLaunch", "PCSystemInfo", "ShowLoginPage"}));

    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    EXPECT_TRUE(program.waitForFinished(omdtest::ScaledTimeout(10000)));
    if (program.state() != QProcess::NotRunning) {
        program.kill();
        program.waitForFinished(5000);
    }
}

}  // namespace
