// The alert store on a six-day cache of 5000 alerts and 2000 watched marks: inserting one page
// of 100 alerts, and the list query of one day (one watched lookup per row). Argument 0: the
// plain statements (no transaction, no index); 1: a transaction per page and an index on the
// marks' (deviceId, time, type). Both files must answer the day query alike.
#include "alertmsg/logic/LogicAlertMsgDatabase.h"
#include "app/paths/DataPaths.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QSqlQuery>
#include <QVariant>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// Alert i is spaced kDays*86000u/kAlerts = 516000/5000 = 103 s (integer division) after alert i-1,
// so alert 4999 lands 514897 s (about 5.96 days) after the base.
const int kAlerts = 5000, kMarks = 2000, kDays = 6;
const QStringList kCameras = {"CAM-A", "CAM-B", "CAM-C", "CAM-D"};

STRU_ALERTMSG_HTTP_INFO Alert(int i, uint base) {
    STRU_ALERTMSG_HTTP_INFO a;
    // Devices cycle through the four cameras and types run 1 to 9, so each camera gets every
    // fourth alert.
    a.deviceId = kCameras[i % kCameras.size()];
    a.type = 1 + i % 9;
    a.time = a.timeOriginal = base + static_cast<uint>(i) * (kDays * 86000u / kAlerts);
    a.msg = QStringLiteral("Motion detected");
    a.videoUrl = QStringLiteral("https://media.example/clip/%1?Expires=9999999999").arg(i);
    a.videoExpire = 4000000000u;
    a.videoImageUrl = QStringLiteral("https://media.example/pic/%1/0,https://media.example/pic/%1/1").arg(i);
    a.video_pwd = QStringLiteral("VideoKey0123456789");
    a.pic_pwd = QStringLiteral("PicKeyA0123456789,PicKeyB0123456789");
    return a;
}

struct Cache {
    std::unique_ptr<CLogicAlertMsgDatabase> store;
    qint64 user = 0;
    QDate day;
};

// Index 0 holds the plain cache and index 1 the tuned one, matching the benchmarks' argument
// state.range(0).
Cache* g_cache[2] = {nullptr, nullptr};

// Fills the user's file with the cache under the given tuning.
Cache* MakeCache(qint64 user, bool tuned) {
    // The tuning is set before the store is built and filled, so the page inserts and the marks
    // table below are made under it.
    CLogicAlertMsgDatabase::SetTuning({tuned, tuned});
    auto* cache = new Cache;
    cache->store = std::make_unique<CLogicAlertMsgDatabase>();
    cache->user = user;
    // Starting an hour after the purge instant keeps the first alerts from being purged; the query
    // day is three days later, in the middle of the six-day span.
    const uint base = CLogicAlertMsgDatabase::PurgeInstant() + 3600;
    cache->day = QDateTime::fromSecsSinceEpoch(base + 3 * 86400).date();
    cache->store->slot_updatetotalGetNew(0, user, 0);  // file, table, purge
    // 50 pages of 100 alerts give the 5000 rows.
    for (int page = 0; page < kAlerts / 100; ++page) {
        QList<STRU_ALERTMSG_HTTP_INFO> records;
        for (int i = 0; i < 100; ++i) records << Alert(page * 100 + i, base);
        cache->store->InsertRecords(QStringLiteral("alarm_om"), records, 0);
    }
    // Marking one alert makes the store create the marks table before the raw inserts below write
    // to it.
    cache->store->slot_SetAlertMsgWatched(kCameras[0], base, 1, user);  // the table (and index)
    cache->store->SetUserFile(user);
    cache->store->Open();
    QSqlDatabase& db = *cache->store->Connection();
    // One transaction for all 2000 marks in both caches, so filling the cache takes the same path
    // under either tuning.
    db.transaction();
    QSqlQuery query(db);
    query.prepare(QStringLiteral("insert into alarm_list_read_new(id,deviceId,type,time) values (null,?,?,?)"));
    for (int i = 0; i < kMarks; ++i) {
        // Marks copy alerts 0, 2, 4 … 3998, so every other alert of the first 4000 counts as
        // watched.
        const STRU_ALERTMSG_HTTP_INFO a = Alert(i * 2, base);
        query.addBindValue(a.deviceId);
        query.addBindValue(QString::number(a.type));
        query.addBindValue(QString::number(a.time));
        query.exec();
    }
    db.commit();
    cache->store->Close();
    return cache;
}

typeAlertMsgInfo DayList(Cache* cache) {
    typeAlertMsgInfo result;
    // The lambda fills result only if the signal fires before slot_GetAllAlertMsgList returns;
    // otherwise an empty list comes back.
    QObject::connect(cache->store.get(), &CLogicAlertMsgDatabase::signal_OnGetAllAlertMsgListResult,
                     [&result](const typeAlertMsgInfo& list) { result = list; });
    cache->store->slot_GetAllAlertMsgList(kCameras, {}, {0}, cache->day, cache->user);
    // Dropping every receiver of the signal keeps the lambda's reference to the local result from
    // outliving this call.
    QObject::disconnect(cache->store.get(), &CLogicAlertMsgDatabase::signal_OnGetAllAlertMsgListResult, nullptr, nullptr);
    return result;
}

void BM_PageInsert(benchmark::State& state) {
    Cache* cache = g_cache[state.range(0)];
    CLogicAlertMsgDatabase::SetTuning({state.range(0) == 1, state.range(0) == 1});
    QList<STRU_ALERTMSG_HTTP_INFO> page;
    // The page is built once outside the timed loop, an hour past the purge instant, so only the
    // insert is measured.
    for (int i = 0; i < 100; ++i) page << Alert(i, CLogicAlertMsgDatabase::PurgeInstant() + 7200);
    cache->store->slot_updateonedayDatabase(1, cache->day, cache->user, 0);  // alarm_qj_one, empty
    int n = 0;
    for (auto _ : state) {
        cache->store->InsertRecords(QStringLiteral("alarm_qj_one"), page, 0);
        // Every 20 pages (2000 rows) the day table is emptied with timing paused, so the table
        // never holds more than 2000 rows.
        if (++n % 20 == 0) {
            state.PauseTiming();
            cache->store->slot_updateonedayDatabase(1, cache->day, cache->user, 0);
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations() * 100);
}

void BM_DayQuery(benchmark::State& state) {
    Cache* cache = g_cache[state.range(0)];
    size_t rows = 0;
    // rows keeps the size from the last iteration only.
    for (auto _ : state) rows = DayList(cache).size();
    state.counters["rows"] = static_cast<double>(rows);
}

BENCHMARK(BM_PageInsert)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DayQuery)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir root;
    // Pointing XDG_DATA_HOME at a temporary directory before QCoreApplication exists keeps the
    // users' files out of the real data directory; it is removed when root goes out of scope.
    qputenv("XDG_DATA_HOME", root.path().toLocal8Bit());
    QCoreApplication app(argc, argv);
    g_cache[0] = MakeCache(1, false);
    g_cache[1] = MakeCache(2, true);
    // the two forms must give the same answer
    const typeAlertMsgInfo plain = DayList(g_cache[0]), tuned = DayList(g_cache[1]);
    // An empty answer counts as a mismatch, so two empty results cannot pass the check.
    bool same = plain.size() == tuned.size() && !plain.isEmpty();
    for (int i = 0; same && i < plain.size(); ++i)
        same = plain[i].deviceId == tuned[i].deviceId && plain[i].time == tuned[i].time &&
               plain[i].type == tuned[i].type && plain[i].watched == tuned[i].watched;
    if (!same) {
        std::fprintf(stderr, "the plain and the tuned cache answer differently\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (Cache* c : g_cache) delete c;
    return 0;
}
