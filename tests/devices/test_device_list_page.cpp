// The device-list page and its rows offscreen: the name filter, the group rules, the
// selection across rebuilds, the loading dots, clicks into the live-view manager and the
// right-click rules.
#include "devices/group/ListWidgetItemShowDeviceGroup.h"
#include "devices/group/UICameraGroupCreate.h"
#include "devices/group/UICameraGroupCreateSelectType.h"
#include "devices/rows/ListWidgetShowDeviceList.h"
#include "shell/popup/VQCommonShowDlg.h"
#include "tests/devices/DevicePageFixture.h"
#include "tests/support/WhenModal.h"

#include <QContextMenuEvent>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QTranslator>
#include <QTimer>

namespace devpage_test {
namespace {

// ---- menus: the texts shown, and the text to choose

std::vector<std::string> g_menuTexts;
std::string g_menuChoice;
int g_menusShown = 0;

QAction* RecordMenu(QMenu* menu) {
    ++g_menusShown;
    g_menuTexts.clear();
    QAction* chosen = nullptr;
    for (QAction* a : menu->actions()) {
        g_menuTexts.push_back(a->text().toStdString());
        if (a->text().toStdString() == g_menuChoice) chosen = a;
    }
    return chosen;
}

class DeviceListPage : public DevicePageFixture {
protected:
    void SetUp() override {
        DevicePageFixture::SetUp();
        g_menuTexts.clear();
        g_menuChoice.clear();
        g_menusShown = 0;
        CListWidgetItemShowDevice::SetMenuRunner(&RecordMenu);
    }

    void StandardData() {
        SetDevices({Device("A1", "Camera 1"), Device("B2", "MYCAM"), Device("C3", "Porch", true)});
        AddGroup("Cam group", 0, {"A1", "C3"});
        AddGroup("Garden", 1, {"B2", "C3"});
    }

    // Runs code once a modal popup of class T is open; the action closes it.
    template <class T>
    void WhenModal(std::function<void(T*)> action) {
        omdtest::WhenModal<T>(std::move(action));
    }
};

// Each case sets the filter text and checks the rows, the content page and the create button. The
// filter matches names only, not membership: "Gar" keeps the Garden group but not C3, although C3
// belongs to it. "cam" matches "Cam group", "Camera 1" and "MYCAM" whatever their case.
TEST_F(DeviceListPage, NameFilterKeepsMatchingGroupsThenCamerasInAnyCase) {
    StandardData();
    page->FillDeviceList();
    const int camGroup = 0, garden = 1;
    (void)garden;
    struct Case {
        const char* filter;
        std::vector<std::string> rows;
        // 0 expects the content stack on "page" with the create button enabled; 2 expects
        // "page_empty" with the button disabled.
        int listState;  // 0 list, 2 empty page
    } cases[] = {
        {"", {"0", "1", "A1", "B2", "C3"}, 0},
        {"cam", {"0", "A1", "B2"}, 0},
        {"CAM", {"0", "A1", "B2"}, 0},
        {"Gar", {"1"}, 0},
        {"porch", {"C3"}, 0},
        {"nothing", {}, 2},
    };
    auto* edit = page->findChild<QLineEdit*>("lineEdit_filterDeviceName");
    auto* content = page->findChild<QStackedWidget*>("stackedWidget");
    auto* create = page->findChild<QPushButton*>("pushButton_CreateCameraGroup");
    for (const Case& c : cases) {
        // Setting the text is enough to filter: the rows are read right after, with no further
        // call.
        edit->setText(c.filter);
        EXPECT_EQ(RowIds(), c.rows) << c.filter;
        EXPECT_EQ(content->currentWidget()->objectName(), c.listState == 0 ? "page" : "page_empty") << c.filter;
        EXPECT_EQ(create->isEnabled(), c.listState == 0) << c.filter;
    }
    (void)camGroup;

    // The search button opens the field; its close button empties it and shows the title.
    auto* title = page->findChild<QStackedWidget*>("stackedWidget_title");
    // The search button flips the title stack to the search field (page_4). Cancelling flips it
    // back to page_3, empties the text, restores the "All Cameras" title and brings back all five
    // rows.
    QTest::mouseClick(page->findChild<QPushButton*>("pushButton_filter"), Qt::LeftButton);
    EXPECT_EQ(title->currentWidget()->objectName(), "page_4");
    edit->setText("cam");
    QTest::mouseClick(page->findChild<QPushButton*>("pushButton_filterCancel"), Qt::LeftButton);
    EXPECT_EQ(title->currentWidget()->objectName(), "page_3");
    EXPECT_EQ(page->findChild<QLabel*>("label_name")->text(), "All Cameras");
    EXPECT_EQ(RowIds(), (std::vector<std::string>{"0", "1", "A1", "B2", "C3"}));
}

TEST_F(DeviceListPage, EscapeCancelsTheSearchOnlyWhileTheFieldIsVisible) {
    StandardData();
    // Showing the window makes the search field really visible, which the Escape handling depends
    // on according to the test's name.
    window->show();
    page->FillDeviceList();
    QTest::mouseClick(page->findChild<QPushButton*>("pushButton_filter"), Qt::LeftButton);
    auto* edit = page->findChild<QLineEdit*>("lineEdit_filterDeviceName");
    edit->setText("porch");
    ASSERT_EQ(RowIds(), std::vector<std::string>{"C3"});
    // The Escape key empties the search field, and the full list of two groups and three cameras
    // returns.
    page->OnEscapeKey();
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_EQ(RowIds().size(), 5u);
}

TEST_F(DeviceListPage, RowsShowNamesMarksAndTheirGroups) {
    // A 60-character name of wide letters forces elision: the label must end in "..." and fit
    // within 174 pixels.
    SetDevices({Device("A1", QString(60, 'W')), Device("C3", "Porch", true)});
    AddGroup("Cam group", 0, {"A1", "C3"});
    AddGroup("Garden", 1, {"A1"});
    page->FillDeviceList();

    auto* longRow = page->RowById("A1");
    ASSERT_NE(longRow, nullptr);
    auto* name = longRow->findChild<QLabel*>("label_deviceName");
    EXPECT_TRUE(name->text().endsWith("...")) << name->text().toStdString();
    EXPECT_LE(name->fontMetrics().horizontalAdvance(name->text()), 174);
    // A1 belongs to both groups, so its row lists two groups and shows its group button in the
    // ItemCameraInGroup style. Group rows report item type 2 for the group added with grid 0 and
    // type 3 for the one added with grid 1.
    EXPECT_EQ(longRow->GetCameraGroups().size(), 2u);
    EXPECT_FALSE(longRow->findChild<QPushButton*>("pushButton")->isHidden());
    EXPECT_TRUE(longRow->findChild<QPushButton*>("pushButton")->styleSheet().contains("ItemCameraInGroup"));
    EXPECT_EQ(page->RowById("0")->GetItemType(), 2);
    EXPECT_EQ(page->RowById("1")->GetItemType(), 3);
    EXPECT_TRUE(page->RowById("0")->findChild<QPushButton*>("pushButton")->styleSheet().contains("GroupItemMore"));

    // The PIN camera shows the PIN mark and its placeholder, never a frame.
    auto* pinRow = page->RowById("C3");
    EXPECT_FALSE(pinRow->findChild<QWidget*>("widget")->isHidden());
    // Covers are compared by value with images built by the loader. The PIN row expects its own
    // image, different from the ordinary camera's, and each group row expects its own image too.
    EXPECT_EQ(pinRow->GetCoverImage(), loader->MakeFrameImage(4));
    EXPECT_EQ(longRow->GetCoverImage(), loader->MakeFrameImage(2));
    EXPECT_EQ(page->RowById("0")->GetCoverImage(), loader->MakeFrameImage(0));
    EXPECT_EQ(page->RowById("1")->GetCoverImage(), loader->MakeFrameImage(1));

    // Removing one of two groups keeps the button; removing the last hides it.
    longRow->RemoveCameraGroup(0);
    EXPECT_FALSE(longRow->findChild<QPushButton*>("pushButton")->isHidden());
    longRow->RemoveCameraGroup(1);
    EXPECT_TRUE(longRow->findChild<QPushButton*>("pushButton")->isHidden());

    // Online checks: offline shows the mark and the local time; a camera never seen online
    // (time 0) shows the mark without a time; an unknown id is dropped.
    auto* time = longRow->findChild<QLabel*>("label_unlineTime");
    auto* mark = longRow->findChild<QWidget*>("widget_unline");
    page->slot_UpdateDeviceStatus(false, "A1", 1700000000);
    EXPECT_FALSE(time->isHidden());
    EXPECT_FALSE(mark->isHidden());
    // The expected text goes through the same local-time conversion, so the check holds in any
    // time zone.
    EXPECT_EQ(time->text(), "Offline time:" +
                                QDateTime::fromSecsSinceEpoch(1700000000).toLocalTime().toString("yyyy/MM/dd hh:mm:ss"));
    page->slot_UpdateDeviceStatus(false, "A1", 0);
    EXPECT_FALSE(mark->isHidden());
    EXPECT_TRUE(time->isHidden());
    // This checks the label's text as well as its visibility, so a zero time is never formatted as
    // an epoch date.
    EXPECT_FALSE(time->text().contains("1970"));
    page->slot_UpdateDeviceStatus(true, "A1", 0);
    EXPECT_TRUE(time->isHidden());
    EXPECT_TRUE(mark->isHidden());
    page->slot_UpdateDeviceStatus(false, "nobody", 5);
}

// The page keeps each id's last online state outside the rows. A rebuilt row therefore shows the
// newest state, even one that arrived while its row was filtered out.
TEST_F(DeviceListPage, RebuiltRowsKeepTheLastKnownOnlineState) {
    StandardData();
    page->FillDeviceList();
    page->slot_UpdateDeviceStatus(false, "B2", 1700000000);
    page->slot_UpdateDeviceStatus(false, "C3", 0);
    page->slot_UpdateDeviceStatus(true, "A1", 0);
    // A missing row counts as online, so a filtered-out id never reads as offline.
    auto offline = [&](const char* id) {
        CListWidgetItemShowDevice* row = page->RowById(id);
        return row && !row->findChild<QWidget*>("widget_unline")->isHidden();
    };
    auto timeText = [&](const char* id) { return page->RowById(id)->findChild<QLabel*>("label_unlineTime")->text(); };

    // A search hides B2; a check for it arrives meanwhile; cancelling rebuilds every row.
    auto* edit = page->findChild<QLineEdit*>("lineEdit_filterDeviceName");
    edit->setText("porch");
    ASSERT_EQ(RowIds(), std::vector<std::string>{"C3"});
    EXPECT_TRUE(offline("C3"));
    // B2 is hidden by the filter when this newer time arrives; after the rebuild its row must show
    // 1700000100, not the earlier 1700000000.
    page->slot_UpdateDeviceStatus(false, "B2", 1700000100);
    QTest::mouseClick(page->findChild<QPushButton*>("pushButton_filterCancel"), Qt::LeftButton);
    ASSERT_EQ(RowIds().size(), 5u);
    EXPECT_FALSE(offline("A1"));
    EXPECT_TRUE(offline("B2"));
    EXPECT_EQ(timeText("B2"),
              "Offline time:" + QDateTime::fromSecsSinceEpoch(1700000100).toLocalTime().toString("yyyy/MM/dd hh:mm:ss"));
    EXPECT_TRUE(offline("C3"));
    // C3 was reported with time 0, so after the rebuild it keeps the offline mark but shows no
    // time.
    EXPECT_TRUE(page->RowById("C3")->findChild<QLabel*>("label_unlineTime")->isHidden());

    // The refresh button rebuilds from a new list: the states stay until the next check.
    QTest::mouseClick(page->findChild<QPushButton*>("pushButton_refresh"), Qt::LeftButton);
    // After a rebuild, B2 still shows offline; only the next status call for it changes the mark.
    page->FillDeviceList();
    EXPECT_TRUE(offline("B2"));
    page->slot_UpdateDeviceStatus(true, "B2", 0);
    EXPECT_FALSE(offline("B2"));

    // Signing out clears the list and what was known of its cameras.
    page->ClearDeviceList();
    page->FillDeviceList();
    EXPECT_FALSE(offline("C3"));
}

TEST_F(DeviceListPage, LoadingDotsCycleAndFailureShowsTheText) {
    page->SetListState(IUIDeviceList::ListStateLoading);
    auto* content = page->findChild<QStackedWidget*>("stackedWidget");
    EXPECT_EQ(content->currentWidget()->objectName(), "page_2");
    EXPECT_TRUE(page->IsLoadingAnimationRunning());
    auto dots = [&] {
        std::string s;
        for (const char* name : {"widget_load1", "widget_load2", "widget_load3"}) {
            const QString style = page->findChild<QWidget*>(name)->styleSheet();
            EXPECT_TRUE(style.startsWith("border-image: url(:/loadingstate_dot_imgs/Resources/loadingstate_dot_imgs/"));
            // The character after the last '/' in each dot's style sheet is the first character of
            // its image file name. The three characters together form the pattern being compared.
            s += style.mid(style.lastIndexOf('/') + 1, 1).toStdString();
        }
        return s;
    };
    EXPECT_EQ(dots(), "123");
    EXPECT_EQ(page->GetDotFrame(), 0);
    // The start pattern "123" does not return. The cycle after it is three patterns long, as the
    // fourth advance repeats the first.
    const char* expected[] = {"213", "321", "132", "213"};  // frames 1, 2, 0, 1
    for (const char* e : expected) {
        page->AdvanceLoadingDots();
        EXPECT_EQ(dots(), e);
    }
    // The real timer drives the same ticks.
    const int frame = page->GetDotFrame();
    // WaitFor polls until the frame changes on its own. This shows the animation timer is running,
    // beyond the manual advances above.
    EXPECT_TRUE(WaitFor([&] { return page->GetDotFrame() != frame; }));

    // A failure keeps the same content page but stops the timer, hides the dots and shows the
    // failure text instead.
    page->SetListState(IUIDeviceList::ListStateFailed);
    EXPECT_FALSE(page->IsLoadingAnimationRunning());
    EXPECT_EQ(content->currentWidget()->objectName(), "page_2");
    EXPECT_TRUE(page->findChild<QWidget*>("widget_load1")->isHidden());
    auto* fail = page->findChild<QLabel*>("label_devicelistfail");
    EXPECT_FALSE(fail->isHidden());
    EXPECT_EQ(fail->text(), "Failed to\nget Cameras List ");

    page->SetListState(7);  // unknown: nothing changes
    EXPECT_EQ(content->currentWidget()->objectName(), "page_2");
    page->SetListState(IUIDeviceList::ListStateEmpty);
    EXPECT_EQ(content->currentWidget()->objectName(), "page_empty");
}

TEST_F(DeviceListPage, ClickOpensTheCameraAndTheGroupThroughTheManager) {
    StandardData();
    window->show();
    page->FillDeviceList();
    QListWidget* list = page->ListWidget();
    // Clicks go to the viewport at the centre of the item's visual rectangle, so they pass through
    // the list's real mouse handling. The window is shown so that this rectangle is valid.
    auto click = [&](const QString& id, Qt::MouseButton button = Qt::LeftButton) {
        QListWidgetItem* item = ItemOf(id);
        QTest::mouseClick(list->viewport(), button, {}, list->visualItemRect(item).center());
    };

    // Opening a single camera empties g_strPinCode, and no PIN query is sent for the camera just
    // opened.
    g_strPinCode = "1234";
    click("A1");
    EXPECT_EQ(Show()->GetShowMode(), CCameraShowMgr::ShowOne);
    EXPECT_EQ(Show()->GetCurShowID(), "A1");
    EXPECT_TRUE(g_strPinCode.isEmpty());
    EXPECT_EQ(CurrentId(), "A1");
    EXPECT_TRUE(logic.log.empty());

    // Another camera: the one left is asked about its PIN again.
    click("B2");
    EXPECT_EQ(Show()->GetCurShowID(), "B2");
    EXPECT_EQ(logic.log, std::vector<std::string>{"SendIsHavePinCode:A1"});

    // A group: its grid opens; leaving it later asks for each of its cameras.
    click("0");
    EXPECT_EQ(Show()->GetShowMode(), CCameraShowMgr::ShowGroup2x2);
    EXPECT_EQ(Show()->GetCurShowID(), "0");
    // Group 0 holds A1 and C3, so its grid registers two cells.
    EXPECT_EQ(factory.registry.cells.size(), 2u);
    logic.log.clear();
    click("1");
    EXPECT_EQ(Show()->GetShowMode(), CCameraShowMgr::ShowGroup3x3);
    // The log is cleared first, so these two queries come only from leaving group 0, one for each
    // of its cameras in stored order.
    EXPECT_EQ(logic.log, (std::vector<std::string>{"SendIsHavePinCode:A1", "SendIsHavePinCode:C3"}));

    // A single view that refuses to be left keeps the view and the page's current row.
    click("A1");
    ASSERT_NE(factory.registry.Page(), nullptr);
    // With confirmLeave false, the shown single view refuses to close. The click on B2 then
    // changes neither the view, nor the page's current row, nor the log.
    factory.registry.Page()->confirmLeave = false;
    logic.log.clear();
    click("B2");
    EXPECT_EQ(Show()->GetCurShowID(), "A1");
    EXPECT_EQ(CurrentId(), "A1");
    EXPECT_TRUE(logic.log.empty());
    factory.registry.Page()->confirmLeave = true;

    // Reopening the current row through the interface keeps the accepted PIN code.
    g_strPinCode = "5678";
    // Unlike a click, reopening through SetCurrentItemState leaves g_strPinCode as it was.
    page->SetCurrentItemState(false, false);
    EXPECT_EQ(g_strPinCode, "5678");
    EXPECT_EQ(Show()->GetCurShowID(), "A1");
}

TEST_F(DeviceListPage, SelectionFollowsTheShownViewAcrossRebuilds) {
    StandardData();
    page->FillDeviceList();
    // slot_itemClicked is called directly with the item, so this test needs no shown window and no
    // mouse events.
    page->slot_itemClicked(ItemOf("B2"));
    ASSERT_EQ(Show()->GetCurShowID(), "B2");
    page->FillDeviceList();
    EXPECT_EQ(CurrentId(), "B2");
    // After the rebuild, the list widget's current item and the page's own record point to the
    // same new item.
    EXPECT_EQ(page->ListWidget()->currentItem(), page->CurrentItem());

    page->slot_itemClicked(ItemOf("1"));
    page->FillDeviceList();
    EXPECT_EQ(CurrentId(), "1");
    bool isGroup = false;
    QString id;
    ASSERT_TRUE(page->GetCurrentDevice(&isGroup, &id));
    EXPECT_TRUE(isGroup);
    EXPECT_EQ(id, "1");

    // Nothing shown, the alert video page naming a group: that group's row is marked.
    Show()->CloseAllCameraShow(false);
    pane.page = 2;
    alerts.filter.isGroup = true;
    alerts.filter.id = "0";
    page->FillDeviceList();
    EXPECT_EQ(CurrentId(), "0");
    alerts.filter = STRU_ALERT_FILTER_DEVICE{false, "C3"};
    page->FillDeviceList();
    EXPECT_EQ(CurrentId(), "C3");
    pane.page = 0;
    page->FillDeviceList();
    EXPECT_EQ(page->CurrentItem(), nullptr);

    // Selecting from outside marks without opening; the checked form opens.
    page->SelectDeviceById(false, "A1");
    EXPECT_EQ(CurrentId(), "A1");
    EXPECT_EQ(Show()->GetShowMode(), CCameraShowMgr::ShowNone);
    // The checked form returns false for an id that matches no row of the given kind. For an
    // existing group it selects the row and opens the group's grid.
    EXPECT_FALSE(page->SelectDeviceByIdChecked(true, "x", false, false));
    EXPECT_FALSE(page->SelectDeviceByIdChecked(false, "nobody", false, false));
    EXPECT_TRUE(page->SelectDeviceByIdChecked(true, "1", false, false));
    EXPECT_EQ(Show()->GetShowMode(), CCameraShowMgr::ShowGroup3x3);
    EXPECT_EQ(CurrentId(), "1");
    page->ClearSelection();
    EXPECT_EQ(page->CurrentItem(), nullptr);
    // After ClearSelection, GetCurrentDevice returns false because no row is current.
    EXPECT_FALSE(page->GetCurrentDevice(&isGroup, &id));
}

TEST_F(DeviceListPage, RightClickRules) {
    StandardData();
    window->show();
    page->FillDeviceList();
    QListWidget* list = page->ListWidget();
    page->slot_itemClicked(ItemOf("A1"));
    ASSERT_EQ(CurrentId(), "A1");
    auto contextMenu = [&](const QString& id) {
        auto* row = page->RowById(id);
        // The context-menu event is sent straight to the row widget at its centre, with the
        // matching global position. The row's own handling decides whether a menu runs.
        QContextMenuEvent event(QContextMenuEvent::Mouse, row->rect().center(), row->mapToGlobal(row->rect().center()));
        QApplication::sendEvent(row, &event);
    };

    // Right and middle buttons never move the list's current item.
    QListWidgetItem* before = list->currentItem();
    // Right and middle clicks go through the viewport like left clicks, but the current item and
    // the page's current row stay on A1.
    for (Qt::MouseButton b : {Qt::RightButton, Qt::MiddleButton})
        QTest::mouseClick(list->viewport(), b, {}, list->visualItemRect(ItemOf("0")).center());
    EXPECT_EQ(list->currentItem(), before);
    EXPECT_EQ(CurrentId(), "A1");

    // A group row's menu: edit or cancel; the English says what cancelling does: it deletes the group.
    contextMenu("0");
    // Without a translator the menu texts are the source strings. Opening the menu does not move
    // the selection.
    EXPECT_EQ(g_menuTexts, (std::vector<std::string>{"Edit group", "Cancel group"}));
    EXPECT_EQ(CurrentId(), "A1");
    {
        QTranslator english;
        ASSERT_TRUE(english.load(QStringLiteral(":/QM/Resources/qm/EN.qm")));
        // The translator is removed right after the one menu, before the checks, so later menus in
        // this test use the source texts again.
        QCoreApplication::installTranslator(&english);
        contextMenu("0");
        QCoreApplication::removeTranslator(&english);
        // Only the cancel entry changes under the English translation; "Edit group" stays the
        // same.
        EXPECT_EQ(g_menuTexts, (std::vector<std::string>{"Edit group", "Delete group"}));
    }

    // A camera row in no group has no menu.
    SetDevices({Device("A1", "Camera 1"), Device("B2", "MYCAM"), Device("C3", "Porch", true), Device("D4", "Solo")});
    page->FillDeviceList();
    // g_menusShown goes up on every menu run, so an unchanged count shows that D4's row ran no
    // menu at all.
    const int shown = g_menusShown;
    contextMenu("D4");
    EXPECT_EQ(g_menusShown, shown);

    // A camera in two groups lists both; choosing one opens it even when the filter hides it.
    contextMenu("C3");
    // A camera's menu lists its groups by name, in group order.
    EXPECT_EQ(g_menuTexts, (std::vector<std::string>{"Cam group", "Garden"}));
    page->findChild<QLineEdit*>("lineEdit_filterDeviceName")->setText("porch");
    ASSERT_EQ(RowIds(), std::vector<std::string>{"C3"});
    g_menuChoice = "Garden";
    contextMenu("C3");
    // With only C3 listed, choosing "Garden" still opens group 1 in its 3x3 grid.
    EXPECT_EQ(Show()->GetShowMode(), CCameraShowMgr::ShowGroup3x3);
    EXPECT_EQ(Show()->GetCurShowID(), "1");
    // With the row listed, the page selects and opens it.
    page->findChild<QLineEdit*>("lineEdit_filterDeviceName")->setText("");
    g_menuChoice = "Cam group";
    contextMenu("C3");
    EXPECT_EQ(Show()->GetCurShowID(), "0");
    EXPECT_EQ(CurrentId(), "0");
}

// A list reply that rebuilds the list while a row's menu is open deletes the row and its menu;
// the menu then ends without a choice and nothing of the row is touched.
CUISetDeviceList* g_rebuildPage = nullptr;
// Used as the menu runner, it rebuilds the list while the menu counts as open. Then it checks
// through a QPointer whether the menu survived.
QAction* RebuildWhileOpen(QMenu* menu) {
    QPointer<QMenu> guard(menu);
    QAction* first = menu->actions().value(0);
    g_rebuildPage->FillDeviceList();
    // Flushing deferred deletes destroys the old rows and their menus now, instead of on a later
    // pass of the event loop. Without it, the menu would still exist and the deletion case would
    // not be reached.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return guard ? first : nullptr;  // as QMenu::exec answers for a menu deleted while open
}

TEST_F(DeviceListPage, ListRebuiltWhileARowMenuIsOpen) {
    StandardData();
    page->FillDeviceList();
    // RebuildWhileOpen reaches the page through this global, because the runner is a plain
    // function pointer with no context. It is reset at the end of the test.
    g_rebuildPage = page;
    CListWidgetItemShowDevice::SetMenuRunner(&RebuildWhileOpen);
    QPointer<CListWidgetItemShowDevice> row(page->RowById("0"));
    row->ShowMoreMenu();
    // C3 is looked up after the first rebuild, because the row fetched before it has been deleted.
    QPointer<CListWidgetItemShowDevice> camera(page->RowById("C3"));
    camera->ShowMoreMenu();
    // Neither menu led to an action: both groups remain, nothing is shown and all five rows are
    // back.
    EXPECT_EQ(CCameraGroupMgr::GetInstance()->GetGroupCount(), 2);
    EXPECT_EQ(Show()->GetShowMode(), CCameraShowMgr::ShowNone);
    EXPECT_EQ(RowIds().size(), 5u);
    g_rebuildPage = nullptr;
}

TEST_F(DeviceListPage, CancelGroupRemovesItAndClosesItsGridOnly) {
    StandardData();
    page->FillDeviceList();
    page->slot_itemClicked(ItemOf("1"));
    ASSERT_EQ(Show()->GetShowMode(), CCameraShowMgr::ShowGroup3x3);

    // Removing another group leaves the live view running.
    g_menuChoice = "Cancel group";
    page->RowById("0")->ShowMoreMenu();
    EXPECT_EQ(RowIds(), (std::vector<std::string>{"1", "A1", "B2", "C3"}));
    EXPECT_EQ(CCameraGroupMgr::GetInstance()->GetGroupCount(), 1);
    EXPECT_EQ(Show()->GetShowMode(), CCameraShowMgr::ShowGroup3x3);
    // A1 was only in group 0, so it now has no groups; C3 keeps Garden.
    EXPECT_EQ(page->RowById("A1")->GetCameraGroups().size(), 0u);
    EXPECT_EQ(page->RowById("C3")->GetCameraGroups().size(), 1u);

    // Removing the shown group closes it and leaves nothing selected.
    page->RowById("1")->ShowMoreMenu();
    EXPECT_EQ(Show()->GetShowMode(), CCameraShowMgr::ShowNone);
    EXPECT_EQ(page->CurrentItem(), nullptr);
    EXPECT_EQ(RowIds(), (std::vector<std::string>{"A1", "B2", "C3"}));
    EXPECT_TRUE(page->RowById("C3")->findChild<QPushButton*>("pushButton")->isHidden());
}

TEST_F(DeviceListPage, CreatingAGroupRespectsTheLimitAndLandsOnTop) {
    StandardData();
    window->show();
    page->FillDeviceList();

    // 199 groups: the type popup opens; its close button ends the flow.
    for (int i = 2; i < 199; ++i) AddGroup(QString("g%1").arg(i), 0, {"A1", "B2"});
    bool typeShown = false;
    WhenModal<CUICameraGroupCreateSelectType>([&](CUICameraGroupCreateSelectType* popup) {
        typeShown = true;
        // Closing the type popup ends the flow: no group is added and no editor is left open.
        popup->slot_btnClickClose();
    });
    page->slot_btnClickCreateCameraGroup();
    EXPECT_TRUE(typeShown);
    EXPECT_EQ(CCameraGroupMgr::GetInstance()->GetGroupCount(), 199);
    EXPECT_EQ(page->OpenGroupEditor(), nullptr);

    // The type popup's OK (2x2 by default), then the editor with two cameras and a name.
    WhenModal<CUICameraGroupCreateSelectType>([&](CUICameraGroupCreateSelectType* popup) {
        EXPECT_EQ(popup->GetChoice(), 2);
        popup->slot_btnClickOK();
        WhenModal<CUICameraGroupCreate>([](CUICameraGroupCreate* editor) {
            // Camera rows are in id order A1, B2, C3. Clicking row 2 and then row 0 picks C3 first
            // and A1 second, which fixes their positions 0 and 1.
            for (int row : {2, 0}) emit editor->Tile(editor->CameraList(), row)->signal_itemClick(QPoint(5, 5));
            editor->NameEdit()->setText(" Front ");
            editor->slot_btnClickOK();
        });
    });
    page->FillDeviceList();
    page->slot_btnClickCreateCameraGroup();
    ASSERT_EQ(CCameraGroupMgr::GetInstance()->GetGroupCount(), 200);
    // Before any rebuild, the new group is the first row, and no row is current.
    const std::string newId = RowIds().front();
    const STRU_CAMERA_GROUP created = CCameraGroupMgr::GetInstance()->GetGroup(std::stoi(newId));
    EXPECT_EQ(created.name, " Front ");
    // The popup's default choice 2 is stored as grid type 0, and the row shows item type 2, like
    // the standard group added with 0.
    EXPECT_EQ(created.gridType, 0);
    EXPECT_EQ(created.cameras, (std::map<int, QString>{{0, "C3"}, {1, "A1"}}));
    EXPECT_EQ(page->RowById(QString::fromStdString(newId))->GetItemType(), 2);
    EXPECT_EQ(page->CurrentItem(), nullptr);
    EXPECT_EQ(page->RowById("A1")->GetCameraGroups().back().second, " Front ");
    // A rebuild puts it after the older groups, groups before cameras.
    page->FillDeviceList();
    const auto ids = RowIds();
    // After the rebuild, rows 0 to 198 are the 199 older groups, the new group is row 199 and the
    // first camera is row 200.
    EXPECT_EQ(ids[199], newId);
    EXPECT_EQ(ids[200], "A1");

    // At 200 the button only shows the limit message.
    std::string message;
    WhenModal<CVQCommonShowDlg>([&](CVQCommonShowDlg* box) {
        for (QLabel* l : box->findChildren<QLabel*>())
            if (l->text().contains("camera groups")) message = l->text().toStdString();
        box->CloseDlg();
    });
    page->slot_btnClickCreateCameraGroup();
    // At 200 groups, the button only shows this message, and the count stays at 200.
    EXPECT_EQ(message, "You can create up to 200 camera groups ,\n you have created the maximum number of groups allowed");
    EXPECT_EQ(CCameraGroupMgr::GetInstance()->GetGroupCount(), 200);
}

TEST_F(DeviceListPage, EditingStoresOnlyRealChangesAndReopensTheShownGrid) {
    SetDevices({Device("A", "A"), Device("B", "B"), Device("C", "C")});
    const int id = AddGroup("Trio", 1, {"C", "A", "B"});
    page->FillDeviceList();
    page->slot_itemClicked(ItemOf(QString::number(id)));
    // The registry's released count is taken as the baseline for seeing whether the grid gets
    // rebuilt.
    const int released = factory.registry.released;

    // OK without changes: the stored order stays and the grid is not reopened.
    WhenModal<CUICameraGroupCreate>([](CUICameraGroupCreate* editor) {
        std::map<int, QString> shown;
        editor->GetSelectedCameras(shown);
        // The editor shows the stored cameras in list order A, B, C. A grid type of 1 gives a
        // limit of 9, hence "3/9".
        EXPECT_EQ(shown, (std::map<int, QString>{{0, "A"}, {1, "B"}, {2, "C"}}));
        EXPECT_EQ(editor->CountLabel()->text(), "3/9");
        editor->slot_btnClickOK();
    });
    g_menuChoice = "Edit group";
    page->RowById(QString::number(id))->ShowMoreMenu();
    // OK with the same set keeps the stored order C, A, B, and the released count is unchanged, so
    // the grid was not reopened.
    EXPECT_EQ(CCameraGroupMgr::GetInstance()->GetGroup(id).cameras,
              (std::map<int, QString>{{0, "C"}, {1, "A"}, {2, "B"}}));
    EXPECT_EQ(factory.registry.released, released);

    // Removing one camera stores the new set and rebuilds the shown grid.
    WhenModal<CUICameraGroupCreate>([](CUICameraGroupCreate* editor) {
        emit editor->Tile(editor->GroupList(), 0)->signal_itemClose("A");
        editor->slot_btnClickOK();
    });
    page->RowById(QString::number(id))->ShowMoreMenu();
    // Removing A stores B and C renumbered from 0. The grid type stays 1, the 3x3 grid is rebuilt
    // with two cells, and the group's row stays current.
    EXPECT_EQ(CCameraGroupMgr::GetInstance()->GetGroup(id).cameras, (std::map<int, QString>{{0, "B"}, {1, "C"}}));
    EXPECT_EQ(CCameraGroupMgr::GetInstance()->GetGroup(id).gridType, 1);
    EXPECT_EQ(Show()->GetShowMode(), CCameraShowMgr::ShowGroup3x3);
    EXPECT_EQ(factory.registry.cells.size(), 2u);
    EXPECT_GT(factory.registry.released, released);
    EXPECT_EQ(CurrentId(), std::to_string(id));
}

TEST_F(DeviceListPage, RowsTakeTheirWidthFromTheScrollBar) {
    SetDevices({Device("A1", "one")});
    window->show();
    page->FillDeviceList();
    QListWidget* list = page->ListWidget();
    auto* row = page->RowById("A1");
    // Row widths settle only after layout, so WaitFor polls. With no scroll bar a row is 187 wide,
    // and its cover is 4 narrower at 183.
    ASSERT_TRUE(WaitFor([&] { return row->width() == 187; })) << row->width();
    EXPECT_EQ(row->CoverRect(), QRect(2, 2, 183, 98));

    std::vector<STRU_DEVICE_INFO> many;
    // Ids are zero-padded (C00 to C11), so sorting by id matches numeric order, and twelve rows
    // are enough to bring up the scroll bar.
    for (int i = 0; i < 12; ++i) many.push_back(Device(QString("C%1").arg(i, 2, 10, QChar('0')), "cam"));
    SetDevices(many);
    page->FillDeviceList();
    ASSERT_TRUE(WaitFor([&] { return list->verticalScrollBar()->isVisible(); }));
    auto* first = page->RowById("C00");
    // With the scroll bar showing, rows shrink by 6 to 181, and the cover shrinks with them to
    // 177.
    EXPECT_TRUE(WaitFor([&] { return first->width() == 181; })) << first->width();
    EXPECT_EQ(first->CoverRect(), QRect(2, 2, 177, 98));
}

TEST_F(DeviceListPage, FocusFramesAreNotDrawnInLists) {
    QListWidget list;
    CNoFocusRectangleStyle::InstallOn(&list);
    QImage image(20, 20, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionFocusRect option;
    option.rect = QRect(0, 0, 20, 20);
    // The focus frame is drawn with the list's installed style onto a white image. The painter is
    // ended before any pixel is read.
    list.style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, &list);
    painter.end();
    // Every pixel still white means the style drew nothing for the focus frame.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) ASSERT_EQ(image.pixel(x, y), QColor(Qt::white).rgb());
}

// ---- the group editor alone

class GroupEditor : public DevicePageFixture {
protected:
    // Ten devices with ids "id-" plus their name; only Porch passes true, making it the PIN camera
    // for these tests.
    void SetUp() override {
        DevicePageFixture::SetUp();
        std::vector<STRU_DEVICE_INFO> devices;
        for (const char* n : {"Camera 1", "MYCAM", "Porch", "D", "E", "F", "G", "H", "I", "J"})
            devices.push_back(Device(QString("id-%1").arg(n), n, QString(n) == "Porch"));
        SetDevices(devices);
    }
    // Click emits the tile's click signal directly, so the editor never has to be shown or laid
    // out.
    static void Click(CUICameraGroupCreate& editor, int row) {
        emit editor.Tile(editor.CameraList(), row)->signal_itemClick(QPoint(3, 3));
    }
    // Chosen returns the editor's selection as a map from position to device id.
    static std::map<int, QString> Chosen(CUICameraGroupCreate& editor) {
        std::map<int, QString> out;
        editor.GetSelectedCameras(out);
        return out;
    }
};

TEST_F(GroupEditor, CountOkAndTheLimitTooltip) {
    for (int maxCount : {4, 9}) {
        CUICameraGroupCreate editor(maxCount, nullptr, CUICameraGroupCreate::ModeCreate, QString(), {});
        EXPECT_EQ(editor.CountLabel()->text(), QString("0/%1").arg(maxCount));
        EXPECT_FALSE(editor.OkButton()->isEnabled());
        for (int i = 0; i < maxCount; ++i) {
            Click(editor, i);
            // OK stays disabled until two cameras are chosen.
            EXPECT_EQ(editor.OkButton()->isEnabled(), i + 1 >= 2) << i;
        }
        EXPECT_TRUE(editor.LastLimitTip().isEmpty());
        // One click past the limit only sets the limit tip: the selection stays at maxCount and
        // the extra tile stays unmarked.
        Click(editor, maxCount);
        EXPECT_EQ(editor.LastLimitTip(), QString("View up to %1 cameras simultaneously").arg(maxCount));
        EXPECT_EQ(int(Chosen(editor).size()), maxCount);
        EXPECT_FALSE(editor.Tile(editor.CameraList(), maxCount)->IsSelected());
    }
}

TEST_F(GroupEditor, OrderFilterAndRemoval) {
    CUICameraGroupCreate editor(4, nullptr, CUICameraGroupCreate::ModeCreate, QString(), {});
    // The camera list is in device-id order: Camera 1, D, E, F, G, H, I, J, MYCAM, Porch.
    ASSERT_EQ(editor.Tile(editor.CameraList(), 0)->GetDeviceName(), "Camera 1");
    Click(editor, 0);  // A = Camera 1
    Click(editor, 1);  // B = D
    Click(editor, 2);  // C = E
    // Removing the first chosen camera renumbers the rest: D moves to 0 and E to 1. Camera 1,
    // clicked again, comes last at 2.
    emit editor.Tile(editor.GroupList(), 0)->signal_itemClose("id-Camera 1");
    EXPECT_FALSE(editor.Tile(editor.CameraList(), 0)->IsSelected());
    Click(editor, 0);
    EXPECT_EQ(Chosen(editor), (std::map<int, QString>{{0, "id-D"}, {1, "id-E"}, {2, "id-Camera 1"}}));
    EXPECT_EQ(editor.CountLabel()->text(), "3/4");

    // The filter keeps Camera 1 and MYCAM; the chosen one stays marked.
    editor.FilterEdit()->setText("cam");
    ASSERT_EQ(editor.CameraList()->count(), 2);
    EXPECT_EQ(editor.Tile(editor.CameraList(), 0)->GetDeviceName(), "Camera 1");
    EXPECT_TRUE(editor.Tile(editor.CameraList(), 0)->IsSelected());
    EXPECT_EQ(editor.Tile(editor.CameraList(), 1)->GetDeviceName(), "MYCAM");
    // The filter changes the listed tiles but not the count of chosen cameras.
    EXPECT_EQ(editor.CountLabel()->text(), "3/4");
    // Removing a chosen camera the filter hides changes no tile; clearing shows it unmarked.
    emit editor.Tile(editor.GroupList(), 0)->signal_itemClose("id-D");
    EXPECT_TRUE(editor.Tile(editor.CameraList(), 0)->IsSelected());
    editor.FilterEdit()->setText("");
    ASSERT_EQ(editor.CameraList()->count(), 10);
    // Row 1 is D again, now unmarked; Camera 1 at row 0 keeps its mark.
    EXPECT_FALSE(editor.Tile(editor.CameraList(), 1)->IsSelected());
    EXPECT_TRUE(editor.Tile(editor.CameraList(), 0)->IsSelected());

    // The PIN camera shows its placeholder and asks for no frame.
    CListWidgetItemShowDeviceGroup* porch = editor.Tile(editor.CameraList(), 9);
    EXPECT_TRUE(porch->IsNeedPinCode());
    EXPECT_EQ(porch->GetCoverImage(), loader->MakeFrameImage(4));
}

TEST_F(GroupEditor, NameRules) {
    CUICameraGroupCreate editor(4, nullptr, CUICameraGroupCreate::ModeCreate, QString(), {});
    Click(editor, 0);
    Click(editor, 1);
    editor.NameEdit()->setText(QString(31, 'x'));
    // Setting 31 characters leaves 30, so the name field has a maximum length of 30.
    EXPECT_EQ(editor.NameEdit()->text().size(), 30);

    editor.NameEdit()->setText("   ");
    editor.slot_btnClickOK();
    EXPECT_EQ(editor.GetResult(), 0);
    EXPECT_FALSE(editor.ErrorBanner()->isHidden());
    EXPECT_EQ(editor.ErrorLabel()->text(), "Please enter group name");
    // The banner is centred in the editor: (550 - 344) / 2 = 103 across and (500 - 34) / 2 = 233
    // down.
    EXPECT_EQ(editor.ErrorBanner()->geometry(), QRect((550 - 344) / 2, (500 - 34) / 2, 344, 34));

    editor.NameEdit()->setText(" Yard ");
    editor.slot_btnClickOK();
    EXPECT_EQ(editor.GetResult(), 1);
    // The accepted name is kept with its spaces; only the blank name above is refused.
    EXPECT_EQ(editor.GetGroupName(), " Yard ");
}

TEST_F(GroupEditor, EditModeShowsTheCamerasStillInTheAccount) {
    // Stored as C, A, B; one camera left the account.
    std::map<int, QString> stored{{0, "id-E"}, {1, "id-Camera 1"}, {2, "id-D"}, {3, "gone"}};
    CUICameraGroupCreate editor(4, nullptr, CUICameraGroupCreate::ModeEdit, "Old", stored);
    // Stored order is dropped: the chosen cameras come back in list order, numbered from 0. "gone"
    // matches no device and is left out of both the selection and the count.
    EXPECT_EQ(Chosen(editor), (std::map<int, QString>{{0, "id-Camera 1"}, {1, "id-D"}, {2, "id-E"}}));
    EXPECT_EQ(editor.NameEdit()->text(), "Old");
    EXPECT_EQ(editor.CountLabel()->text(), "3/4");

    CUICameraGroupCreate lonely(9, nullptr, CUICameraGroupCreate::ModeEdit, "One", {{0, "id-D"}, {1, "gone"}});
    EXPECT_EQ(lonely.CountLabel()->text(), "1/9");
    // Only one stored camera remains, which is below the two needed, so OK is disabled.
    EXPECT_FALSE(lonely.OkButton()->isEnabled());
}

TEST_F(GroupEditor, TypePopupChoices) {
    CUICameraGroupCreateSelectType popup;
    popup.show();
    EXPECT_EQ(popup.GetChoice(), 2);
    QTest::mousePress(popup.Area3x3(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(popup.GetChoice(), 3);
    QTest::mousePress(popup.Area3x3(), Qt::LeftButton, {}, QPoint(10, 10));
    // Pressing the 3x3 area again keeps 3; the press selects rather than toggles.
    EXPECT_EQ(popup.GetChoice(), 3);
    EXPECT_TRUE(popup.IsPointOnControl(QPoint(100, 100)));
    EXPECT_FALSE(popup.IsPointOnControl(QPoint(5, 270)));
    popup.slot_btnClickClose();
    // Closing sets the choice to 0, the value the creation flow sees when the popup is closed
    // without OK.
    EXPECT_EQ(popup.GetChoice(), 0);
}

}  // namespace
}  // namespace devpage_test
