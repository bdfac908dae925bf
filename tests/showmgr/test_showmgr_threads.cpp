// Frames arrive on a decode thread through the adapter's frame path while the GUI thread opens
// and closes views: no frame reaches a deleted view or logic.
#include "tests/showmgr/ShowMgrFixture.h"

#include "tests/support/WaitFor.h"

#include <chrono>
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

    // The decode thread delivers a picture about every millisecond for each camera: far more
    // than the 15-30 a second of a real camera, so open and close often meet a frame in flight,
    // and with the stream's clock moving on every frame, each frame leaves an update queued for
    // the GUI thread that a close may overtake. Its pace keeps that queue short: a thread
    // running flat out fills it faster than the GUI thread empties it, without end.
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
            std::this_thread::sleep_for(std::chrono::milliseconds(1));  // paces the stream of frames
        }
    });
    // Pumps the GUI thread until a few frames more than `before` have reached an open view.
    const auto waitForFrames = [&](int before) {
        return omdtest::WaitFor([&] {
            omdtest::Settle();
            return delivered >= before + 5;
        });
    };

    for (int round = 0; round < 60; ++round) {
        const QString id = round % 2 ? a : b;
        const int before = delivered;
        mgr->OpenCameraShowOne(id, false);
        // Half the rounds, on both cameras, wait until the open view has had frames; the others
        // close while the first frames may still be on their way.
        if (round % 4 < 2 && !waitForFrames(before)) {
            ADD_FAILURE() << "no frame reached the open view of " << S(id);
            mgr->CloseAllCameraShow(true);
            break;
        }
        omdtest::Settle();
        if (round % 3 == 0) {
            Logic(id)->PauseVideo();
            Logic(id)->Resume();
        }
        if (round % 5 == 0) {
            mgr->OpenCameraShowGroup(QStringLiteral("1"), group);
            omdtest::Settle();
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
