// Cloud playback, a click on a day to the first picture on screen, against cloudsim on loopback,
// compared in the same run with ffplay's time to the first picture of the same playlist.
//
// Ours: the real cloud playback page (its day button, the calendar dialog, a press on the day,
// OK), the real playback logic, the real cloud-video requests and the real media player, with
// cloudsim serving the camera's service, days, playlists and MPEG-TS segments (720p H.264 and
// AAC, segments of 2 s). The time runs from the press on OK to the first picture of the new day
// drawn by the page's video widget (its count of drawn pictures grows). Before each click the
// day before has played to its end, so no picture of it is on its way.
//
// ffplay (/usr/bin/ffplay, SDL's dummy video and audio drivers, "-loglevel debug" with the filter
// "showinfo"): its first picture is the moment it logs the first decoded picture ("n:   0" from
// showinfo, written as the picture leaves the decoder for the picture queue, which shows it at
// once). Its time runs from the process's start to that line, minus its bare start-up (loading its
// libraries, SDL's set-up, its window): the time from the start to its line "Opening '<the
// playlist>' for reading", which FFmpeg writes as ffplay begins to open its input. Both lines come
// from the one process, so the start-up, which varies much on a loaded machine, is taken out of
// the same run it slowed.
//
// The machine is shared: one round runs ours, then (once the page's day has played to its end)
// ffplay on the same playlist, and the rounds repeat (default 7; OMD_BENCH_ROUNDS); the counters
// are medians over the rounds. `uptime` is printed before and after, and every round's figures on
// stderr with the times at which cloudsim saw each request of the click (ms after the click).
//
// Counters: ours_s, ffplay_s (net of start-up), ffplay_raw_s, ffplay_startup_s, margin_s (ffplay_s
// + 0.5 - ours_s: the target holds while it is not negative), rounds.
#include "bench/QtBenchMain.h"
#include "cloud/logic/CameraShowLogicCloudStorage.h"
#include "cloud/logic/LogicCameraShowCloudStorage.h"
#include "cloud/page/UICloudStorageWatchMain.h"
#include "camera/render/UICameraShowWidget.h"
#include "shell/calendar/UICalendarSelectValidDate.h"
#include "tests/cloudplay/CloudPlayTestSupport.h"
#include "tests/support/FakeMainWindow.h"
#include "tests/support/HlsFixtures.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kDays = 3;  // recorded days before today, clicked in turn

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void PrintUptime(const char* when) {
    QProcess uptime;
    uptime.start(QStringLiteral("uptime"), QStringList());
    uptime.waitForFinished(5000);
    std::fprintf(stderr, "uptime %s: %s", when, uptime.readAllStandardOutput().constData());
}

// Runs the event loop until done() holds (checked every millisecond) or timeoutMs passed; the
// time at which it held, ms on clock, or -1.
qint64 RunUntil(const QElapsedTimer& clock, const std::function<bool()>& done, int timeoutMs) {
    QEventLoop loop;
    qint64 at = -1;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done()) {
            at = clock.elapsed();
            loop.quit();
        }
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    poll.start(1);
    loop.exec();
    return at;
}

struct FfplayTimes {
    double startup = -1;  // process start to its opening of the input
    double first = -1;    // process start to its first decoded picture
};

// ffplay on url: seconds from its start to its opening of url and to its first decoded picture.
FfplayTimes FfplayFirstPicture(const QString& url) {
    QProcess ffplay;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SDL_VIDEODRIVER"), QStringLiteral("dummy"));
    env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
    ffplay.setProcessEnvironment(env);
    ffplay.setProcessChannelMode(QProcess::SeparateChannels);
    QByteArray err;
    QElapsedTimer clock;
    FfplayTimes times;
    const QByteArray opening = "Opening '" + url.toUtf8() + "' for reading";
    QObject::connect(&ffplay, &QProcess::readyReadStandardError, [&] {
        err += ffplay.readAllStandardError();
        if (times.startup < 0 && err.contains(opening)) times.startup = clock.elapsed() / 1000.0;
        if (times.first < 0 && err.contains("n:   0 ")) times.first = clock.elapsed() / 1000.0;
    });
    clock.start();
    ffplay.start(QStringLiteral("/usr/bin/ffplay"),
                 {"-hide_banner", "-nostats", "-loglevel", "debug", "-autoexit", "-vf", "showinfo", url});
    RunUntil(clock, [&] { return times.first >= 0 || ffplay.state() == QProcess::NotRunning; }, 30000);
    ffplay.kill();
    ffplay.waitForFinished(5000);
    if (times.first < 0 || times.startup < 0)
        std::fprintf(stderr, "ffplay gave no picture for %s:\n%s\n", qPrintable(url), err.right(2000).constData());
    return times;
}

void BM_ClickOnADayToFirstPicture(benchmark::State& state) {
    const std::string media = HlsFixtureDir(8);
    cloudplay::CloudWithRecordings cloud;
    if (media.empty() || !cloud.dir.isValid()) {
        state.SkipWithError("no media fixtures");
        return;
    }
    // One recording of two segments at noon of each of the last days, one today an hour ago.
    omdtest::WaitClearOfMidnight(3700, 0);
    const QDate today = QDate::currentDate();
    QJsonArray recordings;
    for (int d = kDays; d >= 1; --d)
        recordings.append(cloudplay::Recording(QDateTime(today.addDays(-d), QTime(12, 0)).toSecsSinceEpoch(), 2));
    recordings.append(cloudplay::Recording(QDateTime::currentSecsSinceEpoch() - 3600, 2));
    std::string error;
    if (!cloud.Start({{cloudplay::kCamera, recordings}}, media, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    CloudSimProcess& sim = *cloud.sim;
    cloudplay::SignIn();

    omdtest::FakeMainWindow window;
    omdtest::FakeMainUi mainUi(&window);
    cloudplay::FakePane pane;
    CLogicCameraShowCloudStorage requests;
    CCameraShowLogicCloudStorage logic;
    CUICloudStorageWatchMain page;
    window.Add<IUIMain>(&mainUi);
    window.Add<IUIVQVideoShowMain>(&pane);
    window.Add<IUIVQCloudStorageWatch>(&page);
    window.Add<ILogicCameraShowCloudStorageHttp>(&requests);
    window.Add<ILogicCameraShowCloudStorage>(&logic);
    logic.AttachWatchUI();
    page.AttachLogic();
    page.resize(960, 640);
    page.show();
    CUICameraShowWidget* video = page.VideoWidget();
    auto* dayButton = page.findChild<QPushButton*>(QStringLiteral("pushButton_CloudStorage_Calendar"));

    QElapsedTimer clock;
    clock.start();
    logic.StartForDevice(cloudplay::Device(cloudplay::kCamera), false);
    if (RunUntil(clock, [&] { return logic.GetState() == ILogicCameraShowCloudStorage::StateDayEnded; }, 60000) < 0) {
        state.SkipWithError("today's recording did not play to its end");
        return;
    }

    const int rounds = qMax(5, qEnvironmentVariableIntValue("OMD_BENCH_ROUNDS") ?: 7);
    std::vector<double> ours, ffplayNet, ffplayRaw, ffplayStart;
    PrintUptime("before");
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            const QDate day = today.addDays(-1 - round % kDays);
            // the calendar: a press on the day, then OK, as the user does
            const uint64_t drawnBefore = video->DrawnFrameCount();
            const int logBefore = sim.Requests().size();
            qint64 clickAt = -1;
            qint64 clickWall = 0;
            QTimer::singleShot(0, [&] {
                QTimer* poll = new QTimer;
                QObject::connect(poll, &QTimer::timeout, [&, poll] {
                    QWidget* dialog = QApplication::activeModalWidget();
                    if (!dialog || !dialog->isVisible()) return;
                    poll->stop();
                    poll->deleteLater();
                    for (auto* cell : dialog->findChildren<CUIButtonSelectValidDate*>())
                        if (cell->GetDate() == day && cell->isEnabled()) QTest::mouseClick(cell, Qt::LeftButton);
                    auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("pushButton_Ok"));
                    clickWall = QDateTime::currentMSecsSinceEpoch();
                    clickAt = clock.elapsed();
                    QTest::mouseClick(ok, Qt::LeftButton);
                });
                poll->start(5);
            });
            QTest::mouseClick(dayButton, Qt::LeftButton);  // returns when the dialog has closed
            qint64 handedAt = -1;
            const qint64 drawnAt = RunUntil(
                clock,
                [&] {
                    if (handedAt < 0 && logic.GetState() == ILogicCameraShowCloudStorage::StatePlaying &&
                        logic.GetPlayDay() == day)
                        handedAt = clock.elapsed();
                    return handedAt >= 0 && video->DrawnFrameCount() > drawnBefore;
                },
                30000);
            if (clickAt < 0 || drawnAt < 0) {
                state.SkipWithError("the clicked day showed no picture");
                break;
            }
            ours.push_back((drawnAt - clickAt) / 1000.0);
            // what cloudsim saw of the click, ms after it
            const QJsonArray log = sim.Requests();
            QString seen, playlist;
            for (int i = logBefore; i < log.size(); ++i) {
                const QJsonObject entry = log[i].toObject();
                const QString path = entry.value("path").toString();
                const QString top = path.section('/', 0, 0);
                const QString name = top == "cloudvideo" ? path.section('/', -1) : top == "cloudts" ? "ts" : path;
                seen += QStringLiteral(" %1@%2").arg(name).arg(qint64(entry.value("time").toDouble()) - clickWall);
                if (path.startsWith("cloudvideo/") && path.endsWith("index.m3u8")) playlist = path;
            }
            if (playlist.isEmpty()) {
                state.SkipWithError("no playlist was fetched");
                break;
            }
            // the page's day plays to its end; then ffplay on the same playlist
            if (RunUntil(clock, [&] { return logic.GetState() == ILogicCameraShowCloudStorage::StateDayEnded; },
                         60000) < 0) {
                state.SkipWithError("the day did not play to its end");
                break;
            }
            const FfplayTimes ff = FfplayFirstPicture(sim.ApiBaseUrl() + "/" + playlist);
            if (ff.first < 0 || ff.startup < 0) {
                state.SkipWithError("ffplay showed no picture");
                break;
            }
            ffplayRaw.push_back(ff.first);
            ffplayStart.push_back(ff.startup);
            ffplayNet.push_back(ff.first - ff.startup);
            std::fprintf(stderr, "round %d %s: ours %.3f s (to the page %.3f s) | ffplay %.3f s (%.3f - start-up %.3f)\n",
                         round, qPrintable(day.toString(Qt::ISODate)), ours.back(), (handedAt - clickAt) / 1000.0,
                         ffplayNet.back(), ff.first, ff.startup);
            std::fprintf(stderr, "  cloudsim, ms after the click:%s\n", qPrintable(seen));
        }
    }
    PrintUptime("after");
    logic.StopCloudPlay();
    const double o = Median(ours), f = Median(ffplayNet);
    state.counters["ours_s"] = o;
    state.counters["ffplay_s"] = f;
    state.counters["ffplay_raw_s"] = Median(ffplayRaw);
    state.counters["ffplay_startup_s"] = Median(ffplayStart);
    state.counters["margin_s"] = f + 0.5 - o;
    state.counters["rounds"] = double(ours.size());
}
BENCHMARK(BM_ClickOnADayToFirstPicture)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (qgetenv("DISPLAY").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("SDL_AUDIODRIVER", "dummy");
    return omdbench::RunInQtApplication(argc, argv);
}
