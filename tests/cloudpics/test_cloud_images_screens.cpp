// The cloud-picture viewer against cloudsim under a real X server: the total update fills
// cloudimages.db, the grid shows the deciphered pictures, the calendar offers the days with
// pictures, and a click on a picture closes the viewer with its time. Screenshots:
// cloud-pictures-grid.png, cloud-pictures-calendar.png, cloud-pictures-empty.png.
#include "app/paths/DataPaths.h"
#include "cloud/logic/LogicCameraShowCloudStorage.h"
#include "cloud/pictures/UICloudStorageImageShow.h"
#include "devices/frameimg/LogicLoadCameraFrameImg.h"
#include "shell/interface/ILogicCloudStorageImage.h"
#include "shell/calendar/UICalendarSelectValidDate.h"
#include "tests/cloudpics/CloudPicsTestSupport.h"
#include "tests/support/FakeMainWindow.h"
#include "tests/support/TestMain.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <QGraphicsView>
#include <QGuiApplication>
#include <QScreen>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

using namespace cloudpics;
using omdtest::WaitFor;

namespace {

// What the screen shows of the window and the popups over it.
bool SaveScreen(QWidget* window, const QString& name) {
    omdtest::Settle();  // what is due to be painted reaches the server before it is read back
    const QRect area(window->mapToGlobal(QPoint(0, 0)), window->size());
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .toImage()
        .save(name);
}

// Pixels of a button as the screen shows it whose grey level is below the level (the header is
// white): its picture is visible there.
int PixelsDarkerThan(QWidget* button, int level) {
    QCoreApplication::processEvents();
    const QPoint at = button->mapToGlobal(QPoint(0, 0));
    const QImage image =
        QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), button->width(), button->height()).toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) count += qGray(image.pixel(x, y)) < level ? 1 : 0;
    return count;
}

QString Page(QWidget* w) {
    return w->findChild<QStackedWidget*>("stackedWidget")->currentWidget()->objectName();
}

std::vector<CUICloudStorageImageShowItemImage*> Tiles(CUICloudStorageImageShow* v) {
    std::vector<CUICloudStorageImageShowItemImage*> tiles;
    for (QGraphicsItem* i : v->Scene()->items(Qt::AscendingOrder))
        if (auto* t = dynamic_cast<CUICloudStorageImageShowItemImage*>(i)) tiles.push_back(t);
    return tiles;
}

TEST(CloudPictureScreens, GridCalendarAndSeek) {
    CloudWithPictures cloud;
    std::string error;
    ASSERT_TRUE(cloud.Start(8, &error)) << error;
    omdtest::FakeMainWindow window;
    window.resize(900, 620);
    QPalette dark = window.palette();
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    window.setPalette(dark);
    window.setAutoFillBackground(true);
    FakePage page;
    CLogicCameraShowCloudStorage http;
    CLogicLoadCameraFrameImg frames;
    window.Add<IUIVQCloudStorageWatch>(&page);
    window.Add<ILogicCameraShowCloudStorageHttp>(&http);
    window.Add<ILogicLoadCameraFrameImg>(&frames);
    http.GetCloudStorageImage()->SetCurrentUser(1234);
    window.show();

    const QDate today = QDate::currentDate();
    const QDate first = today.addDays(-8);
    const QDate shown = today.addDays(-1);
    auto* viewer = new CUICloudStorageImageShow(kCamera, QString(), first, today, shown, &window);
    page.viewer = viewer;
    QSignalSpy closed(viewer, &CUICloudStorageImageShow::signal_closeMe);
    viewer->move(window.mapToGlobal(QPoint(185, 85)));
    viewer->show();
    EXPECT_EQ(Page(viewer), "page_loading");

    ASSERT_TRUE(WaitFor([&] { return Page(viewer) == "page_content"; }));
    EXPECT_EQ(cloud.sim->RequestsTo("v5/cloud/images").size(), 9);  // every day of the period
    EXPECT_TRUE(QFileInfo::exists(GetCloudImagesDbPath(1234)));
    // the visible tiles load their pictures (the last row is below the fold)
    int loaded = 0;
    const bool allVisibleLoaded = WaitFor([&] {
        loaded = 0;
        for (auto* t : Tiles(viewer)) loaded += t->Image().isNull() ? 0 : 1;
        return loaded >= 12;
    });
    SaveScreen(&window, "cloud-pictures-grid.png");
    ASSERT_TRUE(allVisibleLoaded) << loaded;
    EXPECT_EQ(Tiles(viewer).size(), size_t(DailyTimes().size()));
    // both day arrows step here, and show it on the white header
    auto* pre = viewer->findChild<QPushButton*>("pushButton_preData");
    auto* next = viewer->findChild<QPushButton*>("pushButton_nextDate");
    ASSERT_TRUE(pre->isEnabled() && next->isEnabled());
    EXPECT_GT(PixelsDarkerThan(pre, 128), 20);
    EXPECT_GT(PixelsDarkerThan(next, 128), 20);

    // the calendar of the days with pictures
    viewer->findChild<QPushButton*>("pushButton_selectDate")->click();
    ASSERT_TRUE(WaitFor([&] { return viewer->CalendarOverlay() != nullptr; }));
    EXPECT_TRUE(SaveScreen(&window, "cloud-pictures-calendar.png"));
    emit viewer->CalendarOverlay()->Calendar()->signal_clickOneDay(first.addDays(-1));  // nothing stored there
    ASSERT_TRUE(WaitFor([&] { return Page(viewer) == "page_empty"; }));
    EXPECT_TRUE(SaveScreen(&window, "cloud-pictures-empty.png"));
    // before the first day the back arrow is pale: seen, but not dark
    EXPECT_FALSE(pre->isEnabled());
    EXPECT_EQ(PixelsDarkerThan(pre, 128), 0);
    EXPECT_GT(PixelsDarkerThan(pre, 240), 20);
    viewer->findChild<QPushButton*>("pushButton_nextDate")->click();
    ASSERT_TRUE(WaitFor([&] { return Page(viewer) == "page_content"; }));

    // a click on the first picture (the evening's newest) seeks there
    QGraphicsView* view = viewer->findChild<QGraphicsView*>("graphicsView");
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->mapFromScene(QPointF(40, 50)));
    ASSERT_EQ(closed.size(), 1);
    EXPECT_EQ(closed[0].at(0).toUInt(), uint(QDateTime(first, QTime(23, 59, 59)).toSecsSinceEpoch()));
    page.viewer = nullptr;
    viewer->CloseDlg();
    omdtest::Settle();
}

}  // namespace
