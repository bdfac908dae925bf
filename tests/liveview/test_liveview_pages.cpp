// The grid cell's status pages: the message fit under the picture, the PIN page's layout and
// the retry button's two looks. Each page is rendered to screenshots/.

#include "liveview/overlay/CameraShowFailPages.h"
#include "liveview/pin/UIPinCodeInputWidget.h"
#include "liveview_test_support.h"
#include "shell/chrome/FramelessChrome.h"
#include "tests/support/TextLayoutCheck.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <utility>

namespace {

const QString kTwoLines = "The camera connection failed\nplease reconnect it(-1)";

// The smallest height at which the message fits below a picture of the given height.
int FitHeight(int picture, int messageHeight) { return picture + 2 * (messageHeight + 10); }

TEST(StatusPages, DesignSizesAndEmptyTexts) {
    CCameraShowFailWidgetConnecting connecting;
    CCameraShowFailWidgetConnectFail fail;
    CCameraShowFailWidgetNotSupport notSupport;
    CCameraShowFailWidgetPinCodeInput pin;
    CCameraShowFailWidgetPause pause;
    EXPECT_EQ(connecting.size(), QSize(404, 161));
    EXPECT_EQ(fail.size(), QSize(420, 228));
    EXPECT_EQ(notSupport.size(), QSize(410, 140));
    EXPECT_EQ(pin.size(), QSize(456, 193));
    EXPECT_EQ(pause.size(), QSize(443, 215));
    EXPECT_EQ(connecting.label_connect_img->size(), QSize(39, 62));
    EXPECT_EQ(fail.pushButton_retry->size(), QSize(80, 80));
    EXPECT_EQ(notSupport.label->size(), QSize(60, 60));
    EXPECT_EQ(pin.widget_pincode->size(), QSize(197, 50));
    EXPECT_EQ(pin.widget_pincode_flag->size(), QSize(18, 16));
    EXPECT_EQ(pin.widget_pincode->focusPolicy(), Qt::ClickFocus);
    for (QLabel* l : {connecting.label_4, fail.label_5, notSupport.label_7, static_cast<QLabel*>(pin.label_pincode_msg)})
        EXPECT_TRUE(l->text().isEmpty()) << l->objectName().toStdString();
}

TEST(StatusPages, MessageHiddenWhenItDoesNotFitBelowThePicture) {
    QWidget cell;  // the page is a child of the cell's overlay
    auto& page = *new CCameraShowFailWidgetConnectFail(&cell);
    cell.resize(800, 600);
    cell.show();
    page.SetMessageText(kTwoLines);
    const QSize hint = page.label_5->sizeHint();
    ASSERT_GT(hint.height(), 20) << "two lines";

    struct {
        const char* name;
        QSize size;
        bool shown;
    } cases[] = {
        {"fits exactly", QSize(hint.width(), FitHeight(80, hint.height())), true},
        {"one pixel too narrow", QSize(hint.width() - 1, FitHeight(80, hint.height())), false},
        {"one pixel too low", QSize(hint.width() + 50, FitHeight(80, hint.height()) - 1), false},
        {"a small cell", QSize(300, 150), false},
        {"the cell grows again", QSize(600, 400), true},
    };
    for (const auto& c : cases) {
        page.resize(c.size);
        EXPECT_EQ(page.label_5->isVisibleTo(&page), c.shown) << c.name;
        EXPECT_TRUE(page.pushButton_retry->isVisibleTo(&page)) << c.name;
        Render(&page, QString("cell_connectfail_%1").arg(QString(c.name).replace(' ', '_')));
    }

    // At 228 pixels the rule compares (228 - 80) / 2 = 74 with the preferred height plus 10.
    page.resize(hint.width() + 10, 228);
    EXPECT_EQ(page.label_5->isVisibleTo(&page), hint.height() <= 64);
}

TEST(StatusPages, SetMessageTextRunsTheFit) {
    QWidget cell;
    auto& page = *new CCameraShowFailWidgetNotSupport(&cell);
    cell.resize(800, 600);
    cell.show();
    page.resize(410, 140);
    page.SetMessageText("Authorization acquisition failed,\nIf you have been upgraded to the latest firmware version,\n"
                        "please turn the camera off and restart.");
    EXPECT_FALSE(page.label_7->isVisibleTo(&page)) << "three lines do not fit in 140 pixels";
    page.SetMessageText("");
    EXPECT_TRUE(page.label_7->isVisibleTo(&page)) << "an empty message fits and shows nothing";
    page.SetMessageText("4G");
    EXPECT_TRUE(page.label_7->isVisibleTo(&page));
    Render(&page, "cell_notsupport");
}

TEST(StatusPages, ConnectingPage) {
    CCameraShowFailWidgetConnecting page;
    page.show();
    page.resize(404, 161);
    page.SetMessageText("Connecting 40%");
    EXPECT_TRUE(page.label_4->isVisibleTo(&page));
    QApplication::processEvents();
    // The picture stands centred.
    EXPECT_NEAR(page.label_connect_img->geometry().center().x(), page.width() / 2, 1);
    Render(&page, "cell_connecting");
}

TEST(StatusPages, PinPageStandsTheMessageTenPixelsAboveTheBoxes) {
    CCameraShowFailWidgetPinCodeInput page;
    page.show();
    page.resize(456, 193);
    page.label_pincode_msg->setText("Incorrect PIN. 1 attempted, 4 remaining.");
    QApplication::processEvents();
    const int rowBottom = page.widget->mapTo(&page, QPoint(0, page.widget->height())).y();
    EXPECT_EQ(page.widget_pincode->y() - rowBottom, 10);
    EXPECT_NEAR(page.widget_pincode->geometry().center().x(), page.width() / 2, 1);
    // Extra height goes above the message and below the boxes.
    auto gaps = [&] {
        QApplication::processEvents();
        return std::make_pair(page.widget->mapTo(&page, QPoint()).y(), page.height() - page.widget_pincode->geometry().bottom() - 1);
    };
    const auto before = gaps();
    Render(&page, "cell_pincode");
    page.resize(456, 293);
    const auto after = gaps();
    EXPECT_GT(after.first, before.first);
    EXPECT_GT(after.second, before.second);
    EXPECT_EQ(page.widget_pincode->y() - page.widget->mapTo(&page, QPoint(0, page.widget->height())).y(), 10);

    // The PIN page never hides its message (it breaks into lines instead).
    page.resize(220, 120);
    page.label_pincode_msg->setText("You have entered an incorrect PIN code 5 times\nPlease try again in 30 minutes or reset the camera");
    page.AdjustMessageVisibility();
    EXPECT_TRUE(page.label_pincode_msg->isVisibleTo(&page));
    Render(&page, "cell_pincode_narrow");
}

// A 3x3 cell of the main window at its first size (1024 x 700) leaves the page about 243 x 137:
// every PIN message, with the flag where it has one, breaks into lines that show whole above
// the boxes.
TEST(StatusPages, PinMessagesShowWholeInASmallCell) {
    const struct {
        const char* text;
        bool flag;
    } messages[] = {
        {"This camera requires a PIN. Enter your PIN.", false},
        {"Incorrect PIN. 1 attempted, 4 remaining.", true},
        {"You have entered an incorrect PIN code 5 times\nPlease try again in 30 minutes or reset the camera", true},
        {"Send Http Fail(-1)", true},
        {"访问摄像机需要PIN码，请输入PIN码", false},
    };
    for (const auto& m : messages) {
        QWidget cell;  // the grid gives the page the cell's size, whatever the page would like
        cell.resize(243, 137);
        CCameraShowFailWidgetPinCodeInput page(&cell);
        page.setGeometry(0, 0, 243, 137);
        cell.show();
        page.widget_pincode_flag->setVisible(m.flag);
        page.label_pincode_msg->setText(QString::fromUtf8(m.text));
        omdtest::Settle();  // a text of more lines makes the rows above it taller in a second pass
        const QStringList faults = omdtest::UnreadableTexts(&page);
        EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
        const int messageBottom = page.label_pincode_msg->mapTo(&page, QPoint(0, page.label_pincode_msg->height())).y();
        EXPECT_LE(messageBottom, page.widget_pincode->y()) << m.text;
        EXPECT_LE(page.widget_pincode->geometry().bottom(), page.height()) << m.text;
        EXPECT_EQ(page.size(), QSize(243, 137));
    }
}

TEST(StatusPages, RetryButtonShowsTheRightHalfWhilePressed) {
    CCameraShowFailWidgetConnectFail page;
    page.show();
    QApplication::processEvents();
    QPushButton* b = page.pushButton_retry;
    const QImage normal = b->grab().toImage();
    b->setDown(true);
    const QImage pressed = b->grab().toImage();
    b->setDown(false);
    // The left half of the picture is light grey, the right half teal.
    auto teal = [](const QImage& image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.green() > 150 && c.red() < 80) ++n;
            }
        return n;
    };
    EXPECT_EQ(teal(normal), 0);
    EXPECT_GT(teal(pressed), 100);
    pressed.save("screenshots/cell_retry_pressed.png");
}

TEST(StatusPages, PausePageIsBlank) {
    CCameraShowFailWidgetPause page;
    page.show();
    EXPECT_TRUE(page.findChildren<QWidget*>().isEmpty());
    const QImage shot = Render(&page, "cell_pause");
    EXPECT_EQ(shot.pixelColor(200, 100), QColor(40, 40, 40)) << "the overlay's painting shows through";
}

}  // namespace
