// The media player's threads under every public operation at once, on a small clip: built in
// the thread-sanitizer tree too.
#include "MediaPlayerSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

using namespace playertest;
using pbase::VQPlayView;
using Ms = std::chrono::milliseconds;

namespace {

class MediaPlayerThreadsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = tempDir();
        s_clip = s_dir + "/small.mp4";
        FixtureSpec spec;
        spec.seconds = 6;
        spec.width = 320;
        spec.height = 240;
        spec.fps = 25;
        spec.keyInterval = 25;
        ASSERT_TRUE(makeFixture(s_clip, spec));
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(s_dir); }
    static std::string s_dir, s_clip;
};
std::string MediaPlayerThreadsTest::s_dir, MediaPlayerThreadsTest::s_clip;

TEST_F(MediaPlayerThreadsTest, OperationsWhilePlayingAndClosingLeaveNothingRunning) {
    {
        // a first open and close: the sanitizer's own helper thread starts on the way
        VQPlayView warmUp(s_clip.c_str());
        ASSERT_TRUE(warmUp.start(1.0f));
        warmUp.stop();
    }
    const int before = threadCount();
    {
        RecordingHandler h;
        VQPlayView::setPlayViewHandler(&h);
        VQPlayView view(s_clip.c_str());
        ASSERT_TRUE(view.start(1.5f));
        view.setMute(64);
        // playing: a busy machine may drop all but a few late pictures, or even reach the end first
        ASSERT_TRUE(h.waitFor([&] { return h.frames > 0 || h.ends > 0; }, 30000));
        view.pause();
        // The threads run on paused for a while (how long does not matter: only that nothing
        // goes wrong is checked).
        std::this_thread::sleep_for(Ms(200));
        int shown = h.frameCount();
        view.seek(3);  // while paused: one picture is shown, then the player stays paused
        ASSERT_TRUE(h.waitFor([&] { return h.frames > shown; }, 30000));
        view.play();
        view.seekByFraction(0.25);
        view.setMute(128);
        view.seek(4);
        ASSERT_TRUE(h.waitEnded(30000));
        shown = h.frameCount();
        int ends = 0;
        {
            std::lock_guard<std::mutex> lock(h.m);
            ends = h.ends;
        }
        view.seek(1);  // re-arms the end report
        ASSERT_TRUE(h.waitFor([&] { return h.frames > shown || h.ends > ends; }, 30000));
        view.stop();  // closing in the middle of playback
        std::lock_guard<std::mutex> lock(h.m);
        EXPECT_TRUE(h.errors.empty());
        EXPECT_GE(h.ends, 1);
    }
    // opening and closing at once, while the input is still being probed
    for (int i = 0; i < 3; ++i) {
        RecordingHandler h;
        VQPlayView::setPlayViewHandler(&h);
        VQPlayView view(s_clip.c_str());
        ASSERT_TRUE(view.start(1.0f));
        std::this_thread::sleep_for(Ms(i * 40));  // a stop at different points of the opening: any will do
        view.stop();
        std::lock_guard<std::mutex> lock(h.m);
        EXPECT_TRUE(h.errors.empty());
    }
    EXPECT_EQ(settledThreadCount(before), before);
}

}  // namespace
