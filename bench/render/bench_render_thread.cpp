// CPU share of the video widget's OpenGL render thread when there is little to draw: a still
// picture, and a frame whose surface cannot be made (20000 x 2 pixels), where the thread must
// sleep between its tries rather than spin. Reported as the render thread's own CPU seconds per
// second of wall time over each run (cpu_share; the goal for the failing surface is well under
// 0.5), with the render thread's passes and presents per second beside it, and the whole
// process's share (process_cpu_share: the benchmark's own event loop, which looks every 5 ms,
// the GL driver's threads) for comparison.
//
//   QT_QPA_PLATFORM=xcb OMDESK_VIDEO_RENDERER=opengl scripts/with-xvfb.sh build/bench/render/bench_render_thread
//
// Without an OpenGL context (offscreen, or the software painter chosen) there is no render
// thread: the runs are skipped.
#include <benchmark/benchmark.h>

#include "bench/BenchSupport.h"

#include "camera/render/UICameraShowWidget.h"
#include "camera/render/VideoShowD3D.h"
#include "platform/d3d/Direct3D9.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QWidget>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

std::string threadName(const std::string& tid) {
    std::string name;
    std::getline(std::ifstream("/proc/self/task/" + tid + "/comm"), name);
    return name;
}

// The process's threads by id.
std::set<std::string> threadIds() {
    std::set<std::string> ids;
    QDir dir("/proc/self/task");
    for (const QString& tid : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) ids.insert(tid.toStdString());
    return ids;
}

// CPU seconds a thread of this process has run (its scheduler statistics); < 0 when it is gone.
double threadCpu(const std::string& tid) {
    unsigned long long ns = 0;
    if (std::ifstream("/proc/self/task/" + tid + "/schedstat") >> ns) return double(ns) * 1e-9;
    return -1;
}

// Runs the event loop for ms milliseconds.
void Run(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

void BM_RenderThread(benchmark::State& state, bool failingSurface) {
    if (!d3d::ProbeOpenGL() || !d3d::ChooseVideoPath().openGL) {
        state.SkipWithError("no OpenGL video path on this display");
        return;
    }
    QWidget top;
    top.setWindowFlags(Qt::FramelessWindowHint);
    top.setFixedSize(400, 300);
    auto* widget = new CUICameraShowWidget(&top);
    widget->setGeometry(0, 0, 400, 300);
    top.show();
    Run(200);  // the window is shown: the toolkit's threads are there
    const std::set<std::string> before = threadIds();
    widget->StartVideoRender();
    Run(500);  // the device is made and the window shown
    // The render thread is the one thread started with the renderer that keeps the program's
    // name (the GL driver's threads are named by the driver).
    const std::string programName = threadName(std::to_string(::getpid()));
    std::vector<std::string> started;
    for (const std::string& tid : threadIds())
        if (!before.count(tid) && threadName(tid) == programName) started.push_back(tid);
    if (started.size() != 1) {
        state.SkipWithError("the render thread cannot be told from the others");
        widget->StopVideoRender();
        return;
    }
    const std::string renderTid = started.front();
    CVideoShowD3D& r = widget->Renderer();
    if (!r.HasDevice()) {
        state.SkipWithError("the render thread made no device");
        return;
    }
    if (failingSurface) {
        std::vector<uint8_t> wide(20000 * 2 * 3 / 2, 100);
        widget->ShowVideoFrame(wide.data(), int(wide.size()), 20000, 2);
    } else {
        std::vector<uint8_t> still(640 * 360 * 3 / 2, 100);
        widget->ShowVideoFrame(still.data(), int(still.size()), 640, 360);
    }
    Run(200);  // the render thread has taken the frame
    double cpu = 0, processCpu = 0, wall = 0;
    uint64_t passes = 0;
    int renders = 0;
    for (auto _ : state) {
        const uint64_t passes0 = r.PassCount();
        const int renders0 = r.RenderCount();
        const double cpu0 = threadCpu(renderTid);
        const double processCpu0 = omdbench::cpuSeconds();
        QElapsedTimer t;
        t.start();
        Run(1000);
        const double cpu1 = threadCpu(renderTid);
        if (cpu0 < 0 || cpu1 < 0) {
            state.SkipWithError("the render thread ended");
            break;
        }
        cpu += cpu1 - cpu0;
        processCpu += omdbench::cpuSeconds() - processCpu0;
        wall += double(t.nsecsElapsed()) * 1e-9;
        passes += r.PassCount() - passes0;
        renders += r.RenderCount() - renders0;
        state.SetIterationTime(double(t.nsecsElapsed()) * 1e-9);
    }
    state.counters["cpu_share"] = cpu / wall;
    state.counters["process_cpu_share"] = processCpu / wall;
    state.counters["passes_per_s"] = double(passes) / wall;
    state.counters["presents_per_s"] = double(renders) / wall;
    widget->StopVideoRender();
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("OMDESK_VIDEO_RENDERER")) setenv("OMDESK_VIDEO_RENDERER", "opengl", 0);
    QApplication app(argc, argv);
    benchmark::RegisterBenchmark("BM_RenderThread/still_picture", BM_RenderThread, false)
        ->Iterations(3)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_RenderThread/surface_cannot_be_made", BM_RenderThread, true)
        ->Iterations(3)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
