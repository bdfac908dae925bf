// Pictures of the cloud playback ruler at its four zoom levels under Xvfb, written beside the
// test program (cloud-timeline-<seconds per pixel>s.png) for a look, with the colours checked.
#include "cloud/timeline/CameraShowCloudStorageControl.h"
#include "tests/support/TestMain.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <QTest>

namespace {

TEST(TimelineScreens, FourZooms) {
    CCameraShowCloudStorageControl control;
    control.resize(900, 64);
    control.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&control));
    const QDate day = QDate::currentDate().addDays(-1);
    // runs of 20 s, 5 min, 1 h and 3 h, and one on the day before
    const CloudStorageRuns runs{{QDateTime(day, QTime(9, 0)), 20u},
                                {QDateTime(day, QTime(9, 1)), 300u},
                                {QDateTime(day, QTime(10, 0)), 3600u},
                                {QDateTime(day, QTime(12, 0)), 3 * 3600u}};
    const CloudStorageRuns before{{QDateTime(day.addDays(-1), QTime(20, 0)), 2 * 3600u}};
    control.SetDayRecords(day, &runs);
    control.SetDayRecords(day.addDays(-1), &before);
    control.SetCursorTime(QDateTime(day, QTime(9, 0, 10)), true);
    control.slot_btnClickLarge();  // 1 s per pixel
    for (int zoom = 0; zoom < 4; ++zoom) {
        omdtest::Settle();
        const QImage picture = control.grab().toImage();
        const QString name = QStringLiteral("cloud-timeline-%1s.png").arg(control.Scale());
        EXPECT_TRUE(picture.save(name));
        const QImage ruler = control.Ruler()->grab().toImage();
        const int cx = ruler.width() / 2;
        // beside the centre line: the recordings from 09:00:00 on
        int recorded = 0;
        for (int x = cx - 2; x <= cx + 8; ++x) recorded += ruler.pixelColor(x, 2) == QColor(39, 149, 209) ? 1 : 0;
        EXPECT_GT(recorded, 0) << name.toStdString();
        // far left: nothing recorded before 20:00 of the day before
        if (zoom < 3) {
            EXPECT_EQ(ruler.pixelColor(5, 2), QColor(52, 52, 52)) << name.toStdString();
        }
        control.slot_btnClickSmall();
    }
}

}  // namespace
