// Cloud playback over large days: where playback starts (a walk over a day of 10,000 entries),
// a step of the ruler over a day of 10,000 recordings, and painting the ruler over 30 days of
// recordings at each zoom level.
#include "cloud/logic/CameraShowLogicCloudStorage.h"
#include "cloud/timeline/CameraShowCloudStorageControl.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPixmap>

namespace {

const QDate kDay(2026, 3, 5);

// No player is opened: the walk and the state change are measured.
class QuietLogic : public CCameraShowLogicCloudStorage {
protected:
    void OpenPlayer(const QString&, int, float) override {}
};

QuietLogic* DayLogic(int entries) {
    static QuietLogic* logic = nullptr;
    if (logic) return logic;
    logic = new QuietLogic();
    STRU_DEVICE_INFO device;
    device.uid = QStringLiteral("DEMO-TNP-000001-ABCDE");
    logic->StartForDevice(device, false);
    CloudStoragePlaylistUrls urls;
    urls[0].url = QStringLiteral("http://127.0.0.1/day/index.m3u8");
    logic->OnV5CloudVideosResult(device.uid, true, urls, 0, 0, 0, 0);
    STRU_CLOUDSTORAGE_M3U8_INFO info;
    info.url = urls[0].url;
    // groups of 100 entries of 8 s with a gap after each group
    const QDateTime midnight(kDay, QTime(0, 0));
    float offset = 0;
    for (int g = 0; g < entries / 100; ++g) {
        CloudStoragePart part;
        for (int i = 0; i < 100; ++i) {
            const QDateTime at = midnight.addSecs(qint64(g) * 860 + i * 8);
            part.insert(at, STRU_CLOUDSTORAGE_M3U8_SEGMENT{offset, 8, at.toMSecsSinceEpoch()});
            offset += 8;
        }
        info.runs.insert(midnight.addSecs(qint64(g) * 860), 800);
        info.parts.append(part);
    }
    logic->OnCloudVideosM3U8Result(device.uid, true, {info});
    return logic;
}

void BM_PlayFromEndOfDay(benchmark::State& state) {
    QuietLogic* logic = DayLogic(10000);
    const QDateTime late(kDay, QTime(23, 59, 0));
    for (auto _ : state) logic->SeekToTime(late);  // the whole day is walked
}
BENCHMARK(BM_PlayFromEndOfDay)->Unit(benchmark::kMillisecond);

void BM_PlayFromMidday(benchmark::State& state) {
    QuietLogic* logic = DayLogic(10000);
    const QDateTime noon(kDay, QTime(12, 0, 3));
    for (auto _ : state) logic->SeekToTime(noon);
}
BENCHMARK(BM_PlayFromMidday)->Unit(benchmark::kMillisecond);

CCameraShowCloudStorageControl* Ruler() {
    static CCameraShowCloudStorageControl* control = nullptr;
    if (control) return control;
    control = new CCameraShowCloudStorageControl();
    control->resize(900, 64);
    // 30 days, each with 400 recordings of 2 minutes every 3.6 minutes
    for (int d = 0; d < 30; ++d) {
        const QDate day = kDay.addDays(-d);
        CloudStorageRuns runs;
        for (int i = 0; i < 400; ++i) runs.insert(QDateTime(day, QTime(0, 0)).addSecs(i * 216), 120u);
        control->SetDayRecords(day, &runs);
    }
    return control;
}

void BM_StepOverADayOf10000Recordings(benchmark::State& state) {
    static CCameraShowCloudStorageControl* control = [] {
        auto* c = new CCameraShowCloudStorageControl();
        CloudStorageRuns runs;
        for (int i = 0; i < 10000; ++i) runs.insert(QDateTime(kDay, QTime(0, 0)).addSecs(qint64(i) * 8), 4u);
        c->SetDayRecords(kDay, &runs);
        return c;
    }();
    const qint64 end = QDateTime(kDay, QTime(23, 59)).toSecsSinceEpoch();
    const qint64 start = QDateTime(kDay, QTime(0, 0)).toSecsSinceEpoch();
    for (auto _ : state) {
        // the worst cases: every recording is looked at
        benchmark::DoNotOptimize(control->StepTime(end, true, 300));
        benchmark::DoNotOptimize(control->StepTime(start, false, 300));
    }
}
BENCHMARK(BM_StepOverADayOf10000Recordings)->Unit(benchmark::kMicrosecond);

void BM_PaintRulerOver30Days(benchmark::State& state) {
    CCameraShowCloudStorageControl* control = Ruler();
    while (control->GetZoomIndex() > 0) control->slot_btnClickLarge();
    for (int i = 0; i < state.range(0); ++i) control->slot_btnClickSmall();
    control->SetCursorTime(QDateTime(kDay.addDays(-15), QTime(12, 0)), true);
    QPixmap target(control->Ruler()->size());
    for (auto _ : state) control->Ruler()->render(&target);
    state.SetLabel(QStringLiteral("%1 s per pixel").arg(control->Scale()).toStdString());
}
BENCHMARK(BM_PaintRulerOver30Days)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
