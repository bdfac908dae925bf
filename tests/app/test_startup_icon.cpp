// The real program on an X server: the window system ends up with the program's icon, all four
// pictures of vqlogo.ico exactly, although the program sets it only once its window is on screen.
#include "tests/support/PrivateDataRoot.h"
#include "tests/support/TestMain.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QProcess>
#include <QTemporaryDir>

#include <signal.h>

namespace {

QString program() { return QString::fromLocal8Bit(qgetenv("OMD_BINARY_DIR")) + "/bin/OMDeskClient"; }

QString run(const QString& tool, const QStringList& args) {
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(omdtest::ScaledTimeout(10000))) return QString();
    return QString::fromLatin1(p.readAllStandardOutput());
}

// The pictures of a window's _NET_WM_ICON (width, height, then ARGB rows, picture after picture);
// empty while the window has none.
QList<QImage> WindowIcons(const QString& window) {
    const QString text = run("xprop", {"-len", "100000000", "-id", window, "-notype", "-f", "_NET_WM_ICON", "32c",
                                       "=$0+", "_NET_WM_ICON"});
    const int eq = text.indexOf('=');
    if (eq < 0) return {};
    std::vector<quint32> values;
    for (const QString& v : text.mid(eq + 1).split(',')) {
        bool ok = false;
        values.push_back(v.trimmed().toUInt(&ok));
        if (!ok) return {};
    }
    QList<QImage> images;
    for (size_t i = 0; i + 2 <= values.size();) {
        const int w = int(values[i]), h = int(values[i + 1]);
        i += 2;
        if (w <= 0 || h <= 0 || i + size_t(w) * size_t(h) > values.size()) return {};
        QImage image(w, h, QImage::Format_ARGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) image.setPixel(x, y, values[i++]);
        images << image;
    }
    return images;
}

}  // namespace

TEST(StartupIcon, TheWindowSystemGetsTheProgramsIconExactly) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    QProcessEnvironment env = omdtest::PrivateProgramEnvironment(root.path(), "xcb");
    QProcess client;
    client.setProcessEnvironment(env);
    client.setProcessChannelMode(QProcess::ForwardedChannels);
    client.start(program(), QStringList());
    ASSERT_TRUE(client.waitForStarted());

    QString window;
    ASSERT_TRUE(omdtest::WaitFor([&] {
        window = run("xdotool", {"search", "--onlyvisible", "--name", "ZA Viro Zedodo"}).section('\n', 0, 0).trimmed();
        return !window.isEmpty();
    }));
    QList<QImage> icons;
    EXPECT_TRUE(omdtest::WaitFor([&] {
        icons = WindowIcons(window);
        return !icons.isEmpty();
    }));

    QImageReader file(QStringLiteral(OMD_SOURCE_DIR "/resources/Resources/vqlogo.ico"));
    ASSERT_EQ(file.imageCount(), 4);
    ASSERT_EQ(icons.size(), 4);
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(file.jumpToImage(i));
        // through a pixmap, as the program hands its pictures to the window system
        const QImage expected = QPixmap::fromImage(file.read()).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(expected.isNull()) << i;
        bool found = false;
        for (const QImage& icon : icons)
            if (icon.size() == expected.size()) {
                found = true;
                EXPECT_EQ(icon, expected) << expected.width();
            }
        EXPECT_TRUE(found) << expected.width();
    }

    ::kill(static_cast<pid_t>(client.processId()), SIGTERM);
    ASSERT_TRUE(client.waitForFinished(omdtest::ScaledTimeout(15000)));
    EXPECT_EQ(client.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(client.exitCode(), 0);
}
