// The cloud camera list of the main frame on an X server: its pages and requests, the tiles
// (which cameras, badges, PIN placeholder, selection), tile clicks and the buy button, and a
// picture of the page.
#include "app/startup/SingleInstance.h"
#include "cloud/list/UIMainFrameCloudStorageList.h"
#include "cloud/list/UIMainFrameCloudStorageListItemShow.h"
#include "services/session/VQUserInfoMgr.h"
#include "shell/interface/ILogicCameraShowCloudStorage.h"
#include "shell/interface/ILogicCloudStorageBuyHttp.h"
#include "shell/interface/ILogicLoadCameraFrameImg.h"
#include "shell/interface/IUIVQVideoShowMain.h"
#include "tests/cloudplay/CloudPlayTestSupport.h"
#include "tests/support/FakeMainWindow.h"
#include "tests/support/NullDeviceList.h"
#include "tests/support/TestMain.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest/QTest>

using namespace cloudplay;

namespace {

using Tile = CUIMainFrameCloudStorageListItemShow;

// As the program starts: the Simplified-Chinese tables installed.
static omdtest::TestMainSetup g_main([](omdtest::TestMainOptions& o) { o.afterApp = [] { InstallChineseTranslators(); }; });

// Records the two requests the list makes: the camera list as "devices" and a service-record
// request as "stats target serial"; the purchase calls do nothing. After a successful list result
// the tests expect "stats 0 0".
struct FakeBuy : ILogicCloudStorageBuyHttp {
    QStringList calls;
    void SendV5CloudDevices() override { calls << "devices"; }
    void SendV5CloudStatsAll(int target, int serial) override { calls << QString("stats %1 %2").arg(target).arg(serial); }
    void SendV5OrderpaymentProducts(int) override {}
    void SendV5OrderpaymentOrderGenerate(const QString&, const QString&, int, int, int) override {}
    void SendV5CloudStorageChargeCoupon(int) override {}
    void SendV5CloudStorageChargeCheckCharge(const QString&, const QString&, int) override {}
    void SendV5OrderpaymentOrders(int) override {}
};

// current is what GetCurrentDeviceId answers, so a test sets it to choose which camera counts as
// playing; StartForDevice logs its uid and flag and makes that camera current, so a second click
// on the same tile sees it playing.
struct FakePlayback : ILogicCameraShowCloudStorage {
    QString current;
    QStringList calls;
    void OnCheckPinCodeResult(QString, bool, bool, int) override {}
    void StopCloudPlay() override {}
    void UpdateServiceState(QString, int, QString) override {}
    void StartForDevice(const STRU_DEVICE_INFO& device, bool flag) override {
        calls << QString("StartForDevice(%1,%2)").arg(device.uid).arg(flag);
        current = device.uid;
    }
    QString GetCurrentDeviceId() const override { return current; }
};

struct FakeFrames : ILogicLoadCameraFrameImg {
    QStringList requests;
    void Reload(qint64) override {}
    // Grey for kind 4, blue for any other kind; the PIN tile's picture is expected to be this
    // grey, which tells that tile's kind apart from the others.
    QImage MakeFrameImage(int kind) override {
        QImage image(174, 98, QImage::Format_RGB32);
        image.fill(kind == 4 ? QColor(90, 90, 90) : QColor(60, 120, 170));
        return image;
    }
    void ConnectFrameImageResult(int, QObject*, QString) override {}
    void DisconnectFrameImageResult(int, QObject*, QString) override {}
    void RequestFrameImage(int kind, QString id) override { requests << QString("%1 %2").arg(kind).arg(id); }
    void SaveCameraOneFrame(QString, QByteArray, int, int, bool) override {}
    // Always a cache miss, so each tile that wants a picture has to call RequestFrameImage, and
    // the requests list shows exactly which tiles asked.
    bool GetCachedFrameImage(int, QString, QImage*) override { return false; }
    void ClearFrameImageCache() override {}
    void UpdateLastFrameMgr(QSet<QString>) override {}
};

// Keeps every page set, in order, and still updates page so GetPage follows the last one.
struct RecordingPane : FakePane {
    QList<int> pages;
    void SetPage(int p) override {
        pages << p;
        page = p;
    }
};

// Logs each id the list asks the device list to select.
struct RecordingDeviceList : NullDeviceList {
    QStringList selected;
    void SelectDeviceById(bool, QString id) override { selected << id; }
};

// Counts the calls to FocusPinInput.
struct FocusWatch : FakeWatch {
    int focus = 0;
    void FocusPinInput() override { ++focus; }
};

// Unlike Device in the support header, it also sets the name shown on the tile.
STRU_DEVICE_INFO Camera(const QString& uid, const QString& name, bool pin = false) {
    STRU_DEVICE_INFO d;
    d.uid = uid;
    d.name = name;
    d.hasPincode = pin;
    return d;
}

class CloudCameraList : public ::testing::Test {
protected:
    // The fakes are registered with the window before the list is built on it, so the list can
    // find them. ClearDevices leaves the user with no cameras, which the empty page depends on.
    // The window is shown and exposed first because the tests check isVisible and
    // RefreshIfVisible.
    void SetUp() override {
        window.Add<ILogicCloudStorageBuyHttp>(&buy);
        window.Add<ILogicCameraShowCloudStorage>(&playback);
        window.Add<ILogicLoadCameraFrameImg>(&frames);
        window.Add<IUIVQVideoShowMain>(&pane);
        window.Add<IUIDeviceList>(&deviceList);
        window.Add<IUIVQCloudStorageWatch>(&watch);
        CVQUserInfoMgr::GetInstance()->ClearDevices();
        list = new CUIMainFrameCloudStorageList(&window);
        list->resize(195, 580);
        window.resize(195, 580);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // The fakes are members and are destroyed after TearDown, so they outlive the list.
    void TearDown() override { delete list; }

    // The objectName of the stacked widget's current page, such as "page_loading".
    QString Page() const { return list->findChild<QStackedWidget*>("stackedWidget")->currentWidget()->objectName(); }
    bool RefreshEnabled() const { return list->findChild<QPushButton*>("pushButton_refresh")->isEnabled(); }

    // Four cameras listed; services for three: ended, ending in five days, ending in a year.
    void Fill() {
        // The request comes first so that the two results answer it. C gets no service time, so it
        // gets no tile; A ended yesterday, B ends in five days and D in a year, giving the three
        // badges.
        list->RequestCloudDeviceList();
        list->OnCloudDeviceListResult(true, {Camera("A", "Front door"), Camera("B", "Back yard", true),
                                             Camera("C", "No service"), Camera("D", "Garage")});
        const QDateTime now = QDateTime::currentDateTime();
        CloudStorageServiceTimeMap times;
        times["A"] = {now.addDays(-40), now.addDays(-1)};
        times["B"] = {now.addDays(-25), now.addDays(5)};
        times["D"] = {now.addDays(-5), now.addDays(365)};
        list->OnCloudStatsResult(true, times);
    }

    omdtest::FakeMainWindow window;
    FakeBuy buy;
    FakePlayback playback;
    FakeFrames frames;
    RecordingPane pane;
    RecordingDeviceList deviceList;
    FocusWatch watch;
    CUIMainFrameCloudStorageList* list = nullptr;
};

// Expired runs up to and including now, ExpireSoon from one second later up to one second short of
// ten days, and ExpireNone from ten days on; a failure prints the time tested.
TEST(CloudCameraBadge, Boundaries) {
    const QDateTime now = QDateTime::currentDateTime();
    const std::pair<QDateTime, int> cases[] = {
        {now.addSecs(-1), Tile::Expired},
        {now, Tile::Expired},
        {now.addSecs(1), Tile::ExpireSoon},
        {now.addDays(10).addSecs(-1), Tile::ExpireSoon},
        {now.addDays(10), Tile::ExpireNone},
        {now.addDays(400), Tile::ExpireNone},
    };
    for (const auto& c : cases) EXPECT_EQ(c.second, Tile::ExpireStateOf(c.first, now)) << c.first.toString().toStdString();
}

TEST_F(CloudCameraList, PagesFollowTheRequests) {
    EXPECT_EQ("page_loadfail", Page());  // before the first request
    list->RequestCloudDeviceList();
    EXPECT_EQ("page_loading", Page());
    EXPECT_FALSE(RefreshEnabled());
    EXPECT_EQ(QStringList{"devices"}, buy.calls);
    // A failed list result shows the failure page and enables refresh again.
    list->OnCloudDeviceListResult(false, {});
    EXPECT_EQ("page_loadfail", Page());
    EXPECT_TRUE(RefreshEnabled());

    // Refresh sends a second "devices" request and shows the loading page.
    QTest::mouseClick(list->findChild<QPushButton*>("pushButton_refresh"), Qt::LeftButton);
    EXPECT_EQ("page_loading", Page());
    list->OnCloudDeviceListResult(true, {});
    EXPECT_EQ("page_loading", Page());  // the service records are asked for
    EXPECT_EQ((QStringList{"devices", "devices", "stats 0 0"}), buy.calls);
    // A failed service-record result also ends on the failure page.
    list->OnCloudStatsResult(false, {});
    EXPECT_EQ("page_loadfail", Page());

    // Nothing listed and no camera at all: the empty page; cameras of the user: the two buttons.
    list->OnCloudStatsResult(true, {});
    EXPECT_EQ("page_empty", Page());
    CVQUserInfoMgr* session = CVQUserInfoMgr::GetInstance();
    // The pending devices count as the user's cameras only once committed.
    session->AddPendingDevices({{"A", Camera("A", "Front door")}});
    session->CommitPendingDevices();
    list->OnCloudStatsResult(true, {});
    EXPECT_EQ("page_cloudstorage", Page());
    EXPECT_TRUE(list->Tiles().isEmpty());
    // No tiles, but two buttons of the tile class's name in the scroll area.
    EXPECT_EQ(2, list->findChild<QWidget*>("scrollAreaWidgetContents")
                     ->findChildren<QPushButton*>("CUIMainFrameCloudStorageListItemShowBtn")
                     .size());

    // Only while it is shown does a paid order ask again.
    list->hide();
    // Hidden: no request, the count stays at three.
    list->RefreshIfVisible(QString());
    EXPECT_EQ(3, buy.calls.size());
    list->show();
    // Shown: a fourth request is sent; only the count is checked, not its text.
    list->RefreshIfVisible(QString());
    EXPECT_EQ(4, buy.calls.size());
}

TEST_F(CloudCameraList, TilesBadgesAndSelection) {
    // Set before Fill so the rebuilt list can select the tile of the camera being played.
    playback.current = "D";
    Fill();
    EXPECT_EQ("page_cloudstorage", Page());
    const QList<Tile*> tiles = list->Tiles();
    ASSERT_EQ(3, tiles.size());
    QStringList uids;
    for (Tile* t : tiles) uids << t->GetDeviceInfo().uid;
    // Tiles keep the order of the listed cameras; C, with no service, is left out.
    EXPECT_EQ((QStringList{"A", "B", "D"}), uids);
    EXPECT_EQ(Tile::Expired, tiles[0]->GetExpireState());
    EXPECT_EQ(Tile::ExpireSoon, tiles[1]->GetExpireState());
    EXPECT_EQ(Tile::ExpireNone, tiles[2]->GetExpireState());
    EXPECT_FALSE(tiles[0]->IsSelected());
    EXPECT_TRUE(tiles[2]->IsSelected());  // the camera being played
    // The PIN camera shows the placeholder and never asks for its picture.
    EXPECT_TRUE(tiles[1]->findChild<QWidget*>("widget")->isVisible());
    EXPECT_FALSE(tiles[0]->findChild<QWidget*>("widget")->isVisible());
    EXPECT_EQ(QColor(90, 90, 90), tiles[1]->GetFrameImage().pixelColor(0, 0));
    // Kind 2 for A and D; B, the PIN camera, sends no request.
    EXPECT_EQ((QStringList{"2 A", "2 D"}), frames.requests);
    // The frame loader's results reach only the tile of their camera.
    QImage red(10, 10, QImage::Format_RGB32);
    red.fill(Qt::red);
    // A picture for D sent to A's tile is ignored.
    tiles[0]->slot_updateDeviceListItemBKImg("D", red);
    EXPECT_NE(QColor(Qt::red), tiles[0]->GetFrameImage().pixelColor(0, 0));
    tiles[2]->slot_updateDeviceListItemBKImg("D", red);
    EXPECT_EQ(QColor(Qt::red), tiles[2]->GetFrameImage().pixelColor(0, 0));

    // D's tile gets a normal picture back before the screenshot; Settle lets layout and painting
    // finish, and the file goes under OMD_BINARY_DIR or the current folder.
    tiles[2]->slot_updateDeviceListItemBKImg("D", frames.MakeFrameImage(2));
    omdtest::Settle();
    list->grab().save(qEnvironmentVariable("OMD_BINARY_DIR", ".") + "/tests/cloudplay/cloud_camera_list.png");

    list->SelectCloudStorageItem("A");
    EXPECT_TRUE(tiles[0]->IsSelected());
    EXPECT_FALSE(tiles[2]->IsSelected());
    // An unknown uid leaves the selection as it was.
    list->SelectCloudStorageItem("nobody");
    EXPECT_TRUE(tiles[0]->IsSelected());
    list->ClearSelectedItem();
    for (Tile* t : tiles) EXPECT_FALSE(t->IsSelected());

    // A rebuild selects the tile of the camera being played again.
    Fill();
    EXPECT_TRUE(list->Tiles()[2]->IsSelected());
    // The rebuild still leaves two such buttons, not four.
    EXPECT_EQ(2, list->findChild<QWidget*>("scrollAreaWidgetContents")
                     ->findChildren<QPushButton*>("CUIMainFrameCloudStorageListItemShowBtn")
                     .size());
}

TEST_F(CloudCameraList, TileClicksStartPlaybackOrFocusThePin) {
    Fill();
    QList<Tile*> tiles = list->Tiles();
    QTest::mouseClick(tiles[0], Qt::LeftButton);
    // The flag is passed as false, shown as 0.
    EXPECT_EQ(QStringList{"StartForDevice(A,0)"}, playback.calls);
    // The click also switches the pane to cloud playback and selects A in the device list.
    EXPECT_EQ(QList<int>{IUIVQVideoShowMain::PageCloudPlayback}, pane.pages);
    EXPECT_EQ(QStringList{"A"}, deviceList.selected);
    EXPECT_TRUE(tiles[0]->IsSelected());

    // The selected tile while its camera plays: only the PIN entry gets the focus.
    QTest::mouseClick(tiles[0], Qt::LeftButton);
    EXPECT_EQ(1, watch.focus);
    // No new StartForDevice call.
    EXPECT_EQ(1, playback.calls.size());

    // The selected tile while another camera plays: playback starts again, the list keeps its row.
    playback.current = "D";
    QTest::mouseClick(tiles[0], Qt::LeftButton);
    EXPECT_EQ((QStringList{"StartForDevice(A,0)", "StartForDevice(A,0)"}), playback.calls);
    // The device list gets no second selection for A.
    EXPECT_EQ(QStringList{"A"}, deviceList.selected);

    // The PIN camera's tile can be selected; the selection moves off A.
    QTest::mouseClick(tiles[1], Qt::LeftButton);
    EXPECT_TRUE(tiles[1]->IsSelected());
    EXPECT_FALSE(tiles[0]->IsSelected());

    // The buy button: the purchase page, no tile selected.
    QPushButton* buyButton = nullptr;
    // The button is found by its translated label, which needs the Simplified-Chinese tables
    // installed at start; if no label matches, the assert ends the test.
    for (QPushButton* b : list->findChild<QWidget*>("scrollAreaWidgetContents")
                              ->findChildren<QPushButton*>("CUIMainFrameCloudStorageListItemShowBtn"))
        if (b->text() == QStringLiteral("购买云存储")) buyButton = b;
    ASSERT_NE(nullptr, buyButton);
    QTest::mouseClick(buyButton, Qt::LeftButton);
    // Only the last page is checked; no tile stays selected afterwards.
    EXPECT_EQ(IUIVQVideoShowMain::PageCloudBuy, pane.pages.last());
    for (Tile* t : list->Tiles()) EXPECT_FALSE(t->IsSelected());
}

}  // namespace
