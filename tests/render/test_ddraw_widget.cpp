// The alert player's video widget on a real X server: frames from a player thread shown
// letter-boxed through the 2-D renderer (YV12 surfaces, YV12 through an intermediate surface,
// and RGB surfaces of 32, 24 and 16 bits) and through the widget's own software path; lost
// surfaces, a driver that cannot be used, and a new start after the fallback.
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QTest>

#include <thread>
#include <vector>

#include "camera/render/UICameraShowWidgetDDraw.h"
#include "camera/render/YuvToRgb.h"
#include "platform/d3d/DirectDraw.h"
#include "platform/d3d/PresentWindow.h"
#include "tests/render/VideoTestFrames.h"

namespace {

using namespace rendertest;

// The colour after packing to 5-6-5 and widening again as the display does.
QRgb Packed565(QRgb c) {
    const int r = qRed(c) >> 3, g = qGreen(c) >> 2, b = qBlue(c) >> 3;
    return qRgb((r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2));
}

void Deliver(CUICameraShowWidgetDDraw& w, const std::vector<uint8_t>& f, int width, int height) {
    std::thread t([&] { w.ShowVideoFrame(f.data(), int(f.size()), width, height); });
    t.join();
}

using omdtest::WaitFor;

enum class Mode { YV12, YV12Intermediate, Rgb32, Rgb24, Rgb16, Software };

class DDrawWidget : public ::testing::TestWithParam<Mode> {
protected:
    void SetUp() override {
        const Mode m = GetParam();
        if (!d3d::ProbeOpenGL() && m != Mode::Software) GTEST_SKIP() << "no OpenGL context on this display";
        if (m != Mode::Software) {
            // on a software rasterizer only when forced (the test's OMDESK_VIDEO_RENDERER=opengl)
            ASSERT_TRUE(d3d::ChooseVideoPath().openGL) << "OpenGL is not the video path";
        }
        d3d::SetOpenGLEnabled(m != Mode::Software);
        ddraw::SetYV12Supported(m == Mode::YV12 || m == Mode::YV12Intermediate);
        ddraw::SetYV12StretchSupported(m != Mode::YV12Intermediate);
        ddraw::SetDisplayBitDepth(m == Mode::Rgb24 ? 24 : m == Mode::Rgb16 ? 16 : 32);
        top.setWindowFlags(Qt::FramelessWindowHint);
        top.setFixedSize(400, 300);
        widget = new CUICameraShowWidgetDDraw(&top);
        widget->setGeometry(0, 0, 400, 300);
        top.move(50, 50);
        top.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&top));
        widget->StartVideoRender();
        if (m == Mode::Software) {
            ASSERT_TRUE(WaitFor([&] { return !widget->IsDDrawMode(); })) << "no fallback to software";
            EXPECT_FALSE(widget->IsVideoRenderStarted());
        } else {
            ASSERT_TRUE(WaitFor([&] { return widget->Renderer().HasDriver(); }));
            EXPECT_EQ(widget->Renderer().UsesYV12(), m == Mode::YV12 || m == Mode::YV12Intermediate);
        }
    }
    void TearDown() override {
        delete widget;
        d3d::SetOpenGLEnabled(true);
        ddraw::SetYV12Supported(true);
        ddraw::SetYV12StretchSupported(true);
        ddraw::SetDisplayBitDepth(32);
    }
    QRgb Want(Yuv c) const { return GetParam() == Mode::Rgb16 ? Packed565(Expected(c)) : Expected(c); }
    int Tolerance() const { return GetParam() == Mode::Rgb16 ? 8 : 2; }
    QImage Grab() { return top.screen()->grabWindow(top.winId()).toImage().convertToFormat(QImage::Format_RGB32); }
    QImage GrabWhen(QPoint p, QRgb want) {
        QImage img;
        WaitFor([&] {
            img = Grab();
            return Diff(img.pixel(p), want) <= Tolerance();
        });
        return img;
    }

    QWidget top;
    CUICameraShowWidgetDDraw* widget = nullptr;
};

TEST_P(DDrawWidget, PatternIsLetterBoxedInItsPlaces) {
    // 320 x 480 in 400 x 300: 200 x 300 at (100, 0).
    const auto f = QuadFrame(320, 480, kRed, kGreen, kBlue, kWhite);
    Deliver(*widget, f, 320, 480);
    const QImage img = GrabWhen(QPoint(150, 75), Want(kRed));
    img.save(QString("ddraw_pattern_%1.png").arg(int(GetParam())));
    EXPECT_LE(Diff(img.pixel(150, 75), Want(kRed)), Tolerance());
    EXPECT_LE(Diff(img.pixel(250, 75), Want(kGreen)), Tolerance());
    EXPECT_LE(Diff(img.pixel(150, 225), Want(kBlue)), Tolerance());
    EXPECT_LE(Diff(img.pixel(250, 225), Want(kWhite)), Tolerance());
    EXPECT_LE(Diff(img.pixel(98, 150), kBackground), Tolerance());
    EXPECT_LE(Diff(img.pixel(302, 150), kBackground), Tolerance());
    if (GetParam() == Mode::Software) EXPECT_EQ(widget->FitRect(), QRect(100, 0, 200, 300));
    else EXPECT_EQ(widget->Renderer().DestRect(), QRect(100, 0, 200, 300));
    EXPECT_EQ(widget->Renderer().UsesIntermediate(), GetParam() == Mode::YV12Intermediate);
}

// A picture of the window's own size is copied 1:1 onto the back buffer, which then stands for
// the picture's pixels: the window must still show them.
TEST_P(DDrawWidget, PictureOfTheWindowsSizeIsShown) {
    const auto f = QuadFrame(400, 300, kRed, kGreen, kBlue, kWhite);
    Deliver(*widget, f, 400, 300);
    const QImage img = GrabWhen(QPoint(100, 75), Want(kRed));
    EXPECT_LE(Diff(img.pixel(100, 75), Want(kRed)), Tolerance());
    EXPECT_LE(Diff(img.pixel(300, 75), Want(kGreen)), Tolerance());
    EXPECT_LE(Diff(img.pixel(100, 225), Want(kBlue)), Tolerance());
    EXPECT_LE(Diff(img.pixel(300, 225), Want(kWhite)), Tolerance());
}

TEST_P(DDrawWidget, ClearedFrameLeavesNoPicture) {
    Deliver(*widget, QuadFrame(640, 360, kGreen, kGreen, kGreen, kGreen), 640, 360);
    GrabWhen(QPoint(200, 150), Want(kGreen));
    widget->ClearVideoFrame();
    // Software mode asks for no repaint: the next one shows black in the picture's place.
    if (GetParam() == Mode::Software) widget->update();
    const QRgb want = GetParam() == Mode::Software ? qRgb(0, 0, 0) : kBackground;
    const QImage img = GrabWhen(QPoint(200, 150), want);
    EXPECT_LE(Diff(img.pixel(200, 150), want), Tolerance());
}

INSTANTIATE_TEST_SUITE_P(Modes, DDrawWidget,
                         ::testing::Values(Mode::YV12, Mode::YV12Intermediate, Mode::Rgb32, Mode::Rgb24, Mode::Rgb16,
                                           Mode::Software));

class DDrawDriver : public ::testing::Test {
protected:
    void SetUp() override {
        if (!d3d::ProbeOpenGL()) GTEST_SKIP() << "no OpenGL context on this display";
        // on a software rasterizer only when forced (the test's OMDESK_VIDEO_RENDERER=opengl)
        ASSERT_TRUE(d3d::ChooseVideoPath().openGL) << "OpenGL is not the video path";
        top.setWindowFlags(Qt::FramelessWindowHint);
        top.setFixedSize(320, 240);
        widget = new CUICameraShowWidgetDDraw(&top);
        widget->setGeometry(0, 0, 320, 240);
        top.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&top));
    }
    void TearDown() override {
        delete widget;
        d3d::SetOpenGLEnabled(true);
    }
    QWidget top;
    CUICameraShowWidgetDDraw* widget = nullptr;
};

TEST_F(DDrawDriver, LostSurfacesAreRestoredOrTheDriverStartsAgain) {
    widget->StartVideoRender();
    CVideoShowDDraw& r = widget->Renderer();
    ASSERT_TRUE(WaitFor([&] { return r.HasDriver(); }));
    const auto f = QuadFrame(64, 48, kRed, kRed, kRed, kRed);
    Deliver(*widget, f, 64, 48);
    ASSERT_TRUE(WaitFor([&] { return r.DrawnFrameCount() >= 1; }));

    // A display change that restoring mends: the surfaces are restored and the frame copied again.
    const uint64_t drawn = r.DrawnFrameCount();
    ddraw::DirectDraw7::LoseAllSurfaces(true);
    ASSERT_TRUE(WaitFor([&] { return r.RestoreCount() >= 1; }));
    Deliver(*widget, f, 64, 48);
    EXPECT_TRUE(WaitFor([&] { return r.DrawnFrameCount() > drawn; }));

    // One that restoring cannot mend: everything is made again.
    const int inits = r.InitCount();
    const int renders = r.RenderCount();
    ddraw::DirectDraw7::LoseAllSurfaces(false);
    ASSERT_TRUE(WaitFor([&] { return r.InitCount() > inits; }));
    EXPECT_TRUE(WaitFor([&] { return r.HasDriver() && r.RenderCount() > renders + 2; }));
    EXPECT_TRUE(widget->IsDDrawMode());
}

// Everything made again while no picture is held leaves no frame surface; the next picture of
// the same size asks for no new one, so the render thread must make it for that picture.
TEST_F(DDrawDriver, PictureAfterAResetWithoutAPictureIsDrawn) {
    widget->StartVideoRender();
    CVideoShowDDraw& r = widget->Renderer();
    ASSERT_TRUE(WaitFor([&] { return r.HasDriver(); }));
    Deliver(*widget, QuadFrame(64, 48, kRed, kRed, kRed, kRed), 64, 48);
    ASSERT_TRUE(WaitFor([&] { return r.DrawnFrameCount() >= 1; }));
    widget->ClearVideoFrame();
    ASSERT_TRUE(r.NoFrame());

    const int inits = r.InitCount();
    ddraw::DirectDraw7::LoseAllSurfaces(false);
    ASSERT_TRUE(WaitFor([&] { return r.InitCount() > inits && r.HasDriver(); }));
    const uint64_t drawn = r.DrawnFrameCount();
    Deliver(*widget, QuadFrame(64, 48, kGreen, kGreen, kGreen, kGreen), 64, 48);
    EXPECT_TRUE(WaitFor([&] { return r.DrawnFrameCount() > drawn; })) << "the picture never reached a surface";
    QImage shown;
    WaitFor([&] {
        shown = top.screen()->grabWindow(top.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        return Diff(shown.pixel(160, 120), Expected(kGreen)) <= 2;
    });
    EXPECT_LE(Diff(shown.pixel(160, 120), Expected(kGreen)), 2);
}

TEST_F(DDrawDriver, UnusableDriverFallsBackUntilTheNextStart) {
    d3d::SetOpenGLEnabled(false);
    widget->StartVideoRender();
    ASSERT_TRUE(WaitFor([&] { return !widget->IsDDrawMode(); }));
    EXPECT_FALSE(widget->IsVideoRenderStarted());
    const auto f = QuadFrame(64, 48, kBlue, kBlue, kBlue, kBlue);
    Deliver(*widget, f, 64, 48);
    EXPECT_TRUE(WaitFor([&] { return widget->DrawnFrameCount() >= 1; }));

    // The next start tries the driver again.
    d3d::SetOpenGLEnabled(true);
    widget->StartVideoRender();
    EXPECT_TRUE(widget->IsDDrawMode());
    EXPECT_TRUE(WaitFor([&] { return widget->Renderer().HasDriver(); }));
}

TEST_F(DDrawDriver, LowDisplayDepthDrawsNothingButKeepsAsking) {
    ddraw::SetDisplayBitDepth(8);
    widget->StartVideoRender();
    CVideoShowDDraw& r = widget->Renderer();
    EXPECT_TRUE(WaitFor([&] { return r.InitCount() >= 3; }));
    EXPECT_EQ(r.RenderCount(), 0);
    EXPECT_TRUE(widget->IsDDrawMode());
    ddraw::SetDisplayBitDepth(32);
    EXPECT_TRUE(WaitFor([&] { return r.RenderCount() >= 1; }));
}

}  // namespace
