// Frames arrive on several decoder threads while the GUI thread closes and reopens every view:
// no frame reaches a view after it is gone (run under ThreadSanitizer and AddressSanitizer).
#include "tests/adapter/AdapterTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace adapter_test;

static omdtest::TestMainSetup g_main(SetUpTestMain);

namespace {

// Four decoder threads hand frames straight to the adapter while this thread closes and reopens
// all nine views 200 times; apart from some frames being delivered, nothing is asserted, so a
// crash or a sanitizer report is the failure.
TEST(AdapterFrames, ClosingEveryViewWhileFramesArriveIsSafe) {
    ScriptedPBase engine;
    FakeShowMgr showMgr;
    CPBaseCameraStateMgr adapter(&engine);
    engine.setHandler(&adapter);

    const int kCameras = 9;
    auto idOf = [](int i) { return "CAM-" + std::to_string(i); };
    auto openAll = [&] {
        for (int i = 0; i < kCameras; ++i) {
            OpenView* view = showMgr.Open(QString::fromStdString(idOf(i)), i == 0);
            view->page.pad.down = true;
            view->cell.panelActive = true;
            // The id is written under the manager's lock because decoder threads may be reading
            // the views at the same time.
            showMgr.Lock();
            view->param.m_strPBaseID = idOf(i);
            showMgr.Unlock();
        }
    };
    openAll();

    std::atomic<bool> stop{false};
    std::atomic<long> delivered{0};
    std::vector<std::thread> decoders;
    for (int t = 0; t < 4; ++t) {
        decoders.emplace_back([&, t] {
            // 64 by 36 pixels at one and a half bytes each gives 3456 bytes, filled with the
            // thread's index.
            std::vector<unsigned char> picture(64 * 36 * 3 / 2, static_cast<unsigned char>(t));
            unsigned n = 0;
            while (!stop.load()) {
                pbase::frameInfo fi{};
                fi.width = 64;
                fi.height = 36;
                fi.timestamp = 1700000000 + n;
                fi.bitField = (n % 3 == 0) ? 0x20 : ((n % 5 == 0) ? 0x10 : 0);
                // Each thread cycles through all nine cameras from its own offset: thread 2 at n =
                // 8 sends to CAM-1.
                pbase::PBVideoFrame frame(idOf(static_cast<int>((n + t) % kCameras)), picture.data(),
                                          static_cast<int>(picture.size()), fi);
                adapter.onVideoFrameReadyForRender(&frame);
                ++n;
                delivered.fetch_add(1);
            }
        });
    }

    for (int round = 0; round < 200; ++round) {
        // Round 199 is odd, so the loop ends with every view open and the final CloseAll has views
        // to close.
        if (round % 2 == 0)
            showMgr.CloseAll();
        else
            openAll();
        QCoreApplication::processEvents();
        if (round % 20 == 0) QThread::msleep(1);  // lets the decoder threads meet the switches at varied points
    }
    stop = true;
    for (std::thread& d : decoders) d.join();
    omdtest::Settle();
    EXPECT_GT(delivered.load(), 0);
    showMgr.CloseAll();
    omdtest::Settle();
}

}  // namespace
