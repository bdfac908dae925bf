// Pictures of the device-list page, the grid-type popup and the group editor under a real X
// server, saved under the build tree (screens/) for a look, with their sizes and key colours.
#include "app/paths/DataPaths.h"
#include "devices/group/UICameraGroupCreate.h"
#include "devices/group/UICameraGroupCreateSelectType.h"
#include "devices/group/ListWidgetItemShowDeviceGroup.h"
#include "devices/info/UIDeviceInfo.h"
#include "tests/devices/DevicePageFixture.h"

#include <QDir>
#include <QLabel>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

namespace devpage_test {
namespace {

// Creates OMD_BINARY_DIR/screens/ on each call. mkpath also succeeds when the directory already
// exists.
QString ScreenPath(const QString& name) {
    const QString dir = qEnvironmentVariable("OMD_BINARY_DIR") + "/screens/";
    QDir().mkpath(dir);
    return dir + name;
}

// A colourful I420 test picture.
QByteArray Picture(int w, int h, int seed) {
    // Sized for I420: a full Y plane plus two quarter-size chroma planes. For 320x180 that is
    // 57600 + 2·160·90 = 86400 bytes.
    QByteArray bytes(w * h + 2 * (w / 2) * (h / 2), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) bytes[y * w + x] = char(60 + ((x + y + seed * 40) % 160));
    // The chroma is flat: 90 for seed 0 and 120 for seed 1.
    for (int i = w * h; i < bytes.size(); ++i) bytes[i] = char(90 + seed * 30);
    return bytes;
}

class DeviceListScreens : public DevicePageFixture {
protected:
    void SetUp() override {
        DevicePageFixture::SetUp();
        // 4321 must match the number given to GetLastFrameThumbPath below, or the wait never ends.
        loader->Reload(4321);
        SetDevices({Device("cam-a", "Front door"), Device("cam-b", "Living room with a rather long camera name"),
                    Device("cam-c", "Porch", true), Device("cam-d", "Garage")});
        AddGroup("Downstairs", 0, {"cam-a", "cam-b"});
        AddGroup("Everything", 1, {"cam-a", "cam-b", "cam-c", "cam-d"});
        for (int i = 0; i < 2; ++i)
            loader->SaveCameraOneFrame(i == 0 ? "cam-a" : "cam-b", Picture(320, 180, i), 320, 180, true);
        // Both thumbnails written by the loader's thread before the pictures are taken.
        ASSERT_TRUE(WaitFor([] {
            // Both files must exist before SetUp returns. Otherwise the covers in the pictures
            // could still be empty.
            return QFileInfo::exists(GetLastFrameThumbPath(4321, "cam-a")) &&
                   QFileInfo::exists(GetLastFrameThumbPath(4321, "cam-b"));
        }));
    }
};

TEST_F(DeviceListScreens, PageWithRows) {
    // This size is what the shot-size check below expects.
    window->resize(195, 584);
    window->show();
    page->FillDeviceList();
    page->slot_UpdateDeviceStatus(false, "cam-d", 1700000000);
    QListWidget* list = page->ListWidget();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(ItemOf("cam-a")).center());
    // The saved covers arrive from the loader's thread.
    ASSERT_TRUE(WaitFor([&] { return page->RowById("cam-b")->GetCoverImage() != loader->MakeFrameImage(2); }));
    // The condition is never true, so this simply runs the event loop for 300 ms to let pending
    // paints and queued signals land before the grab.
    WaitFor([] { return false; }, 300);
    const QImage shot = page->grab().toImage();
    ASSERT_TRUE(shot.save(ScreenPath("devicelist_page.png")));
    EXPECT_EQ(shot.size(), QSize(195, 584));
    EXPECT_EQ(QColor(shot.pixel(100, 10)), QColor(255, 255, 255));  // title bar
    EXPECT_EQ(QColor(shot.pixel(100, 63)), QColor(222, 222, 222));  // its bottom line
    // The selected row's frame shows in the 2 pixels around its picture.
    const QRect selected = list->visualItemRect(ItemOf("cam-a")).translated(list->viewport()->mapTo(page, QPoint()));
    // left + 1 falls inside the row's 2-pixel selection frame.
    EXPECT_EQ(QColor(shot.pixel(selected.left() + 1, selected.center().y())), QColor(255, 130, 1));

    // Each list state is drawn in turn and saved as its own picture. No colours are checked for
    // these.
    page->SetListState(IUIDeviceList::ListStateFailed);
    ASSERT_TRUE(page->grab().toImage().save(ScreenPath("devicelist_failed.png")));
    page->SetListState(IUIDeviceList::ListStateLoading);
    ASSERT_TRUE(page->grab().toImage().save(ScreenPath("devicelist_loading.png")));
    page->SetListState(IUIDeviceList::ListStateEmpty);
    ASSERT_TRUE(page->grab().toImage().save(ScreenPath("devicelist_empty.png")));
}

// True when the widget's area of the page's picture holds the offline mark's red stroke.
bool ShowsRedMark(const QImage& shot, QWidget* page, QWidget* mark) {
    // A hidden mark counts as absent, without scanning pixels.
    if (mark->isHidden()) return false;
    // Clipped to the picture so that pixel() is never called outside it for a row that is partly
    // off screen.
    const QRect area = QRect(mark->mapTo(page, QPoint()), mark->size()) & shot.rect();
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c(shot.pixel(x, y));
            // The loose thresholds accept any strongly red pixel, including anti-aliased edges of
            // the stroke.
            if (c.red() > 180 && c.green() < 120 && c.blue() < 120) return true;
        }
    return false;
}

TEST_F(DeviceListScreens, OfflineRowsKeepTheirMarkAfterASearch) {
    window->show();
    page->FillDeviceList();
    // A time of 0 should show the red mark with no time label, while a real time also shows the
    // label.
    page->slot_UpdateDeviceStatus(false, "cam-d", 0);           // never seen online
    page->slot_UpdateDeviceStatus(false, "cam-c", 1700000000);  // offline since a known time
    auto* edit = page->findChild<QLineEdit*>("lineEdit_filterDeviceName");
    edit->setText("porch");
    // Filtering and then clearing the text rebuilds every row, and the checks below confirm the
    // offline state survives that rebuild.
    edit->setText("");  // the search cancelled: every row is built again
    QListWidget* list = page->ListWidget();
    // Brings cam-d's row into view so its mark is inside the grabbed picture.
    list->scrollToItem(ItemOf("cam-d"));
    WaitFor([] { return false; }, 300);
    const QImage shot = page->grab().toImage();
    ASSERT_TRUE(shot.save(ScreenPath("devicelist_offline_rows.png")));

    CListWidgetItemShowDevice* garage = page->RowById("cam-d");
    CListWidgetItemShowDevice* porch = page->RowById("cam-c");
    EXPECT_TRUE(ShowsRedMark(shot, page, garage->findChild<QWidget*>("widget_unline")));
    EXPECT_TRUE(garage->findChild<QLabel*>("label_unlineTime")->isHidden());
    EXPECT_TRUE(ShowsRedMark(shot, page, porch->findChild<QWidget*>("widget_unline")));
    auto* porchTime = porch->findChild<QLabel*>("label_unlineTime");
    EXPECT_FALSE(porchTime->isHidden());
    // The time label is expected to hold a four-digit year beginning with "20".
    EXPECT_TRUE(porchTime->text().startsWith("Offline time:20")) << porchTime->text().toStdString();
    EXPECT_FALSE(ShowsRedMark(shot, page, page->RowById("cam-a")->findChild<QWidget*>("widget_unline")));
}

TEST_F(DeviceListScreens, GroupPopups) {
    CUICameraGroupCreateSelectType type;
    type.show();
    WaitFor([] { return false; }, 200);
    const QImage typeShot = type.grab().toImage();
    ASSERT_TRUE(typeShot.save(ScreenPath("group_type_popup.png")));
    EXPECT_EQ(typeShot.size(), QSize(508, 283));
    // This checks the frame colour of the choice that is selected when the popup opens.
    EXPECT_EQ(QColor(typeShot.pixel(61, 71)), QColor(58, 221, 199));  // the chosen 2x2 frame

    // The list pairs a slot index with a camera uid, and those cameras fill the editor's tiles.
    CUICameraGroupCreate editor(4, nullptr, CUICameraGroupCreate::ModeEdit, "Downstairs",
                                {{0, "cam-a"}, {1, "cam-b"}});
    editor.show();
    ASSERT_TRUE(WaitFor([&] {
        auto* tile = editor.Tile(editor.GroupList(), 1);
        return tile && tile->GetCoverImage() != loader->MakeFrameImage(2);
    }));
    WaitFor([] { return false; }, 300);
    const QImage shot = editor.grab().toImage();
    ASSERT_TRUE(shot.save(ScreenPath("group_editor.png")));
    EXPECT_EQ(shot.size(), QSize(550, 500));

    // A name made only of spaces is then submitted, so the next picture shows the editor's error
    // state.
    editor.NameEdit()->setText("  ");
    editor.slot_btnClickOK();
    WaitFor([] { return false; }, 200);
    ASSERT_TRUE(editor.grab().toImage().save(ScreenPath("group_editor_error.png")));
}

TEST_F(DeviceListScreens, InformationPanelPages) {
    window->show();
    page->FillDeviceList();
    CUIDeviceInfo panel;
    panel.resize(195, 562);
    panel.show();
    // With nothing selected yet, the panel shows its empty page.
    panel.RefreshCurrentSelection();
    WaitFor([] { return false; }, 200);
    QImage shot = panel.grab().toImage();
    ASSERT_TRUE(shot.save(ScreenPath("deviceinfo_empty.png")));
    EXPECT_EQ(shot.size(), QSize(195, 562));
    EXPECT_EQ(QColor(shot.pixel(100, 63)), QColor(222, 222, 222));  // the top bar's bottom line

    QListWidget* list = page->ListWidget();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(ItemOf("cam-b")).center());
    panel.RefreshCurrentSelection();
    panel.UpdateDeviceP2PDid("cam-b", "TNPUSAF-123456-ABCDE");
    WaitFor([] { return false; }, 200);
    ASSERT_TRUE(panel.grab().toImage().save(ScreenPath("deviceinfo_camera.png")));

    // "1" picks the group added with 1 in SetUp, whose four cameras the panel lists.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(ItemOf("1")).center());
    panel.RefreshCurrentSelection();
    WaitFor([] { return false; }, 200);
    shot = panel.grab().toImage();
    ASSERT_TRUE(shot.save(ScreenPath("deviceinfo_group.png")));
    EXPECT_EQ(panel.GroupItems().size(), 4);
}

}  // namespace
}  // namespace devpage_test
