// The video widget on a real X server: frames from a decoder thread shown letter-boxed
// through the OpenGL presentation (YV12 and RGB surfaces) and through the widget's own
// software path, the overlay, lost and failed devices, and lending the current frame.
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "camera/render/UICameraShowWidget.h"
#include "camera/render/VideoShowD3D.h"
#include "camera/render/YuvToRgb.h"
#include "platform/d3d/PresentWindow.h"
#include "tests/render/VideoTestFrames.h"

namespace {

// Pictures for people to look at: <build>/tests/render/<name>.
QString ShotPath(const QString& name) {
    const QString dir = qEnvironmentVariable("OMD_BINARY_DIR", ".") + "/tests/render";
    QDir().mkpath(dir);
    return dir + "/" + name;
}


using namespace rendertest;

// The engine's decoder thread: delivers the frame from a thread of its own.
void Deliver(CUICameraShowWidget& w, const std::vector<uint8_t>& f, int width, int height) {
    std::thread t([&] { w.ShowVideoFrame(f.data(), int(f.size()), width, height); });
    t.join();
}

using omdtest::WaitFor;

enum class Mode { OpenGLYV12, OpenGLRgb, Software };

class VideoWidget : public ::testing::TestWithParam<Mode> {
protected:
    void SetUp() override {
        if (!d3d::ProbeOpenGL() && GetParam() != Mode::Software) { GTEST_SKIP() << "no OpenGL context on this display"; }
        if (GetParam() != Mode::Software) {
            // on a software rasterizer only when forced (the test's OMDESK_VIDEO_RENDERER=opengl)
            ASSERT_TRUE(d3d::ChooseVideoPath().openGL) << "OpenGL is not the video path";
        }
        d3d::SetOpenGLEnabled(GetParam() != Mode::Software);
        d3d::SetYV12Enabled(GetParam() == Mode::OpenGLYV12);
        top.setWindowFlags(Qt::FramelessWindowHint);
        top.setFixedSize(400, 300);
        widget = new CUICameraShowWidget(&top);
        widget->setGeometry(0, 0, 400, 300);
        top.move(50, 50);
        top.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&top));
        widget->StartVideoRender();
        if (GetParam() == Mode::Software) {
            ASSERT_TRUE(WaitFor([&] { return !widget->IsD3DMode(); })) << "no fallback to software";
            EXPECT_FALSE(widget->IsVideoRenderStarted());
        } else {
            ASSERT_TRUE(WaitFor([&] { return widget->Renderer().HasDevice(); }));
            EXPECT_EQ(widget->Renderer().UsesYV12(), GetParam() == Mode::OpenGLYV12);
        }
    }
    void TearDown() override {
        delete widget;
        d3d::SetOpenGLEnabled(true);
        d3d::SetYV12Enabled(true);
    }
    QImage Grab() { return top.screen()->grabWindow(top.winId()).toImage().convertToFormat(QImage::Format_RGB32); }
    // Waits until the picture shows `want` at `p`, then returns the grab.
    QImage GrabWhen(QPoint p, QRgb want, int tolerance = 0) {
        QImage img;
        WaitFor([&] {
            img = Grab();
            return Diff(img.pixel(p), want) <= tolerance;
        });
        return img;
    }
    void Save(const QImage& img, const char* name) { img.save(ShotPath(QString("%1_%2.png").arg(name).arg(int(GetParam())))); }

    QWidget top;
    CUICameraShowWidget* widget = nullptr;
};

TEST_P(VideoWidget, SolidFrameIsLetterBoxed) {
    widget->SetShowOverlay(false);
    const auto f = SolidFrame(640, 360, kRed);
    const QRgb red = Expected(kRed);
    EXPECT_EQ(red, qRgb(254, 0, 0));
    Deliver(*widget, f, 640, 360);
    // 640 x 360 in 400 x 300: 400 x 225 at (0, 37).
    const QImage img = GrabWhen(QPoint(200, 150), red);
    Save(img, "solid");
    for (int x : {0, 100, 399}) {
        EXPECT_EQ(img.pixel(x, 36), kBackground) << x;
        EXPECT_EQ(img.pixel(x, 37), red) << x;
        EXPECT_EQ(img.pixel(x, 150), red) << x;
        EXPECT_EQ(img.pixel(x, 261), red) << x;
        EXPECT_EQ(img.pixel(x, 262), kBackground) << x;
        EXPECT_EQ(img.pixel(x, 0), kBackground) << x;
        EXPECT_EQ(img.pixel(x, 299), kBackground) << x;
    }
    if (GetParam() == Mode::Software) { EXPECT_EQ(widget->FitRect(), QRect(0, 37, 400, 225)); }
    else EXPECT_EQ(widget->Renderer().DestRect(), QRect(0, 37, 400, 225));
}

TEST_P(VideoWidget, PatternKeepsItsPlacesAndAspect) {
    widget->SetShowOverlay(false);
    // A tall frame in a wide widget: pillar-boxed, 320 x 480 -> 200 x 300 at (100, 0).
    const auto f = QuadFrame(320, 480, kRed, kGreen, kBlue, kWhite);
    Deliver(*widget, f, 320, 480);
    const QImage img = GrabWhen(QPoint(150, 75), Expected(kRed));
    Save(img, "pattern");
    EXPECT_EQ(img.pixel(150, 75), Expected(kRed));
    EXPECT_EQ(img.pixel(250, 75), Expected(kGreen));
    EXPECT_EQ(img.pixel(150, 225), Expected(kBlue));
    EXPECT_EQ(img.pixel(250, 225), Expected(kWhite));
    EXPECT_EQ(img.pixel(99, 150), kBackground);
    EXPECT_EQ(img.pixel(300, 150), kBackground);
    EXPECT_EQ(img.pixel(298, 10), Expected(kGreen));
    EXPECT_EQ(img.pixel(101, 290), Expected(kBlue));
}

TEST_P(VideoWidget, NewSizeAndWidgetResize) {
    widget->SetShowOverlay(false);
    Deliver(*widget, SolidFrame(640, 360, kGreen), 640, 360);
    GrabWhen(QPoint(200, 150), Expected(kGreen));
    // A new frame size, then a wider widget: 1920 x 1080 in 400 x 200 -> 355 x 200 at (22, 0).
    Deliver(*widget, SolidFrame(1920, 1080, kBlue), 1920, 1080);
    top.setFixedSize(400, 200);
    widget->setGeometry(0, 0, 400, 200);
    // The new picture may show at the old size first: wait for the pillar box.
    QImage img;
    WaitFor([&] {
        img = Grab();
        return img.pixel(21, 100) == kBackground && img.pixel(23, 100) == Expected(kBlue);
    });
    EXPECT_EQ(img.pixel(21, 100), kBackground);
    EXPECT_EQ(img.pixel(23, 100), Expected(kBlue));
    EXPECT_EQ(img.pixel(376, 100), Expected(kBlue));
    EXPECT_EQ(img.pixel(378, 100), kBackground);
}

// A new picture in the place of the last one repaints that place alone; one of another shape
// leaves nothing of the last picture in what are now bars.
TEST_P(VideoWidget, PictureOfAnotherShapeLeavesNoTrace) {
    widget->SetShowOverlay(false);
    const auto red = SolidFrame(640, 360, kRed);
    for (int i = 0; i < 3; ++i) {
        Deliver(*widget, red, 640, 360);
        GrabWhen(QPoint(200, 150), Expected(kRed));
    }
    const auto green = SolidFrame(640, 360, kGreen);
    Deliver(*widget, green, 640, 360);
    QImage img = GrabWhen(QPoint(200, 150), Expected(kGreen));
    EXPECT_EQ(img.pixel(0, 37), Expected(kGreen));
    EXPECT_EQ(img.pixel(399, 261), Expected(kGreen));
    EXPECT_EQ(img.pixel(200, 36), kBackground);
    // 320 x 480 in 400 x 300: 200 x 300 at (100, 0), where the wide picture's sides were.
    Deliver(*widget, SolidFrame(320, 480, kBlue), 320, 480);
    img = GrabWhen(QPoint(200, 10), Expected(kBlue));
    for (int y : {40, 150, 260}) {
        EXPECT_EQ(img.pixel(50, y), kBackground) << y;
        EXPECT_EQ(img.pixel(99, y), kBackground) << y;
        EXPECT_EQ(img.pixel(300, y), kBackground) << y;
        EXPECT_EQ(img.pixel(100, y), Expected(kBlue)) << y;
    }
    EXPECT_EQ(img.pixel(200, 299), Expected(kBlue));
}

// Software painting of pictures shown smaller than they are: the first picture at a size is
// scaled by the painting, the ones after it come scaled by the decoder thread; every one shows
// exactly the bilinear scaling of its planes, also right after the widget changes size.
TEST_P(VideoWidget, ScaledPicturesShowExactlyTheirBilinearScaling) {
    if (GetParam() != Mode::Software) GTEST_SKIP() << "the software path's own scaling";
    widget->SetShowOverlay(false);
    const int W = 640, H = 360;
    auto frame = [&](int n) {
        std::vector<uint8_t> f(size_t(W) * H * 3 / 2);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) f[size_t(y) * W + x] = uint8_t(16 + ((x * 3 + y * 5 + n * 17) % 220));
        uint8_t* u = f.data() + W * H;
        uint8_t* v = u + W * H / 4;
        for (int i = 0; i < W * H / 4; ++i) {
            u[i] = uint8_t(60 + (i * 7 + n * 29) % 140);
            v[i] = uint8_t(200 - (i / 3 + n * 11) % 150);
        }
        return f;
    };
    // Mismatching pixels of the grab in the fit rectangle against the picture scaled to it.
    auto mismatches = [&](const QImage& img, const std::vector<uint8_t>& f, const QRect& fit) {
        const int w = (fit.width() + 1) & ~1, h = (fit.height() + 1) & ~1;
        std::vector<uint8_t> want(size_t(w) * h * 4), scratch;
        ConvertI420ToRGB32Scaled(f.data(), f.data() + W * H, f.data() + W * H * 5 / 4, W, H, want.data(), w, h, scratch);
        int bad = 0;
        for (int y = 0; y < fit.height(); ++y)
            for (int x = 0; x < fit.width(); ++x) {
                const uint8_t* p = &want[(size_t(y) * w + x) * 4];
                bad += img.pixel(fit.left() + x, fit.top() + y) != qRgb(p[2], p[1], p[0]);
            }
        return bad;
    };
    auto showAndCheck = [&](int n, const QRect& fit) {
        const auto f = frame(n);
        Deliver(*widget, f, W, H);
        QImage img;
        WaitFor([&] {
            img = Grab();
            return mismatches(img, f, fit) == 0;
        });
        EXPECT_EQ(mismatches(img, f, fit), 0) << "picture " << n;
    };
    for (int n = 0; n < 3; ++n) showAndCheck(n, QRect(0, 37, 400, 225));
    // Narrower: 300 x 300 shows 300 x 168 at (0, 66); pictures scaled to the old size are not used.
    top.setFixedSize(300, 300);
    widget->setGeometry(0, 0, 300, 300);
    for (int n = 3; n < 6; ++n) showAndCheck(n, QRect(0, 66, 300, 168));
}

// A cell at an odd place with an odd picture size, drawn on the window and rendered into images
// of other formats (converted straight into a 32-bit image, or drawn from a converted copy into
// any other): everywhere the picture scaled to its size, to the byte, and the bars around it.
TEST_P(VideoWidget, OddPlacesAndSizesShowTheirScalingEverywhere) {
    if (GetParam() != Mode::Software) GTEST_SKIP() << "the software path's own painting";
    widget->SetShowOverlay(false);
    widget->setGeometry(13, 7, 301, 201);  // 16:9 fits 301 x 169 at (0, 16)
    const QRect fit(0, 16, 301, 169);
    const int W = 640, H = 360;
    std::vector<uint8_t> f(size_t(W) * H * 3 / 2);
    for (size_t i = 0; i < f.size(); ++i) f[i] = uint8_t(16 + (i * 7 + i / W * 3) % 220);
    const int ew = 302, eh = 170;
    std::vector<uint8_t> want(size_t(ew) * eh * 4), scratch;
    ConvertI420ToRGB32Scaled(f.data(), f.data() + W * H, f.data() + W * H * 5 / 4, W, H, want.data(), ew, eh, scratch);
    // Mismatches of the cell's pixels in `img`, the cell at `at`.
    auto mismatches = [&](const QImage& img, QPoint at) {
        int bad = 0;
        const QRgb bar = qRgb(32, 28, 23);
        for (int y = 0; y < 201; ++y)
            for (int x = 0; x < 301; ++x) {
                QRgb w = bar;
                if (fit.contains(x, y)) {
                    const uint8_t* p = &want[(size_t(y - fit.top()) * ew + (x - fit.left())) * 4];
                    w = qRgb(p[2], p[1], p[0]);
                }
                bad += (img.pixel(at.x() + x, at.y() + y) & 0xffffff) != (w & 0xffffff);
            }
        return bad;
    };
    // Twice: the first picture at this size is scaled while painting, the next one comes scaled.
    for (int n = 0; n < 2; ++n) {
        Deliver(*widget, f, W, H);
        QImage img;
        WaitFor([&] {
            img = Grab();
            return mismatches(img, QPoint(13, 7)) == 0;
        });
        EXPECT_EQ(mismatches(img, QPoint(13, 7)), 0) << "window, picture " << n;
    }
    Save(Grab(), "odd_cell");
    for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied, QImage::Format_ARGB32,
                                  QImage::Format_RGB888}) {
        QImage img(320, 220, format);
        img.fill(Qt::magenta);
        widget->render(&img, QPoint(9, 11));
        EXPECT_EQ(mismatches(img, QPoint(9, 11)), 0) << "rendered into format " << int(format);
        EXPECT_EQ(img.pixel(8, 11) & 0xffffff, QColor(Qt::magenta).rgb() & 0xffffff) << "drawn outside the cell";
        EXPECT_EQ(img.pixel(310, 212) & 0xffffff, QColor(Qt::magenta).rgb() & 0xffffff) << "drawn outside the cell";
    }
}

TEST_P(VideoWidget, LendsTheCurrentFrame) {
    const auto f = QuadFrame(64, 36, kRed, kGreen, kBlue, kWhite);
    Deliver(*widget, f, 64, 36);
    ASSERT_TRUE(WaitFor([&] { return widget->HasVideoFrame(); }));
    int w = 0, h = 0, size = 0;
    bool yuv = false;
    uint8_t* p = widget->LockVideoFrame(w, h, size, yuv);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 36);
    if (GetParam() == Mode::Software) {
        EXPECT_FALSE(yuv);
        ASSERT_EQ(size, 64 * 36 * 4);
        std::vector<uint8_t> want(size);
        ConvertI420ToRGB32(f.data(), f.data() + 64 * 36, f.data() + 64 * 36 * 5 / 4, want.data(), 64, 36);
        for (int i = 0; i < size; i += 4) ASSERT_EQ(std::memcmp(p + i, want.data() + i, 3), 0) << i;
    } else {
        EXPECT_TRUE(yuv);
        ASSERT_EQ(size, int(f.size()));
        EXPECT_EQ(std::memcmp(p, f.data(), f.size()), 0);
    }
    widget->UnlockVideoFrame();

    // Frames that cannot be held are dropped (longer than the renderer's buffer, shorter
    // than the planes the conversion reads); the lent frame stays what it was.
    std::vector<uint8_t> longer(f.size() + 1, 7), shorter(f.size() - 1, 7);
    if (GetParam() == Mode::Software) widget->ShowVideoFrame(shorter.data(), int(shorter.size()), 64, 36);
    else widget->ShowVideoFrame(longer.data(), int(longer.size()), 64, 36);
    widget->ShowVideoFrame(f.data(), int(f.size()), 0, 36);
    p = widget->LockVideoFrame(w, h, size, yuv);
    EXPECT_EQ(w, 64);
    if (GetParam() != Mode::Software) { EXPECT_EQ(std::memcmp(p, f.data(), f.size()), 0); }
    else EXPECT_EQ(qRgb(p[2], p[1], p[0]), Expected(kRed));
    widget->UnlockVideoFrame();
}

TEST_P(VideoWidget, DoubleClickReachesTheWidgetThroughThePicture) {
    QSignalSpy spy(widget, &CUICameraShowWidget::signal_videoshowDoubleClick);
    EXPECT_EQ(top.childAt(200, 150), widget);
    QTest::mouseDClick(top.childAt(200, 150), Qt::LeftButton, {}, QPoint(200, 150));
    EXPECT_EQ(spy.count(), 1);
    QTest::mouseDClick(widget, Qt::RightButton, {}, QPoint(200, 150));
    EXPECT_EQ(spy.count(), 1);
}

// At 1:1 every path must give exactly the bytes of the conversion routine, over a frame
// that holds many (Y, U, V) combinations.
TEST_P(VideoWidget, OneToOneIsTheConversionRoutineExactly) {
    const int W = 400, H = 300;
    std::vector<uint8_t> f(W * H * 3 / 2);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) f[y * W + x] = uint8_t((x + 3 * y) & 255);
    for (int y = 0; y < H / 2; ++y)
        for (int x = 0; x < W / 2; ++x) {
            f[W * H + y * (W / 2) + x] = uint8_t((x * 5 + y) & 255);
            f[W * H * 5 / 4 + y * (W / 2) + x] = uint8_t((y * 7 + x * 3) & 255);
        }
    std::vector<uint8_t> rgb(W * H * 4);
    ConvertI420ToRGB32(f.data(), f.data() + W * H, f.data() + W * H * 5 / 4, rgb.data(), W, H);
    auto want = [&](int x, int y) {
        const uint8_t* p = &rgb[(y * W + x) * 4];
        return qRgb(p[2], p[1], p[0]);
    };
    widget->SetShowOverlay(false);
    auto expectCard = [&](const char* name) {
        const QImage img = GrabWhen(QPoint(7, 9), want(7, 9));
        Save(img, name);
        int bad = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (img.pixel(x, y) != want(x, y) && bad++ < 5)
                    ADD_FAILURE() << name << " at " << x << "," << y << ": " << std::hex << img.pixel(x, y) << " want "
                                  << want(x, y);
        EXPECT_EQ(bad, 0) << name;
    };
    Deliver(*widget, f, W, H);
    expectCard("card");

    // The same picture in a decoder's buffer: longer rows and coded rows below every plane, shared
    // or copied. (A black picture in between, so that the card is drawn anew.)
    for (bool shared : {true, false}) {
        SCOPED_TRACE(shared ? "shared" : "copied");
        const auto black = SolidFrame(W, H, Yuv{16, 128, 128});
        Deliver(*widget, black, W, H);
        ASSERT_TRUE(WaitFor([&] { return Grab().pixel(7, 9) == qRgb(0, 0, 0); }));
        I420Layout layout;
        auto padded = std::make_shared<std::vector<uint8_t>>(PaddedFrame(f, W, H, 48, 8, layout));
        std::thread t([&] {
            widget->ShowVideoFrame(padded->data(), int(padded->size()), W, H, layout,
                                   shared ? std::shared_ptr<const void>(padded) : nullptr);
        });
        t.join();
        expectCard(shared ? "card_shared" : "card_copied");
        // Lent as packed I420 (or RGB in software mode), the picture is the same.
        const QImage lent = widget->GrabVideoFrame();
        ASSERT_EQ(lent.size(), QSize(W, H));
        EXPECT_EQ(lent.pixel(7, 9), want(7, 9));
        EXPECT_EQ(lent.pixel(W - 3, H - 2), want(W - 3, H - 2));
        EXPECT_EQ(lent.pixel(W / 2 + 1, H / 2 + 1), want(W / 2 + 1, H / 2 + 1));
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, VideoWidget, ::testing::Values(Mode::OpenGLYV12, Mode::OpenGLRgb, Mode::Software),
                         [](const auto& info) {
                             switch (info.param) {
                             case Mode::OpenGLYV12: return "OpenGLYV12";
                             case Mode::OpenGLRgb: return "OpenGLRgb";
                             default: return "Software";
                             }
                         });

class OpenGLWidget : public VideoWidget {};

TEST_P(OpenGLWidget, OverlayStripBitRateAndInformation) {
    CVideoShowD3D& r = widget->Renderer();
    EXPECT_EQ(r.BitRateText(), "0k/s");
    widget->SetBitRate(120);
    ASSERT_TRUE(WaitFor([&] { return r.BitRateText() == "120KB/s"; }));
    widget->SetBitRate(120);
    EXPECT_FALSE(r.Flags() & CVideoShowD3D::FLAG_BITRATE) << "an equal value asks for nothing";

    // On white: the strip darkens the picture's top, 180 of 255 at its first row, nothing from row 50.
    Deliver(*widget, SolidFrame(640, 360, kWhite), 640, 360);
    QImage img = GrabWhen(QPoint(10, 37 + 120), qRgb(254, 254, 254));
    Save(img, "strip");
    EXPECT_NEAR(qRed(img.pixel(10, 37)), 254 * 75 / 255, 3);
    EXPECT_LT(qRed(img.pixel(10, 37 + 20)), qRed(img.pixel(10, 37 + 40)));
    EXPECT_EQ(img.pixel(10, 37 + 60), qRgb(254, 254, 254));

    // The information band: black at alpha 150 over the top 100 rows.
    EXPECT_TRUE(widget->ToggleShowCameraInfo());
    img = GrabWhen(QPoint(10, 37 + 75), qRgb(104, 104, 104), 3);
    EXPECT_NEAR(qRed(img.pixel(10, 37 + 75)), 104, 3);
    EXPECT_EQ(img.pixel(10, 37 + 110), qRgb(254, 254, 254));

    // On black the texts are the only bright pixels: the bit rate top right, three lines top left.
    widget->SetCameraInfoText("Camera one", "Signal good", "Firmware 1.2.3");
    Deliver(*widget, SolidFrame(640, 360, {16, 128, 128}), 640, 360);
    img = GrabWhen(QPoint(200, 150), qRgb(0, 0, 0));
    auto bright = [&](QRect r) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) n += qGreen(img.pixel(x, y)) > 160;
        return n;
    };
    ASSERT_TRUE(WaitFor([&] {
        img = Grab();
        return bright(QRect(0, 37, 200, 75)) > 30;
    }));
    Save(img, "info");
    EXPECT_GT(bright(QRect(400 - 85, 37 + 5, 80, 30)), 20) << "bit-rate text";
    EXPECT_GT(bright(QRect(0, 37, 200, 25)), 10) << "line 1";
    EXPECT_GT(bright(QRect(0, 37 + 25, 200, 25)), 10) << "line 2";
    EXPECT_GT(bright(QRect(0, 37 + 50, 200, 25)), 10) << "line 3";
    EXPECT_EQ(bright(QRect(0, 37 + 100, 400, 120)), 0);

    widget->SetShowOverlay(false);
    EXPECT_TRUE(WaitFor([&] {
        img = Grab();
        return bright(QRect(0, 37, 400, 225)) == 0;
    })) << "texts stay without the overlay";
}

TEST_P(OpenGLWidget, LostDeviceIsWaitedOutAndReset) {
    widget->SetShowOverlay(false);
    CVideoShowD3D& r = widget->Renderer();
    Deliver(*widget, SolidFrame(640, 360, kRed), 640, 360);
    GrabWhen(QPoint(200, 150), Expected(kRed));
    const int resets = r.ResetCount();
    r.Window()->LoseDevice();
    Deliver(*widget, SolidFrame(640, 360, kGreen), 640, 360);
    QTest::qWait(300);  // checks that nothing is presented in this time
    // the window system may ask for the window again meanwhile: it still shows what was presented
    const int paints = r.Window()->PaintCount();
    r.Window()->update();
    EXPECT_TRUE(WaitFor([&] { return r.Window()->PaintCount() > paints; }));
    omdtest::Settle();
    EXPECT_EQ(Grab().pixel(200, 150), Expected(kRed)) << "nothing is presented while the device is lost";
    EXPECT_EQ(r.ResetCount(), resets);
    r.Window()->RestoreDevice();
    GrabWhen(QPoint(200, 150), Expected(kGreen));
    EXPECT_EQ(r.ResetCount(), resets + 1);
    EXPECT_TRUE(widget->IsD3DMode());
}

TEST_P(OpenGLWidget, ContextLostByMovingToAnotherWindow) {
    widget->SetShowOverlay(false);
    CVideoShowD3D& r = widget->Renderer();
    Deliver(*widget, SolidFrame(640, 360, kBlue), 640, 360);
    GrabWhen(QPoint(200, 150), Expected(kBlue));
    const int resets = r.ResetCount();
    QWidget other;
    other.setWindowFlags(Qt::FramelessWindowHint);
    other.setFixedSize(400, 300);
    other.move(500, 50);
    widget->setParent(&other);
    widget->setGeometry(0, 0, 400, 300);
    widget->show();
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    Deliver(*widget, SolidFrame(640, 360, kWhite), 640, 360);
    QImage img;
    EXPECT_TRUE(WaitFor([&] {
        img = other.screen()->grabWindow(other.winId()).toImage();
        return img.pixel(200, 150) == Expected(kWhite);
    }));
    EXPECT_GT(r.ResetCount(), resets) << "the new context was not taken up by a reset";
    EXPECT_TRUE(widget->IsD3DMode());
    widget->setParent(&top);
}

TEST_P(OpenGLWidget, FailedDeviceFallsBackToSoftwareForGood) {
    widget->SetShowOverlay(false);
    Deliver(*widget, SolidFrame(640, 360, kRed), 640, 360);
    GrabWhen(QPoint(200, 150), Expected(kRed));
    widget->Renderer().Window()->Link()->state = d3d::DeviceLink::Failed;
    ASSERT_TRUE(WaitFor([&] { return !widget->IsD3DMode(); }));
    EXPECT_FALSE(widget->IsVideoRenderStarted());
    EXPECT_EQ(widget->Renderer().Window(), nullptr);
    Deliver(*widget, SolidFrame(640, 360, kGreen), 640, 360);
    const QImage img = GrabWhen(QPoint(200, 150), Expected(kGreen));
    EXPECT_EQ(img.pixel(200, 20), kBackground);
    EXPECT_EQ(widget->FitRect(), QRect(0, 37, 400, 225));
    // Starting again keeps the software path.
    widget->StartVideoRender();
    QTest::qWait(200);  // checks that it does not switch paths in this time
    EXPECT_FALSE(widget->IsD3DMode());
    widget->StopVideoRender();
}

TEST_P(OpenGLWidget, FrameBeforeTheDeviceIsDrawnOnceItExists) {
    widget->SetShowOverlay(false);
    widget->StopVideoRender();
    Deliver(*widget, SolidFrame(640, 360, kGreen), 640, 360);
    widget->StartVideoRender();
    GrabWhen(QPoint(200, 150), Expected(kGreen));
    EXPECT_EQ(Grab().pixel(200, 150), Expected(kGreen));
    // Cleared: only the background is presented.
    widget->ClearVideoFrame();
    EXPECT_FALSE(widget->HasVideoFrame());
    EXPECT_EQ(GrabWhen(QPoint(200, 150), kBackground).pixel(200, 150), kBackground);
}

// A reset while no picture is shown (cleared, then resized) drops the frame surface; the next
// picture of the same size must bring it back.
TEST_P(OpenGLWidget, PictureAfterAResetWithoutAPictureIsDrawn) {
    widget->SetShowOverlay(false);
    CVideoShowD3D& r = widget->Renderer();
    Deliver(*widget, SolidFrame(640, 360, kRed), 640, 360);
    GrabWhen(QPoint(150, 100), Expected(kRed));
    widget->ClearVideoFrame();
    GrabWhen(QPoint(150, 100), kBackground);
    const int resets = r.ResetCount();
    const uint64_t drawn = widget->DrawnFrameCount();
    widget->setGeometry(0, 0, 320, 240);
    ASSERT_TRUE(WaitFor([&] { return r.ResetCount() > resets; }));
    Deliver(*widget, SolidFrame(640, 360, kGreen), 640, 360);
    EXPECT_TRUE(WaitFor([&] { return widget->DrawnFrameCount() > drawn; })) << "the picture never reached a surface";
    EXPECT_EQ(GrabWhen(QPoint(150, 100), Expected(kGreen)).pixel(150, 100), Expected(kGreen));
}

// A frame whose surface cannot be made leaves the render thread sleeping between tries: it
// tries on every pass and skips the sleep at most once in a row. (Its CPU share is measured by
// bench/render/bench_render_thread.)
TEST_P(OpenGLWidget, SurfaceThatCannotBeMadeDoesNotSpin) {
    CVideoShowD3D& r = widget->Renderer();
    std::vector<uint8_t> wide(20000 * 2 * 3 / 2, 100);
    Deliver(*widget, wide, 20000, 2);
    const uint64_t passes0 = r.PassCount();
    const uint64_t sleeps0 = r.SleepCount();
    ASSERT_TRUE(WaitFor([&] { return r.PassCount() >= passes0 + 20; }));
    const uint64_t passes = r.PassCount() - passes0;
    const uint64_t sleeps = r.SleepCount() - sleeps0;
    EXPECT_NE(r.Flags() & CVideoShowD3D::FLAG_COPY, 0u) << "the frame was copied after all";
    EXPECT_LE(passes, 2 * sleeps + 2) << "the render thread busy-loops: " << passes << " passes, " << sleeps
                                      << " sleeps";
    Deliver(*widget, SolidFrame(640, 360, kWhite), 640, 360);
    GrabWhen(QPoint(200, 200), Expected(kWhite));
    EXPECT_EQ(Grab().pixel(200, 200), Expected(kWhite));
}

INSTANTIATE_TEST_SUITE_P(Paths, OpenGLWidget, ::testing::Values(Mode::OpenGLYV12, Mode::OpenGLRgb),
                         [](const auto& info) { return info.param == Mode::OpenGLYV12 ? "YV12" : "Rgb"; });

// Texts are drawn by the same engine over both surface kinds, so they must match to the
// pixel: drawing YV12 frames must leave the GL state the text drawing relies on.
TEST(OpenGLText, SameOverYV12AndRgbSurfaces) {
    if (!d3d::ProbeOpenGL()) { GTEST_SKIP() << "no OpenGL context on this display"; }
    // on a software rasterizer only when forced (the test's OMDESK_VIDEO_RENDERER=opengl)
    ASSERT_TRUE(d3d::ChooseVideoPath().openGL) << "OpenGL is not the video path";
    QImage grabs[2];
    for (int i = 0; i < 2; ++i) {
        d3d::SetYV12Enabled(i == 0);
        QWidget top;
        top.setWindowFlags(Qt::FramelessWindowHint);
        top.setFixedSize(400, 300);
        auto* w = new CUICameraShowWidget(&top);
        w->setGeometry(0, 0, 400, 300);
        top.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&top));
        w->StartVideoRender();
        w->SetBitRate(64);
        w->ToggleShowCameraInfo();
        w->SetCameraInfoText("Camera one", "Signal good", "Firmware 1.2.3");
        Deliver(*w, SolidFrame(640, 360, {16, 128, 128}), 640, 360);
        ASSERT_TRUE(WaitFor([&] {
            grabs[i] = top.screen()->grabWindow(top.winId()).toImage().convertToFormat(QImage::Format_RGB32);
            return w->Renderer().BitRateText() == "64KB/s" && qGreen(grabs[i].pixel(200, 150)) == 0 &&
                   w->Renderer().RenderCount() > 3;
        }));
        // Two more renders: at least one whole render and present with everything in place.
        const int renders = w->Renderer().RenderCount();
        ASSERT_TRUE(WaitFor([&] { return w->Renderer().RenderCount() >= renders + 2; }));
        grabs[i] = top.screen()->grabWindow(top.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        w->StopVideoRender();
    }
    d3d::SetYV12Enabled(true);
    grabs[0].save(ShotPath("text_yv12.png"));
    grabs[1].save(ShotPath("text_rgb.png"));
    EXPECT_TRUE(grabs[0] == grabs[1]);
}

TEST(AspectFit, LetterAndPillarBoxes) {
    EXPECT_EQ(AspectFitRect(400, 300, 1920, 1080), QRect(0, 37, 400, 225));
    EXPECT_EQ(AspectFitRect(400, 400, 640, 360), QRect(0, 87, 400, 225));
    EXPECT_EQ(AspectFitRect(800, 300, 640, 360), QRect(133, 0, 533, 300));
    EXPECT_EQ(AspectFitRect(1280, 720, 640, 360), QRect(0, 0, 1280, 720)) << "equal aspect: full width";
    EXPECT_TRUE(AspectFitRect(0, 300, 640, 360).isNull());
    EXPECT_TRUE(AspectFitRect(400, 300, 640, 0).isNull());
}

}  // namespace
