#pragma once
// Plays a started 20 s 1280x720 clip to its end report and checks it was played whole.
#include "MediaPlayerSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace playertest {

// The seconds from the call to the end report, or -1 when none came.
inline double playsWholeClipToItsEnd(pbase::VQPlayView& view, RecordingHandler& h, int minFrames) {
    const auto started = std::chrono::steady_clock::now();
    view.setMute(128);
    if (!h.waitEnded(45000)) {
        ADD_FAILURE() << "no end report";
        return -1;
    }
    const double took = std::chrono::duration<double>(h.endTime - started).count();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // no second report follows
    view.stop();
    std::lock_guard<std::mutex> lock(h.m);
    EXPECT_EQ(h.opened, 1);
    EXPECT_EQ(h.openedSeconds, 20);
    EXPECT_EQ(h.ends, 1);
    EXPECT_TRUE(h.errors.empty());
    EXPECT_EQ(h.frameWidth, 1280);
    EXPECT_EQ(h.frameHeight, 720);
    EXPECT_GT(h.frames, minFrames);
    EXPECT_GE(h.lastPositionMs, 19000);
    EXPECT_EQ(h.lastDurationMs / 100, 200);
    return took;
}

}  // namespace playertest
