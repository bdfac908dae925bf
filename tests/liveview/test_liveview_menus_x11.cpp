// On a real X server: the value menus report exactly one result, the clicked value or 0 when
// they lose activation first, and they keep the sizes their layout needs.

#include "liveview/menus/MenuSelectValue.h"
#include "liveview_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>

namespace {

// QWindow::isActive also holds for a window whose transient parent is active, so wait for the
// widget that the application reports as active.
bool WaitActive(QWidget* w) {
    return WaitFor([w] { return QApplication::activeWindow() == w; }, 5000);
}

class MenusOnX11 : public ::testing::Test {
protected:
    void SetUp() override {
        main.setGeometry(100, 100, 800, 500);
        main.show();
        main.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main, 5000));
    }
    // Places the menu as its owners do, shows it and waits until it is active.
    void Open(CMenuSelectValue* menu, int height) {
        menu->setGeometry(QRect(main.mapToGlobal(QPoint(300, 300)), QSize(50, height)));
        menu->show();
        menu->activateWindow();
        ASSERT_TRUE(WaitActive(menu));
    }
    void ActivateMain() {
        main.activateWindow();
        ASSERT_TRUE(WaitActive(&main));
        omdtest::Settle();  // the queued reports arrive
    }
    QWidget main;
};

TEST_F(MenusOnX11, ClickReportsItsValueOnceAndNoZeroFollows) {
    QPointer<CMenuSelectVideoResolution> menu = new CMenuSelectVideoResolution(&main);
    menu->SetCurrentResolution("HD");
    EXPECT_TRUE(menu->pushButton_HD->isChecked());
    EXPECT_FALSE(menu->pushButton_SD->isChecked());
    EXPECT_FALSE(menu->pushButton_Auto->isChecked());
    QSignalSpy spy(menu.data(), SIGNAL(signal_SelectResult(int)));
    Open(menu, 80);

    QTest::mouseClick(menu->pushButton_SD, Qt::LeftButton);
    QTest::mouseClick(menu->pushButton_HD, Qt::LeftButton);  // a second click reports nothing
    ActivateMain();                                          // nor does the loss of activation
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 2);

    menu->CloseDlg();
    EXPECT_TRUE(WaitFor([&] { return menu.isNull(); }));  // deleted on close
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(MenusOnX11, LossOfActivationReportsZeroOnce) {
    auto* menu = new CMenuSelectSDCardPlaySpeed(&main);
    QSignalSpy spy(menu, SIGNAL(signal_SelectResult(int)));
    Open(menu, 40);
    EXPECT_EQ(spy.count(), 0);

    ActivateMain();
    ASSERT_TRUE(WaitFor([&] { return spy.count() >= 1; }));
    // Activation back and forth again: still the one 0.
    menu->activateWindow();
    ASSERT_TRUE(WaitActive(menu));
    ActivateMain();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 0);
    // A click after the 0 reports nothing.
    QTest::mouseClick(menu->pushButton_X4, Qt::LeftButton);
    EXPECT_EQ(spy.count(), 1);
    menu->CloseDlg();
}

TEST_F(MenusOnX11, EscapeAndPlainCloseLeaveTheMenuOpen) {
    auto* menu = new CMenuSelectCloudStoragePlaySpeed(&main);
    QSignalSpy spy(menu, SIGNAL(signal_SelectResult(int)));
    Open(menu, 80);
    QTest::keyClick(menu, Qt::Key_Escape);
    QTest::keyClick(menu, Qt::Key_Return);
    EXPECT_FALSE(menu->close());
    omdtest::Settle();
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(spy.count(), 0);
    QTest::mouseClick(menu->pushButton_X16, Qt::LeftButton);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 16);
    menu->CloseDlg();
}

TEST_F(MenusOnX11, LayoutMinimumsWinOverTheOwnersHeight) {
    auto* sd = new CMenuSelectSDCardPlaySpeed(&main);
    Open(sd, 40);
    EXPECT_EQ(sd->size(), QSize(50, 64));
    // The buttons sit centred in the 50-pixel width.
    EXPECT_EQ(sd->pushButton_X8->geometry().x(), 5);
    sd->CloseDlg();

    auto* cloud = new CMenuSelectCloudStoragePlaySpeed(&main);
    Open(cloud, 80);
    EXPECT_EQ(cloud->size(), QSize(50, 108));
    cloud->SetCurrentSpeed(8);
    Render(cloud, "menu_cloud_speed");
    cloud->CloseDlg();

    auto* res = new CMenuSelectVideoResolution(&main);
    res->SetCurrentResolution("Auto");
    Open(res, 80);
    EXPECT_EQ(res->size(), QSize(50, 80));
    Render(res, "menu_resolution");
    res->CloseDlg();
}

TEST_F(MenusOnX11, CurrentSpeedChecksOnlyItsOwnValues) {
    struct Case {
        int speed;
        int checkedSd;     // checked value in the SD-card menu, 0 for none
        int checkedCloud;  // in the cloud menu
    };
    for (const Case& c : {Case{1, 1, 1}, Case{4, 4, 4}, Case{8, 8, 8}, Case{16, 0, 16}, Case{32, 0, 32},
                          Case{2, 0, 0}, Case{0, 0, 0}}) {
        CMenuSelectSDCardPlaySpeed sd(&main);
        CMenuSelectCloudStoragePlaySpeed cloud(&main);
        sd.SetCurrentSpeed(c.speed);
        cloud.SetCurrentSpeed(c.speed);
        for (int v : {1, 4, 8}) EXPECT_EQ(sd.ButtonOfValue(v)->isChecked(), v == c.checkedSd) << c.speed << " " << v;
        for (int v : {1, 4, 8, 16, 32})
            EXPECT_EQ(cloud.ButtonOfValue(v)->isChecked(), v == c.checkedCloud) << c.speed << " " << v;
        // Never unchecks.
        sd.SetCurrentSpeed(1);
        sd.SetCurrentSpeed(4);
        EXPECT_TRUE(sd.pushButton_X1->isChecked());
        EXPECT_TRUE(sd.pushButton_X4->isChecked());
    }
}

}  // namespace
