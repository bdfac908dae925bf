// The frame path across threads without a display: the renderer's thread reporting that
// no device can be made, frames arriving from a decoder thread while the GUI thread
// paints and borrows the frame. Built for ThreadSanitizer as well.
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "camera/render/UICameraShowWidget.h"
#include "camera/render/VideoShowD3D.h"
#include "camera/render/YuvToRgb.h"
#include "platform/d3d/Direct3D9.h"

namespace {

// Counts OnD3DNotSupport calls and records whether the latest one ran on a thread other than the
// one that built the callback. Because gui is captured at construction, the struct must be made on
// the test's main thread. Both fields are atomics because the render thread writes them while the
// test reads them.
struct RecordingCallback : IVideoShowD3DCallBack {
    std::atomic<int> calls{0};
    std::atomic<bool> onOtherThread{false};
    std::thread::id gui = std::this_thread::get_id();
    void OnD3DNotSupport() override {
        onOtherThread = std::this_thread::get_id() != gui;
        ++calls;
    }
};

using omdtest::WaitFor;

// Packed I420 with every luma byte set to y and both chroma planes at 128. The size is w * h * 3 /
// 2, so 64 x 32 gives 2048 luma bytes plus 1024 chroma bytes, 3072 in all.
std::vector<uint8_t> Frame(int w, int h, uint8_t y) {
    std::vector<uint8_t> f(size_t(w) * h * 3 / 2, 128);
    std::memset(f.data(), y, size_t(w) * h);
    return f;
}

class RenderThreads : public ::testing::Test {
protected:
    // With OpenGL disabled, CVideoShowD3D cannot make a device. TearDown turns it back on so later
    // tests are unaffected.
    void SetUp() override { d3d::SetOpenGLEnabled(false); }
    void TearDown() override { d3d::SetOpenGLEnabled(true); }
};

TEST_F(RenderThreads, NoDeviceIsReportedFromTheRenderThreadOnce) {
    QWidget parent;
    parent.resize(320, 240);
    RecordingCallback cb;
    CVideoShowD3D r;
    // Create still reports success although no device can be made: the failure arrives later,
    // through the callback.
    EXPECT_TRUE(r.Create(&parent, QRect(0, 0, 320, 240), &cb, 0));
    EXPECT_TRUE(r.Create(&parent, QRect(0, 0, 320, 240), &cb, 0)) << "a second create while started";
    EXPECT_EQ(r.BitRateText(), "0k/s");
    // Frames keep arriving meanwhile; the copy is taken under the lock.
    const auto f = Frame(64, 32, 90);
    // The decoder calls SetFrame 50 times while the main thread repeatedly locks the frame.
    // Between LockFrame and UnlockFrame the buffer must hold one whole frame, whose first luma
    // byte is 90.
    std::thread decoder([&] {
        for (int i = 0; i < 50; ++i) r.SetFrame(f.data(), int(f.size()), 64, 32);
    });
    for (int i = 0; i < 50; ++i) {
        r.LockFrame();
        if (r.FrameBuffer()) { EXPECT_EQ(r.FrameBuffer()[0], 90); }
        r.UnlockFrame();
    }
    decoder.join();
    // The report comes asynchronously from the render thread, so the test waits for it and then
    // checks that it came exactly once.
    ASSERT_TRUE(WaitFor([&] { return cb.calls.load() == 1; }));
    EXPECT_TRUE(cb.onOtherThread);
    EXPECT_FALSE(r.NoFrame());
    EXPECT_EQ(r.FrameSize(), 64 * 32 * 3 / 2);
    r.Destroy();
    EXPECT_EQ(r.Window(), nullptr);
    EXPECT_EQ(r.FrameBuffer(), nullptr);
    EXPECT_FALSE(r.NoFrame()) << "the no-frame flag survives a stop";
    EXPECT_EQ(cb.calls.load(), 1);
}

TEST_F(RenderThreads, FrameCopyRules) {
    CVideoShowD3D r;
    std::vector<uint8_t> f = Frame(8, 4, 50);
    // A zero width or a zero height is dropped before anything is copied.
    r.SetFrame(f.data(), int(f.size()), 0, 4);
    r.SetFrame(f.data(), int(f.size()), 8, 0);
    EXPECT_TRUE(r.NoFrame()) << "a zero size is ignored";
    // The frame needs 8 * 4 * 3 / 2 = 48 bytes; 49 is refused.
    r.SetFrame(f.data(), int(f.size()) + 1, 8, 4);
    EXPECT_TRUE(r.NoFrame()) << "a longer frame is not copied";
    EXPECT_EQ(r.Flags() & CVideoShowD3D::FLAG_SURFACE, CVideoShowD3D::FLAG_SURFACE);
    r.SetFrame(f.data(), int(f.size()), 8, 4);
    EXPECT_FALSE(r.NoFrame());
    // Only an accepted frame sets FLAG_COPY.
    EXPECT_EQ(r.Flags() & CVideoShowD3D::FLAG_COPY, CVideoShowD3D::FLAG_COPY);
    // Sizes beyond 16 bits cannot be kept.
    r.SetFrame(f.data(), int(f.size()), 70000, 2);
    // The 70000-wide frame was dropped, so the width is still that of the 8 x 4 frame.
    EXPECT_EQ(r.FrameWidth(), 8);
    r.SetNoFrame();
    EXPECT_TRUE(r.NoFrame());
    // A rate of zero clears FLAG_BITRATE; any rate above zero sets it.
    r.SetBitRate(0);
    EXPECT_FALSE(r.Flags() & CVideoShowD3D::FLAG_BITRATE);
    r.SetBitRate(5);
    EXPECT_TRUE(r.Flags() & CVideoShowD3D::FLAG_BITRATE);
}

TEST_F(RenderThreads, SoftwarePathUnderLoad) {
    QWidget top;
    top.resize(320, 240);
    auto* w = new CUICameraShowWidget(&top);
    w->setGeometry(0, 0, 320, 240);
    top.show();
    w->StartVideoRender();
    // OpenGL is disabled by the fixture, so StartVideoRender falls back to the widget's own
    // painter and the renderer never starts.
    ASSERT_TRUE(WaitFor([&] { return !w->IsD3DMode(); }));
    EXPECT_FALSE(w->IsVideoRenderStarted());

    std::atomic<bool> stop{false};
    // Alternates a 160 x 90 frame with luma 16 and a 128 x 96 frame with luma 235 as fast as it
    // can, so the frame size changes while the GUI thread paints, borrows the frame and resizes.
    std::thread decoder([&] {
        const auto a = Frame(160, 90, 16), b = Frame(128, 96, 235);
        for (int i = 0; !stop; ++i) {
            const auto& f = (i & 1) ? a : b;
            const int fw = (i & 1) ? 160 : 128, fh = (i & 1) ? 90 : 96;
            w->ShowVideoFrame(f.data(), int(f.size()), fw, fh);
        }
    });
    for (int i = 0; i < 40; ++i) {
        QImage img = top.grab().toImage();
        int fw, fh, size;
        bool yuv;
        // The borrowed frame is already converted RGB, 4 bytes per pixel. The test expects its
        // first byte to be 0 or 254, one value for each of the two luma levels.
        uint8_t* p = w->LockVideoFrame(fw, fh, size, yuv);
        EXPECT_FALSE(yuv);
        if (p) {
            EXPECT_EQ(size, fw * fh * 4);
            EXPECT_TRUE(p[0] == 0 || p[0] == 254) << int(p[0]);
        }
        w->UnlockVideoFrame();
        // Every tenth pass changes the widget's size, so the fit rectangle is recomputed while
        // frames keep arriving.
        if (i % 10 == 0) w->resize(320 + i, 240 - i);
        QApplication::processEvents();
    }
    stop = true;
    decoder.join();
    // 128 x 96 has the same shape as 320 x 240: both are scaled by 2.5. The fitted picture
    // therefore fills the whole widget from (0, 0).
    const auto last = Frame(128, 96, 235);
    w->ShowVideoFrame(last.data(), int(last.size()), 128, 96);
    top.resize(320, 240);
    w->resize(320, 240);
    QApplication::processEvents();
    const QImage img = top.grab().toImage();
    EXPECT_EQ(w->FitRect(), QRect(0, 0, 320, 240));
    EXPECT_EQ(img.pixel(160, 120), qRgb(254, 254, 254));
}

}  // namespace
