// On a real X server: showing the recording tip or the inactivity notice, and clicking them,
// leaves the main window active; the toast stands where its owner places it.

#include "liveview/tips/UICameraShowTips.h"
#include "liveview_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>

namespace {

class TipsOnX11 : public ::testing::Test {
protected:
    void SetUp() override {
        main.setObjectName("VQClientClass");
        main.setGeometry(100, 100, 800, 500);
        main.show();
        main.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main, 5000));
    }
    QWidget main;
};

TEST_F(TipsOnX11, NoActivateTipsLeaveTheMainWindowActive) {
    auto* rec = new CUICameraShowLocalRecordTip(&main);
    auto* notice = new CUICameraShowNotifyPauseVideo(&main);
    int clicks = 0;
    QObject::connect(notice, &CUICameraShowNotifyPauseVideo::signal_btnClickContinueWatch, [&] { ++clicks; });
    int y = 110;
    for (CUICameraShowWhiteTip* tip : std::initializer_list<CUICameraShowWhiteTip*>{rec, notice}) {
        tip->resize(tip->GetTipSize());
        tip->move(main.mapToGlobal(QPoint((main.width() - tip->width()) / 2, y)));
        y += tip->height() + 5;
        tip->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tip));
    }
    QTest::qWait(200);  // checks that no tip takes the activation in this time (the window manager gives no sign)
    EXPECT_TRUE(main.isActiveWindow());
    EXPECT_EQ(QApplication::activeWindow(), &main);

    QTest::mouseClick(notice->findChild<QPushButton*>("pushButton_continuewatch"), Qt::LeftButton);
    QTest::mouseClick(rec->TextLabel(), Qt::LeftButton);
    QTest::qWait(200);  // likewise after the clicks
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(QApplication::activeWindow(), &main);
    rec->CloseDlg();
    notice->CloseDlg();
}

TEST_F(TipsOnX11, ToastStandsWhereItsOwnerPlacesIt) {
    auto* toast = new CUICameraVideoShowCommonTip(&main);
    toast->ShowText("This is as far as I can go!");
    const QSize size = toast->GetTipSize();
    toast->resize(size);
    const QPoint topLeft = main.mapToGlobal(QPoint((main.width() - size.width()) / 2, 0));
    toast->move(topLeft);
    toast->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(toast, 5000));
    EXPECT_TRUE(WaitFor([&] { return toast->frameGeometry().topLeft() == topLeft; }));
    EXPECT_EQ(toast->size(), QSize(400, 50));
    toast->CloseDlg();
}

}  // namespace
