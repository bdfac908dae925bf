// Reading a whole day of cloud recordings: 8,640 entries of 10 s, as the normal and the
// four-times playlist of one day are read one after the other on the GUI thread.
#include "cloud/logic/CloudPlaylistParser.h"

#include <benchmark/benchmark.h>

namespace {

QByteArray DayPlaylist(int entries, double seconds, int gapEvery) {
    QByteArray text = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:10\n#EXT-X-PLAYLIST-TYPE:VOD\n";
    const QDateTime midnight(QDate(2026, 12, 14), QTime(0, 0));
    for (int i = 0; i < entries; ++i) {
        if (gapEvery > 0 && i > 0 && i % gapEvery == 0) text += "#EXT-X-DISCONTINUITY\n";
        const QDateTime t = midnight.addSecs(qint64(i) * 10);
        text += "#EXTINF:" + QByteArray::number(seconds, 'f', 3) + ",\n";
        text += "https://cloud.example/v/DEMO-TNP-000001-ABCDE/" +
                t.toString("yyyy'Y'MM'M'dd'D'hh'H'mm'M'ss").toLatin1() + "S00_10.ts\n";
    }
    return text + "#EXT-X-ENDLIST\n";
}

void BM_ParseDayTwice(benchmark::State& state) {
    const QByteArray normal = DayPlaylist(8640, 10.0, 60);
    const QByteArray fast = DayPlaylist(8640, 2.5, 60);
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

}  // namespace

BENCHMARK_MAIN();
