// Frames arrive on a decode thread through the adapter's frame path while the GUI thread opens
// and closes views: no frame reaches a deleted view or logic.
#include "tests/showmgr/ShowMgrFixture.h"

#include <QElapsedTimer>

#include <thread>

using namespace showmgr_test;

namespace {

class ShowMgrThreadsTest : public ShowMgrFixture {};

TEST_F(ShowMgrThreadsTest, OpeningAndClosingWhileFramesArrive) {
    const QString a = QStringLiteral("CAM-A");
    const QString b = QStringLiteral("CAM-B");
    SetDevices({Device(a), Device(b)});
    STRU_CAMERA_GROUP group;
    group.id = 1;
    group.cameras = {{0, a}, {1, b}};

    std::atomic<bool> stop{false};
    std::atomic<int> delivered{0};
    std::thread decoder([&] {
        auto frameA = MakeFrame("PB-CAM-A", 32, 24);
        auto frameB = MakeFrame("PB-CAM-B", 32, 24);
        uint32_t t = 1700000000;
        while (!stop) {
            for (pbase::PBVideoFrame* frame : {frameA.get(), frameB.get()}) {
                frame->timestamp = ++t;
                if (DeliverFrame(mgr.get(), frame)) ++delivered;
            }
            std::this_thread::yield();
        }
    });

    QElapsedTimer clock;
    clock.start();
    for (int round = 0; round < 60 || delivered < 20; ++round) {
        if (clock.elapsed() > 20000) break;
        mgr->OpenCameraShowOne(round % 2 ? a : b, false);
        for (int i = 0; i < 3; ++i) Drain();
        if (round % 3 == 0) {
            Logic(round % 2 ? a : b)->PauseVideo();
            Logic(round % 2 ? a : b)->Resume();
        }
        if (round % 5 == 0) {
            mgr->OpenCameraShowGroup(QStringLiteral("1"), group);
            Drain();
        }
        mgr->CloseAllCameraShow(round % 2 == 0);
    }
    stop = true;
    decoder.join();
    EXPECT_GT(delivered.load(), 0);
    EXPECT_EQ(mgr->GetItemCount(), 0);
    EXPECT_TRUE(factory.registry.pages.empty());
}

}  // namespace
