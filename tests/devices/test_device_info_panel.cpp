// The camera information panel over the real device-list page: the empty page, a camera with
// and without a known ID, a group taken from the group store, and rebuilding on each refresh.
#include "devices/info/UIDeviceInfo.h"
#include "tests/devices/DevicePageFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTest>

namespace devpage_test {
namespace {

// Adds a CUIDeviceInfo panel to DevicePageFixture's page, window and logic. The panel is created
// after the base SetUp and deleted before the base TearDown, so it never outlives the objects it
// reads from.
class DeviceInfoPanel : public DevicePageFixture {
protected:
    void SetUp() override {
        DevicePageFixture::SetUp();
        panel = new CUIDeviceInfo;
        // The panel gets a fixed narrow width. The elision test depends on this width being too
        // small for its long name, and later widens the panel to 2000 to show the whole name.
        panel->resize(195, 562);
    }
    void TearDown() override {
        delete panel;
        DevicePageFixture::TearDown();
    }

    // Builds a device with the fixture's Device helper and sets infoDid, the ID the panel shows.
    // An empty did marks the ID as unknown, which makes the panel request it.
    static STRU_DEVICE_INFO WithDid(const QString& id, const QString& name, const QString& did) {
        STRU_DEVICE_INFO device = Device(id, name);
        device.infoDid = did;
        return device;
    }
    // Clicks the centre of the row's visual rect inside the viewport, so the selection goes
    // through the list's own mouse handling. The rects are only valid once the window is shown,
    // which is why the tests call window->show() first.
    void Click(const QString& id) {
        QListWidget* list = page->ListWidget();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(ItemOf(id)).center());
    }
    // Returns a label's tooltip when it has one, because a label holding an elided name keeps the
    // full name only in its tooltip; otherwise it returns the label text. Line edits are read
    // through their tooltip. A missing child yields a marker string, so the expectation fails with
    // the object name instead of dereferencing null.
    QString Text(const char* name) const {
        if (auto* label = panel->findChild<QLabel*>(name)) return label->toolTip().isEmpty() ? label->text() : label->toolTip();
        if (auto* edit = panel->findChild<QLineEdit*>(name)) return edit->toolTip();
        return "<missing " + QString(name) + ">";
    }
    // Lists each group row as "name|did" from the two tooltips, in the panel's order. For example,
    // "Kitchen|" is a member whose ID is not yet known.
    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        for (CUIDeviceInfoCameraGroupItem* row : panel->GroupItems())
            rows.push_back((row->NameLabel()->toolTip() + "|" + row->DidEdit()->toolTip()).toStdString());
        return rows;
    }

    CUIDeviceInfo* panel = nullptr;
};

TEST_F(DeviceInfoPanel, NothingCurrentShowsTheEmptyPage) {
    page->FillDeviceList();
    // Before any refresh, the panel sits on the group page.
    EXPECT_EQ(panel->CurrentPage(), CUIDeviceInfo::PageCameraGroup);  // until the first refresh
    panel->RefreshCurrentSelection();
    EXPECT_EQ(panel->CurrentPage(), CUIDeviceInfo::PageEmpty);
    // Three line breaks mean the empty-page tip has four lines.
    EXPECT_EQ(Text("label_emptytip").count('\n'), 3);

    // without a device list at all
    window->interfaces.remove(IUIDeviceList::kInterfaceId);
    // With no device-list interface registered, a refresh must still land on the empty page.
    panel->RefreshCurrentSelection();
    EXPECT_EQ(panel->CurrentPage(), CUIDeviceInfo::PageEmpty);
}

TEST_F(DeviceInfoPanel, CameraShowsNameAndIdAndAsksForAnUnknownId) {
    SetDevices({WithDid("A1", "Front door", "TNPX-000111-AAAA"), WithDid("B2", "Kitchen", "")});
    page->FillDeviceList();
    window->show();

    Click("A1");
    panel->RefreshCurrentSelection();
    EXPECT_EQ(panel->CurrentPage(), CUIDeviceInfo::PageCameraOne);
    EXPECT_EQ(Text("label_devicename"), "Front door");
    EXPECT_EQ(Text("lineEdit_deviceid"), "TNPX-000111-AAAA");
    EXPECT_TRUE(panel->findChild<QLineEdit*>("lineEdit_deviceid")->isReadOnly());

    logic.log.clear();
    Click("B2");
    panel->RefreshCurrentSelection();
    EXPECT_EQ(Text("label_devicename"), "Kitchen");
    EXPECT_EQ(Text("lineEdit_deviceid"), "");
    // B2 has no ID, so selecting it must send SendGetDeviceInfo for B2. The log is cleared before
    // the click, so only this click's requests are seen.
    EXPECT_NE(std::find(logic.log.begin(), logic.log.end(), "SendGetDeviceInfo:B2"), logic.log.end());

    // the reply for another camera changes nothing; the current camera's fills the field at once
    panel->UpdateDeviceP2PDid("A1", "OTHER");
    EXPECT_EQ(Text("lineEdit_deviceid"), "");
    panel->UpdateDeviceP2PDid("B2", "TNPX-000222-BBBB");
    EXPECT_EQ(Text("lineEdit_deviceid"), "TNPX-000222-BBBB");
}

TEST_F(DeviceInfoPanel, GroupCountsItsCamerasAndListsTheKnownOnesInPositionOrder) {
    SetDevices({WithDid("A1", "Front door", "D-A"), WithDid("B2", "Kitchen", ""), WithDid("C3", "Porch", "D-C")});
    // "Z9" has left the account: counted, but without a row
    const int group = AddGroup("Home", 0, {"C3", "Z9", "A1", "B2"});
    page->FillDeviceList();
    window->show();
    // Group rows are looked up by their group number converted to text.
    Click(QString::number(group));

    logic.log.clear();
    panel->RefreshCurrentSelection();
    EXPECT_EQ(panel->CurrentPage(), CUIDeviceInfo::PageCameraGroup);
    EXPECT_EQ(Text("label_groupname"), "Home");
    // The count includes Z9, giving four, while only three rows are built.
    EXPECT_EQ(panel->findChild<QLabel*>("label_GroupItemCount")->text(), "Live Feeds:4");
    // Rows follow the member order given to AddGroup (C3, A1, B2) and skip Z9, which is not in the
    // device list.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Porch|D-C", "Front door|D-A", "Kitchen|"}));
    // Only B2 lacks an ID, so exactly one request goes out.
    EXPECT_EQ(logic.log, std::vector<std::string>{"SendGetDeviceInfo:B2"});

    panel->UpdateDeviceP2PDid("B2", "D-B");
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Porch|D-C", "Front door|D-A", "Kitchen|D-B"}));

    // every refresh rebuilds the rows: none doubles
    panel->RefreshCurrentSelection();
    panel->RefreshCurrentSelection();
    // Three rows after two more refreshes show that the old rows are removed before new ones are
    // added.
    EXPECT_EQ(panel->GroupItems().size(), 3);
}

TEST_F(DeviceInfoPanel, GroupShowsWhatTheStoreHoldsNotTheGroupTheLiveViewOpenedLast) {
    SetDevices({WithDid("A1", "Front door", "D-A"), WithDid("B2", "Kitchen", "D-B"), WithDid("C3", "Porch", "D-C")});
    const int group = AddGroup("Home", 0, {"A1", "B2"});
    page->FillDeviceList();
    window->show();
    Click(QString::number(group));
    // The grid is closed so the panel cannot take the group from the live view and must read the
    // group store.
    Show()->CloseAllCameraShow(false);

    // edited while its grid is closed
    CCameraGroupMgr::GetInstance()->ModifyGroup(group, "Home 2", 0, {{0, "C3"}, {1, "B2"}, {2, "A1"}});
    panel->RefreshCurrentSelection();
    EXPECT_EQ(Text("label_groupname"), "Home 2");
    EXPECT_EQ(panel->findChild<QLabel*>("label_GroupItemCount")->text(), "Live Feeds:3");
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Porch|D-C", "Kitchen|D-B", "Front door|D-A"}));
}

TEST_F(DeviceInfoPanel, LongNamesAreElidedAndKeptWholeInTheTooltip) {
    const QString name = "A camera with a name far too long for the side panel";
    SetDevices({WithDid("A1", name, "D-A")});
    page->FillDeviceList();
    window->show();
    Click("A1");
    panel->RefreshCurrentSelection();
    panel->show();
    auto* label = panel->findChild<QLabel*>("label_devicename");
    EXPECT_EQ(label->toolTip(), name);
    // On failure, the streamed message prints the actual elided text.
    EXPECT_TRUE(label->text().endsWith("...")) << label->text().toStdString();
    panel->resize(2000, 562);
    // Processing events lets the resize reach the label so it can re-elide against the wider
    // space.
    QApplication::processEvents();
    EXPECT_EQ(label->text(), name);
}

}  // namespace
}  // namespace devpage_test
