// How the video widgets choose between OpenGL and the software painter: the context's renderer
// strings (a software rasterizer is no graphics device), the setting's texts, the environment
// variable, and on this X server (Mesa's llvmpipe under Xvfb) the path both video widgets take
// under each choice, with the log line that names it.
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <thread>
#include <vector>

#include "camera/render/UICameraShowWidget.h"
#include "camera/render/UICameraShowWidgetDDraw.h"
#include "logdll/VQLog.h"
#include "platform/d3d/Direct3D9.h"
#include "tests/render/VideoTestFrames.h"

namespace {

using d3d::RendererChoice;
using omdtest::WaitFor;
using namespace rendertest;

// The environment variable GetRendererChoice reads when no choice has been set. Tests set and
// unset it with qputenv and qunsetenv and leave it unset when they finish.
const char kVariable[] = "OMDESK_VIDEO_RENDERER";

// Each row gives a renderer string, a vendor and a LIBGL_ALWAYS_SOFTWARE value. "1" and "true"
// force software for any card, " 0 " and "false" do not, and empty strings count as no software
// rasterizer. An LLVM version in a real device's string must not be taken for llvmpipe.
TEST(VideoPath, SoftwareRasterizersAreNoGraphicsDevice) {
    const struct {
        const char* renderer;
        const char* vendor;
        const char* alwaysSoftware;  // LIBGL_ALWAYS_SOFTWARE
        bool software;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", "Mesa", "", true},
        {"softpipe", "Mesa", "", true},
        {"Mesa DRI swrast", "Mesa Project", "", true},
        {"Software Rasterizer", "Mesa Project", "", true},
        {"zink (llvmpipe (LLVM 15.0.6, 256 bits))", "Collabora Ltd", "", true},
        {"Google SwiftShader", "Google Inc.", "", true},
        {"GDI Generic", "Microsoft Corporation", "", true},
        {"D3D12 (Microsoft Basic Render Driver)", "Microsoft Corporation", "", true},
        {"Apple Software Renderer", "Apple Inc.", "", true},
        // graphics devices, one of them with Mesa's LLVM shader compiler in its name
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)", "AMD", "", false},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", "Intel", "", false},
        {"NVIDIA GeForce GTX 1660/PCIe/SSE2", "NVIDIA Corporation", "", false},
        {"virgl (AMD Radeon RX 6600)", "Mesa", "", false},
        // Mesa told to rasterize on the CPU whatever the card
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", "Intel", "1", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", "Intel", "true", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", "Intel", " 0 ", false},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", "Intel", "false", false},
        {"", "", "", false},
    };
    // A failure prints all three inputs, so the row that failed can be found.
    for (const auto& c : cases)
        EXPECT_EQ(d3d::IsSoftwareRasterizer(c.renderer, c.vendor, c.alwaysSoftware), c.software)
            << c.renderer << " / " << c.vendor << " / LIBGL_ALWAYS_SOFTWARE=" << c.alwaysSoftware;
}

// Letter case and surrounding whitespace are ignored, as " OpenGL\n" and "SOFTWARE" show. Unknown
// text, including the empty string, returns false and leaves the output alone; the output is
// preset to Software so that an untouched value is visible.
TEST(VideoPath, SettingTexts) {
    const struct {
        const char* text;
        bool ok;
        RendererChoice choice;
    } cases[] = {
        {"auto", true, RendererChoice::Automatic},     {"opengl", true, RendererChoice::OpenGL},
        {"software", true, RendererChoice::Software},  {" OpenGL\n", true, RendererChoice::OpenGL},
        {"SOFTWARE", true, RendererChoice::Software},  {"", false, RendererChoice::Software},
        {"gl", false, RendererChoice::Software},       {"hardware", false, RendererChoice::Software},
        {"opengl software", false, RendererChoice::Software},
    };
    for (const auto& c : cases) {
        RendererChoice out = RendererChoice::Software;  // untouched when the text is unknown
        EXPECT_EQ(d3d::ParseRendererChoice(c.text, &out), c.ok) << c.text;
        EXPECT_EQ(out, c.choice) << c.text;
    }
    // The name of every choice must parse back to that same choice.
    for (RendererChoice c : {RendererChoice::Automatic, RendererChoice::OpenGL, RendererChoice::Software}) {
        RendererChoice back = RendererChoice::Automatic;
        ASSERT_TRUE(d3d::ParseRendererChoice(d3d::RendererChoiceName(c), &back));
        EXPECT_EQ(back, c);
    }
}

TEST(VideoPath, TheEnvironmentChoosesUntilAChoiceIsSet) {
    // The stored choice is cleared first, so only the environment variable decides. Unset, empty
    // and unknown values all give Automatic.
    d3d::ClearRendererChoice();
    const struct {
        const char* value;  // null: unset
        RendererChoice choice;
    } cases[] = {
        {nullptr, RendererChoice::Automatic},      {"software", RendererChoice::Software},
        {"opengl", RendererChoice::OpenGL},        {"auto", RendererChoice::Automatic},
        {"nonsense", RendererChoice::Automatic},   {"", RendererChoice::Automatic},
    };
    for (const auto& c : cases) {
        if (c.value) qputenv(kVariable, c.value);
        else qunsetenv(kVariable);
        EXPECT_EQ(d3d::GetRendererChoice(), c.choice) << (c.value ? c.value : "(unset)");
    }
    // A set choice wins over the environment: the variable says opengl, yet Software is returned.
    // Once the choice is cleared, the variable decides again and gives OpenGL.
    qputenv(kVariable, "opengl");
    d3d::SetRendererChoice(RendererChoice::Software);
    EXPECT_EQ(d3d::GetRendererChoice(), RendererChoice::Software);
    d3d::ClearRendererChoice();
    EXPECT_EQ(d3d::GetRendererChoice(), RendererChoice::OpenGL);
    qunsetenv(kVariable);
}

// The live view's widget and the alert player's, each with a picture, until their renderers
// have settled on a path.
struct Widgets {
    // A 640 x 240 frameless window: the live widget fills the left half and the alert widget the
    // right half, each 320 x 240.
    Widgets() {
        top.setWindowFlags(Qt::FramelessWindowHint);
        top.setFixedSize(640, 240);
        live = new CUICameraShowWidget(&top);
        live->setGeometry(0, 0, 320, 240);
        alert = new CUICameraShowWidgetDDraw(&top);
        alert->setGeometry(320, 0, 320, 240);
        top.show();
    }
    // Waits for the window to be exposed and starts both widgets. It then waits until each has
    // either left its OpenGL mode or has its device or driver.
    bool Start() {
        if (!QTest::qWaitForWindowExposed(&top)) return false;
        live->StartVideoRender();
        alert->StartVideoRender();
        return WaitFor([&] {
            return (!live->IsD3DMode() || live->Renderer().HasDevice()) &&
                   (!alert->IsDDrawMode() || alert->Renderer().HasDriver());
        });
    }
    // Both show the pictures a decoder thread keeps sending, whichever path they took.
    bool ShowThePicture(const char* name) {
        // Each attempt sends one red 320 x 240 frame to both widgets from a fresh thread, grabs
        // the window and checks the centre of each half, (160, 120) and (480, 120), against the
        // expected red within 2. The last grab is saved under the choice's name.
        const auto f = SolidFrame(320, 240, kRed);
        QImage img;
        const bool shown = WaitFor([&] {
            std::thread decoder([&] {
                live->ShowVideoFrame(f.data(), int(f.size()), 320, 240);
                alert->ShowVideoFrame(f.data(), int(f.size()), 320, 240);
            });
            decoder.join();
            img = top.screen()->grabWindow(top.winId()).toImage().convertToFormat(QImage::Format_RGB32);
            return Diff(img.pixel(160, 120), Expected(kRed)) <= 2 && Diff(img.pixel(480, 120), Expected(kRed)) <= 2;
        });
        img.save(QString("renderer_choice_%1.png").arg(name));
        return shown;
    }
    QWidget top;
    CUICameraShowWidget* live = nullptr;
    CUICameraShowWidgetDDraw* alert = nullptr;
};

// Joins the text of every .log file in the directory; any file that cannot be opened is skipped.
QString ReadLogs(const QString& dir) {
    QString text;
    for (const QString& name : QDir(dir).entryList({"*.log"}, QDir::Files)) {
        QFile f(dir + "/" + name);
        if (f.open(QIODevice::ReadOnly)) text += QString::fromUtf8(f.readAll());
    }
    return text;
}

// Under Xvfb the only OpenGL is Mesa's software rasterizer: the program's automatic choice is
// the software painter, and the setting can still force OpenGL.
TEST(VideoPathOnThisDisplay, ASoftwareRasterizerGetsTheSoftwarePainterUnlessOpenGLIsForced) {
    // The environment variable is unset and the choice cleared, so Automatic comes from nothing
    // else. Logging goes to a fresh temporary directory, so only this test's lines are counted.
    qunsetenv(kVariable);
    d3d::ClearRendererChoice();
    QTemporaryDir logs;
    ASSERT_TRUE(logs.isValid());
    LogInit((logs.path() + "/").toStdWString());
    if (!d3d::ProbeOpenGL()) GTEST_SKIP() << "no OpenGL context on this display";
    const d3d::OpenGLStrings gl = d3d::ProbedOpenGL();
    std::printf("OpenGL renderer \"%s\", vendor \"%s\"\n", qPrintable(gl.renderer), qPrintable(gl.vendor));
    ASSERT_FALSE(gl.renderer.isEmpty());
    // The cases below assume a software rasterizer, so on a real graphics device the test is
    // skipped.
    if (!d3d::IsSoftwareRasterizer(gl.renderer, gl.vendor, qEnvironmentVariable("LIBGL_ALWAYS_SOFTWARE")))
        GTEST_SKIP() << "this display's OpenGL is a graphics device: " << qPrintable(gl.renderer);

    // For each choice: whether both widgets should take OpenGL, and the start of the log line that
    // names the path.
    const struct {
        RendererChoice choice;
        bool openGL;
        const char* logged;
    } cases[] = {
        {RendererChoice::Automatic, false, "video path: software painter (renderer \""},
        {RendererChoice::OpenGL, true, "video path: OpenGL (chosen by the setting OMDESK_VIDEO_RENDERER=opengl"},
        {RendererChoice::Software, false, "video path: software painter (chosen by the setting"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(d3d::RendererChoiceName(c.choice));
        d3d::SetRendererChoice(c.choice);
        {
            Widgets w;
            ASSERT_TRUE(w.Start());
            EXPECT_EQ(w.live->IsD3DMode(), c.openGL);
            EXPECT_EQ(w.alert->IsDDrawMode(), c.openGL);
            EXPECT_TRUE(w.ShowThePicture(d3d::RendererChoiceName(c.choice)));
        }
        const d3d::VideoPath path = d3d::ChooseVideoPath();
        EXPECT_EQ(path.openGL, c.openGL);
        EXPECT_EQ(d3d::VideoPathIsOpenGL(), c.openGL);
        // When the setting forces the software painter, the reason does not need to name the
        // probed renderer; for the other choices it must.
        if (c.choice != RendererChoice::Software) {
            EXPECT_TRUE(path.reason.contains(gl.renderer)) << qPrintable(path.reason);
        }
        const QString logged = ReadLogs(logs.path());
        EXPECT_TRUE(logged.contains(c.logged)) << qPrintable(logged);
    }
    // each answer logged once, however many widgets asked
    EXPECT_EQ(ReadLogs(logs.path()).count("video path: "), 3);
    // The choice is cleared so that later tests see only the environment's choice.
    d3d::ClearRendererChoice();
}

}  // namespace
