// Nine-camera soak of the camera sessions: the adapter and the engine (decoding included) with
// nine open grid cells against tools/camsim, every camera's session dropped every 20 s and camsim
// restarted twice. Reports, for every drop and restart, whether each camera streamed again
// within 10 s of being back, and resident memory against its level after the first minute.
//
//   soak_nine_cameras [--minutes 10] [--drop-every 20] [--restarts 2] [--sample-every 0]
//
// --sample-every N prints, every N seconds, resident memory, the malloc heap's in-use and free
// bytes (mallinfo2) and the thread count, to tell live growth from fragmentation.
#include "app/startup/MallocTuning.h"
#include "logdll/VQLog.h"
#include "tests/adapter/AdapterTestSupport.h"
#include "tests/support/DemoSimulators.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <map>
#include <string>
#include <vector>

using namespace adapter_test;

namespace {

// Returns the VmRSS figure in KB from /proc/self/status: atol skips the blanks after the
// six-character prefix and stops at the unit, so "VmRSS:   123456 kB" gives 123456. It returns 0
// when the line is absent, and main also uses 0 to mean that no baseline has been taken yet.
long residentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

// Same scan as residentKb, for the "Threads:" line, whose prefix is eight characters long.
int threadCount() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Threads:", 0) == 0) return std::atoi(line.c_str() + 8);
    return 0;
}

// The heap in use (uordblks) rising points to live growth; free heap (fordblks) rising while the
// in-use figure stays flat points to fragmentation. Seconds are truncated, so 1999 ms prints as 1
// s.
void printSample(qint64 ms) {
    const struct mallinfo2 m = mallinfo2();
    std::printf("sample %4lld s: rss %ld KB, heap in use %zu KB, heap free %zu KB, mmapped %zu KB, threads %d\n",
                ms / 1000, residentKb(), m.uordblks / 1024, m.fordblks / 1024, m.hblkhd / 1024, threadCount());
    // Flushed so that each sample shows up when it is taken, even when stdout is piped.
    std::fflush(stdout);
}

// Runs the Qt event loop for at least ms milliseconds, so that queued work from the engine and
// adapter gets delivered. Each pass is capped at 20 ms plus a 5 ms sleep, so the call can run
// about 25 ms over.
void pump(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

// One record per drop or restart, checked on every pass of the main loop until all its cameras
// have recovered.
struct Outage {
    std::string what;  // "drop" or "restart"
    qint64 backAtMs;   // when the camera was back
    std::map<QString, qint64> recoveredMs;  // first new frame after backAtMs, -1 none yet
    // Each camera's frame count at backAtMs; recovery is measured from this count.
    std::map<QString, int> framesAtBack;
};

}  // namespace

int main(int argc, char** argv) {
    TuneMallocForCameraThreads();
    int minutes = 10, dropEvery = 20, restarts = 2, sampleEvery = 0;
    // Arguments are read in flag-value pairs. An unknown flag is skipped together with its value,
    // and a flag with no value is ignored. A non-numeric value becomes 0: --drop-every 0 drops on
    // every pass, and --sample-every 0 turns sampling off.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--minutes")) minutes = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--drop-every")) dropEvery = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--restarts")) restarts = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--sample-every")) sampleEvery = std::atoi(argv[i + 1]);
    }
    // The environment is set before QApplication is built, so the run's data goes to a directory
    // that is removed on exit and no display is needed.
    QTemporaryDir root;
    qputenv("XDG_DATA_HOME", root.path().toLocal8Bit());
    qputenv("OMDESK_LOG_BASE", "http://127.0.0.1:9");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString logs = root.path() + "/logs/";
    QDir().mkpath(logs);
    LogInit(logs.toStdWString());

    DemoSimulators sims;
    std::string error;
    if (!sims.Start(&error)) {
        std::fprintf(stderr, "simulators: %s\n", error.c_str());
        return 1;
    }
    const std::string rendezvous = sims.cameras.rendezvous();
    // The rendezvous port alone, the text after the last colon (for example "host:32100" gives
    // "32100"). It is passed back to camsim on restart so the cameras come back on the same port.
    const std::string rendezvousPort = rendezvous.substr(rendezvous.rfind(':') + 1);
    DemoSimulators::SignInDemoUser();
    std::unique_ptr<pbase::VideoEngine> video;
    auto engine = DemoSimulators::MakeEngine(video);
    FakeShowMgr views;
    auto adapter = std::make_unique<CPBaseCameraStateMgr>(engine.get());
    engine->setHandler(adapter.get());

    // The demo cameras as the cloud names them, and camsim's ids for the drops.
    const std::vector<std::pair<QString, std::string>> cameras = {
        {"DEMO-TNP-000001-ABCDE", "DEMO-TNP-000001-ABCDE"}, {"DEMO-TNP-000002-FGHIJ", "DEMO-TNP-000002-FGHIJ"},
        {"DEMO-TNP-000003-KLMNO", "DEMO-TNP-000003-KLMNO"}, {"DEMO-TNP-000004-PQRST", "DEMO-TNP-000004-PQRST"},
        {"DEMOIOTC00000001UVWX", "DEMOIOTC00000001UVWX"},   {"DEMOIOTC00000002YZAB", "DEMOIOTC00000002YZAB"},
        {"TNPDEMO-000007-KLMNO", "TNPDEMO-000007-KLMNO"},   {"demotnp00000008cdef", "DEMO-TNP-000008-CDEFG"},
        {"DEMOIOTC00000009HIJK", "DEMOIOTC00000009HIJK"}};
    DeviceInfoMap map;
    for (const auto& c : cameras) {
        STRU_DEVICE_INFO d;
        d.uid = c.first;
        d.name = c.first;
        d.wakeup = c.first == "DEMO-TNP-000003-KLMNO";  // the battery camera sleeps between sessions
        map[c.first] = d;
    }
    // The device list is replaced and committed before the adapter reads it, and 3 s of events let
    // it settle before any view opens.
    CVQUserInfoMgr* session = CVQUserInfoMgr::GetInstance();
    session->ClearPendingDevices();
    session->AddPendingDevices(map);
    session->CommitPendingDevices();
    adapter->UpdateDeviceList();
    pump(3000);
    std::map<QString, OpenView*> open;
    for (const auto& c : cameras) {
        open[c.first] = views.Open(c.first, false);
        adapter->StartVideo(&open[c.first]->param, 2);
    }

    QElapsedTimer clock;
    clock.start();
    const qint64 total = qint64(minutes) * 60000;
    std::vector<qint64> restartAt;
    // Restarts are spread evenly over the run and shifted by 10 s. For example, 10 minutes with 2
    // restarts gives 210 s and 410 s; 0 restarts gives none.
    for (int r = 1; r <= restarts; ++r) restartAt.push_back(total * r / (restarts + 1) + 10000);
    size_t nextRestart = 0;
    qint64 nextDrop = dropEvery * 1000;
    // baseline is taken on the first pass at or after 60 s. peak is tracked only from then on, so
    // start-up allocation does not count.
    long baseline = 0;
    long peak = 0;
    std::vector<Outage> outages;
    std::map<QString, bool> everStreamed;
    qint64 nextSample = 0;

    // Starts a new outage with every camera unrecovered and a snapshot of each camera's current
    // frame count.
    auto markBack = [&](const std::string& what) {
        Outage o{what, clock.elapsed(), {}, {}};
        for (const auto& c : cameras) {
            o.recoveredMs[c.first] = -1;
            o.framesAtBack[c.first] = open[c.first]->logic.frames.load();
        }
        outages.push_back(o);
    };

    while (clock.elapsed() < total) {
        pump(200);
        const qint64 now = clock.elapsed();
        // Checks happen once per pass, so recovery times are rounded up to the pass length of
        // about 200 ms.
        for (auto& o : outages)
            for (const auto& c : cameras) {
                if (o.recoveredMs[c.first] >= 0) continue;
                // Two new pictures after the camera came back: it streams again.
                if (open[c.first]->logic.frames.load() >= o.framesAtBack[c.first] + 2)
                    o.recoveredMs[c.first] = now - o.backAtMs;
            }
        for (const auto& c : cameras)
            if (open[c.first]->logic.frames.load() > 0) everStreamed[c.first] = true;
        if (baseline == 0 && now >= 60000) baseline = residentKb();
        if (baseline) peak = std::max(peak, residentKb());
        // nextSample grows by fixed steps rather than from now, so samples keep their schedule. A
        // late pass is followed by catch-up samples, one per pass.
        if (sampleEvery > 0 && now >= nextSample) {
            printSample(now);
            nextSample += sampleEvery * 1000;
        }
        // A restart takes priority over a drop that falls due in the same pass. The outage is
        // marked only after camsim is running again, so the 2 s downtime is not counted, and the
        // next drop is rescheduled one full interval after the restart.
        if (nextRestart < restartAt.size() && now >= restartAt[nextRestart]) {
            ++nextRestart;
            sims.cameras.stop();
            pump(2000);  // the cameras are down for two seconds
            if (!sims.cameras.start(std::string(OMD_SOURCE_DIR) + "/tools/camsim/data/demo.json",
                                    {"--rendezvous-port", rendezvousPort})) {
                std::fprintf(stderr, "camsim did not come back: %s\n", sims.cameras.error().c_str());
                return 1;
            }
            markBack("restart");
            nextDrop = clock.elapsed() + dropEvery * 1000;
        } else if (now >= nextDrop) {
            // camsim is addressed by its own id, the second field, which for one camera differs
            // from the name the cloud uses.
            for (const auto& c : cameras) sims.cameras.control("drop " + c.second);
            markBack("drop");
            // Advancing from the previous due time keeps drops on a fixed grid rather than letting
            // them drift with pass length.
            nextDrop += dropEvery * 1000;
        }
    }
    const long end = residentKb();

    std::printf("soak: %d min, %d cameras, sessions dropped every %d s, camsim restarted %d times\n", minutes,
                int(cameras.size()), dropEvery, restarts);
    int late = 0, counted = 0;
    std::map<QString, int> lateOf;
    // A camera that never streamed is reported separately instead of as late. An outage that
    // begins within the last 10 s is skipped because its window did not finish.
    for (const auto& o : outages)
        for (const auto& c : cameras) {
            if (!everStreamed[c.first]) continue;
            if (o.backAtMs + 10000 > total) continue;  // too close to the end to judge
            ++counted;
            const qint64 ms = o.recoveredMs.at(c.first);
            // -1 means no two new frames were seen before the run ended.
            if (ms < 0 || ms > 10000) {
                ++late;
                ++lateOf[c.first];
                std::printf("  late: %s after %s at %lld s: %s\n", c.first.toUtf8().constData(), o.what.c_str(),
                            o.backAtMs / 1000, ms < 0 ? "never" : (std::to_string(ms) + " ms").c_str());
            }
        }
    for (const auto& c : cameras)
        if (!everStreamed[c.first]) std::printf("  never streamed: %s\n", c.first.toUtf8().constData());
    std::printf("recoveries within 10 s: %d of %d (%zu outages)\n", counted - late, counted, outages.size());
    // With no baseline (a run shorter than one minute), the change prints as 0.0.
    std::printf("resident: after 1 min %ld KB, end %ld KB (%+.1f %%), peak %ld KB\n", baseline, end,
                baseline ? 100.0 * (end - baseline) / baseline : 0.0, peak);
    // The views and adapter are torn down before the engine the adapter was handed, and the video
    // engine goes last.
    views.CloseAll();
    adapter->UnInit();
    adapter.reset();
    engine.reset();
    video.reset();
    // Exit 0 when every counted recovery was in time, 2 when any was late, and 1 earlier when the
    // simulators failed.
    return late == 0 ? 0 : 2;
}
