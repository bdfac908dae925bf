// On a real X server: the SD-card bar with a few recordings, grabbed from the screen into
// screenshots/, and its colours checked where the ruler draws them.

#include "liveview/timeline/CameraShowSDCardControl.h"
#include "tests/support/WaitFor.h"
#include "timeline_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QtTest/QTest>

namespace {

QColor Pixel(const QImage& image, QPoint p) { return image.pixelColor(p); }

// Alpha-blends a colour over a background, as the ruler's ticks and labels are drawn.
QColor Over(const QColor& fg, const QColor& bg) {
    const double a = fg.alphaF();
    return QColor(qRound(fg.red() * a + bg.red() * (1 - a)), qRound(fg.green() * a + bg.green() * (1 - a)),
                  qRound(fg.blue() * a + bg.blue() * (1 - a)));
}

bool Near(const QColor& a, const QColor& b, int tolerance = 2) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

class TimelineOnX11 : public ::testing::TestWithParam<int> {
protected:
    ScopedTimeZone zone{"Europe/Berlin"};
    TimelineDoubles doubles;
};

TEST_P(TimelineOnX11, BarWithRecordingsOnScreen) {
    const int width = GetParam();
    CCameraShowSDCardControl bar;
    bar.SetCameraShowItem(doubles.item);
    bar.resize(width, 64);
    bar.move(50, 50);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar, 5000));
    // Recordings around 10:00: a long one, a short one, a 1-second one, and one far away.
    SDCardRecordMap records;
    records.insert(L(2026, 6, 10, 9, 20), 1800);
    records.insert(L(2026, 6, 10, 9, 55), 300);
    records.insert(L(2026, 6, 10, 10, 5), 1);
    records.insert(L(2026, 6, 10, 10, 12), 900);
    records.insert(L(2026, 6, 11, 3, 0), 600);
    bar.SetRecordInfo(records, true);
    bar.SetCursorTime(L(2026, 6, 10, 10, 0));
    bar.SetPlaying(true);
    omdtest::Settle();  // what is due to be painted reaches the server before it is read back

    QWidget* ruler = bar.findChild<QWidget*>("widget_showRecord");
    const QPixmap shot = bar.screen()->grabWindow(bar.winId());
    QDir().mkpath("screenshots");
    shot.save(QString("screenshots/timeline_bar_%1.png").arg(width));
    const QImage image = shot.toImage();
    ASSERT_EQ(image.size(), QSize(width, 64));

    const QPoint origin = ruler->mapTo(&bar, QPoint(0, 0));
    const int c = ruler->width() / 2;
    const int h = ruler->height();
    const QColor background(52, 52, 52), range(159, 106, 23);
    // Bar and its rounded body.
    EXPECT_EQ(Pixel(image, QPoint(3, 32)), QColor(63, 55, 46));
    EXPECT_EQ(Pixel(image, QPoint(3, 3)), QColor(63, 55, 46));
    EXPECT_EQ(Pixel(image, QPoint(30, 32 - 20)), QColor(82, 75, 67));
    // The ruler frame's black border.
    EXPECT_EQ(Pixel(image, origin + QPoint(-1, h / 2)), QColor(0, 0, 0));
    // The cursor line in opaque white over the range that holds 10:00 (09:55-10:00 ends there;
    // the ruler at 10 s a pixel shows 09:55-10:00 as 30 px left of the cursor).
    EXPECT_EQ(Pixel(image, origin + QPoint(c, 1)), QColor(255, 255, 255));
    EXPECT_EQ(Pixel(image, origin + QPoint(c, h - 1)), QColor(255, 255, 255));
    EXPECT_EQ(Pixel(image, origin + QPoint(c - 15, 1)), range);
    // 10:00-10:05 is a gap; 10:05 is a one-pixel range; 10:12 starts a range 72 px right.
    EXPECT_EQ(Pixel(image, origin + QPoint(c + 15, 1)), background);
    EXPECT_EQ(Pixel(image, origin + QPoint(c + 30, 1)), range);
    EXPECT_EQ(Pixel(image, origin + QPoint(c + 31, 1)), background);
    if (c + 80 < ruler->width()) { EXPECT_EQ(Pixel(image, origin + QPoint(c + 80, 1)), range); }
    // The long tick of 09:40, 120 px left, shows faintly over the range from y 4; a short tick
    // 12 px right of the cursor over the gap from y 7.
    EXPECT_TRUE(Near(Pixel(image, origin + QPoint(c - 120, 5)), Over(QColor(255, 255, 255, 25), range)));
    EXPECT_EQ(Pixel(image, origin + QPoint(c - 120, 3)), range);  // above the tick
    EXPECT_TRUE(Near(Pixel(image, origin + QPoint(c + 12, 10)), Over(QColor(255, 255, 255, 25), background)));
    EXPECT_EQ(Pixel(image, origin + QPoint(c + 12, 5)), background);  // a short tick starts at 7
}

INSTANTIATE_TEST_SUITE_P(Widths, TimelineOnX11, ::testing::Values(443, 700));

}  // namespace
