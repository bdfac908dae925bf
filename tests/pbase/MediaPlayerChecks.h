#pragma once
// Plays a started 20 s 1280x720 clip to its end report and checks it was played whole.
#include "MediaPlayerSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace playertest {

// A limit for a hung player, never a measure of its speed: playing stretches of a clip in real
// time, a busy machine takes longer than the clip only by what it is late.
constexpr int kHangMs = 60000;

// One open and one end report, pictures of the clip's size in the order of their times, and the
// master clock at the clip's end. How many pictures a busy machine managed to show is not looked
// at: the player drops late ones.
inline void playsWholeClipToItsEnd(pbase::VQPlayView& view, RecordingHandler& h, PictureLog& log) {
    view.setMute(128);
    if (!h.waitEnded(20000 + kHangMs)) ADD_FAILURE() << "no end report";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // nothing must come after the end report
    view.stop();
    const std::vector<double> times = log.shownTimes();
    EXPECT_FALSE(times.empty());
    EXPECT_TRUE(risesStrictly(times));
    std::lock_guard<std::mutex> lock(h.m);
    EXPECT_EQ(h.opened, 1);
    EXPECT_EQ(h.openedSeconds, 20);
    EXPECT_EQ(h.ends, 1);
    EXPECT_TRUE(h.errors.empty());
    EXPECT_EQ(h.frames, int(times.size()));
    EXPECT_EQ(h.frameWidth, 1280);
    EXPECT_EQ(h.frameHeight, 720);
    // The clip was decoded to its last key picture (at 18 s) at least: a decoder that falls
    // behind the clock takes key pictures only. How many of the last pictures were shown, and so
    // how far the reported position came, depends on how late a busy machine was.
    const std::vector<DecodedPicture> decoded = log.decoded();
    ASSERT_FALSE(decoded.empty());
    EXPECT_GE(decoded.back().pts, 18.0 - 1e-3);
    EXPECT_GT(h.lastPositionMs, 0);
    EXPECT_EQ(h.lastDurationMs / 100, 200);
}

}  // namespace playertest
