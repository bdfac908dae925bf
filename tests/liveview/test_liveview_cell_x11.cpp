// Pictures of a grid cell on a real X server: playing (a solid test frame), connecting, PIN,
// offline, and with its toolbar shown by hovering. Saved under screenshots/ for review; the
// test checks the colours that matter.
#include "tests/liveview/cell_test_support.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QPainter>
#include <QScreen>

using namespace cell_test;

namespace {

const QString kA = QStringLiteral("CAM-A");

class CellX11Test : public CellFixture {
protected:
    QImage Shot(QWidget* w, const QString& name, QWidget* toolbar = nullptr) {
        omdtest::Settle();
        QImage image = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
        if (toolbar && toolbar->isVisible()) {
            // The toolbar is a window of its own over the cell's bottom edge.
            QImage bar = toolbar->screen()
                             ->grabWindow(0, toolbar->x(), toolbar->y(), toolbar->width(), toolbar->height())
                             .toImage();
            QPainter painter(&image);
            painter.drawImage(w->mapFromGlobal(toolbar->pos()), bar);
        }
        QDir().mkpath("screenshots");
        image.save("screenshots/" + name + ".png");
        return image;
    }
};

TEST_F(CellX11Test, CellStates) {
    OpenGroup({Device(kA, [](STRU_DEVICE_INFO& d) {
        d.name = QStringLiteral("Front door camera");
        d.model = QStringLiteral("12");
    })});
    CCameraShowGroupItem* cell = Cell(kA);
    ASSERT_NE(cell, nullptr);
    videoMain.container.resize(480, 310);
    cell->setGeometry(0, 0, 480, 310);
    videoMain.container.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&videoMain.container));

    // Connecting with progress.
    Callback(kA)->OnConnectProgress(kA, 35);
    QImage connecting = Shot(cell, "cell_connecting_on_x11");
    EXPECT_EQ(QColor(connecting.pixel(300, 20)), QColor(63, 55, 46));  // top bar

    // Offline.
    Callback(kA)->OnConnectFailed(kA, true, -3006);
    Shot(cell, "cell_offline");
    EXPECT_EQ(cell->findChild<QLabel*>("label_camerastate")->text(), "Offline");

    // Playing a solid frame: a pure colour fills the video (Y 81, U 90, V 240 is red).
    CellLogic(kA)->ResetState();
    Callback(kA)->OnConnectProgress(kA, 90);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(DeliverSolid(kA, 320, 180, 81, 90, 240));
    cell->UpdateTimeLabel(true, QDateTime(QDate(2026, 12, 14), QTime(8, 30, 15)));
    QImage playing = Shot(cell, "cell_playing");
    const QColor centre(playing.pixel(240, 175));
    EXPECT_GT(centre.red(), 200);
    EXPECT_LT(centre.green(), 40);
    EXPECT_EQ(cell->findChild<QLabel*>("label_time")->text(), "08:30:15 live");

    // Hovered: the toolbar along the bottom edge.
    QCursor::setPos(cell->mapToGlobal(QPoint(240, 150)));
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(cell, &enter);
    ASSERT_NE(cell->BottomPanel(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(cell->BottomPanel()));
    QImage hovered = Shot(cell, "cell_playing_toolbar", cell->BottomPanel());
    EXPECT_EQ(cell->BottomPanel()->geometry(), QRect(cell->mapToGlobal(QPoint(0, 270)), QSize(480, 40)));
    // Half-transparent black over red.
    const QColor underBar(hovered.pixel(240, 300));
    EXPECT_LT(underBar.red(), 200);
    cell->BottomPanel()->hide();

    // PIN entry (a camera with a PIN restarted in the cell).
    CellLogic(kA)->Stop();
    STRU_DEVICE_INFO pinDevice = Device(kA, [](STRU_DEVICE_INFO& d) {
        d.name = QStringLiteral("Front door camera");
        d.hasPincode = true;
    });
    CellLogic(kA)->Start(&pinDevice);
    Shot(cell, "cell_pin");
    EXPECT_EQ(cell->Overlay()->CurrentPage(), 3);
}

}  // namespace
