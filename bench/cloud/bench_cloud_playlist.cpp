// Reading cloud playlists of recordings.
//   BM_ParseDayTwice: a whole day, 8,640 entries of 10 s, as the normal and the four-times
//     playlist of one day are read one after the other.
//   BM_ParseEntries/<n>: one playlist of n entries of 10 s without a discontinuity (one long
//     section, the shape whose reading once cost the square of its length): the time grows with
//     the length (1,000,000 entries: under 2 s). Five runs each; the median counts.
//   BM_StopWhileReading: how long a reading of 1,000,000 entries goes on after its stop flag is
//     set (what closing waits for).
// The local time zone is set up as the program sets it (UseSystemTimeZoneOnce).
#include "app/common/LocalTimeZone.h"
#include "cloud/logic/CloudPlaylistParser.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <thread>

namespace {

QByteArray Playlist(int entries, double seconds, int gapEvery) {
    QByteArray text = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:10\n#EXT-X-PLAYLIST-TYPE:VOD\n";
    text.reserve(entries * 110 + 200);
    const QDateTime midnight(QDate(2026, 12, 14), QTime(0, 0));
    const QByteArray extinf = "#EXTINF:" + QByteArray::number(seconds, 'f', 3) + ",\n";
    QDate day;
    QByteArray dayText;
    for (int i = 0; i < entries; ++i) {
        if (gapEvery > 0 && i > 0 && i % gapEvery == 0) text += "#EXT-X-DISCONTINUITY\n";
        const qint64 s = qint64(i) * 10;
        if (midnight.addSecs(s).date() != day) {
            day = midnight.addSecs(s).date();
            dayText = day.toString("yyyy'Y'MM'M'dd'D'").toLatin1();
        }
        const QTime t = QTime(0, 0).addSecs(int(s % 86400));
        text += extinf;
        text += "https://cloud.example/v/DEMO-TNP-000001-ABCDE/" + dayText + t.toString("hh'H'mm'M'ss").toLatin1() +
                "S00_10.ts\n";
    }
    return text + "#EXT-X-ENDLIST\n";
}

// The playlists are made once per size.
const QByteArray& PlaylistOf(int entries) {
    static std::map<int, QByteArray> made;
    auto it = made.find(entries);
    if (it == made.end()) it = made.emplace(entries, Playlist(entries, 10.0, 0)).first;
    return it->second;
}

void BM_ParseDayTwice(benchmark::State& state) {
    const QByteArray normal = Playlist(8640, 10.0, 60);
    const QByteArray fast = Playlist(8640, 2.5, 60);
    for (auto _ : state) {
        CloudStorageRuns runs, fastRuns;
        QVector<CloudStoragePart> parts, fastParts;
        ParseCloudPlaylist(normal, &runs, &parts);
        ParseCloudPlaylist(fast, &fastRuns, &fastParts);
        benchmark::DoNotOptimize(parts.size() + fastParts.size());
    }
    state.counters["entries"] = 2 * 8640;
}
BENCHMARK(BM_ParseDayTwice)->Unit(benchmark::kMillisecond);

void BM_ParseEntries(benchmark::State& state) {
    const int entries = int(state.range(0));
    const QByteArray& body = PlaylistOf(entries);
    int read = 0;
    for (auto _ : state) {
        CloudStorageRuns runs;
        QVector<CloudStoragePart> parts;
        ParseCloudPlaylist(body, &runs, &parts);
        read = 0;
        for (const CloudStoragePart& part : parts) read += part.size();
        benchmark::DoNotOptimize(runs.size());
    }
    if (read != entries) state.SkipWithError("not every entry was read");
    state.counters["entries"] = entries;
    state.counters["MB"] = double(body.size()) / 1e6;
}
BENCHMARK(BM_ParseEntries)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_StopWhileReading(benchmark::State& state) {
    const QByteArray& body = PlaylistOf(1000000);
    double worstMs = 0;
    for (auto _ : state) {
        std::atomic_bool stop{false};
        std::thread reader([&] {
            CloudStorageRuns runs;
            QVector<CloudStoragePart> parts;
            ParseCloudPlaylist(body, &runs, &parts, &stop);
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const auto at = std::chrono::steady_clock::now();
        stop = true;
        reader.join();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - at).count();
        worstMs = std::max(worstMs, ms);
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["worst_ms"] = worstMs;
}
BENCHMARK(BM_StopWhileReading)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace

// The program's setting of the local time zone (app/main.cpp) before anything runs.
int main(int argc, char** argv) {
    UseSystemTimeZoneOnce();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
