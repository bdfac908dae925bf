// How the GUI thread's event loop answers while an advertisement animation plays: a timer of the
// GUI thread ticks every 50 ms, and the longest time between two ticks is the figure
// (longest_gap_ms). Two looping GIFs of ten frames whose file gives them no delay: frames of
// 4000 x 4000 pixels (arg 4000), whose decoding would hold the GUI thread for over half a second
// a frame were it done there, and, as the control, a small GIF of 64 x 48 (arg 64), which shows
// what the machine itself gives the event loop. The goal: the
// huge animation's longest gap under 100 ms on a quiet machine, near the control's. On a loaded
// machine both grow with the scheduler's delays; the test (test_ad_picture) asserts where the
// frames are decoded instead.
//
// Each run watches for five seconds and at least four frames shown. Counters: longest_gap_ms,
// ticks, frames_shown, decoded_off_gui and decoded_on_gui (the picture's own count of where its
// frames were decoded), load_1min (the machine's load average as the run ended).
#include "auxiliary/ads/ADPicture.h"
#include "bench/QtBenchMain.h"
#include "services/stores/ADSDataMgr.h"
#include "tests/support/AnnouncedAd.h"
#include "tests/support/BandedGif.h"
#include "tests/support/PictureBomb.h"
#include "tests/support/WaitFor.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include <cstdlib>

namespace {

constexpr int kSlot = 1;  // the pause popup's

void BM_GuiGapWhileAnimating(benchmark::State& state) {
    const int side = int(state.range(0));
    const QSize size = side == 64 ? QSize(64, 48) : QSize(side, side);
    if (!omdtest::AnnounceAd(kSlot, omdtest::BandedGif(size, 10, 0))) {
        state.SkipWithError("the picture file could not be written");
        return;
    }
    qint64 longest = 0;
    int ticks = 0, shown = 0;
    CADPicture::FrameWork work;
    for (auto _ : state) {
        CADPicture picture(kSlot);
        shown = 0;
        QObject::connect(&picture, &CADPicture::signal_frameChanged, [&] { ++shown; });
        omdtest::EventLoopWatch watch(50);
        watch.Start();
        QElapsedTimer clock;
        clock.start();
        if (!picture.Load()) {
            state.SkipWithError("the picture did not load");
            return;
        }
        if (!omdtest::WaitFor([&] { return clock.elapsed() >= 5000 && shown >= 4; }, 300000)) {
            state.SkipWithError("fewer than four frames shown in five minutes");
            return;
        }
        watch.Stop();
        longest = watch.LongestGapMs();
        ticks = watch.Ticks();
        work = picture.Work();
    }
    double load[1] = {0};
    getloadavg(load, 1);
    state.counters["longest_gap_ms"] = double(longest);
    state.counters["ticks"] = ticks;
    state.counters["frames_shown"] = shown;
    state.counters["decoded_off_gui"] = work.decodedElsewhere;
    state.counters["decoded_on_gui"] = work.decodedOnGuiThread;
    state.counters["load_1min"] = load[0];
    CADSShowMgr::GetInstance()->Clear();
}

BENCHMARK(BM_GuiGapWhileAnimating)->Arg(4000)->Arg(64)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return omdbench::RunInQtApplication(argc, argv);
}
