// A cloud download of a one-hour window (1,800 segments of 2 s of 720p video and sound) from
// cloudsim through the download manager, the cloud-video requests and the HLS downloader, with
// the process's resident memory sampled every second while it runs.
//
// Counters: seconds (wall time of the whole download), file_MB, MBps, rss_start_MB (before the
// download), rss_peak_MB (highest sample), rss_first_quarter_MB and rss_last_quarter_MB (mean of
// the samples of the first and the last quarter of the run), rss_growth_MB (last quarter minus
// first quarter: flat memory keeps this near 0). The samples themselves are printed on stderr
// ("rss_samples_MB: ...").
#include "cloud/logic/CloudStorageDownloadMgr.h"
#include "cloud/logic/LogicCameraShowCloudStorage.h"
#include "app/paths/DataPaths.h"
#include "bench/BenchSupport.h"
#include "bench/QtBenchMain.h"
#include "tests/cloudplay/CloudPlayTestSupport.h"
#include "tests/support/FakeMainWindow.h"
#include "tests/support/HlsFixtures.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>
#include <vector>

namespace {

const int kSegments = 1800;  // one hour of 2-second segments

double Mb(long kb) { return double(kb) / 1024.0; }

double Mean(const std::vector<double>& v, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += v[i];
    return to > from ? sum / double(to - from) : 0;
}

void BM_DownloadOneHourWindow(benchmark::State& state) {
    const std::string media = HlsFixtureDir(8);
    cloudplay::CloudWithRecordings cloud;
    if (media.empty() || !cloud.dir.isValid()) {
        state.SkipWithError("no media fixtures");
        return;
    }
    // One recording of an hour for the camera, ending ten minutes ago.
    const qint64 start = QDateTime::currentSecsSinceEpoch() - 600 - 2 * kSegments;
    std::string error;
    if (!cloud.Start({{cloudplay::kCamera, QJsonArray{cloudplay::Recording(start, kSegments)}}}, media, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    cloudplay::SignIn();
    WriteSetIni("CloudStorageVideoSavePath", cloud.dir.path());

    omdtest::FakeMainWindow window;
    cloudplay::FakePane pane;
    CLogicCameraShowCloudStorage requests;
    window.Add<IUIVQVideoShowMain>(&pane);
    window.Add<ILogicCameraShowCloudStorageHttp>(&requests);
    CCloudStorageDownloadMgr* mgr = CCloudStorageDownloadMgr::GetInstance();
    mgr->LoadAndResume();

    const STRU_CLOUDSTORAGEDOWNLOAD_KEY key{cloudplay::kCamera, uint(start - 1), uint(start + 2 * kSegments - 1)};
    for (auto _ : state) {
        const double rssStart = Mb(omdbench::statusKb("VmRSS:"));
        std::vector<double> samples;
        QTimer sampler;
        QObject::connect(&sampler, &QTimer::timeout,
                         [&] { samples.push_back(Mb(omdbench::statusKb("VmRSS:"))); });
        QEventLoop loop;
        uint finalState = 0;
        QObject::connect(mgr, &CCloudStorageDownloadMgr::signal_downloadItemCacheChagne, &loop,
                         [&](const STRU_CLOUDSTORAGEDOWNLOAD_CACHE& record) {
                             if (record.key != key) return;
                             if (record.state == STRU_CLOUDSTORAGEDOWNLOAD_CACHE::StateFinished ||
                                 record.state == STRU_CLOUDSTORAGEDOWNLOAD_CACHE::StateStopped) {
                                 finalState = record.state;
                                 loop.quit();
                             }
                         });
        QElapsedTimer clock;
        clock.start();
        sampler.start(1000);
        mgr->AddDownload(key, QString(), 2 * kSegments);
        loop.exec();
        sampler.stop();
        const double seconds = clock.elapsed() / 1000.0;
        STRU_CLOUDSTORAGEDOWNLOAD_CACHE record;
        mgr->GetDownloadRecord(key, &record);
        const double fileMb = double(QFileInfo(record.filePath).size()) / (1024.0 * 1024.0);
        if (finalState != STRU_CLOUDSTORAGEDOWNLOAD_CACHE::StateFinished) state.SkipWithError("the download failed");
        QFile::remove(record.filePath);
        mgr->ClearFinishedDownloads();

        const size_t n = samples.size(), quarter = qMax<size_t>(1, n / 4);
        double peak = rssStart;
        std::fprintf(stderr, "rss_samples_MB:");
        for (double s : samples) {
            peak = qMax(peak, s);
            std::fprintf(stderr, " %.1f", s);
        }
        std::fprintf(stderr, "\n");
        state.counters["seconds"] = seconds;
        state.counters["file_MB"] = fileMb;
        state.counters["MBps"] = seconds > 0 ? fileMb / seconds : 0;
        state.counters["rss_start_MB"] = rssStart;
        state.counters["rss_peak_MB"] = peak;
        state.counters["rss_first_quarter_MB"] = n ? Mean(samples, 0, quarter) : 0;
        state.counters["rss_last_quarter_MB"] = n ? Mean(samples, n - quarter, n) : 0;
        state.counters["rss_growth_MB"] = n ? Mean(samples, n - quarter, n) - Mean(samples, 0, quarter) : 0;
        state.counters["samples"] = double(n);
    }
    mgr->SaveAndStopAll();
}
BENCHMARK(BM_DownloadOneHourWindow)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return omdbench::RunInQtApplication(argc, argv);
}
