// CPU share of the video widget's OpenGL render thread when there is little to draw: a still
// picture, and a frame whose surface cannot be made (20000 x 2 pixels), where the thread must
// sleep between its tries rather than spin. Reported as the process's CPU seconds per second of
// wall time over each run (cpu_share; the goal for the failing surface is well under 0.5), with
// the render thread's passes and presents per second beside it.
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
#include <QElapsedTimer>
#include <QThread>
#include <QWidget>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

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
    widget->StartVideoRender();
    Run(500);  // the device is made and the window shown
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
    double cpu = 0, wall = 0;
    uint64_t passes = 0;
    int renders = 0;
    for (auto _ : state) {
        const uint64_t passes0 = r.PassCount();
        const int renders0 = r.RenderCount();
        const double cpu0 = omdbench::cpuSeconds();
        QElapsedTimer t;
        t.start();
        Run(1000);
        cpu += omdbench::cpuSeconds() - cpu0;
        wall += double(t.nsecsElapsed()) * 1e-9;
        passes += r.PassCount() - passes0;
        renders += r.RenderCount() - renders0;
        state.SetIterationTime(double(t.nsecsElapsed()) * 1e-9);
    }
    state.counters["cpu_share"] = cpu / wall;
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
