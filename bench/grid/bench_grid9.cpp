// CPU cost of a 3x3 live grid: nine 720p / 15 fps H.264 cameras served by camsim over loopback,
// received and deciphered by the engine (pbase, TNP), decoded by its video path and drawn by nine
// video widgets in a QGridLayout. camsim is a process of its own, so its encoding is not counted.
//
// Within one run, rounds alternate four variants over the same sessions, so that other work on
// the machine weighs on each alike:
//   cells   the engine hands every picture to the cells, which draw them;
//   engine  the same sessions, the hand-off only counts the pictures (no cell sees them);
//   bare    FFmpeg decoding alone of the very frames the engine received in the cells phase,
//           back to back in one burst;
//   paced   the same frames decoded by FFmpeg alone again (decoders of their own), on a thread
//           of its own that sleeps until each frame's arrival time in the cells phase: the
//           pictures come one at a time, 135 a second over nine decoders, as in the engine, with
//           the engine's threads running in between.
// Each is reported as CPU per picture: the process's per picture drawn for the cells and per
// picture handed off for the engine; the decoding thread's per picture decoded for bare and paced
// (the engine keeps running while they decode; for paced this includes the thread's sleeps and
// wake-ups between pictures). *_vs_bare and *_vs_paced divide by those figures. bare and paced run
// right after the cells phase, between the phases whose process CPU is counted, so neither weighs
// on the cells or engine figures; the round is that much longer.
//
// The CPU of the cells and engine phases is also split by thread (the engine's "VIDEO_DECODE",
// "TNP_*" and "CAMERA_THREAD" threads, the P2P sessions' "P2P_*" socket threads, the main thread that
// paints, the rest), per picture drawn
// and per picture handed off.
//
// BM_Grid9Stall holds one cell's picture (as a painting that hangs would) for 15 s and reports
// the other eight cameras' pictures per second and the resident memory before, during and after.
//
//   build/bench/grid/bench_grid9                         offscreen: the widgets paint in software
//   QT_QPA_PLATFORM=xcb scripts/with-xvfb.sh build/bench/grid/bench_grid9   OpenGL where the
//                                                        display has it (Mesa: on the CPU)
//
// The grid runs under each choice of the video path (d3d::RendererChoice): auto (as the
// program chooses: the software painter on a software rasterizer such as Mesa's llvmpipe),
// software and opengl (forced). Each run's label names the path its cells took and why; the
// counter opengl_path is 1 for OpenGL, and opengl_cells_in_cells_phases counts the cells drawing
// through OpenGL at the end of each cells phase (mean over the phases).
//
// The cells of the grid come from a CellFactory: the program's grid cells with their logic, made
// by the live-view factory as the live-view manager makes them, each frame handed to the cell's
// logic under the manager's lock as the camera-session adapter does; for comparison, the bare
// video widget.
#include <benchmark/benchmark.h>

#include "bench/BenchSupport.h"

#include "camera/render/UICameraShowWidget.h"
#include "camera/showmgr/CameraShowMgr.h"
#include "camera/showmgr/CameraShowRecords.h"
#include "camera/showmgr/CameraShowViewFactory.h"
#include "camera/showmgr/ILogicCameraShowGroupItem.h"
#include "liveview/LiveViewFactory.h"
#include "liveview/cell/CameraShowGroupItem.h"
#include "shell/interface/IUIVQVideoShowGroupItem.h"
#include "pbase/PBaseImpl.h"
#include "pbase/PBaseParts.h"
#include "pbase/video/PBVideoFrame.h"
#include "pbase/video/VideoEngine.h"
#include "platform/d3d/Direct3D9.h"
#include "tests/support/CamSimProcess.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGridLayout>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

using namespace pbase;

namespace {

using omdbench::cpuSeconds;
using omdbench::statusKb;
using omdbench::threadCpuSeconds;

constexpr int kCameras = 9;
constexpr int kFps = 15;
constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kBitRate = 1000000;
constexpr int kRounds = 5;         // cells and engine phases each, alternating
constexpr int kPhaseSeconds = 3;

std::string cameraId(int i) { return "GRID-TNP-00000" + std::to_string(i + 1) + "-ABCDE"; }
std::string cameraPassword(int i) { return "Kp4Wz8Qm2Xr6Tn" + std::to_string(i); }

std::string dataSet() {
    std::string text = "{\"cameras\": [";
    for (int i = 0; i < kCameras; ++i) {
        if (i) text += ",";
        text += "{\"id\": \"" + cameraId(i) + "\", \"family\": \"pppp\", \"password\": \"" + cameraPassword(i) +
                "\", \"mode\": 0, \"audio\": {\"codec\": \"none\"}, \"video\": {\"codec\": \"h264\", \"width\": " +
                std::to_string(kWidth) + ", \"height\": " + std::to_string(kHeight) +
                ", \"fps\": " + std::to_string(kFps) + ", \"keyInterval\": " + std::to_string(2 * kFps) +
                ", \"bitrate\": " + std::to_string(kBitRate) + "}}";
    }
    return text + "]}";
}

// One cell of the grid: the widget placed in the layout and the hand-off of a decoded picture
// (on the engine's decode thread).
class GridCell {
public:
    virtual ~GridCell() = default;
    virtual QWidget* widget() = 0;
    virtual void start() {}
    virtual void stop() {}
    virtual void showFrame(const PBVideoFrame& frame) = 0;
    // The widget fell back to painting in software.
    virtual bool software() const = 0;
    // Pictures drawn by the hardware renderer so far (0 in software).
    virtual int renders() const { return 0; }
    // The cell shows its video (a grid cell may show a state page instead).
    virtual bool playing() const { return true; }
    virtual CUICameraShowWidget* video() const = 0;
};
using CellFactory = std::function<std::unique_ptr<GridCell>(QWidget* parent, const std::string& cameraId)>;

class VideoWidgetCell : public GridCell {
public:
    explicit VideoWidgetCell(QWidget* parent) : m_widget(new CUICameraShowWidget(parent)) {}
    QWidget* widget() override { return m_widget; }
    void start() override { m_widget->StartVideoRender(); }
    void stop() override { m_widget->StopVideoRender(); }
    void showFrame(const PBVideoFrame& f) override {
        m_widget->ShowVideoFrame(f.videoData, f.dataSize, f.width, f.height, f.planeLayout(), f.videoDataKeeper());
    }
    bool software() const override { return !m_widget->IsD3DMode(); }
    int renders() const override { return m_widget->Renderer().RenderCount(); }
    CUICameraShowWidget* video() const override { return m_widget; }

private:
    CUICameraShowWidget* m_widget;  // owned by its parent
};

// A grid cell of the program and its logic, as the live-view manager opens them for a group.
class GroupItemCell : public GridCell {
public:
    GroupItemCell(QWidget* parent, const std::string& cameraId) {
        ICameraShowViewFactory* factory = GetCameraShowViewFactory();
        m_cell = factory->CreateGroupItem(parent);
        m_logic = factory->CreateGroupItemLogic();
        m_param.deviceId = QString::fromStdString(cameraId);
        m_device.uid = m_param.deviceId;
        m_device.name = m_param.deviceId;
        STRU_CAMERASHOW_ITEM item;
        item.pShowGroupItem = m_cell;
        item.pLogicGroupItem = m_logic;
        item.pCallBack = m_logic->GetCameraCallBack();
        item.pParam = &m_param;
        item.deviceInfo = m_device;
        factory->SetShowItem(item);
        m_callBack = item.pCallBack;
    }
    ~GroupItemCell() override {
        m_logic->Release();
        m_cell->Release();
    }
    QWidget* widget() override { return m_cell->GetWidget(); }
    // Connecting until the first picture; the back end is the bench's own engine.
    void start() override { m_logic->Start(&m_device); }
    void stop() override { m_logic->Stop(); }
    void showFrame(const PBVideoFrame& f) override {
        CCameraShowMgr* show = CCameraShowMgr::GetInstance();
        show->Lock();
        m_callBack->OnVideoFrame(const_cast<PBVideoFrame*>(&f));
        show->Unlock();
    }
    bool software() const override { return !Video()->IsD3DMode(); }
    int renders() const override { return Video()->Renderer().RenderCount(); }
    bool playing() const override {
        return m_logic->GetState() == CameraShowPlaying && Video()->isVisible();
    }

    CUICameraShowWidget* video() const override { return Video(); }

private:
    CUICameraShowWidget* Video() const { return static_cast<CCameraShowGroupItem*>(m_cell)->VideoWidget(); }

    IUIVQVideoShowGroupItem* m_cell = nullptr;         // owned by its parent until released
    ILogicCameraShowGroupItem* m_logic = nullptr;
    IPBaseAdpaterCameraCallBack* m_callBack = nullptr;
    STRU_CAMERASHOW_PARAM m_param;
    STRU_DEVICE_INFO m_device;
};

// The engine's video path, keeping a copy of every encoded frame while recording is on (each
// camera's from its first key frame on) in the order they arrive, marked while counting is on.
struct RecordedFrame {
    std::string cameraID;
    std::vector<uint8_t> data;
    bool counted;
    std::chrono::steady_clock::time_point arrival;
};

class RecordingVideoEngine : public VideoEngine {
public:
    using VideoEngine::VideoEngine;
    int processVideoFrame(PBVideoFrame* frame) override {
        if (m_recording.load() && frame && frame->videoData && frame->dataSize > 0) {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Each stream starts at a key frame so that it decodes on its own.
            if (frame->isIFrame || m_started.count(frame->cameraID)) {
                m_started.insert(frame->cameraID);
                // The copy goes into a buffer of an earlier round where one is left: the recording
                // is the benchmark's, and fresh memory for every frame would weigh on the engine's
                // threads it runs on (heap growth, first touches of new pages).
                std::vector<uint8_t> data;
                if (!m_spare.empty()) {
                    data = std::move(m_spare.back());
                    m_spare.pop_back();
                }
                data.assign(frame->videoData, frame->videoData + frame->dataSize);
                m_frames.push_back({frame->cameraID, std::move(data), m_counting.load(), std::chrono::steady_clock::now()});
            }
        }
        return VideoEngine::processVideoFrame(frame);
    }
    // Recording is off until asked for (the stall benchmark measures memory without it).
    void setRecording(bool on) { m_recording = on; }
    void setCounting(bool on) { m_counting = on; }
    std::vector<RecordedFrame> takeFrames() {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<RecordedFrame> frames;
        frames.swap(m_frames);
        m_frames.reserve(frames.size() + frames.size() / 4);
        return frames;
    }
    // Frames taken and done with: their buffers serve the next ones.
    void recycle(std::vector<RecordedFrame>&& frames) {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (RecordedFrame& f : frames) m_spare.push_back(std::move(f.data));
        frames.clear();
    }

private:
    std::atomic<bool> m_recording{false};
    std::atomic<bool> m_counting{false};
    std::mutex m_mutex;
    std::set<std::string> m_started;
    std::vector<RecordedFrame> m_frames;
    std::vector<std::vector<uint8_t>> m_spare;
};

class GridHandler : public PBaseHandler {
public:
    void onCameraState(const std::string&, int) override {}
    void onPBError(const std::string&, int) override {}
    void onConnectResult(const std::string&, int, bool) override {}
    void onVideoFrameReadyForRender(PBVideoFrame* frame) override {
        auto it = cells.find(frame->cameraID);
        if (it == cells.end()) return;
        if (toCells.load()) it->second->showFrame(*frame);
        benchmark::DoNotOptimize(frame->videoData[frame->dataSize - 1]);
        std::lock_guard<std::mutex> lock(mutex);
        ++shown[frame->cameraID];
    }
    void onAudioFrameReady(const std::string&) override {}
    void onResolutionLimited(const std::string&) override {}

    int camerasShowing() {
        std::lock_guard<std::mutex> lock(mutex);
        int n = 0;
        for (auto& s : shown) n += s.second > 0;
        return n;
    }
    int totalShown() {
        std::lock_guard<std::mutex> lock(mutex);
        int n = 0;
        for (auto& s : shown) n += s.second;
        return n;
    }

    int shownBy(const std::string& id) {
        std::lock_guard<std::mutex> lock(mutex);
        return shown[id];
    }

    std::map<std::string, GridCell*> cells;  // fixed before the engine starts
    std::atomic<bool> toCells{true};
    std::mutex mutex;
    std::map<std::string, int> shown;  // pictures handed off per camera
};

// FFmpeg decoding alone, set up as the engine's decoder is (one thread, low delay): one decoder
// per camera for the whole run, fed every frame the engine received in the order they came, so
// that the pictures counted are the very pictures the engine decoded, with the same share of key
// frames and the same decoder state. Only the CPU of the counted frames' decoding (this thread's)
// is summed.
class BareDecoders {
public:
    ~BareDecoders() {
        for (auto& d : m_decoders) avcodec_free_context(&d.second);
        av_packet_free(&m_packet);
        av_frame_free(&m_picture);
    }
    // Decodes the frames; returns the counted pictures and adds their CPU seconds to cpu.
    int decode(const std::vector<RecordedFrame>& frames, double& cpu) {
        int counted = 0;
        for (const RecordedFrame& f : frames) {
            const double cpu0 = f.counted ? threadCpuSeconds() : 0;
            const int pictures = decode(f);
            if (f.counted) {
                cpu += threadCpuSeconds() - cpu0;
                counted += pictures;
            }
        }
        return counted;
    }
    // Decodes one frame with its camera's decoder; returns the pictures it gave.
    int decode(const RecordedFrame& f) {
        AVCodecContext* ctx = context(f.cameraID);
        if (!ctx) return 0;
        av_new_packet(m_packet, int(f.data.size()));
        std::memcpy(m_packet->data, f.data.data(), f.data.size());
        int pictures = 0;
        if (avcodec_send_packet(ctx, m_packet) == 0) {
            while (avcodec_receive_frame(ctx, m_picture) == 0) {
                benchmark::DoNotOptimize(m_picture->data[0][0]);
                ++pictures;
                av_frame_unref(m_picture);
            }
        }
        av_packet_unref(m_packet);
        return pictures;
    }

private:
    AVCodecContext* context(const std::string& id) {
        auto it = m_decoders.find(id);
        if (it != m_decoders.end()) return it->second;
        const AVCodec* decoder = avcodec_find_decoder(AV_CODEC_ID_H264);
        AVCodecContext* ctx = avcodec_alloc_context3(decoder);
        ctx->flags |= AV_CODEC_FLAG_LOW_DELAY;
        ctx->thread_count = 1;
        if (avcodec_open2(ctx, decoder, nullptr) < 0) avcodec_free_context(&ctx);
        m_decoders[id] = ctx;
        return ctx;
    }

    std::map<std::string, AVCodecContext*> m_decoders;
    AVPacket* m_packet = av_packet_alloc();
    AVFrame* m_picture = av_frame_alloc();
};

// The same decoding at the pace the frames came: on a thread of its own, each counted frame is
// decoded when as much time has passed since the first counted one as had passed when it arrived.
// The frames before the counted ones (earlier phases, for the decoders' state) are decoded at once
// beforehand, those after them at once afterwards, neither counted.
struct PacedResult {
    int pictures = 0;
    double cpu = 0;        // the thread's CPU from the first counted frame to the last, sleeps included
    double decodeCpu = 0;  // the part spent decoding the counted frames
    double lateMs = 0;     // the largest delay behind a frame's arrival time
};

PacedResult decodePaced(BareDecoders& decoders, const std::vector<RecordedFrame>& frames) {
    PacedResult r;
    size_t first = 0;
    while (first < frames.size() && !frames[first].counted) decoders.decode(frames[first++]);
    if (first == frames.size()) return r;
    const auto start = std::chrono::steady_clock::now();
    const auto arrival0 = frames[first].arrival;
    const double cpu0 = threadCpuSeconds();
    double cpuEnd = cpu0;
    for (size_t i = first; i < frames.size(); ++i) {
        const RecordedFrame& f = frames[i];
        if (!f.counted) {
            decoders.decode(f);
            continue;
        }
        const auto due = start + (f.arrival - arrival0);
        std::this_thread::sleep_until(due);
        r.lateMs = std::max(r.lateMs, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - due).count());
        const double c0 = threadCpuSeconds();
        r.pictures += decoders.decode(f);
        cpuEnd = threadCpuSeconds();
        r.decodeCpu += cpuEnd - c0;
    }
    r.cpu = cpuEnd - cpu0;
    return r;
}

// CPU seconds of the process's threads, by kind: the engine's decode, receive and camera threads,
// the P2P sessions' socket threads, the main thread and the rest. Read from /proc for every thread at once (run time in nanoseconds
// from schedstat, else the ticks of stat).
enum ThreadKind { kDecodeThreads, kReceiveThreads, kCameraThreads, kP2PThreads, kMainThread, kOtherThreads, kThreadKinds };
const char* const kThreadKindNames[kThreadKinds] = {"decode", "tnp", "camera", "p2p", "main", "other"};

struct ThreadCpu {
    std::map<std::string, std::pair<ThreadKind, double>> byTid;

    static ThreadCpu now() {
        ThreadCpu t;
        const std::string pid = std::to_string(::getpid());
        const long ticks = sysconf(_SC_CLK_TCK);
        QDir dir("/proc/self/task");
        for (const QString& tid : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const std::string base = "/proc/self/task/" + tid.toStdString();
            std::string name;
            std::ifstream(base + "/comm") >> name;
            ThreadKind kind = kOtherThreads;
            if (tid.toStdString() == pid) kind = kMainThread;
            else if (name == "VIDEO_DECODE") kind = kDecodeThreads;
            else if (name.compare(0, 4, "TNP_") == 0) kind = kReceiveThreads;
            else if (name == "CAMERA_THREAD") kind = kCameraThreads;
            else if (name.compare(0, 4, "P2P_") == 0) kind = kP2PThreads;
            double seconds = -1;
            unsigned long long ns = 0;
            if (std::ifstream(base + "/schedstat") >> ns) seconds = double(ns) * 1e-9;
            if (seconds < 0) {
                std::ifstream stat(base + "/stat");
                std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
                const size_t close = text.rfind(')');
                if (close == std::string::npos) continue;
                std::istringstream fields(text.substr(close + 2));
                std::string field;
                unsigned long long utime = 0, stime = 0;
                for (int i = 3; i <= 13 && fields >> field; ++i) {}  // state .. cmajflt
                fields >> utime >> stime;
                seconds = double(utime + stime) / double(ticks);
            }
            t.byTid[tid.toStdString()] = {kind, seconds};
        }
        return t;
    }
    // CPU seconds by kind since before (threads started since count in full).
    std::array<double, kThreadKinds> since(const ThreadCpu& before) const {
        std::array<double, kThreadKinds> d{};
        for (const auto& t : byTid) {
            auto it = before.byTid.find(t.first);
            d[t.second.first] += t.second.second - (it == before.byTid.end() ? 0 : it->second.second);
        }
        return d;
    }
};

// Runs the event loop until cond holds or the time is up. The loop sleeps until an event comes,
// as the program's does; the condition is looked at every 20 ms.
bool spinUntil(const std::function<bool()>& cond, int ms) {
    if (cond()) return true;
    QEventLoop loop;
    QTimer look;
    look.setInterval(20);
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (cond()) loop.quit();
    });
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    look.start();
    loop.exec();
    return cond();
}

// Nine cells in a window, the engine's sessions to camsim, every cell showing pictures.
class GridRun {
public:
    GridRun(const CellFactory& makeCell, CamSimProcess& sim) {
        window.setWindowFlags(Qt::FramelessWindowHint);
        window.resize(1440, 810);
        auto* grid = new QGridLayout(&window);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(2);
        for (int i = 0; i < kCameras; ++i) {
            cells.push_back(makeCell(&window, cameraId(i)));
            grid->addWidget(cells.back()->widget(), i / 3, i % 3);
            handler.cells[cameraId(i)] = cells.back().get();
        }
        window.show();
        QApplication::processEvents();
        for (auto& c : cells) c->start();

        PBaseParts parts = defaultPBaseParts();
        parts.videoEngine = [this](VideoEngineHandler* h) -> VideoEngine* {
            video = std::make_unique<RecordingVideoEngine>(h);
            return video.get();
        };
        parts.voiceEngine = nullptr;
        parts.recordManager = nullptr;
        engine = std::make_unique<PBaseImpl>(parts);
        engine->setHandler(&handler);
        engine->start();
        for (int i = 0; i < kCameras; ++i) {
            engine->registerCamera(cameraId(i), 0, "admin", cameraPassword(i), 0, sim.rendezvous(), "");
            engine->startLiveVideo(cameraId(i), 1, nullptr);
        }
    }
    ~GridRun() {
        for (int i = 0; i < kCameras; ++i) engine->disconnectCamera(cameraId(i));
        engine->stop();
        for (auto& c : cells) c->stop();
        engine.reset();
        video.reset();
    }
    // Warm-up: every cell shows pictures and has settled on its renderer.
    bool warmUp() {
        if (!spinUntil([&] { return handler.camerasShowing() == kCameras; }, 30000)) return false;
        spinUntil([] { return false; }, 1500);
        return true;
    }
    uint64_t drawn() const {
        uint64_t n = 0;
        for (auto& c : cells) n += c->video()->DrawnFrameCount();
        return n;
    }

    QWidget window;
    std::vector<std::unique_ptr<GridCell>> cells;
    GridHandler handler;
    std::unique_ptr<RecordingVideoEngine> video;
    std::unique_ptr<PBaseImpl> engine;
};

// Sets the choice of the drawing path, reports the path it gives and starts camsim; false (the
// benchmark skipped) when either fails.
bool prepare(benchmark::State& state, d3d::RendererChoice choice, CamSimProcess& sim) {
    av_log_set_level(AV_LOG_QUIET);
    d3d::SetRendererChoice(choice);
    const d3d::VideoPath videoPath = d3d::ChooseVideoPath();
    const std::string pathText = std::string(videoPath.openGL ? "OpenGL" : "software painter") + " (" +
                                 d3d::RendererChoiceName(choice) + "): " + videoPath.reason.toStdString();
    std::fprintf(stderr, "bench_grid9: video path %s\n", pathText.c_str());
    if (choice == d3d::RendererChoice::OpenGL && !videoPath.openGL) {
        state.SkipWithError("no OpenGL context on this display");
        return false;
    }
    state.SetLabel("path=" + pathText);
    state.counters["opengl_path"] = videoPath.openGL ? 1 : 0;
    const std::string path = "/tmp/bench_grid9_" + std::to_string(::getpid()) + ".json";
    CamSimProcess::writeFile(path, dataSet());
    const bool started = sim.start(path);
    std::remove(path.c_str());
    if (!started) state.SkipWithError(sim.error().c_str());
    return started;
}

int openGLCells(const GridRun& run) {
    int n = 0;
    for (auto& c : run.cells) n += !c->software();
    return n;
}

void BM_Grid9Live720p(benchmark::State& state, d3d::RendererChoice choice, const CellFactory& makeCell) {
    CamSimProcess sim;
    if (!prepare(state, choice, sim)) return;

    for (auto _ : state) {
        GridRun run(makeCell, sim);
        if (run.video) run.video->setRecording(true);
        if (!run.warmUp()) {
            state.SkipWithError("not every camera showed video");
            break;
        }
        double bareWarmUp = 0;
        BareDecoders bare, paced;
        {
            std::vector<RecordedFrame> warmUpFrames = run.video->takeFrames();
            bare.decode(warmUpFrames, bareWarmUp);  // the warm-up's frames, not counted
            paced.decode(warmUpFrames, bareWarmUp);
            run.video->recycle(std::move(warmUpFrames));
        }
        double cellsCpu = 0, engineCpu = 0, bareCpu = 0, pacedCpu = 0, pacedDecodeCpu = 0, cellsWall = 0;
        double pacedLateMs = 0;
        int64_t drawn = 0, handedInCells = 0, handedInEngine = 0, decoded = 0, pacedDecoded = 0;
        int openGLCellsInCellsPhases = 0;
        std::array<double, kThreadKinds> cellsThreads{}, engineThreads{};
        // Per round: cells per drawn picture against bare per decoded picture, and against the
        // engine per handed picture (the median is what other work on the machine disturbs least).
        std::vector<double> roundVsBare, roundVsEngine, roundPacedVsBare, roundVsPaced;
        for (int round = 0; round < kRounds; ++round) {
            double rCells = 0, rBare = 0, rEngine = 0;
            int64_t rDrawn = 0, rDecoded = 0, rHanded = 0;
            PacedResult rPaced;
            for (int phase = 0; phase < 2; ++phase) {
                const bool cells = (phase == 0) == (round % 2 == 0);  // cells first in even rounds
                run.handler.toCells = cells;
                spinUntil([] { return false; }, 300);  // the switch settles
                const int handed0 = run.handler.totalShown();
                const uint64_t drawn0 = run.drawn();
                QElapsedTimer wall;
                wall.start();
                if (cells) run.video->setCounting(true);
                const ThreadCpu threads0 = ThreadCpu::now();
                const double cpu0 = cpuSeconds();
                spinUntil([] { return false; }, kPhaseSeconds * 1000);
                const double cpu = cpuSeconds() - cpu0;
                const std::array<double, kThreadKinds> threads = ThreadCpu::now().since(threads0);
                run.video->setCounting(false);
                const int handed = run.handler.totalShown() - handed0;
                if (cells) {
                    rCells = cpu;
                    cellsWall += double(wall.nsecsElapsed()) * 1e-9;
                    rDrawn = int64_t(run.drawn() - drawn0);
                    openGLCellsInCellsPhases += openGLCells(run);
                    handedInCells += handed;
                    for (int k = 0; k < kThreadKinds; ++k) cellsThreads[size_t(k)] += threads[size_t(k)];
                    // The same frames, decoded with nothing around them, right away (with the
                    // frames of the phases between, not counted, to keep the decoders' state);
                    // then once more at the pace they came, while the event loop runs on.
                    std::vector<RecordedFrame> frames = run.video->takeFrames();
                    rDecoded = bare.decode(frames, rBare);
                    std::atomic<bool> done{false};
                    std::thread replay([&] {
                        rPaced = decodePaced(paced, frames);
                        done = true;
                    });
                    spinUntil([&] { return done.load(); }, 60000);
                    replay.join();
                    run.video->recycle(std::move(frames));
                } else {
                    rEngine = cpu;
                    rHanded = handed;
                    for (int k = 0; k < kThreadKinds; ++k) engineThreads[size_t(k)] += threads[size_t(k)];
                }
            }
            cellsCpu += rCells;
            bareCpu += rBare;
            engineCpu += rEngine;
            pacedCpu += rPaced.cpu;
            pacedDecodeCpu += rPaced.decodeCpu;
            pacedLateMs = std::max(pacedLateMs, rPaced.lateMs);
            drawn += rDrawn;
            decoded += rDecoded;
            pacedDecoded += rPaced.pictures;
            handedInEngine += rHanded;
            if (rDrawn > 0 && rDecoded > 0 && rHanded > 0) {
                const double perDrawn = rCells / double(rDrawn);
                roundVsBare.push_back(perDrawn / (rBare / double(rDecoded)));
                roundVsEngine.push_back(perDrawn / (rEngine / double(rHanded)));
                if (rPaced.pictures > 0) {
                    const double perPaced = rPaced.cpu / double(rPaced.pictures);
                    roundPacedVsBare.push_back(perPaced / (rBare / double(rDecoded)));
                    roundVsPaced.push_back(perDrawn / perPaced);
                }
            }
        }
        auto median = [](std::vector<double> v) {
            if (v.empty()) return 0.0;
            std::sort(v.begin(), v.end());
            return v[v.size() / 2];
        };
        run.handler.toCells = true;
        int softwareCells = 0, playingCells = 0;
        for (auto& c : run.cells) {
            softwareCells += c->software();
            playingCells += c->playing();
        }
        const double perDrawn = drawn > 0 ? cellsCpu / double(drawn) : 0;
        const double perHanded = handedInEngine > 0 ? engineCpu / double(handedInEngine) : 0;
        const double perDecoded = decoded > 0 ? bareCpu / double(decoded) : 0;
        const double perPaced = pacedDecoded > 0 ? pacedCpu / double(pacedDecoded) : 0;
        state.counters["cells_cpu_ms_per_drawn"] = perDrawn * 1e3;
        state.counters["engine_cpu_ms_per_picture"] = perHanded * 1e3;
        state.counters["bare_cpu_ms_per_picture"] = perDecoded * 1e3;
        state.counters["cells_vs_bare"] = perDecoded > 0 ? perDrawn / perDecoded : 0;
        state.counters["engine_vs_bare"] = perDecoded > 0 ? perHanded / perDecoded : 0;
        state.counters["cells_vs_engine"] = perHanded > 0 ? perDrawn / perHanded : 0;
        state.counters["median_round_cells_vs_bare"] = median(roundVsBare);
        state.counters["median_round_cells_vs_engine"] = median(roundVsEngine);
        state.counters["paced_cpu_ms_per_picture"] = perPaced * 1e3;
        state.counters["paced_decode_cpu_ms_per_picture"] =
            pacedDecoded > 0 ? pacedDecodeCpu / double(pacedDecoded) * 1e3 : 0;
        state.counters["paced_vs_bare"] = perDecoded > 0 ? perPaced / perDecoded : 0;
        state.counters["cells_vs_paced"] = perPaced > 0 ? perDrawn / perPaced : 0;
        state.counters["engine_vs_paced"] = perPaced > 0 ? perHanded / perPaced : 0;
        state.counters["median_round_paced_vs_bare"] = median(roundPacedVsBare);
        state.counters["median_round_cells_vs_paced"] = median(roundVsPaced);
        state.counters["paced_pictures_per_bare"] = decoded > 0 ? double(pacedDecoded) / double(decoded) : 0;
        state.counters["paced_max_late_ms"] = pacedLateMs;
        for (int k = 0; k < kThreadKinds; ++k) {
            const std::string kind = kThreadKindNames[k];
            state.counters["cells_" + kind + "_threads_ms_per_drawn"] =
                drawn > 0 ? cellsThreads[size_t(k)] / double(drawn) * 1e3 : 0;
            state.counters["engine_" + kind + "_threads_ms_per_picture"] =
                handedInEngine > 0 ? engineThreads[size_t(k)] / double(handedInEngine) * 1e3 : 0;
        }
        state.counters["drawn_per_handed"] = handedInCells > 0 ? double(drawn) / double(handedInCells) : 0;
        state.counters["drawn_fps_per_camera"] = cellsWall > 0 ? double(drawn) / cellsWall / kCameras : 0;
        state.counters["software_cells"] = softwareCells;
        state.counters["opengl_cells_in_cells_phases"] = double(openGLCellsInCellsPhases) / kRounds;
        state.counters["playing_cells"] = playingCells;
        state.SetIterationTime(cellsWall);
    }
}

// One cell's picture held for 15 s by a lender that does not let go (the lock its painting takes).
void BM_Grid9Stall(benchmark::State& state, d3d::RendererChoice choice) {
    CamSimProcess sim;
    if (!prepare(state, choice, sim)) return;
    const CellFactory groupItem = [](QWidget* parent, const std::string& id) {
        return std::make_unique<GroupItemCell>(parent, id);
    };
    for (auto _ : state) {
        GridRun run(groupItem, sim);
        if (!run.warmUp()) {
            state.SkipWithError("not every camera showed video");
            break;
        }
        CUICameraShowWidget* held = run.cells[0]->video();
        // Pictures per second of the eight other cameras: handed off and drawn.
        auto others = [&](int ms, double& handedFps, double& drawnFps) {
            int handed0 = 0;
            uint64_t drawn0 = 0;
            for (int i = 1; i < kCameras; ++i) {
                handed0 += run.handler.shownBy(cameraId(i));
                drawn0 += run.cells[size_t(i)]->video()->DrawnFrameCount();
            }
            QElapsedTimer wall;
            wall.start();
            spinUntil([] { return false; }, ms);
            const double s = double(wall.nsecsElapsed()) * 1e-9;
            int handed = -handed0;
            int64_t drawn = -int64_t(drawn0);
            for (int i = 1; i < kCameras; ++i) {
                handed += run.handler.shownBy(cameraId(i));
                drawn += int64_t(run.cells[size_t(i)]->video()->DrawnFrameCount());
            }
            handedFps = handed / s / (kCameras - 1);
            drawnFps = double(drawn) / s / (kCameras - 1);
        };
        double handedBefore, drawnBefore, handedDuring, drawnDuring, handedAfter, drawnAfter;
        others(3000, handedBefore, drawnBefore);
        const long rssBefore = statusKb("VmRSS:");
        const uint64_t heldHanded0 = held->VideoFrameCount();
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        std::thread lender([&] {
            int w = 0, h = 0, size = 0;
            bool yuv = false;
            held->LockVideoFrame(w, h, size, yuv);
            released.wait();
            held->UnlockVideoFrame();
        });
        others(15000, handedDuring, drawnDuring);
        const long rssDuring = statusKb("VmRSS:");
        const double heldFps = double(held->VideoFrameCount() - heldHanded0) / 15.0;
        release.set_value();
        lender.join();
        spinUntil([] { return false; }, 3000);
        const long rssAfter = statusKb("VmRSS:");
        others(3000, handedAfter, drawnAfter);
        state.counters["others_handed_fps_before"] = handedBefore;
        state.counters["others_handed_fps_during"] = handedDuring;
        state.counters["others_handed_fps_after"] = handedAfter;
        state.counters["others_drawn_fps_before"] = drawnBefore;
        state.counters["others_drawn_fps_during"] = drawnDuring;
        state.counters["held_camera_taken_fps_during"] = heldFps;
        state.counters["rss_mb_before"] = rssBefore / 1024.0;
        state.counters["rss_mb_during"] = rssDuring / 1024.0;
        state.counters["rss_mb_after"] = rssAfter / 1024.0;
        state.SetIterationTime(21);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // camsim of this build tree; offscreen unless a platform is asked for.
    if (!std::getenv("OMD_BINARY_DIR")) setenv("OMD_BINARY_DIR", OMD_BUILD_DIR, 0);
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    InstallLiveViewFactory();
    const CellFactory groupItem = [](QWidget* parent, const std::string& id) {
        return std::make_unique<GroupItemCell>(parent, id);
    };
    const CellFactory videoWidget = [](QWidget* parent, const std::string&) {
        return std::make_unique<VideoWidgetCell>(parent);
    };
    using d3d::RendererChoice;
    const struct {
        const char* name;
        RendererChoice choice;
        const CellFactory* cell;
    } runs[] = {
        {"BM_Grid9Live720p/auto", RendererChoice::Automatic, &groupItem},
        {"BM_Grid9Live720p/software", RendererChoice::Software, &groupItem},
        {"BM_Grid9Live720p/opengl", RendererChoice::OpenGL, &groupItem},
        {"BM_Grid9Live720p/software/videowidget", RendererChoice::Software, &videoWidget},
        {"BM_Grid9Live720p/opengl/videowidget", RendererChoice::OpenGL, &videoWidget},
    };
    for (const auto& run : runs)
        benchmark::RegisterBenchmark(run.name, BM_Grid9Live720p, run.choice, *run.cell)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    for (RendererChoice choice : {RendererChoice::Software, RendererChoice::OpenGL})
        benchmark::RegisterBenchmark(
            choice == RendererChoice::OpenGL ? "BM_Grid9Stall/opengl" : "BM_Grid9Stall/software", BM_Grid9Stall, choice)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
