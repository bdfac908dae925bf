// The right-hand pane's page switches and what leaving a page stops; the live-view page's grid,
// selection frame, one cell alone, top bar and group inactivity notice. Cells are test doubles.
#include "pane_test_support.h"

#include "binddevice/UIBindDeviceMain.h"
#include "liveview/cell/CameraShowGroupWidgets.h"
#include "liveview/pane/UICloudStorageBuyMain.h"
#include "liveview/tips/UICameraShowTips.h"

#include <gtest/gtest.h>

#include <QGridLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QStackedWidget>

namespace {

// The grid-line colour, also expected for the frame of a cell that is not selected or is
// maximised.
const QColor kGrid(40, 35, 29);
// The frame colour of the selected cell in the normal grid.
const QColor kSelection(253, 128, 33);

QGridLayout* Grid(CUICameraShowMainWidget* page) { return page->findChild<QGridLayout*>("gridLayout"); }
QWidget* GroupMain(CUICameraShowMainWidget* page) { return page->findChild<QWidget*>("widget_groupmain"); }

// ---- the pane's pages ------------------------------------------------------------------------

TEST(RightPane, StartsOnTheLiveViewPageUntilInitPagesAndAnswersItsNumbers) {
    // Before InitPages the pane reports page 1, and after it page 0.
    PaneFixture f;
    EXPECT_EQ(f.pane->GetPage(), 1);
    EXPECT_EQ(f.pane->objectName(), "CUIVideoShowMainWidget");
    f.pane->InitPages();
    EXPECT_EQ(f.pane->GetPage(), 0);
    // Lookup 14 answers with the pane itself, 15 with the live-view page, and 6 is passed on to
    // the bind-device page. The ids listed below answer nullptr, and the page itself does not
    // answer 14.
    EXPECT_EQ(f.pane->GetInterface(14), static_cast<IVQInterface*>(static_cast<IUIVQVideoShowMain*>(f.pane)));
    EXPECT_EQ(f.pane->GetInterface(15), static_cast<IVQInterface*>(f.Page15()));
    EXPECT_EQ(f.pane->GetInterface(6), static_cast<IVQInterface*>(f.pane->BindDevicePage()->GetInterface(6)));
    EXPECT_NE(f.pane->GetInterface(6), nullptr);  // the add-camera wizard
    for (int id : {7, 16, 18, 22, 0, 25}) EXPECT_EQ(f.pane->GetInterface(id), nullptr) << id;
    EXPECT_EQ(f.Page()->GetInterface(14), nullptr);
    // the page numbers and their stack pages
    const char* names[] = {"page_empty", "pagevideobk", "page_AlertMsg", "page_CloudStorageWatch",
                           "page_CloudStorageBuy", "page_bindDevice"};
    // Page numbers 0 to 5 map, in order, to the stack pages named above.
    for (int page = 0; page <= 5; ++page) {
        f.pane->SetPage(page);
        EXPECT_EQ(f.pane->GetPage(), page);
        auto* stack = f.pane->findChild<QStackedWidget*>("stackedWidget");
        EXPECT_EQ(stack->currentWidget()->objectName(), names[page]);
    }
    EXPECT_EQ(f.pane->findChild<QLabel*>("label_welcome")->text(),
              "Welcome to DO Rozu VO Diroviz! More features are coming soon...");
}

TEST(RightPane, LeavingAPageStopsWhatItDid) {
    // from is the page the pane starts on and to is the page switched to. groupOpen sets the
    // manager to mode 2 and turns full screen on. events is what leaving must log, and page is
    // where the pane must end.
    struct Case {
        int from;
        int to;
        bool groupOpen;
        EventLog events;
        int page;
    } cases[] = {
        {1, 1, true, {}, 1},
        // leaving the live view closes every view; the manager's own switch to 0 comes back
        // here, finds nothing open and only switches
        {1, 0, true, {"closeall", "closeall"}, 0},
        {1, 3, false, {"closeall"}, 3},
        {2, 3, false, {"alertwatch", "stopalert"}, 3},
        {2, 2, false, {}, 2},
        {3, 1, false, {"stopcloud"}, 1},
        {3, 3, false, {}, 3},
        {5, 5, false, {}, 5},
        {0, 4, false, {}, 4},
        // a number outside 0..5 switches nothing, but the stops still run
        {2, 7, false, {"alertwatch", "stopalert"}, 2},
        {1, -1, false, {"closeall"}, 1},
    };
    for (const Case& c : cases) {
        PaneFixture f;
        f.pane->SetPage(c.from);
        // The manager and the event log are globals. They are set after the fixture is built and
        // cleared after the first switch, so only the switch to c.to is logged.
        g_paneShowMgr.mode = c.groupOpen ? 2 : 0;
        if (c.groupOpen) f.Page15()->SetFullScreen(true);
        g_paneEvents.clear();
        f.pane->SetPage(c.to);
        EXPECT_EQ(g_paneEvents, c.events) << c.from << " -> " << c.to;
        EXPECT_EQ(f.pane->GetPage(), c.page) << c.from << " -> " << c.to;
        // Leaving the live view while a group is open also drops full screen.
        if (c.groupOpen && c.to != 1) { EXPECT_FALSE(f.pane->IsFullScreen()); }
    }
}

TEST(RightPane, PurchasePageGetsAFreshPurchaseWidgetEachTime) {
    PaneFixture f;
    CUICloudStorageBuyMain* host = f.pane->BuyHost();
    EXPECT_EQ(host->objectName(), "widget_CloudStorageBuy");
    EXPECT_EQ(host->BuyWidget(), nullptr);
    // Each SetPage(4) creates a new purchase widget, even when page 4 is already current.
    f.pane->SetPage(4);
    QPointer<QWidget> first = host->BuyWidget();
    ASSERT_TRUE(first);
    f.pane->SetPage(4);  // chosen again: a new one replaces it
    QPointer<QWidget> second = host->BuyWidget();
    ASSERT_TRUE(second);
    EXPECT_NE(first.data(), second.data());
    // The test flushes deferred deletes before checking the old widget, so its deletion may be
    // deferred. Leaving page 4 drops the current widget the same way.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first);
    f.pane->SetPage(0);
    EXPECT_EQ(host->BuyWidget(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(second);
    EXPECT_EQ(f.pane->GetInterface(22), nullptr);
}

TEST(RightPane, FullScreenFollowsTheFlagAndTheLiveViewPageAsksThroughTheLookup) {
    PaneFixture f;
    f.window.show();
    EXPECT_FALSE(f.Page15()->IsFullScreen());
    // Full screen through the live-view page makes the pane a top-level window and swaps the
    // full-screen and normal buttons.
    f.Page15()->SetFullScreen(true);
    EXPECT_TRUE(f.pane->IsFullScreen());
    EXPECT_TRUE(f.pane->isWindow());
    EXPECT_TRUE(f.Page15()->IsFullScreen());
    auto* full = f.Page()->findChild<QPushButton*>("pushButton_showfullscreen");
    auto* normal = f.Page()->findChild<QPushButton*>("pushButton_shownormal");
    EXPECT_TRUE(full->isHidden());
    EXPECT_FALSE(normal->isHidden());
    f.pane->SetFullScreen(true);  // again: nothing changes
    EXPECT_TRUE(f.pane->isWindow());
    f.Page15()->SetFullScreen(false);
    EXPECT_FALSE(f.pane->IsFullScreen());
    EXPECT_FALSE(f.pane->isWindow());
    EXPECT_FALSE(full->isHidden());
    EXPECT_TRUE(normal->isHidden());
    // full screen keeps the page
    f.pane->SetPage(3);
    f.pane->SetFullScreen(true);
    EXPECT_EQ(f.pane->GetPage(), 3);
    f.pane->SetFullScreen(false);
    // without the pane the page answers false
    f.window.interfaces.remove(14);
    EXPECT_FALSE(f.Page15()->IsFullScreen());
}

// ---- the grid --------------------------------------------------------------------------------

TEST(LiveViewPage, GridPlacesCellsByPositionAndFillsTheRestWithEmptyCells) {
    // A position p lands at row p / columns and column p % columns, with 2 columns for type 0 and
    // 3 for type 1. For example, type 1 position 5 lands at (1, 2). Empty cells fill the rest: 9 -
    // 1 = 8 for that case.
    struct Case {
        int gridType;
        std::vector<int> positions;
        std::vector<std::pair<int, int>> cellPlaces;
        int empties;
    } cases[] = {
        {0, {0, 3}, {{0, 0}, {1, 1}}, 2},
        {0, {0, 1, 2, 3}, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}, 0},
        {1, {5}, {{1, 2}}, 8},
        {1, {0, 4, 8}, {{0, 0}, {1, 1}, {2, 2}}, 6},
        {0, {1, 6}, {{0, 1}, {-1, -1}}, 3},  // no place for 6 in a 2 x 2 grid
        {2, {0}, {{-1, -1}}, 0},             // an unknown grid type lays out nothing
    };
    for (const Case& c : cases) {
        PaneFixture f;
        CUICameraShowMainWidget* page = f.Page();
        std::map<int, QWidget*> cells;
        std::vector<QWidget*> made;
        for (int p : c.positions) {
            made.push_back(new CTestCell(page->GetPageContainer(1), Qt::blue, QString("cell%1").arg(p)));
            cells[p] = made.back();
        }
        // Every test cell is parented to page container 1 here; the grid places each one by its
        // position.
        page->ShowGroup(MakeGroup(c.gridType), cells);
        for (size_t i = 0; i < made.size(); ++i)
            EXPECT_EQ(GridPosition(Grid(page), made[i]), c.cellPlaces[i]) << "type " << c.gridType << " cell " << i;
        EXPECT_EQ(page->EmptyCells().size(), c.empties) << "type " << c.gridType;
        // the empty cells take exactly the free positions
        const int columns = c.gridType == 0 ? 2 : 3;
        std::set<std::pair<int, int>> taken;
        for (QWidget* w : made) taken.insert(GridPosition(Grid(page), w));
        for (QWidget* e : page->EmptyCells()) {
            auto at = GridPosition(Grid(page), e);
            // The insert fails if an empty cell sits on a cell's spot or on another empty cell.
            EXPECT_TRUE(taken.insert(at).second) << at.first << "," << at.second;
            EXPECT_LT(at.first, columns);
        }
        for (size_t i = 0; i < made.size(); ++i)
            if (c.cellPlaces[i].first < 0) { EXPECT_TRUE(made[i]->isHidden()); }
        // Showing a group also switches to the multi-video page and shows the group's name,
        // "Garden", as MakeGroup gives it.
        EXPECT_EQ(page->findChild<QStackedWidget*>("stackedWidget_video")->currentWidget()->objectName(),
                  "page_multiVideo");
        EXPECT_EQ(page->findChild<QLabel*>("label_groupname")->text(), "Garden");
    }
}

TEST(LiveViewPage, RemovingACellPutsAnEmptyCellInItsPlaceAndMovesTheFrame) {
    for (int columns : {2, 3}) {
        PaneFixture f;
        CUICameraShowMainWidget* page = f.Page();
        auto* a = new CTestCell(GroupMain(page), Qt::red, "a");
        auto* b = new CTestCell(GroupMain(page), Qt::green, "b");
        // b sits at (1, 1) in the 2-column grid and at (2, 1) in the 3-column grid.
        const int posB = columns == 2 ? 3 : 7;
        page->ShowGroup(MakeGroup(columns == 2 ? 0 : 1), {{1, a}, {posB, b}});
        const int emptiesBefore = page->EmptyCells().size();
        page->UpdateGroupCell(b, true);
        const std::vector<std::string> callsOfA = a->calls, callsOfB = b->calls;
        // b is the selected cell, so the selection moves to a. An empty cell is added at b's spot,
        // (posB / columns, posB % columns).
        page->RemoveGroupCell(columns, posB, b);
        EXPECT_EQ(page->SelectedCell(), a) << columns;
        // the selection moves without telling the cells, the removed one included
        EXPECT_EQ(a->calls, callsOfA) << columns;
        EXPECT_EQ(b->calls, callsOfB) << columns;
        EXPECT_EQ(page->Cells(), QList<QWidget*>{a});
        ASSERT_EQ(page->EmptyCells().size(), emptiesBefore + 1);
        EXPECT_EQ(GridPosition(Grid(page), page->EmptyCells().last()), std::make_pair(posB / columns, posB % columns));
        delete b;  // the caller deletes what it removed
        // removing an unselected cell leaves the frame; removing the last one leaves none
        page->RemoveGroupCell(columns, 1, a);
        EXPECT_EQ(page->SelectedCell(), nullptr);
        delete a;
        Render(page);  // painting with dangling cells gone must not crash
    }
}

// The second argument's flag shows in the call log as "+focus". A cell that loses the selection
// gets the flag of the new call, so selecting b with false logs a plain "lost" on a.
TEST(LiveViewPage, SelectionTellsCellsAndTheFrameFollowsIt) {
    PaneFixture f;
    CUICameraShowMainWidget* page = f.Page();
    page->resize(806, 588);
    auto* a = new CTestCell(GroupMain(page), Qt::red, "a");
    auto* b = new CTestCell(GroupMain(page), Qt::green, "b");
    page->ShowGroup(MakeGroup(0), {{0, a}, {1, b}});
    page->UpdateGroupCell(a, true);
    page->UpdateGroupCell(a, false);  // already selected: nothing
    page->UpdateGroupCell(b, false);
    EXPECT_EQ(a->calls, (std::vector<std::string>{"gained+focus", "lost"}));
    EXPECT_EQ(b->calls, (std::vector<std::string>{"gained"}));
    // any widget may be selected; only cells that want to know are told
    QWidget plain;
    page->UpdateGroupCell(&plain, true);
    EXPECT_EQ(b->calls.back(), "lost+focus");
    page->UpdateGroupCell(b, true);

    QImage shot = Render(page, "pane_selection_2x2");
    // One pixel above each cell's top centre lies the frame: the selection colour for b and the
    // grid colour for a.
    const QPoint topB = b->mapTo(page, QPoint(b->width() / 2, -1));
    const QPoint topA = a->mapTo(page, QPoint(a->width() / 2, -1));
    EXPECT_EQ(QColor(shot.pixel(topB)), kSelection);
    EXPECT_EQ(QColor(shot.pixel(topA)), kGrid);
}

TEST(LiveViewPage, MaximisingShowsOneCellAloneWithAGridColouredFrame) {
    PaneFixture f;
    CUICameraShowMainWidget* page = f.Page();
    page->resize(806, 588);
    f.window.show();
    f.pane->SetPage(1);
    auto* a = new CTestCell(GroupMain(page), Qt::red, "a");
    auto* b = new CTestCell(GroupMain(page), Qt::green, "b");
    page->ShowGroup(MakeGroup(1), {{0, a}, {4, b}});
    page->UpdateGroupCell(a, true);
    // Maximising also selects b and hides every other cell and every empty cell.
    page->MaximizeCell(b, true);
    EXPECT_TRUE(page->IsMaximized());
    EXPECT_EQ(page->SelectedCell(), b);
    EXPECT_TRUE(a->isHidden());
    EXPECT_FALSE(b->isHidden());
    for (QWidget* e : page->EmptyCells()) EXPECT_TRUE(e->isHidden());
    QImage shot = Render(page, "pane_maximised");
    // the one cell fills the grid area inside its 2-pixel margins
    EXPECT_EQ(b->geometry(), GroupMain(page)->rect().adjusted(2, 2, -2, -2));
    EXPECT_EQ(QColor(shot.pixel(b->mapTo(page, QPoint(10, -1)))), kGrid);

    // Restoring shows the hidden cells again. The frame goes back to the selection colour, and b
    // shrinks back to a third of the grid.
    page->MaximizeCell(b, false);
    EXPECT_FALSE(page->IsMaximized());
    EXPECT_FALSE(a->isHidden());
    for (QWidget* e : page->EmptyCells()) EXPECT_FALSE(e->isHidden());
    shot = Render(page);
    EXPECT_EQ(QColor(shot.pixel(b->mapTo(page, QPoint(10, -1)))), kSelection);
    EXPECT_LT(b->width(), GroupMain(page)->width() / 2);
}

TEST(LiveViewPage, OneCameraIsLaidIntoItsOwnPageAndEmptiesTheGrid) {
    PaneFixture f;
    CUICameraShowMainWidget* page = f.Page();
    auto* a = new CTestCell(GroupMain(page), Qt::red, "a");
    page->ShowGroup(MakeGroup(0), {{0, a}});
    QPointer<QWidget> empty = page->EmptyCells().first();
    auto* view = new CTestCell(page->GetPageContainer(1), Qt::blue, "one");
    // The single view is moved into container 0 and that page is made current. The grid's cells
    // and selection are cleared, and its empty cells are deleted once deferred deletes run.
    page->SetOneVideoWidget(view);
    EXPECT_EQ(view->parentWidget(), page->GetPageContainer(0));
    EXPECT_EQ(page->GetPageContainer(0)->objectName(), "page_oneVideo");
    // The page has only containers 0 and 1.
    EXPECT_EQ(page->GetPageContainer(2), nullptr);
    EXPECT_EQ(page->findChild<QStackedWidget*>("stackedWidget_video")->currentWidget(), page->GetPageContainer(0));
    EXPECT_EQ(page->Cells(), QList<QWidget*>{view});
    EXPECT_TRUE(page->EmptyCells().isEmpty());
    EXPECT_EQ(page->SelectedCell(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(empty);
    delete a;
}

TEST(LiveViewPage, CloseButtonClosesEveryViewAndClearsTheDeviceListSelection) {
    PaneFixture f;
    f.pane->SetPage(1);
    g_paneShowMgr.mode = 2;
    // In mode 2, closing logs two closeall calls like leaving the live view, then clears the
    // device list's selection and returns the pane to page 0.
    f.Page()->findChild<QPushButton*>("pushButton_groupclose")->click();
    EXPECT_EQ(g_paneEvents, (EventLog{"closeall", "closeall", "clearselection"}));
    EXPECT_EQ(f.pane->GetPage(), 0);
}

// ---- top bar and help tab ----------------------------------------------------------------------

TEST(LiveViewPage, HelpTabFoldsAndUnfoldsTheTopBarAndANewGroupStartsUnfolded) {
    PaneFixture f;
    CUICameraShowMainWidget* page = f.Page();
    f.window.show();
    f.pane->SetPage(1);
    page->ShowGroup(MakeGroup(0), {});
    QWidget* top = page->findChild<QWidget*>("widget_grouptop");
    CCameraShowGroupTopHelp* tab = page->TopHelp();
    EXPECT_EQ(tab->TabState(), 0);
    EXPECT_EQ(CCameraShowGroupTopHelp::GetTabSize(), QSize(80, 10));
    // A 20 ms animation keeps the waits for the fold and unfold short.
    page->TopBarAnimation()->setDuration(20);

    // The tab's state decides the direction: state 0 animates the top bar's maximum height to 0,
    // and state 1 animates it back to 64.
    QTest::mouseClick(tab, Qt::LeftButton);  // state 0: fold
    EXPECT_EQ(page->TopBarAnimation()->endValue().toInt(), 0);
    ASSERT_TRUE(WaitFor([&] { return tab->TabState() == 1; }));
    EXPECT_EQ(top->maximumHeight(), 0);
    EXPECT_EQ(tab->findChild<QWidget*>("widget_main")->styleSheet(),
              "border-image: url(:/VQClient/Resources/MultiVideoShow/MultiVideoShow_Group_TopHelpBtn_bk.png) 0 0 10 0;");

    // A new group resets the top bar to 64 and the tab to state 0, even mid-fold.
    page->ShowGroup(MakeGroup(1), {});  // a new group: unfolded again
    EXPECT_EQ(top->maximumHeight(), 64);
    EXPECT_EQ(tab->TabState(), 0);
    top->setMaximumHeight(0);
    tab->SetTabState(1);
    QTest::mouseClick(tab, Qt::LeftButton);  // state 1: unfold
    EXPECT_EQ(page->TopBarAnimation()->endValue().toInt(), 64);
    ASSERT_TRUE(WaitFor([&] { return tab->TabState() == 0; }));
    EXPECT_EQ(top->maximumHeight(), 64);
}

TEST(LiveViewPage, HelpTabShowsOnlyForAPointInsideTheGroupArea) {
    PaneFixture f;
    CUICameraShowMainWidget* page = f.Page();
    f.window.show();
    f.pane->SetPage(1);
    page->ShowGroup(MakeGroup(0), {});
    QWidget* area = page->findChild<QWidget*>("widget_multiVideoMain");
    QWidget* grid = GroupMain(page);
    // x = -5 lies left of the group area, so the tab hides. A point inside places it 80×10 at the
    // top centre of the grid, in global coordinates.
    page->PlaceTopHelp(area->mapToGlobal(QPoint(-5, 10)));
    EXPECT_TRUE(page->TopHelp()->isHidden());
    page->PlaceTopHelp(area->mapToGlobal(QPoint(20, 30)));
    ASSERT_FALSE(page->TopHelp()->isHidden());
    EXPECT_EQ(page->TopHelp()->geometry(),
              QRect(grid->mapToGlobal(QPoint((grid->width() - 80) / 2, 0)), QSize(80, 10)));
    // Showing another video page hides the group area, and the tab with it.
    page->ShowVideoPage(0);  // the group area hidden: the tab goes too
    EXPECT_TRUE(page->TopHelp()->isHidden());
}

// ---- the group's inactivity notice --------------------------------------------------------------

TEST(LiveViewPage, InactivityNoticeCountsDownAndPausesEveryViewAtTheEnd) {
    PaneFixture f;
    CUICameraShowMainWidget* page = f.Page();
    f.window.show();
    f.pane->SetPage(1);
    page->ShowGroup(MakeGroup(0), {});
    g_paneShowMgr.mode = 2;
    // relay video playing arms the idle period
    EXPECT_FALSE(page->IsInactivityTimerRunning());
    // Relay video starting arms the idle timer. A timeout shows the notice at 60 seconds and swaps
    // the idle timer for the countdown.
    page->SetRelayWatching(true);
    EXPECT_TRUE(page->IsInactivityTimerRunning());

    page->OnInactivityTimer();
    ASSERT_TRUE(page->IsPauseNotifyShown());
    EXPECT_FALSE(page->IsInactivityTimerRunning());
    EXPECT_TRUE(page->IsCountdownTimerRunning());
    EXPECT_TRUE(page->PauseNotice()->TextLabel()->text().contains("(60 Seconds)"));
    EXPECT_TRUE(page->PauseNotice()->isVisible());
    page->OnCountdownTimer();
    EXPECT_TRUE(page->PauseNotice()->TextLabel()->text().contains("(59 Seconds)"));
    // The text counts down from 60 by the seconds already passed, so 59 passed gives "1 Seconds".
    EXPECT_EQ(CUICameraShowMainWidget::CountdownText(59), "1 Seconds");
    for (int i = 2; i <= 59; ++i) page->OnCountdownTimer();
    EXPECT_EQ(g_paneShowMgr.pauseAll, 0);
    // Only the 60th countdown tick pauses every view.
    page->OnCountdownTimer();  // the sixtieth second
    EXPECT_EQ(g_paneShowMgr.pauseAll, 1);
    // the notice's own Pause button
    emit page->PauseNotice()->signal_btnClickPause();
    EXPECT_FALSE(page->IsPauseNotifyShown());
    EXPECT_FALSE(page->IsCountdownTimerRunning());
    EXPECT_EQ(g_paneShowMgr.pauseAll, 2);
}

TEST(LiveViewPage, InactivityNoticeIsLeftAloneUnlessAGroupShowsOnTheMainFrame) {
    struct Case {
        int mainPage;
        int mode;
        bool opens;
    } cases[] = {{1, 2, true}, {1, 3, true}, {0, 2, false}, {1, 1, false}, {1, 0, false}};
    for (const Case& c : cases) {
        PaneFixture f;
        f.mainWindow.page = c.mainPage;
        g_paneShowMgr.mode = c.mode;
        f.Page()->OnInactivityTimer();
        EXPECT_EQ(f.Page()->IsPauseNotifyShown(), c.opens) << c.mainPage << " " << c.mode;
    }
    // a main window that reports itself hidden gets the notice, but not on screen
    PaneFixture f;
    f.window.show();
    // With the main window reporting itself hidden, the notice counts as shown but its widget
    // stays off screen.
    f.mainWindow.shown = false;
    g_paneShowMgr.mode = 2;
    f.Page()->ShowPauseNotify("12 Seconds");
    ASSERT_TRUE(f.Page()->IsPauseNotifyShown());
    EXPECT_FALSE(f.Page()->PauseNotice()->isVisible());
}

TEST(LiveViewPage, AnyKeyOrOutsideClickCountsAsRemainOn) {
    PaneFixture f;
    CUICameraShowMainWidget* page = f.Page();
    g_paneShowMgr.mode = 2;
    page->SetRelayWatching(true);
    page->OnInactivityTimer();
    ASSERT_TRUE(page->IsPauseNotifyShown());
    // The notice is moved 50 pixels away from the cursor, so the click below lands outside it.
    page->PauseNotice()->setGeometry(QRect(QCursor::pos() + QPoint(50, 50), QSize(453, 64)));
    // A click outside or any key counts as activity: it closes the notice, stops the countdown and
    // starts a new idle period.
    page->NotifyUserActivity(true);  // a click away from the notice
    EXPECT_FALSE(page->IsPauseNotifyShown());
    EXPECT_FALSE(page->IsCountdownTimerRunning());
    EXPECT_TRUE(page->IsInactivityTimerRunning());  // a new idle period
    page->OnInactivityTimer();
    page->NotifyUserActivity(false);  // a key
    EXPECT_FALSE(page->IsPauseNotifyShown());
    // "Remain on"
    page->OnInactivityTimer();
    // "Remain on" closes the notice without pausing anything.
    emit page->PauseNotice()->signal_btnClickContinueWatch();
    EXPECT_FALSE(page->IsPauseNotifyShown());
    EXPECT_EQ(g_paneShowMgr.pauseAll, 0);
    // relay video stopped: no idle period
    page->SetRelayWatching(false);
    // With relay video stopped, activity no longer arms the idle timer.
    EXPECT_FALSE(page->IsInactivityTimerRunning());
    page->NotifyUserActivity(true);
    EXPECT_FALSE(page->IsInactivityTimerRunning());
}

TEST(LiveViewPage, PauseAllTimerNeedsAHiddenMainWindowAndAPausedGroup) {
    PaneFixture f;
    CUICameraShowMainWidget* page = f.Page();
    // The pause-all timer runs only while both flags hold: the main window is hidden and the group
    // is paused.
    page->SetMainWindowHidden(true);
    EXPECT_FALSE(page->IsPauseAllTimerRunning());
    page->SetGroupPaused(true);
    EXPECT_TRUE(page->IsPauseAllTimerRunning());
    // Of the two ticks, in modes 3 and 1, exactly one pauses every view.
    g_paneShowMgr.mode = 3;
    page->OnPauseAllTimer();
    g_paneShowMgr.mode = 1;
    page->OnPauseAllTimer();
    EXPECT_EQ(g_paneShowMgr.pauseAll, 1);
    page->SetMainWindowHidden(false);
    EXPECT_FALSE(page->IsPauseAllTimerRunning());
    page->SetMainWindowHidden(true);
    EXPECT_TRUE(page->IsPauseAllTimerRunning());
    page->SetGroupPaused(false);
    EXPECT_FALSE(page->IsPauseAllTimerRunning());
    // a new group clears both flags
    page->SetGroupPaused(true);
    // A new group clears both flags, so the hidden flag alone starts nothing.
    page->ShowGroup(MakeGroup(0), {});
    page->SetMainWindowHidden(true);
    EXPECT_FALSE(page->IsPauseAllTimerRunning());
}

TEST(LiveViewPage, MainWindowMovesReachEveryOpenView) {
    PaneFixture f;
    // Each main-window move is passed to the manager as a single move of the open views' popups.
    f.pane->OnMainWindowMoved();
    EXPECT_EQ(g_paneShowMgr.movePopups, 1);
}

}  // namespace
