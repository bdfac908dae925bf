// The paging strip and the picture banner of the purchase pages: paging by whole tiles with
// the animation's tick counts, hidden buttons at the ends, ignored clicks while paging; the
// banner's pictures from the application configuration through the web-picture cache, its
// rotation, slide and hover.
#include "cloudbuy/logic/LogicWebImageCache.h"
#include "cloudbuy/widgets/CloudStorageBuyScrollLeftRight.h"
#include "cloudbuy/widgets/UICloudStorageBuyProductsBanner.h"
#include "services/session/DeviceInfo.h"
#include "tests/support/CloudSimSuite.h"
#include "tests/support/FakeMainWindow.h"
#include "tests/support/TestMain.h"
#include "tests/support/ManualLogicTimers.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

// No options are set, so the defaults from TestMainSetup apply.
static omdtest::TestMainSetup g_main([](omdtest::TestMainOptions&) {});

namespace {

// Counts the timer events a widget receives.
class TickCounter : public QObject {
public:
    int ticks = 0;
    // Returning false lets each timer event still reach the widget, so counting does not change
    // the paging or the slide.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Timer) ++ticks;
        return false;
    }
};

// Screenshots go to OMD_SCREENSHOT_DIR when it is set and to the test data root otherwise.
QString ShotPath(const char* name) {
    const QString dir = qEnvironmentVariableIsSet("OMD_SCREENSHOT_DIR") ? qEnvironmentVariable("OMD_SCREENSHOT_DIR")
                                                                         : omdtest::DataRoot();
    return QDir(dir).filePath(name);
}

class StripTest : public ::testing::Test {
protected:
    void Fill(int count) {
        QList<QWidget*> tiles;
        for (int i = 0; i < count; ++i) {
            QLabel* tile = new QLabel(QString("plan %1").arg(i), strip.GetContentWidget());
            tile->setFixedSize(178, 120);
            tile->setAlignment(Qt::AlignCenter);
            tile->setStyleSheet("background: rgb(255, 240, 225); border: 1px solid rgb(251, 146, 55);");
            tiles << tile;
        }
        // With 178 px tiles and three visible, the tests expect a pitch of 193 px, as the second
        // tile's x shows. The view is 564 px wide, which is 3 × 178 + 2 × 15.
        strip.SetItems(178, 3, 15, tiles);
        strip.show();
        QCoreApplication::processEvents();
    }
    QPushButton* Pre() { return strip.findChild<QPushButton*>("pushButton_pre"); }
    QPushButton* Next() { return strip.findChild<QPushButton*>("pushButton_next"); }
    int ScrollX() { return strip.findChild<QScrollArea*>("scrollArea")->horizontalScrollBar()->value(); }
    // Clicks and waits for the page to end; the number of animation ticks.
    int Page(QPushButton* button) {
        TickCounter counter;
        strip.installEventFilter(&counter);
        button->click();
        EXPECT_TRUE(strip.IsPaging());
        EXPECT_TRUE(omdtest::WaitFor([&] { return !strip.IsPaging(); }));
        strip.removeEventFilter(&counter);
        return counter.ticks;
    }

    CCloudStorageBuyScrollLeftRight strip;
};

// Two tiles fit in the three visible slots, so neither button is shown and the tiles sit at x 0
// and 193.
TEST_F(StripTest, FewerTilesThanVisibleStayLeftWithoutButtons) {
    Fill(2);
    EXPECT_TRUE(Pre()->isHidden());
    EXPECT_TRUE(Next()->isHidden());
    EXPECT_EQ(strip.findChild<QScrollArea*>("scrollArea")->width(), 564);
    QList<QLabel*> tiles = strip.GetContentWidget()->findChildren<QLabel*>();
    ASSERT_EQ(tiles.size(), 2);
    EXPECT_EQ(tiles[0]->x(), 0);
    EXPECT_EQ(tiles[1]->x(), 193);
}

TEST_F(StripTest, FourTilesPageByOne) {
    Fill(4);
    EXPECT_TRUE(Pre()->isHidden());
    EXPECT_FALSE(Next()->isHidden());
    EXPECT_EQ(Page(Next()), 13);  // 193 px at 15 px a tick
    EXPECT_EQ(strip.FirstVisibleIndex(), 1);
    EXPECT_TRUE(Next()->isHidden());
    EXPECT_FALSE(Pre()->isHidden());
}

TEST_F(StripTest, SevenTilesPageByThreeThenOneAndBack) {
    Fill(7);
    // A full page is 3 × 193 = 579 px. At 15 px a tick, 579 / 15 = 38.6, rounded up to 39.
    EXPECT_EQ(Page(Next()), 39);  // a full page of 579 px
    EXPECT_EQ(strip.FirstVisibleIndex(), 3);
    EXPECT_EQ(ScrollX(), 579);
    strip.grab().save(ShotPath("strip_paged.png"));
    // With seven tiles and three visible, the first index can go no further than 4. So this page
    // moves one tile, to 4 × 193 = 772 px, and Next hides.
    EXPECT_EQ(Page(Next()), 13);
    EXPECT_EQ(strip.FirstVisibleIndex(), 4);
    EXPECT_EQ(ScrollX(), 772);
    EXPECT_TRUE(Next()->isHidden());
    // Paging back from 4 moves a full page to 1, and then only one tile to 0.
    EXPECT_EQ(Page(Pre()), 39);
    EXPECT_EQ(strip.FirstVisibleIndex(), 1);
    EXPECT_EQ(Page(Pre()), 13);
    EXPECT_EQ(strip.FirstVisibleIndex(), 0);
    EXPECT_EQ(ScrollX(), 0);
    EXPECT_TRUE(Pre()->isHidden());
    EXPECT_FALSE(Next()->isHidden());
}

// Next and Pre called mid-page are ignored, so the page ends at index 3 rather than 6 or 0.
TEST_F(StripTest, ClicksWhilePagingAreIgnored) {
    Fill(7);
    Next()->click();
    ASSERT_TRUE(strip.IsPaging());
    strip.slot_btnClickNext();
    strip.slot_btnClickPre();
    ASSERT_TRUE(omdtest::WaitFor([&] { return !strip.IsPaging(); }));
    EXPECT_EQ(strip.FirstVisibleIndex(), 3);
    // a new list starts again at the first tile
    Fill(5);
    EXPECT_EQ(strip.FirstVisibleIndex(), 0);
    EXPECT_EQ(ScrollX(), 0);
}

class BannerTest : public CloudSimSuite {
protected:
    // Registering the cache with the fake main window lets the banner find it. The manual timer
    // source lets each test fire the banner's timer itself.
    void SetUp() override {
        CloudSimSuite::SetUp();
        window.Add<ILogicWebImageCache>(&cache);
        SetLogicTimerSource(&timers);  // the test moves the banner's time on
    }
    void TearDown() override {
        SetLogicTimerSource(nullptr);
        g_strAppConfigJson.clear();
    }
    static QString Url(const QString& name) { return sim_->BaseUrl() + "/banner/" + name; }
    // Each URL becomes an images entry, followed by an entry with only a link member. In
    // PicturesFromTheConfigurationThroughTheCache, four URLs plus this entry yield three pictures.
    static void Configure(const QStringList& urls) {
        QStringList images;
        for (const QString& url : urls) images << QString("{\"url\":\"%1\"}").arg(url);
        g_strAppConfigJson =
            QString("{\"code\":\"20000\",\"data\":{\"cloud_storage\":{\"images\":[%1,{\"link\":1}]}}}").arg(images.join(','));
    }
    static bool Loaded(const CUICloudStorageBuyProductsBanner& banner) {
        for (const STRU_BANNER_PICTURE& p : banner.Pictures())
            if (p.image.isNull()) return false;
        return true;
    }
    // Returns the index of the only checked page button, -1 if none is checked, and -2 if more
    // than one is.
    static int Checked(const CUICloudStorageBuyProductsBanner& banner) {
        int checked = -1;
        for (int i = 0; i < banner.Pictures().size(); ++i)
            if (banner.Pictures()[i].button->isChecked()) checked = checked < 0 ? i : -2;
        return checked;
    }

    // Fires the banner's running timer count times.
    void Fire(CUICloudStorageBuyProductsBanner& banner, int count) {
        for (int i = 0; i < count; ++i) ASSERT_TRUE(timers.FireOnly(&banner)) << i;
    }

    CLogicWebImageCache cache;
    omdtest::FakeMainWindow window;
    ManualLogicTimers timers;
};

// Empty text, text that is not JSON and JSON without images all give no pictures and no buttons,
// and the middle of the grab is white.
TEST_F(BannerTest, NoConfigurationMeansAWhiteBannerWithoutButtons) {
    for (const QString& text : {QString(), QString("not json"), QString("{\"data\":{}}")}) {
        g_strAppConfigJson = text;
        CUICloudStorageBuyProductsBanner banner;
        banner.resize(486, 162);
        EXPECT_TRUE(banner.Pictures().isEmpty());
        EXPECT_TRUE(banner.findChildren<QPushButton*>().isEmpty());
        const QImage shot = banner.grab().toImage();
        EXPECT_EQ(shot.pixelColor(240, 80), QColor(Qt::white));
    }
}

TEST_F(BannerTest, PicturesFromTheConfigurationThroughTheCache) {
    Configure({Url("one.jpg"), Url("two.jpg"), "http://nodot/", Url("one.jpg")});
    CUICloudStorageBuyProductsBanner banner;
    ASSERT_EQ(banner.Pictures().size(), 3);
    EXPECT_EQ(banner.Pictures()[0].url, Url("one_pc.jpg"));
    EXPECT_EQ(banner.Pictures()[1].url, Url("two_pc.jpg"));
    EXPECT_EQ(banner.Pictures()[2].url, Url("one_pc.jpg"));
    EXPECT_EQ(banner.findChildren<QPushButton*>("pushButton").size(), 3);
    // the repeated URL is downloaded once and fills only the first entry
    ASSERT_TRUE(omdtest::WaitFor([&] { return !banner.Pictures()[0].image.isNull() && !banner.Pictures()[1].image.isNull(); }));
    // Waiting until both downloads finish and letting events settle is needed before checking that
    // the repeated entry stayed empty.
    ASSERT_TRUE(omdtest::WaitFor([&] { return !cache.IsDownloading(Url("one_pc.jpg")) && !cache.IsDownloading(Url("two_pc.jpg")); }));
    omdtest::Settle();
    EXPECT_TRUE(banner.Pictures()[2].image.isNull());
    EXPECT_EQ(sim_->RequestsTo("banner/one_pc.jpg").size(), 1);

    // a second banner takes the stored pictures without downloading
    CUICloudStorageBuyProductsBanner second;
    // A banner built after the downloads loads every picture at construction, and the simulator's
    // request count for one_pc.jpg stays at 1.
    EXPECT_TRUE(Loaded(second));
    EXPECT_EQ(sim_->RequestsTo("banner/one_pc.jpg").size(), 1);
    EXPECT_EQ(CUICloudStorageBuyProductsBanner::PcPictureUrl("http://host.example/path"), "http://host_pc.example/path");
}

TEST_F(BannerTest, RotatesAfterTheDwellInFiftySlideTicks) {
    Configure({Url("red.png"), Url("green.png"), Url("blue.png")});
    CUICloudStorageBuyProductsBanner banner;
    banner.resize(486, 162);
    ASSERT_TRUE(omdtest::WaitFor([&] { return Loaded(banner); }));
    banner.show();
    EXPECT_EQ(banner.CurrentIndex(), 0);
    EXPECT_EQ(Checked(banner), 0);
    EXPECT_FALSE(banner.IsSliding());
    banner.grab().save(ShotPath("banner_still.png"));

    TickCounter counter;
    banner.installEventFilter(&counter);
    // The timer starts as a 3000 ms dwell. Its first fire starts the slide, which then runs 50
    // ticks at 10 ms, so the counter reads 1 + 50 = 51 when the slide ends.
    EXPECT_EQ(timers.RunningInterval(&banner), 3000);  // the dwell
    Fire(banner, 1);
    EXPECT_TRUE(banner.IsSliding());
    EXPECT_EQ(counter.ticks, 1);
    EXPECT_EQ(timers.RunningInterval(&banner), 10);  // the slide's ticks
    Fire(banner, 25);
    EXPECT_EQ(banner.SlideStep(), 25);
    EXPECT_TRUE(banner.IsSliding());
    banner.grab().save(ShotPath("banner_sliding.png"));
    Fire(banner, 25);
    EXPECT_FALSE(banner.IsSliding());
    EXPECT_EQ(counter.ticks, 51);  // and 50 slide ticks
    EXPECT_EQ(timers.RunningInterval(&banner), 3000);  // the next dwell
    EXPECT_EQ(banner.CurrentIndex(), 1);
    EXPECT_EQ(Checked(banner), 1);

    // hovering the third page button shows its picture at once and holds it
    QPushButton* third = banner.Pictures()[2].button;
    // Entering a page button jumps straight to its picture and stops the timer until the pointer
    // leaves.
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(third, &enter);
    EXPECT_EQ(banner.CurrentIndex(), 2);
    EXPECT_EQ(Checked(banner), 2);
    EXPECT_FALSE(banner.IsSliding());
    EXPECT_EQ(timers.RunningInterval(&banner), 0);  // no timer runs while it is held
    EXPECT_EQ(banner.CurrentIndex(), 2);
    // leaving starts the dwell again; after it the first picture follows the last
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(third, &leave);
    EXPECT_EQ(timers.RunningInterval(&banner), 3000);
    // 51 fires are one dwell and the 50 slide ticks, after which index 2 wraps to 0.
    Fire(banner, 51);
    EXPECT_EQ(banner.CurrentIndex(), 0);
    EXPECT_EQ(Checked(banner), 0);

    // Hiding the banner stops its timer.
    banner.hide();
    EXPECT_EQ(timers.RunningInterval(&banner), 0);
}

// With one picture the full dwell-and-slide cycle still runs, and it lands back on index 0.
TEST_F(BannerTest, ASinglePictureSlidesOntoItself) {
    Configure({Url("only.png")});
    CUICloudStorageBuyProductsBanner banner;
    ASSERT_TRUE(omdtest::WaitFor([&] { return Loaded(banner); }));
    banner.show();
    Fire(banner, 1);
    EXPECT_TRUE(banner.IsSliding());
    Fire(banner, 50);
    EXPECT_FALSE(banner.IsSliding());
    EXPECT_EQ(banner.CurrentIndex(), 0);
    EXPECT_EQ(Checked(banner), 0);
}

}  // namespace
