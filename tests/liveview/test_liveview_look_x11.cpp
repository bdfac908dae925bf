// What the live view looks like on a bare X server (no compositor): the state overlays over the
// placeholder pictures of the frame-image loader, the empty grid cell, and the pan-tilt pad's
// shape over the video. Screenshots of the whole screen go to screenshots/.

#include "devices/frameimg/LogicLoadCameraFrameImg.h"
#include "liveview/cell/CameraShowGroupWidgets.h"
#include "liveview/cell/VideoShowFailWidgetGroupItem.h"
#include "liveview/overlay/VideoShowFailWidgetOne.h"
#include "liveview/ptz/UICameraPTZDirection.h"
#include "liveview_test_support.h"
#include "single_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include <cstdlib>

namespace {

QImage GrabScreen(const QString& name) {
    omdtest::Settle();  // what is due to be painted reaches the server before it is read back
    QImage image = QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    QDir().mkpath("screenshots");
    image.save("screenshots/" + name + ".png");
    return image;
}

// The largest step in brightness between neighbouring pixels of the area: a smooth background
// has small steps, an outline drawn into it a large one.
int LargestStep(const QImage& image, const QRect& area) {
    const QRect r = area & image.rect();
    int largest = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x < r.right(); ++x) {
            const int a = qGray(image.pixel(x, y)), b = qGray(image.pixel(x + 1, y));
            const int c = y < r.bottom() ? qGray(image.pixel(x, y + 1)) : a;
            largest = std::max({largest, std::abs(a - b), std::abs(a - c)});
        }
    return largest;
}

QRect AreaIn(QWidget* w, QWidget* in) { return QRect(w->mapTo(in, QPoint()), w->size()); }

class LookOnX11 : public ::testing::Test {
protected:
    void SetUp() override {
        SetPinCodeErrorStore(&store);
        main.Add<ILogicLoadCameraFrameImg>(&loader);
        main.setWindowFlags(Qt::FramelessWindowHint);
        Fill(QColor(32, 28, 23));
        main.setGeometry(40, 40, 800, 450);
    }
    // The window's own colour (a palette: a style sheet would reach the popups over it too).
    void Fill(const QColor& colour) {
        QPalette palette = main.palette();
        palette.setColor(QPalette::Window, colour);
        main.setPalette(palette);
        main.setAutoFillBackground(true);
    }
    void TearDown() override {
        loader.StopThread();
        SetPinCodeErrorStore(nullptr);
    }
    CMemoryPinCodeErrorStore store;
    CFakeMainWindow main;
    CLogicLoadCameraFrameImg loader;
};

// The offline and PIN pages of both overlays stand on the loader's placeholders; what they show
// (retry button, messages, PIN boxes) never crosses a drawing of the placeholder.
TEST_F(LookOnX11, OverlayTextsStandOnAPlainPlaceholder) {
    STRU_CAMERASHOW_PARAM param;
    param.deviceId = "CAM-1";
    STRU_CAMERASHOW_ITEM item;
    item.pParam = &param;

    auto* one = new CVideoShowFailWidgetOne(&main);
    one->setGeometry(0, 0, 500, 300);
    one->SetCameraShowItem(item);
    auto* cell = new CVideoShowFailWidgetGroupItem(&main);
    cell->setGeometry(505, 0, 295, 170);
    cell->SetCameraShowItem(item);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));

    struct Case {
        const char* name;
        bool pin;
    } cases[] = {{"offline", false}, {"pin", true}};
    for (const Case& c : cases) {
        one->SetBackgroundImage(loader.MakeFrameImage(c.pin ? 7 : 5));
        cell->SetBackgroundImage(loader.MakeFrameImage(c.pin ? 7 : 5));
        // What each overlay shows in the middle, and where.
        QList<QRect> shown;
        if (c.pin) {
            one->ShowStatePage(3);
            cell->ShowStatePage(3);
        } else {
            one->ShowStatePage(1);
            one->SetConnectFailText(true, -3006);
            cell->ShowStatePage(1);
            cell->SetConnectFailText(true, -3006);
        }
        QCoreApplication::processEvents();
        for (QWidget* overlay : {static_cast<QWidget*>(one), static_cast<QWidget*>(cell)}) {
            const char* names[] = {"pushButton_retry", "label_5", "widget_pincode", "label_pincode_msg"};
            for (const char* n : names) {
                QWidget* w = overlay->findChild<QWidget*>(n);
                if (w && w->isVisible()) shown << AreaIn(w, &main);
            }
        }
        ASSERT_GE(shown.size(), 3) << c.name;
        GrabScreen(QString("overlay_%1").arg(c.name));

        // The same overlays with nothing on them (the single view's blank page, the cell's
        // pages hidden): the placeholder alone, where the texts and buttons stand.
        one->ShowStatePage(5);
        cell->HideAllStatePages();
        const QImage bare = main.grab().toImage();
        for (const QRect& r : shown) EXPECT_LE(LargestStep(bare, r), 12) << c.name;
    }
    delete one;
    delete cell;
}

// An empty grid position: the dark cell with the top bar of a real cell, nothing else.
TEST_F(LookOnX11, EmptyCellShowsItsTopBar) {
    auto* empty = new CCameraShowGroupItemEmpty(&main);
    empty->setGeometry(10, 10, 380, 214);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    const QImage shot = GrabScreen("empty_cell");
    const QPoint at = main.geometry().topLeft() + empty->pos();
    EXPECT_EQ(shot.pixelColor(at + QPoint(190, 20)), QColor(63, 55, 46));   // top bar, 40 px
    EXPECT_EQ(shot.pixelColor(at + QPoint(190, 120)), QColor(32, 28, 23));  // the cell
    EXPECT_TRUE(empty->findChildren<QLabel*>().isEmpty());
}

// Without a compositor the pad's corners show the video below, not black.
TEST_F(LookOnX11, PanTiltPadIsRoundOverTheVideo) {
    CRecordingBackend backend;
    CRecordingUsage usage;
    STRU_CAMERASHOW_PARAM param;
    param.deviceId = "CAM-7";
    STRU_CAMERASHOW_ITEM item;
    item.pParam = &param;
    Fill(QColor(40, 160, 60));  // a green video area
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));

    auto* pad = new CUICameraPTZDirection(&item, &main);
    pad->setGeometry(QRect(main.mapToGlobal(QPoint(36, 450 - 36 - 150)), QSize(150, 150)));
    pad->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pad));
    const QImage shot = GrabScreen("ptz_pad_over_video");
    const QPoint corner = pad->geometry().topLeft() + QPoint(3, 3);
    EXPECT_EQ(shot.pixelColor(corner), QColor(40, 160, 60));
    EXPECT_EQ(shot.pixelColor(pad->geometry().bottomRight() - QPoint(3, 3)), QColor(40, 160, 60));
    EXPECT_NE(shot.pixelColor(pad->geometry().center() + QPoint(35, 35)), QColor(40, 160, 60));  // the pad itself
    pad->close();
}

}  // namespace

