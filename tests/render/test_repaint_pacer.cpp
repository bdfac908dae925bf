// The pacing of repaints: a lone request is painted in the next turn of the event loop, requests
// that come within a frame time of a paint are painted together at its end, and a pacer kept
// busy paints once a frame without posting. The test tells the time since the last paint and
// ends the frames.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <thread>
#include <vector>

#include "camera/render/RepaintPacer.h"

namespace {

struct View : PacedView {
    RepaintPacer* pacer = nullptr;
    std::vector<uint64_t> batches;  // the pacer's batch of each paint
    View* forgetOnPaint = nullptr;
    void PaintRequested() override {
        batches.push_back(pacer->Batches());
        if (forgetOnPaint) pacer->Forget(forgetOnPaint);
    }
};

class Pacer : public ::testing::Test {
protected:
    void SetUp() override {
        pacer.SetClockForTests([this] { return sinceLastPaint.load(); });
        for (View& v : views) v.pacer = &pacer;
    }
    // Runs the event loop and ends frames until the pacer rests.
    void Settle() {
        QCoreApplication::processEvents();
        while (pacer.EndFrameForTests()) QCoreApplication::processEvents();
    }
    RepaintPacer pacer;
    std::atomic<int64_t> sinceLastPaint{1000};
    View views[4];
};

TEST_F(Pacer, ALoneRequestIsPaintedAtOnceAndOnce) {
    pacer.Request(&views[0]);
    pacer.Request(&views[0]);  // asked again before it was painted
    QCoreApplication::processEvents();
    EXPECT_EQ(views[0].batches, (std::vector<uint64_t>{1}));
    EXPECT_FALSE(pacer.Pacing());
    Settle();
    EXPECT_EQ(views[0].batches.size(), 1u);
}

TEST_F(Pacer, RequestsWithinAFrameArePaintedTogetherAtItsEnd) {
    sinceLastPaint = 5;  // painted 5 ms ago
    pacer.Request(&views[0]);
    QCoreApplication::processEvents();
    EXPECT_TRUE(views[0].batches.empty()) << "painted before the frame's end";
    EXPECT_TRUE(pacer.Pacing());
    pacer.Request(&views[1]);
    pacer.Request(&views[2]);
    QCoreApplication::processEvents();
    EXPECT_TRUE(views[2].batches.empty()) << "posted while pacing";
    ASSERT_TRUE(pacer.EndFrameForTests());
    EXPECT_EQ(views[0].batches, (std::vector<uint64_t>{1}));
    EXPECT_EQ(views[1].batches, (std::vector<uint64_t>{1}));
    EXPECT_EQ(views[2].batches, (std::vector<uint64_t>{1}));
    // Still pacing: the next frame's requests wait for its end as well, and a frame without
    // any ends the pacing.
    EXPECT_TRUE(pacer.Pacing());
    pacer.Request(&views[3]);
    QCoreApplication::processEvents();
    EXPECT_TRUE(views[3].batches.empty());
    ASSERT_TRUE(pacer.EndFrameForTests());
    EXPECT_EQ(views[3].batches, (std::vector<uint64_t>{2}));
    EXPECT_TRUE(pacer.Pacing());
    ASSERT_TRUE(pacer.EndFrameForTests());  // nothing came
    EXPECT_FALSE(pacer.Pacing());
    EXPECT_EQ(pacer.Batches(), 2u);
    // Then a request long after the last paint is painted at once again.
    sinceLastPaint = 1000;
    pacer.Request(&views[0]);
    QCoreApplication::processEvents();
    EXPECT_EQ(views[0].batches, (std::vector<uint64_t>{1, 3}));
}

TEST_F(Pacer, AViewThatGoesIsNotPainted) {
    sinceLastPaint = 5;
    pacer.Request(&views[0]);
    pacer.Request(&views[1]);
    pacer.Request(&views[2]);
    pacer.Forget(&views[1]);                 // gone while waiting
    views[0].forgetOnPaint = &views[2];      // made to go by the paint before its own
    Settle();
    EXPECT_EQ(views[0].batches.size(), 1u);
    EXPECT_TRUE(views[1].batches.empty());
    EXPECT_TRUE(views[2].batches.empty());
}

// Decoder threads asking all at once: every view's last request is painted.
TEST_F(Pacer, RequestsFromManyThreads) {
    sinceLastPaint = 0;
    std::vector<std::thread> threads;
    for (View& v : views)
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) pacer.Request(&v);
        });
    for (auto& t : threads) t.join();
    Settle();
    for (View& v : views) EXPECT_EQ(v.batches.size(), 1u);  // all came before the frame's end
}

}  // namespace
