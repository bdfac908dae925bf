// The tips over the video: texts, sizes, the toast's countdown, buttons, keys and window
// flags. Each tip is rendered to screenshots/.

#include "liveview/tips/UICameraShowTips.h"
#include "liveview_test_support.h"
#include "tests/support/ManualLogicTimers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>

namespace {

// Finds the child QLabel by object name ("label" unless another is given) and returns its text.
// The lookup result is dereferenced without a check, so a tip form without a label of that name
// ends the test with a crash rather than a failed expectation.
QString Label(QWidget* tip, const char* name = "label") { return tip->findChild<QLabel*>(name)->text(); }

// Processes pending events first, so that text and style changes made just before the call are
// laid out. It then paints the tip and its children at the tip's current size and writes
// screenshots/<name>.png under the working directory. Callers resize to GetTipSize() beforehand,
// so the picture has the size an owner would give the tip.
void Save(QWidget* tip, const QString& name) {
    QApplication::processEvents();
    QDir().mkpath("screenshots");
    // The image is filled before rendering, so the translucent parts of the tip show this colour
    // in the saved file instead of transparent pixels.
    QImage image(tip->size(), QImage::Format_ARGB32);
    image.fill(QColor(30, 50, 70));  // stands in for the video behind the tip
    tip->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    image.save("screenshots/" + name + ".png");
}

// The cases show the format hours:minutes:seconds, with minutes and seconds always two digits and
// hours growing past two digits. For example 3725 s = 1·3600 + 2·60 + 5 gives 01:02:05, and 360000
// s gives 100:00:00.
TEST(Tips, RecordingTipTime) {
    QWidget owner;
    auto* tip = new CUICameraShowLocalRecordTip(&owner);
    EXPECT_EQ(Label(tip), "The video has recorded 00:00:00") << "0 seconds at construction";
    struct {
        qint64 seconds;
        const char* text;
    } cases[] = {
        {3725, "The video has recorded 01:02:05"},
        {0, "The video has recorded 00:00:00"},
        {59, "The video has recorded 00:00:59"},
        {1800, "The video has recorded 00:30:00"},
        {360000, "The video has recorded 100:00:00"},
    };
    // All cases run on one tip in order, so the 0 that follows 3725 checks that a smaller value
    // replaces the earlier text.
    for (const auto& c : cases) {
        tip->SetRecordSeconds(c.seconds);
        EXPECT_EQ(Label(tip), c.text);
    }
    tip->SetRecordSeconds(3725);
    tip->resize(tip->GetTipSize());
    Save(tip, "tip_recording");
}

// The label stays empty until a countdown is set. The countdown string then follows the fixed
// question inside parentheses, with no space before them.
TEST(Tips, InactivityNoticeText) {
    QWidget owner;
    auto* tip = new CUICameraShowNotifyPauseVideo(&owner);
    EXPECT_TRUE(Label(tip).isEmpty());
    tip->SetCountdownText("59");
    EXPECT_EQ(Label(tip), "You have been inactive for 30 minutes. Do you wish to continue?(59)");
    EXPECT_EQ(tip->findChild<QPushButton*>("pushButton_pause")->text(), "Pause");
    EXPECT_EQ(tip->findChild<QPushButton*>("pushButton_continuewatch")->text(), "Remain on");
    tip->resize(tip->GetTipSize());
    Save(tip, "tip_inactivity");
}

// Page 0 of the stacked widget holds the plain text and page 1 holds the seek time. The two arrow
// widgets change their stylesheet by direction: the arrow of the direction of travel gets "0 24 0
// 0" after its image, and the other arrow gets "0 12 0 12".
TEST(Tips, ToastTextAndSeekTime) {
    QWidget owner;
    auto* toast = new CUICameraVideoShowCommonTip(&owner);
    auto* stack = toast->findChild<QStackedWidget*>("stackedWidget");
    auto* pre = toast->findChild<QWidget*>("widget");
    auto* next = toast->findChild<QWidget*>("widget_2");
    EXPECT_EQ(stack->currentIndex(), 0);

    toast->ShowText("This is as far as I can go!");
    EXPECT_EQ(stack->currentIndex(), 0);
    EXPECT_EQ(Label(toast), "This is as far as I can go!");
    toast->resize(toast->GetTipSize());
    Save(toast, "tip_toast_text");

    // The expected label drops the year and shows month/day, then the time with two-digit fields.
    const QDateTime t(QDate(2026, 3, 7), QTime(8, 5, 9));
    toast->ShowSeekTime(t, true, false);
    EXPECT_EQ(stack->currentIndex(), 1);
    EXPECT_EQ(Label(toast, "label_time"), "03/07 08:05:09");
    EXPECT_TRUE(pre->styleSheet().contains("Camera_btn_SDCard_Pre.png) 0 12 0 12"));
    EXPECT_TRUE(next->styleSheet().contains("Camera_btn_SDCard_Next.png) 0 24 0 0"));
    Save(toast, "tip_toast_seek_forward");

    toast->ShowSeekTime(t, false, false);
    EXPECT_TRUE(pre->styleSheet().contains("Camera_btn_SDCard_Pre.png) 0 24 0 0"));
    EXPECT_TRUE(next->styleSheet().contains("Camera_btn_SDCard_Next.png) 0 12 0 12"));
    // Copies are kept so that the limit call can be checked for leaving both arrows exactly as the
    // backward seek set them.
    const QString preStyle = pre->styleSheet(), nextStyle = next->styleSheet();

    // At the limit the direction has no effect and the arrows keep their look.
    toast->ShowSeekTime(t, true, true);
    // At the limit the time label shows the fixed limit text instead of the time.
    EXPECT_EQ(Label(toast, "label_time"), "Can't move any more");
    EXPECT_EQ(pre->styleSheet(), preStyle);
    EXPECT_EQ(next->styleSheet(), nextStyle);
    Save(toast, "tip_toast_limit");
}

// The toast's width is the larger of 400 and the label's size hint, and its height is 50. The
// ASSERT_LT makes sure the short text really falls under 400, so the first check tests the floor
// and not the hint. The select-time tip's width is the label hint + 80 + 80 + 54 and its height is
// 64; a two-letter text gives 453.
TEST(Tips, Sizes) {
    QWidget owner;
    auto* toast = new CUICameraVideoShowCommonTip(&owner);
    toast->ShowText("Recording cancelled");
    ASSERT_LT(toast->findChild<QLabel*>("label")->sizeHint().width(), 400);
    EXPECT_EQ(toast->GetTipSize(), QSize(400, 50));
    const QString longText(60, QChar('W'));
    toast->ShowText(longText);
    const int w = toast->findChild<QLabel*>("label")->sizeHint().width();
    ASSERT_GT(w, 400);
    EXPECT_EQ(toast->GetTipSize(), QSize(w, 50));

    auto* select = new CUICameraShowCloudStorageSelectTimeTip(&owner);
    select->SetTipText("OK");
    EXPECT_EQ(select->GetTipSize(), QSize(453, 64));
    select->SetTipText(longText);
    EXPECT_EQ(select->GetTipSize(), QSize(select->TextLabel()->sizeHint().width() + 80 + 80 + 54, 64));

    auto* notice = new CUICameraShowNotifyPauseVideo(&owner);
    notice->SetCountdownText("60");
    // Same rule as the select tip with 160 in place of 80 + 80, and at least 453 wide.
    const int noticeWidth = notice->TextLabel()->sizeHint().width() + 160 + 54;
    EXPECT_EQ(notice->GetTipSize(), QSize(qMax(noticeWidth, 453), 64));

    // Default sizes of the forms.
    EXPECT_EQ(CUICameraShowLocalRecordTip(&owner).size(), QSize(503, 82));
    // These are the sizes right after construction, before any resize to GetTipSize().
    EXPECT_EQ(CUICameraShowNotifyPauseVideo(&owner).size(), QSize(513, 62));
    EXPECT_EQ(CUICameraShowCloudStorageSelectTimeTip(&owner).size(), QSize(548, 63));
    EXPECT_EQ(CUICameraVideoShowCommonTip(&owner).size(), QSize(368, 49));
}

// InstalledManualTimers takes the place of real timers, so the countdown fires only when the test
// fires it. Two StartHideTimer calls must leave a single timer with the later interval. Firing it
// emits signal_DestoryMe once and stops the timer.
TEST(Tips, ToastCountdownRestartsAndFiresOnce) {
    InstalledManualTimers timers;
    QWidget owner;
    auto* toast = new CUICameraVideoShowCommonTip(&owner);
    QSignalSpy spy(toast, &CUICameraVideoShowCommonTip::signal_DestoryMe);
    toast->StartHideTimer(50);
    toast->StartHideTimer(300);  // a second seek step restarts the countdown
    EXPECT_TRUE(toast->IsHideTimerRunning());
    EXPECT_EQ(timers.RunningInterval(toast), 300);  // one countdown, of the new time
    // ASSERT, so that if the manual timers report no firing for the toast, the test stops before
    // the signal count is checked.
    ASSERT_TRUE(timers.FireOnly(toast));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_FALSE(toast->IsHideTimerRunning());
    EXPECT_EQ(timers.RunningInterval(toast), 0) << "the timer stops when it fires";
}

TEST(Tips, ButtonsReportClicks) {
    QWidget owner;
    auto* rec = new CUICameraShowLocalRecordTip(&owner);
    QSignalSpy cancel(rec, &CUICameraShowLocalRecordTip::signal_btnClickCancel);
    QSignalSpy save(rec, &CUICameraShowLocalRecordTip::signal_btnClickSave);
    // The save button is clicked twice to show that each click gives one signal and nothing stops
    // a repeat.
    rec->findChild<QPushButton*>("pushButton_cancel")->click();
    rec->findChild<QPushButton*>("pushButton_save")->click();
    rec->findChild<QPushButton*>("pushButton_save")->click();
    EXPECT_EQ(cancel.count(), 1);
    EXPECT_EQ(save.count(), 2);
    EXPECT_EQ(rec->findChild<QPushButton*>("pushButton_cancel")->text(), "Cancel");
    EXPECT_EQ(rec->findChild<QPushButton*>("pushButton_save")->text(), "Save");

    auto* notice = new CUICameraShowNotifyPauseVideo(&owner);
    QSignalSpy pause(notice, &CUICameraShowNotifyPauseVideo::signal_btnClickPause);
    QSignalSpy remain(notice, &CUICameraShowNotifyPauseVideo::signal_btnClickContinueWatch);
    notice->findChild<QPushButton*>("pushButton_continuewatch")->click();
    EXPECT_EQ(pause.count(), 0);
    EXPECT_EQ(remain.count(), 1);
    notice->findChild<QPushButton*>("pushButton_pause")->click();
    EXPECT_EQ(pause.count(), 1);

    // The select-time tip's buttons act only through what its owner connects.
    auto* select = new CUICameraShowCloudStorageSelectTimeTip(&owner);
    auto* ok = select->findChild<QPushButton*>("pushButton_OK");
    auto* cancelButton = select->findChild<QPushButton*>("pushButton_Cancel");
    EXPECT_EQ(ok->text(), "OK");
    EXPECT_EQ(cancelButton->text(), "Cancel");
    int okClicks = 0;
    ok->click();
    QObject::connect(ok, &QPushButton::clicked, [&] { ++okClicks; });
    ok->click();
    cancelButton->click();
    EXPECT_EQ(okClicks, 1);
    select->SetTipText("Select the start and end of the video");
    select->resize(select->GetTipSize());
    Save(select, "tip_select_time");
}

// Escape, Return and Enter go both to the focused cancel button and to the tip itself. None of
// them may hide the tip or emit the cancel signal. A plain close() is refused, and only CloseDlg()
// succeeds.
TEST(Tips, KeysNeitherCloseNorClickAndOnlyCloseDlgCloses) {
    QWidget owner;
    owner.show();
    // A QPointer sets itself to null when the widget is deleted, so the deletion can be checked
    // without touching a dangling pointer.
    QPointer<CUICameraShowLocalRecordTip> tip = new CUICameraShowLocalRecordTip(&owner);
    QSignalSpy cancel(tip.data(), &CUICameraShowLocalRecordTip::signal_btnClickCancel);
    tip->show();
    auto* button = tip->findChild<QPushButton*>("pushButton_cancel");
    button->setFocus();
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
        QTest::keyClick(button, key);
        QTest::keyClick(tip.data(), key);
    }
    EXPECT_TRUE(tip->isVisible());
    EXPECT_EQ(cancel.count(), 0);
    EXPECT_FALSE(tip->close()) << "only CloseDlg closes a tip";
    EXPECT_TRUE(tip->CloseDlg());
    // WA_DeleteOnClose makes close schedule a deferred delete. Without an event loop, that delete
    // runs only when the posted DeferredDelete events are sent here.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(tip.isNull()) << "deleted on close";
}

// All four tips are frameless Tool windows with a translucent background that delete themselves on
// close. Only the recording tip and the inactivity notice are shown without activation and refuse
// focus.
TEST(Tips, WindowFlags) {
    QWidget owner;
    CUICameraVideoShowCommonTip toast(&owner);
    CUICameraShowLocalRecordTip rec(&owner);
    CUICameraShowNotifyPauseVideo notice(&owner);
    CUICameraShowCloudStorageSelectTimeTip select(&owner);
    for (QWidget* w : std::initializer_list<QWidget*>{&toast, &rec, &notice, &select}) {
        EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
        EXPECT_EQ(w->windowType(), Qt::Tool);
        EXPECT_TRUE(w->testAttribute(Qt::WA_TranslucentBackground));
        EXPECT_TRUE(w->testAttribute(Qt::WA_DeleteOnClose));
        const bool noActivate = w == &rec || w == &notice;
        EXPECT_EQ(w->testAttribute(Qt::WA_ShowWithoutActivating), noActivate) << w->objectName().toStdString();
        EXPECT_EQ(bool(w->windowFlags() & Qt::WindowDoesNotAcceptFocus), noActivate) << w->objectName().toStdString();
    }
    // Stack objects: nothing may delete them on close.
    for (QWidget* w : std::initializer_list<QWidget*>{&toast, &rec, &notice, &select}) w->setAttribute(Qt::WA_DeleteOnClose, false);
}

}  // namespace
