// The alert list page with 5,000 alerts of one day, offscreen: filling the page (the list
// result into the model, the view's layout and the first paint), and scrolling the whole list
// one tile at a time with a paint per step, first with placeholders (every tile asks for its
// picture as it comes into view; the answers arrive queued, as the alert logic's do) and then
// with every thumbnail loaded. Counters: rows, paint steps, and the slowest step in ms.
// BM_ScrollOnceResidentMemory runs first, in the fresh process: 5,000 alerts with 160 x 90
// pictures scrolled through once; counters: the process's resident memory before and after and
// its peak, in MB, and the MB of pictures the list keeps in memory and in files. It fails at
// 200 MB or more.
#include "alertmsg/page/AlertMsgListView.h"
#include "alertmsg/page/AlertPictureCache.h"
#include "bench/BenchSupport.h"
#include "alertmsg/page/UIMainFrameAlertMsgList.h"
#include "services/session/VQUserInfoMgr.h"
#include "shell/interface/ILogicAlertMsg.h"
#include "shell/interface/ILogicLoadCameraFrameImg.h"
#include "shell/interface/IVQInterface.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMap>
#include <QMetaObject>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <memory>

namespace {

const int kAlerts = 5000;
const QStringList kCameras = {"CAM-A", "CAM-B", "CAM-C", "CAM-D"};

// A picture as the cloud sends them, one colour per picture.
QImage Picture(int i, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((i * 37) % 360, 160, 200));
    return image;
}

class BenchLogic : public ILogicAlertMsg {
public:
    QObject* receiver = nullptr;
    int asked = 0;
    QSize pictureSize{320, 180};
    void SetCurrentUser(qint64) override {}
    void UpdateAlertMsgTotal(int, int, QDate) override {}
    void ConnectLoadAlertVideoImgResult(QObject* r, QString, bool connect) override { receiver = connect ? r : nullptr; }
    void LoadAlertMsgImage(QString url, QString, uint, bool) override {
        ++asked;
        if (!receiver) return;
        const int i = url.section('/', -1).toInt();
        QMetaObject::invokeMethod(receiver, "slot_loadAlertVideoImgResult", Qt::QueuedConnection, Q_ARG(QString, url),
                                  Q_ARG(int, 0), Q_ARG(QImage, Picture(i, pictureSize)));
    }
};

class BenchLoader : public ILogicLoadCameraFrameImg {
public:
    QImage placeholder{178, 98, QImage::Format_ARGB32_Premultiplied};
    BenchLoader() { placeholder.fill(QColor(60, 60, 60)); }
    void Reload(qint64) override {}
    QImage MakeFrameImage(int) override { return placeholder; }
    void ConnectFrameImageResult(int, QObject*, QString) override {}
    void DisconnectFrameImageResult(int, QObject*, QString) override {}
    void RequestFrameImage(int, QString) override {}
    void SaveCameraOneFrame(QString, QByteArray, int, int, bool) override {}
    bool GetCachedFrameImage(int, QString, QImage*) override { return false; }
    void ClearFrameImageCache() override {}
    void UpdateLastFrameMgr(QSet<QString>) override {}
};

class BenchWindow : public QWidget, public IVQInterfaceMgr {
public:
    IVQInterface* GetInterface(int id) override { return interfaces.value(id, nullptr); }
    QMap<int, IVQInterface*> interfaces;
};

typeAlertMsgInfo DayOfAlerts() {
    typeAlertMsgInfo alerts;
    const uint end = uint(QDateTime(QDate::currentDate(), QTime(23, 0)).toSecsSinceEpoch());
    for (int i = 0; i < kAlerts; ++i) {
        STRU_ALERTMSG_INFO a;
        a.deviceId = kCameras[i % kCameras.size()];
        a.type = 1 + i % 5;
        a.time = end - uint(i) * 16;
        a.videoImageUrls = QStringList{QStringLiteral("https://media.example/pic/%1").arg(i)};
        a.pic_pwds = QStringList{QStringLiteral("PicKey%1").arg(i)};
        a.videoExpire = 4000000000u;
        a.watched = i % 3 == 0;
        alerts << a;
    }
    return alerts;
}

struct Bench {
    BenchWindow window;
    BenchLogic logic;
    BenchLoader loader;
    std::unique_ptr<CUIMainFrameAlertMsgList> page;
    typeAlertMsgInfo alerts = DayOfAlerts();
    double scrolledMs = 0;  // time spent in ScrollThrough since the last reset

    Bench() {
        DeviceInfoMap devices;
        for (const QString& uid : kCameras) {
            STRU_DEVICE_INFO d;
            d.uid = uid;
            d.name = QStringLiteral("Camera %1 by the front door").arg(uid);
            devices[uid] = d;
        }
        CVQUserInfoMgr* session = CVQUserInfoMgr::GetInstance();
        STRU_VQ_USER_INFO user;
        user.userid = 77;
        session->SetVQUserInfo(user);
        session->SetLoginType(CVQUserInfoMgr::LoginVQ);
        session->ClearPendingDevices();
        session->AddPendingDevices(devices);
        session->CommitPendingDevices();
        window.interfaces[ILogicAlertMsg::kInterfaceId] = &logic;
        window.interfaces[ILogicLoadCameraFrameImg::kInterfaceId] = &loader;
        g_pMainWindow = &window;
        page = std::make_unique<CUIMainFrameAlertMsgList>(&window);
        window.interfaces[IUIAlertMsgList::kInterfaceId] = page.get();
        page->InitListModel();
        window.resize(195, 579);
        page->setGeometry(0, 0, 195, 579);
        window.show();
        QApplication::processEvents();
    }
    ~Bench() {
        page.reset();
        g_pMainWindow = nullptr;
    }

    // The tab chosen and the day's list delivered, laid out and painted once.
    void Fill() {
        page->ShowAlertMsgPage();
        page->OnUpdateOneDayResult(false, QDate::currentDate());
        page->OnGetAllAlertMsgResult(alerts);
        page->ListView()->viewport()->repaint();
        QApplication::processEvents();
    }

    // Top to bottom, one tile per step, a paint per step; the slowest step in ms.
    double ScrollThrough(int* steps) {
        QScrollBar* bar = page->ListView()->verticalScrollBar();
        bar->setValue(0);
        QApplication::processEvents();
        const int pitch = CAlertMsgListViewDelegate::TileHeight + 20;
        double slowest = 0;
        *steps = 0;
        QElapsedTimer step, all;
        all.start();
        for (int at = 0; at <= bar->maximum(); at += pitch) {
            step.start();
            bar->setValue(at);
            page->ListView()->viewport()->repaint();
            QApplication::processEvents();  // pictures asked during the paint arrive
            slowest = std::max(slowest, double(step.nsecsElapsed()) / 1e6);
            ++*steps;
        }
        scrolledMs += double(all.nsecsElapsed()) / 1e6;
        return slowest;
    }
};

Bench* g_bench = nullptr;

double ResidentMb() { return double(omdbench::statusKb("VmRSS:")) / 1024.0; }

void BM_ScrollOnceResidentMemory(benchmark::State& state) {
    const double limitMb = 200;
    g_bench->logic.pictureSize = QSize(160, 90);
    double before = 0, after = 0;
    for (auto _ : state) {
        state.PauseTiming();
        before = ResidentMb();
        state.ResumeTiming();
        g_bench->Fill();
        int steps = 0;
        g_bench->ScrollThrough(&steps);
        state.PauseTiming();
        // the pictures' files written
        const CAlertPictureCache* pictures = g_bench->page->ListModel()->Pictures();
        while (pictures->PendingJobs() > 0) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        after = ResidentMb();
        state.counters["pictures_in_memory_mb"] = double(pictures->MemoryBytes()) / (1024.0 * 1024.0);
        state.counters["picture_files_mb"] = double(pictures->FileBytes()) / (1024.0 * 1024.0);
        state.ResumeTiming();
    }
    if (g_bench->logic.asked < kAlerts) state.SkipWithError("pictures not asked for");
    const double peak = double(omdbench::statusKb("VmHWM:")) / 1024.0;
    state.counters["rss_before_mb"] = before;
    state.counters["rss_mb"] = after;
    state.counters["rss_peak_mb"] = peak;
    if (peak >= limitMb) state.SkipWithError("resident memory at or above 200 MB");
    g_bench->page->ClearAlertMsgList();
    QApplication::processEvents();
    g_bench->logic.pictureSize = QSize(320, 180);
}
// Registered first: measured in the fresh process.
BENCHMARK(BM_ScrollOnceResidentMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_FillFiveThousandRows(benchmark::State& state) {
    for (auto _ : state) {
        g_bench->Fill();
        state.PauseTiming();
        if (g_bench->page->ListModel()->rowCount() != kAlerts) state.SkipWithError("rows missing");
        g_bench->page->ClearAlertMsgList();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["rows"] = kAlerts;
}
BENCHMARK(BM_FillFiveThousandRows)->Unit(benchmark::kMillisecond);

void ScrollBench(benchmark::State& state, bool loaded) {
    g_bench->Fill();
    int steps = 0;
    if (loaded) g_bench->ScrollThrough(&steps);  // every picture in place first
    g_bench->scrolledMs = 0;
    double slowest = 0;
    for (auto _ : state) {
        if (!loaded) {
            state.PauseTiming();
            g_bench->Fill();  // placeholders again: every tile asks as it comes into view
            state.ResumeTiming();
        }
        slowest = std::max(slowest, g_bench->ScrollThrough(&steps));
    }
    if (g_bench->logic.asked < kAlerts) state.SkipWithError("pictures not asked for");
    state.counters["steps"] = steps;
    state.counters["slowest_step_ms"] = slowest;
    state.counters["ms_per_step"] = g_bench->scrolledMs / double(steps * state.iterations());
}

void BM_ScrollFiveThousandRowsPlaceholders(benchmark::State& state) { ScrollBench(state, false); }
BENCHMARK(BM_ScrollFiveThousandRowsPlaceholders)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ScrollFiveThousandRowsPictures(benchmark::State& state) { ScrollBench(state, true); }
BENCHMARK(BM_ScrollFiveThousandRowsPictures)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Bench bench;
    g_bench = &bench;
    benchmark::RunSpecifiedBenchmarks();
    g_bench = nullptr;
    benchmark::Shutdown();
    return 0;
}
