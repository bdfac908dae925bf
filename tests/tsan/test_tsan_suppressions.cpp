// Every ThreadSanitizer suppression file of the project (tests/*/tsan.supp) must leave a race of
// ours reported: a planted race between a worker thread and a timer's function on the Qt event
// loop (tsan_planted_race) is run with each file and must be reported, naming the function on the
// event loop. A file with an entry that names a whole library, or a function that every event
// loop runs through, hides it and fails here.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStringList>

namespace {

struct Outcome {
    bool finished = false;
    int exitCode = 0;
    QString report;
};

Outcome RunPlanted(const QString& suppressions) {
    QProcess helper;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QString options = QStringLiteral("halt_on_error=1 exitcode=66");
    if (!suppressions.isEmpty()) options += QStringLiteral(" suppressions=") + suppressions;
    env.insert(QStringLiteral("TSAN_OPTIONS"), options);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    helper.setProcessEnvironment(env);
    helper.start(QStringLiteral(OMD_PLANTED_RACE), QStringList());
    Outcome outcome;
    outcome.finished = helper.waitForFinished(240000);
    outcome.exitCode = helper.exitCode();
    outcome.report = QString::fromLocal8Bit(helper.readAllStandardError());
    return outcome;
}

QStringList SuppressionFiles() {
    QStringList files;
    QDirIterator it(QStringLiteral(OMD_SOURCE_DIR "/tests"), {QStringLiteral("tsan.supp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) files << it.next();
    files.sort();
    return files;
}

TEST(TsanSuppressions, ThePlantedRaceIsReportedWithoutSuppressions) {
    const Outcome outcome = RunPlanted(QString());
    ASSERT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.exitCode, 66) << outcome.report.toStdString();
    EXPECT_TRUE(outcome.report.contains(QStringLiteral("ThreadSanitizer: data race"))) << outcome.report.toStdString();
}

TEST(TsanSuppressions, EveryFileLeavesThePlantedRaceReported) {
    const QStringList files = SuppressionFiles();
    ASSERT_GE(files.size(), 9);
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        const Outcome outcome = RunPlanted(file);
        ASSERT_TRUE(outcome.finished);
        EXPECT_EQ(outcome.exitCode, 66) << outcome.report.toStdString();
        EXPECT_TRUE(outcome.report.contains(QStringLiteral("ThreadSanitizer: data race")))
            << outcome.report.toStdString();
        // the side on the event loop is named: the report is the planted one
        EXPECT_TRUE(outcome.report.contains(QStringLiteral("planted_race.cpp"))) << outcome.report.toStdString();
    }
}

// An entry that slipped onto the end of a comment line is silently dropped by the checker (a lost
// Qt Core entry made Qt's own event queue show up as our race, now and then).
TEST(TsanSuppressions, EveryEntryStandsOnALineOfItsOwn) {
    const QRegularExpression entry(QStringLiteral("\\b(race|race_top|called_from_lib|thread|mutex|signal|deadlock):\\S"));
    for (const QString& path : SuppressionFiles()) {
        SCOPED_TRACE(path.toStdString());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
        int number = 0;
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            ++number;
            if (line.startsWith(QLatin1Char('#'))) {
                EXPECT_FALSE(entry.match(line).hasMatch()) << "line " << number << ": " << line.toStdString();
            }
        }
    }
}

}  // namespace
