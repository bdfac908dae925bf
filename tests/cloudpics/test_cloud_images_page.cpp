// The cloud playback page opens the picture viewer for the camera being played (its service
// period and play day, its accepted PIN), the viewer fills from cloudsim through the real
// picture logic, and a click on a picture closes it and seeks playback there.
// Screenshot: cloud-pictures-page.png.
#include "cloud/logic/LogicCameraShowCloudStorage.h"
#include "cloud/page/UICloudStorageWatchMain.h"
#include "cloud/pictures/UICloudStorageImageShow.h"
#include "shell/interface/ILogicCameraShowCloudStorage.h"
#include "shell/interface/ILogicCloudStorageImage.h"
#include "tests/cloudpics/CloudPicsTestSupport.h"
#include "tests/support/FakeMainWindow.h"
#include "tests/support/TestMain.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <QGraphicsView>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTest>

using namespace cloudpics;
using omdtest::WaitFor;

namespace {

struct Playback : ILogicCameraShowCloudStorage {
    STRU_DEVICE_INFO device;
    STRU_CLOUDSTORAGE_CAMERA record;
    QDate playDay;
    std::vector<QDateTime> seeks;
    void OnCheckPinCodeResult(QString, bool, bool, int) override {}
    void StopCloudPlay() override {}
    void UpdateServiceState(QString, int, QString) override {}
    QString GetCurrentDeviceId() const override { return device.uid; }
    bool GetCurrentDevice(STRU_DEVICE_INFO& out) const override {
        out = device;
        return true;
    }
    const STRU_CLOUDSTORAGE_CAMERA& GetCameraRecord() const override { return record; }
    QDate GetPlayDay() const override { return playDay; }
    void SeekToTime(const QDateTime& time) override { seeks.push_back(time); }
};

TEST(CloudPicturesPage, PictureButtonOpensTheViewerAndAClickSeeks) {
    CloudWithPictures cloud;
    std::string error;
    ASSERT_TRUE(cloud.Start(3, &error)) << error;
    omdtest::FakeMainWindow window;
    cloudplay::FakePane pane;
    omdtest::FakeMainUi mainUi;
    Playback playback;
    playback.device = cloudplay::Device(kCamera);
    playback.device.model = QStringLiteral("12");
    const QDate today = QDate::currentDate();
    playback.record.start = uint(QDateTime(today.addDays(-3), QTime(8, 0)).toSecsSinceEpoch());
    playback.record.end = uint(QDateTime(today.addDays(200), QTime(8, 0)).toSecsSinceEpoch());
    playback.playDay = today.addDays(-1);
    CLogicCameraShowCloudStorage http;
    http.GetCloudStorageImage()->SetCurrentUser(1234);
    window.Add<ILogicCameraShowCloudStorage>(&playback);
    window.Add<ILogicCameraShowCloudStorageHttp>(&http);
    window.Add<IUIVQVideoShowMain>(&pane);
    window.Add<IUIMain>(&mainUi);
    auto page = std::make_unique<CUICloudStorageWatchMain>();
    page->AttachLogic();
    window.Add<IUIVQCloudStorageWatch>(page.get());
    page->resize(960, 620);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    page->SetCameraInfo(playback.device);
    page->SetCalendarText(QStringLiteral("12-13 (2h)"));  // the day summary shows the buttons
    page->SetButtonsEnabled(0x40, true);

    QPushButton* button = page->findChild<QPushButton*>("pushButton_showCloudImage");
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisible() && button->isEnabled());
    EXPECT_EQ(page->GetImagesShow(), nullptr);
    button->click();
    auto* viewer = dynamic_cast<CUICloudStorageImageShow*>(page->GetImagesShow());
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->ShownDay(), today.addDays(-1));
    auto* stack = viewer->findChild<QStackedWidget*>("stackedWidget");
    ASSERT_TRUE(WaitFor([&] { return stack->currentWidget()->objectName() == "page_content"; }));
    // the service period's days up to today were fetched, the first from its start
    const QJsonArray lists = cloud.sim->RequestsTo("v5/cloud/images");
    ASSERT_EQ(lists.size(), 4);
    // the viewer sits in the middle of the page
    EXPECT_EQ(viewer->geometry().center(), QRect(page->mapToGlobal(QPoint(0, 0)), page->size()).center());
    ASSERT_TRUE(WaitFor([&] {
        int loaded = 0;
        for (QGraphicsItem* i : viewer->Scene()->items())
            if (auto* t = dynamic_cast<CUICloudStorageImageShowItemImage*>(i)) loaded += t->Image().isNull() ? 0 : 1;
        return loaded >= 12;
    }));
    {
        const QRect area(page->mapToGlobal(QPoint(0, 0)), page->size());
        QGuiApplication::primaryScreen()
            ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
            .save("cloud-pictures-page.png");
    }

    // a second press replaces the open viewer
    QPointer<CUICloudStorageImageShow> first(viewer);
    button->click();
    ASSERT_TRUE(WaitFor([&] { return first.isNull(); }));
    viewer = dynamic_cast<CUICloudStorageImageShow*>(page->GetImagesShow());
    ASSERT_NE(viewer, nullptr);
    stack = viewer->findChild<QStackedWidget*>("stackedWidget");
    ASSERT_TRUE(WaitFor([&] { return stack->currentWidget()->objectName() == "page_content"; }));

    // the 20:30 picture of the shown day: the viewer closes and playback seeks there
    QGraphicsView* view = viewer->findChild<QGraphicsView*>("graphicsView");
    QPointer<CUICloudStorageImageShow> open(viewer);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->mapFromScene(QPointF(97 + 40, 35 + 20)));
    ASSERT_TRUE(WaitFor([&] { return open.isNull(); }));
    EXPECT_EQ(page->GetImagesShow(), nullptr);
    ASSERT_EQ(playback.seeks.size(), 1u);
    EXPECT_EQ(playback.seeks[0], QDateTime(today.addDays(-1), QTime(20, 30)));

    // the close button closes without a seek
    button->click();
    viewer = dynamic_cast<CUICloudStorageImageShow*>(page->GetImagesShow());
    ASSERT_NE(viewer, nullptr);
    open = viewer;
    viewer->findChild<QPushButton*>("pushButton_close")->click();
    ASSERT_TRUE(WaitFor([&] { return open.isNull(); }));
    EXPECT_EQ(playback.seeks.size(), 1u);
    // the update still running for the closed viewer ends; nothing is left waiting
    ASSERT_TRUE(WaitFor([&] { return !http.GetCloudStorageImage()->IsUpdating(); }));
}

}  // namespace
