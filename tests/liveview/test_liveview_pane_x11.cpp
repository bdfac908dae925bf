// On a real X server: the right-hand pane leaves the main frame for full screen and comes back
// into its place (Escape included), the PIN entry keeps the focus, and the 2 x 2 and 3 x 3 grids
// of coloured test cells as they appear on screen.
#include "pane_test_support.h"

#include "app/GlobalApplication.h"
#include "tests/support/TestMain.h"
#include "liveview/pin/UIPinCodeInputWidget.h"
#include "shell/mainframe/UIVQMainFrame.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>

namespace {

const QColor kTopBar(63, 55, 46);
const QColor kGrid(40, 35, 29);
const QColor kSelection(253, 128, 33);

// The real main frame in a fake main window whose lookup goes through the frame.
struct FrameFixture {
    struct Lookup : CFakeMainWindow {
        CUIVQMainFrame* frame = nullptr;
        IVQInterface* GetInterface(int id) override {
            if (id == 13 || id == 12 || id == 16 || id == 19) return CFakeMainWindow::GetInterface(id);
            return frame ? frame->GetInterface(id) : nullptr;
        }
    } window;
    CPaneFakeMain mainWindow;
    CPaneFakeDeviceList deviceList;
    CUIVQMainFrame* frame;

    FrameFixture() {
        g_paneEvents.clear();
        g_paneShowMgr = CPaneFakeShowMgr();
        SetCameraShowMgrProvider(&ProvidePaneShowMgr);
        frame = new CUIVQMainFrame(&window);
        window.frame = frame;
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(frame);
        window.interfaces[13] = &mainWindow;
        window.interfaces[12] = &deviceList;
        window.setObjectName("VQClientClass");
        window.resize(1000, 640);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        frame->InitPages();
    }
    ~FrameFixture() { SetCameraShowMgrProvider(nullptr); }
    CUIVideoShowMainWidget* Pane() { return frame->RightPane(); }
    CUICameraShowMainWidget* Page() { return Pane()->LiveViewPage(); }
};

TEST(PaneOnX11, FullScreenLeavesTheFrameAndEscapeBringsThePaneBackWithThePinFocus) {
    FrameFixture f;
    CUIVideoShowMainWidget* pane = f.Pane();
    auto* page = QueryInterface<IUIVQCameraVideoShowMain>(GetInterfaceMgr());
    ASSERT_EQ(page, static_cast<IUIVQCameraVideoShowMain*>(f.Page()));
    ASSERT_EQ(QueryInterface<IUIVQVideoShowMain>(GetInterfaceMgr()), static_cast<IUIVQVideoShowMain*>(pane));
    EXPECT_EQ(pane->objectName(), "widget_videoshowmain");

    // a group whose cell holds a PIN entry with the focus
    auto* cell = new CTestCell(page->GetPageContainer(1), Qt::darkCyan, "cell");
    auto* pin = new CUIPinCodeInputWidget(cell);
    pin->setGeometry(10, 50, 160, 40);
    pin->show();
    page->ShowGroup(MakeGroup(0), {{0, cell}});
    g_paneShowMgr.mode = 2;
    pane->SetPage(1);
    QWidget* place = pane->parentWidget();
    ASSERT_TRUE(WaitFor([&] { return pane->width() > 0 && cell->isVisible(); }));
    const QRect normalGeometry = pane->geometry();
    pin->setFocus();
    ASSERT_TRUE(WaitFor([&] { return pin->hasFocus(); }));

    f.Page()->findChild<QPushButton*>("pushButton_showfullscreen")->click();
    EXPECT_TRUE(pane->IsFullScreen());
    EXPECT_TRUE(pane->isWindow());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pane));
    // a window of its own asking for the whole screen (the window manager gives it the size)
    EXPECT_TRUE(pane->isFullScreen());
    EXPECT_NE(pane->windowHandle(), f.window.windowHandle());
    EXPECT_EQ(pane->GetPage(), 1);
    // the PIN entry stays the focus widget of the window the pane now is
    EXPECT_EQ(pane->focusWidget(), pin);
    EXPECT_TRUE(f.Page()->findChild<QPushButton*>("pushButton_showfullscreen")->isHidden());

    // Escape goes through the application object to the live-view page
    QTest::keyClick(pin, Qt::Key_Escape);
    EXPECT_FALSE(pane->IsFullScreen());
    EXPECT_FALSE(pane->isWindow());
    EXPECT_EQ(pane->parentWidget(), place);
    EXPECT_GE(place->layout()->indexOf(pane), 0);
    EXPECT_TRUE(WaitFor([&] { return pane->geometry() == normalGeometry && pane->isVisible(); }))
        << pane->geometry().x() << "," << pane->geometry().y() << " " << pane->width() << "x" << pane->height();
    EXPECT_EQ(f.window.focusWidget(), pin);
    EXPECT_FALSE(f.Page()->findChild<QPushButton*>("pushButton_showfullscreen")->isHidden());
    EXPECT_TRUE(f.Page()->findChild<QPushButton*>("pushButton_shownormal")->isHidden());
    // the frame still lays the pane out when it is resized
    f.window.resize(1100, 700);
    EXPECT_TRUE(WaitFor([&] { return pane->geometry() != normalGeometry; }));
    delete cell;
}

TEST(PaneOnX11, ClosingThePageWhileFullScreenOnlyLeavesFullScreen) {
    FrameFixture f;
    CUIVideoShowMainWidget* pane = f.Pane();
    pane->SetPage(1);
    pane->SetFullScreen(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pane));
    // a close of the full-screen window: the live-view page keeps the pane
    EXPECT_FALSE(f.Page()->close());
    EXPECT_FALSE(pane->IsFullScreen());
    EXPECT_FALSE(pane->isWindow());
}

// Renders the grid as on screen and checks the colours of the top bar, the gaps and the frame.
void CheckGrid(FrameFixture& f, int gridType, const QString& shotName) {
    CUIVideoShowMainWidget* pane = f.Pane();
    CUICameraShowMainWidget* page = f.Page();
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::magenta, Qt::cyan, Qt::white,
                              Qt::darkRed, Qt::darkGreen};
    const int count = gridType == 0 ? 4 : 9;
    const int columns = gridType == 0 ? 2 : 3;
    std::map<int, QWidget*> cells;
    for (int i = 0; i < count; ++i) {
        if (i == 1) continue;  // one position stays empty
        cells[i] = new CTestCell(page->GetPageContainer(1), colours[i], QString("cell%1").arg(i));
    }
    page->ShowGroup(MakeGroup(gridType, gridType == 0 ? "Front yard" : "Whole house"), cells);
    g_paneShowMgr.mode = gridType == 0 ? 2 : 3;
    pane->SetPage(1);
    QWidget* selected = cells[columns + 1 < count ? columns : 0];
    page->UpdateGroupCell(selected, true);
    ASSERT_TRUE(WaitFor([&] { return selected->isVisible() && selected->width() > 50; }));
    omdtest::Settle();

    const QImage shot = pane->grab().toImage();
    QDir().mkpath("screenshots");
    shot.save("screenshots/" + shotName + ".png");

    QWidget* top = page->findChild<QWidget*>("widget_grouptop");
    QWidget* grid = page->GetPageContainer(1);
    EXPECT_EQ(top->height(), 64);
    auto at = [&](QWidget* w, QPoint p) { return QColor(shot.pixel(w->mapTo(pane, p))); };
    EXPECT_EQ(at(top, QPoint(top->width() / 2, 5)), kTopBar);
    EXPECT_EQ(at(grid, QPoint(0, 0)), kGrid);  // the grid's margin
    EXPECT_EQ(at(selected, QPoint(selected->width() / 2, -1)), kSelection);
    EXPECT_EQ(at(selected, QPoint(-1, selected->height() / 2)), kSelection);
    EXPECT_EQ(at(selected, QPoint(selected->width() / 2, selected->height() / 2)), colours[columns]);
    QWidget* other = cells[0] == selected ? cells[2] : cells[0];
    EXPECT_EQ(at(other, QPoint(other->width() / 2, -1)), kGrid);
    // equal cells side by side, the empty one included
    ASSERT_EQ(page->EmptyCells().size(), 1);
    QWidget* empty = page->EmptyCells().first();
    EXPECT_LE(std::abs(empty->width() - cells[0]->width()), 1);
    EXPECT_EQ(empty->height(), cells[0]->height());
    EXPECT_EQ(GridPosition(page->findChild<QGridLayout*>("gridLayout"), empty), std::make_pair(0, 1));
    EXPECT_EQ(at(empty, QPoint(empty->width() / 2, 20)), kTopBar);              // its top bar
    EXPECT_EQ(at(empty, QPoint(empty->width() / 2, 60)), QColor(32, 28, 23));   // its video area
    EXPECT_EQ(cells[0]->x(), 2);
    EXPECT_EQ(empty->x() - (cells[0]->x() + cells[0]->width()), 2);
    for (auto& c : cells) delete c.second;
}

TEST(PaneOnX11, TwoByTwoGridOfColouredCells) {
    FrameFixture f;
    CheckGrid(f, 0, "pane_grid_2x2");
}

TEST(PaneOnX11, ThreeByThreeGridOfColouredCells) {
    FrameFixture f;
    CheckGrid(f, 1, "pane_grid_3x3");
}

TEST(PaneOnX11, WelcomePage) {
    FrameFixture f;
    EXPECT_EQ(f.Pane()->GetPage(), 0);
    omdtest::Settle();
    const QImage shot = f.Pane()->grab().toImage();
    QDir().mkpath("screenshots");
    shot.save("screenshots/pane_welcome.png");
    EXPECT_EQ(QColor(shot.pixel(5, 5)), QColor(255, 255, 255));
}

}  // namespace

static omdtest::TestMainSetup g_main([](omdtest::TestMainOptions& o) { o.makeApp = omdtest::MakeApp<CGlobalApplication>; });
