// The SD-card timeline over a month of clips (about 10,000 ranges): stepping, the lookup a
// seek makes, the day queries of the calendar and the ruler's layout for one paint.
#include <benchmark/benchmark.h>

#include "liveview/timeline/SDCardTimeline.h"

namespace {

// One clip of 2 to 5 minutes every 4 minutes 20 s, from 1 June 2026 00:00 local time.
SDCardRecordMap MonthMap() {
    SDCardRecordMap map;
    const QDateTime start(QDate(2026, 6, 1), QTime(0, 0));
    for (int i = 0; i < 10000; ++i) map.insert(start.addSecs(qint64(i) * 260), 120 + (i * 37) % 180);
    return map;
}

// Indexed once, as the bar does when a list arrives.
const SDCardRecordIndex& MonthOfClips() {
    static const SDCardRecordIndex records(MonthMap());
    return records;
}

void BM_IndexAList(benchmark::State& state) {
    const SDCardRecordMap map = MonthMap();
    for (auto _ : state) benchmark::DoNotOptimize(SDCardRecordIndex(map).size());
}
BENCHMARK(BM_IndexAList);

const QDateTime kMiddle(QDate(2026, 6, 15), QTime(12, 0));

void BM_StepTimeForward(benchmark::State& state) {
    const SDCardRecordIndex& records = MonthOfClips();
    for (auto _ : state) benchmark::DoNotOptimize(StepTime(records, kMiddle, true, 1800));
}
BENCHMARK(BM_StepTimeForward);

void BM_StepTimeBackward(benchmark::State& state) {
    const SDCardRecordIndex& records = MonthOfClips();
    for (auto _ : state) benchmark::DoNotOptimize(StepTime(records, kMiddle, false, 1800));
}
BENCHMARK(BM_StepTimeBackward);

void BM_ContainsAtASeek(benchmark::State& state) {
    const SDCardRecordIndex& records = MonthOfClips();
    for (auto _ : state) benchmark::DoNotOptimize(SDCardContains(records, kMiddle));
}
BENCHMARK(BM_ContainsAtASeek);

void BM_DayQueries(benchmark::State& state) {
    const SDCardRecordIndex& records = MonthOfClips();
    for (auto _ : state) {
        benchmark::DoNotOptimize(SDCardFirstRecordTimeOfDay(records, QDate(2026, 6, 20)));
        benchmark::DoNotOptimize(SDCardRecordedSecondsOfDay(records, QDate(2026, 6, 20)));
    }
}
BENCHMARK(BM_DayQueries);

void BM_RecordDates(benchmark::State& state) {
    const SDCardRecordIndex& records = MonthOfClips();
    for (auto _ : state) {
        std::set<QDate> dates;
        SDCardRecordDates(records, dates);
        benchmark::DoNotOptimize(dates.size());
    }
}
BENCHMARK(BM_RecordDates);

void BM_RulerLayout(benchmark::State& state) {
    const SDCardRecordIndex& records = MonthOfClips();
    const int scale = int(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(LayoutSDCardRuler(records, kMiddle, scale, 800, 34).ranges.size());
}
BENCHMARK(BM_RulerLayout)->DenseRange(0, 3);

}  // namespace

BENCHMARK_MAIN();
