// Posting work to camera threads: one word through a message loop, and a camera command
// from the facade to a P2P engine.

#include "tests/pbase/PBaseFakes.h"

#include <benchmark/benchmark.h>

using namespace pbase;
using namespace pbase_test;

namespace {

// Posts a batch of words and waits until the loop has taken the last one.
void BM_MessageLoopRoundTrip(benchmark::State& state) {
    std::mutex m;
    std::condition_variable cv;
    uintptr_t last = 0;
    PBThreadWindows* thread = createThread(
        [&](void*, uintptr_t word) {
            std::lock_guard<std::mutex> lk(m);
            last = word;
            cv.notify_all();
            return true;
        },
        nullptr, "CAMERA_THREAD");
    thread->start(true);
    const int batch = static_cast<int>(state.range(0));
    uintptr_t next = 0;
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i) thread->postMessage(++next);
        std::unique_lock<std::mutex> lk(m);
        cv.wait(lk, [&] { return last == next; });
    }
    state.SetItemsProcessed(state.iterations() * batch);
    thread->stop(-1);
    delete thread;
}
BENCHMARK(BM_MessageLoopRoundTrip)->Arg(1)->Arg(64);

// A command posted through the facade until the engine has sent it, 64 at a time.
void BM_CommandThroughFacade(benchmark::State& state) {
    FakeWorld world;
    world.add("cam", 0);
    for (auto _ : state) {
        for (int i = 0; i < 64; ++i) world.pb->sendCmd4002("cam", i, nullptr);
        world.drain("cam");
        state.PauseTiming();
        world.engine(0).clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_CommandThroughFacade);

}  // namespace

BENCHMARK_MAIN();
