// The cloud-picture viewer over a recording picture logic: the loading page and the update it
// starts, the grid of parts and rows of five, the date buttons, the calendar overlay, the
// tiles' picture requests and results, and how it closes.
#include "cloud/pictures/UICloudStorageImageShow.h"
#include "shell/calendar/UICalendarSelectValidDate.h"
#include "shell/interface/ILogicCameraShowCloudStorageHttp.h"
#include "shell/interface/ILogicCloudStorageImage.h"
#include "tests/support/FakeMainWindow.h"
#include "tests/support/TestMain.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

namespace {

// Device id the fake logic receives, and that every test picture belongs to.
const QString kDevice = QStringLiteral("DEMO-TNP-000001-ABCDE");

// Records each request as a line of text in calls and each picture load as its URL in loads. Tests
// answer loads themselves by emitting signal_loadCloudImgResult.
class FakeLogic : public QObject, public ILogicCloudStorageImage {
    Q_OBJECT
public:
    QStringList calls;
    QStringList loads;
    void SetCurrentUser(qint64) override {}
    // For example "update <device> 1234 <first> <shown>", with ISO dates. The expected strings in
    // the tests are built in this form.
    void UpdateCloudImageTotal(QString d, QString p, QDate first, QDate show) override {
        calls << QStringLiteral("update %1 %2 %3 %4").arg(d, p, first.toString(Qt::ISODate), show.toString(Qt::ISODate));
    }
    // Reports that no update is running.
    bool IsUpdating() override { return false; }
    void QueryCloudImageList(QString d, QDate day) override {
        calls << QStringLiteral("list %1 %2").arg(d, day.toString(Qt::ISODate));
    }
    void QueryCloudImageDates(QString d) override { calls << QStringLiteral("dates %1").arg(d); }
    // The receiver's slot arrives as a SIGNAL/SLOT-style string and is connected or disconnected
    // by name. Receivers() counts the connections left.
    void ConnectLoadCloudImgResult(QObject* receiver, QString slot, bool on) override {
        if (on)
            connect(this, SIGNAL(signal_loadCloudImgResult(QString, int, QImage)), receiver, slot.toLatin1().constData());
        else
            disconnect(this, SIGNAL(signal_loadCloudImgResult(QString, int, QImage)), receiver,
                       slot.toLatin1().constData());
    }
    // Only the URL is recorded. The test answers later through the signal.
    void LoadCloudImage(QString url, QString, uint) override { loads << url; }
    // Connections still attached to the result signal, used to check that replacing the grid
    // removes the tiles' connections.
    int Receivers() const { return receivers(SIGNAL(signal_loadCloudImgResult(QString, int, QImage))); }
signals:
    void signal_loadCloudImgResult(QString url, int result, QImage image);
};

// All the video requests do nothing. Only GetCloudStorageImage matters, and it returns the fake
// logic.
struct FakeHttp : ILogicCameraShowCloudStorageHttp {
    FakeLogic* logic = nullptr;
    void SendV5CloudStats(QString) override {}
    void SendV5CloudVideosQuickview(QString, int) override {}
    void SendV5CloudVideos(QString, QDateTime, QDateTime, QString, int, int, int, uint) override {}
    void SetDownloadSegments(QString, QVector<QString>) override {}
    void SendDeleteV5CloudVideos(QString, QDateTime, QDateTime, uint) override {}
    ILogicCloudStorageImage* GetCloudStorageImage() override { return logic; }
};

// Each picture's URL ends with its epoch seconds, so pictures at different seconds have different
// URLs.
STRU_CLOUDIMAGE_INFO Picture(const QDate& day, const QTime& time) {
    STRU_CLOUDIMAGE_INFO info;
    info.deviceId = kDevice;
    info.type = 1;
    info.time = uint(QDateTime(day, time).toSecsSinceEpoch());
    info.imageUrl = QStringLiteral("http://127.0.0.1:1/p/%1").arg(info.time);
    info.image_pwd = QStringLiteral("k");
    return info;
}

class Viewer : public ::testing::Test {
protected:
    // The fake http is registered on the fake main window before any test calls Open.
    void SetUp() override {
        http.logic = &logic;
        window.Add<ILogicCameraShowCloudStorageHttp>(&http);
    }
    // The period runs from first to last with password "1234". WA_DeleteOnClose is turned off
    // because the unique_ptr owns the viewer and would otherwise delete it a second time after a
    // close.
    std::unique_ptr<CUICloudStorageImageShow> Open(QDate show) {
        auto viewer = std::make_unique<CUICloudStorageImageShow>(kDevice, QStringLiteral("1234"), first, last, show);
        viewer->setAttribute(Qt::WA_DeleteOnClose, false);
        return viewer;
    }
    template <class T>
    static T* Find(QWidget* w, const char* name) {
        return w->findChild<T*>(QLatin1String(name));
    }
    // Object name of the stacked widget's current page, such as "page_loading".
    static QString Page(QWidget* w) { return Find<QStackedWidget>(w, "stackedWidget")->currentWidget()->objectName(); }
    static bool Enabled(QWidget* w, const char* name) { return Find<QPushButton>(w, name)->isEnabled(); }
    // Items are sorted top to bottom, then left to right, so their order matches the expected
    // layout table.
    static std::vector<QGraphicsItem*> Items(CUICloudStorageImageShow* v) {
        std::vector<QGraphicsItem*> items;
        for (QGraphicsItem* i : v->Scene()->items(Qt::AscendingOrder)) items.push_back(i);
        std::sort(items.begin(), items.end(), [](QGraphicsItem* a, QGraphicsItem* b) {
            return a->pos().y() < b->pos().y() || (a->pos().y() == b->pos().y() && a->pos().x() < b->pos().x());
        });
        return items;
    }

    omdtest::FakeMainWindow window;
    FakeLogic logic;
    FakeHttp http;
    // The period is seven days: six days before today, and today.
    QDate last = QDate::currentDate();
    QDate first = last.addDays(-6);
};

TEST_F(Viewer, OpensLoadingWithAnUpdateThenAsksForTheShownDay) {
    auto v = Open(last);
    // Opening shows the loading page and starts exactly one update, for the period, with the shown
    // day.
    EXPECT_EQ(Page(v.get()), "page_loading");
    EXPECT_EQ(logic.calls, QStringList{QStringLiteral("update %1 1234 %2 %3").arg(kDevice, first.toString(Qt::ISODate),
                                                                                 last.toString(Qt::ISODate))});
    // The date button shows the shown day as MM-dd.
    EXPECT_EQ(Find<QPushButton>(v.get(), "pushButton_selectDate")->text(), last.toString("MM-dd"));
    // All three date buttons stay disabled while loading.
    for (const char* b : {"pushButton_preData", "pushButton_selectDate", "pushButton_nextDate"})
        EXPECT_FALSE(Enabled(v.get(), b)) << b;
    EXPECT_EQ(v->windowTitle(), "CUICloudStorageImageShow");
    EXPECT_EQ(v->size(), QSize(530, 450));

    // another viewer's update: this one's own runs; a failure shows the failure page
    v->OnCloudImageUpdateResult(QStringLiteral("OTHER"), QString(), 0, last);
    // A result for another device makes this viewer start its own update again, giving a second
    // update call.
    EXPECT_EQ(logic.calls.size(), 2);
    EXPECT_TRUE(logic.calls.last().startsWith("update"));
    // A result for a day other than the shown one also starts another update.
    v->OnCloudImageUpdateResult(kDevice, QString(), 0, last.addDays(-1));
    EXPECT_TRUE(logic.calls.last().startsWith("update"));
    // Result 1 for the shown day shows the failure page.
    v->OnCloudImageUpdateResult(kDevice, QString(), 1, last);
    EXPECT_EQ(Page(v.get()), "page_loadfail");
    // done: the shown day's list; an empty list shows the empty page
    v->OnCloudImageUpdateResult(kDevice, QString(), 0, last);
    // Result 0 for the shown day asks for that day's list.
    EXPECT_EQ(logic.calls.last(), QStringLiteral("list %1 %2").arg(kDevice, last.toString(Qt::ISODate)));
    v->FillImageGrid(kDevice, last, {});
    EXPECT_EQ(Page(v.get()), "page_empty");
    // on the last day only the next button stays off
    EXPECT_TRUE(Enabled(v.get(), "pushButton_preData"));
    EXPECT_TRUE(Enabled(v.get(), "pushButton_selectDate"));
    EXPECT_FALSE(Enabled(v.get(), "pushButton_nextDate"));
}

TEST_F(Viewer, StepsThroughThePeriod) {
    // The second day of the period is shown, so stepping back reaches the first day.
    auto v = Open(first.addDays(1));
    v->FillImageGrid(kDevice, first.addDays(1), {});
    // Stepping back asks for that day's list and shows the loading page until the list arrives.
    Find<QPushButton>(v.get(), "pushButton_preData")->click();
    EXPECT_EQ(v->ShownDay(), first);
    EXPECT_EQ(logic.calls.last(), QStringLiteral("list %1 %2").arg(kDevice, first.toString(Qt::ISODate)));
    EXPECT_EQ(Page(v.get()), "page_loading");
    v->FillImageGrid(kDevice, first, {Picture(first, QTime(10, 0))});
    EXPECT_EQ(Page(v.get()), "page_content");
    // On the first day the back button is disabled.
    EXPECT_FALSE(Enabled(v.get(), "pushButton_preData"));
    EXPECT_TRUE(Enabled(v.get(), "pushButton_nextDate"));
    Find<QPushButton>(v.get(), "pushButton_nextDate")->click();
    EXPECT_EQ(v->ShownDay(), first.addDays(1));
    EXPECT_EQ(Find<QPushButton>(v.get(), "pushButton_selectDate")->text(), first.addDays(1).toString("MM-dd"));
}

TEST_F(Viewer, GridOfPartsAndRowsOfFive) {
    auto v = Open(last);
    const QDate d = last;
    // Parts run 18-24, 12-18, 6-12 and 0-6, and each includes its starting hour. 18:00 is evening,
    // 17:59:59 is afternoon, 12:00 is afternoon and 11:59:59 is morning. That gives 3, 7, 2 and 2
    // tiles.
    typeCloudImageInfoDatabase list;
    // newest first: three in the evening (one at 23:59:59), seven in the afternoon, two in the
    // morning, two in the early morning
    for (QTime t : {QTime(23, 59, 59), QTime(20, 30), QTime(18, 0), QTime(17, 59, 59), QTime(17, 0), QTime(16, 0),
                    QTime(15, 0), QTime(14, 0), QTime(13, 0), QTime(12, 0), QTime(11, 59, 59), QTime(6, 0),
                    QTime(5, 59, 59), QTime(0, 0)})
        list << Picture(d, t);
    v->FillImageGrid(kDevice, d, list);
    const std::vector<QGraphicsItem*> items = Items(v.get());
    ASSERT_EQ(items.size(), 18u);  // 14 tiles, 4 labels
    struct Place {
        qreal x, y;
        const char* label;  // null for a tile
    };
    // Tiles sit 97 px apart in a row, and a part's first row is 35 px below its label. The
    // afternoon's sixth tile wraps to y 189 = 132 + 57. After a row of fewer than five tiles, the
    // next label is 10 px below the tiles' bottom, for example 35 + 52 + 10 = 97.
    const Place expected[] = {
        {0, 0, "Evening"},    {0, 35, nullptr},       {97, 35, nullptr},      {194, 35, nullptr},
        {0, 97, "Afternoon"}, {0, 132, nullptr},      {97, 132, nullptr},     {194, 132, nullptr},
        {291, 132, nullptr},  {388, 132, nullptr},    {0, 189, nullptr},      {97, 189, nullptr},
        {0, 251, "Morning"},  {0, 286, nullptr},      {97, 286, nullptr},     {0, 348, "Early morning"},
        {0, 383, nullptr},    {97, 383, nullptr},
    };
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i]->pos(), QPointF(expected[i].x, expected[i].y)) << i;
        auto* label = dynamic_cast<CUICloudStorageImageShowItemTime*>(items[i]);
        if (expected[i].label) {
            ASSERT_NE(label, nullptr) << i;
            EXPECT_EQ(label->Name(), expected[i].label);
        } else {
            EXPECT_EQ(label, nullptr) << i;
        }
    }
    // Items 0 and 15 are the evening and early-morning labels, with their hour ranges.
    EXPECT_EQ(dynamic_cast<CUICloudStorageImageShowItemTime*>(items[0])->Range(), "18:00-24:00");
    EXPECT_EQ(dynamic_cast<CUICloudStorageImageShowItemTime*>(items[15])->Range(), "00:00-06:00");
    // A tile's tooltip is its time as hh:mm:ss.
    EXPECT_EQ(items[1]->toolTip(), "23:59:59");
    // The scene ends at the bottom of the last row: 383 + 52.
    EXPECT_EQ(v->Scene()->sceneRect(), QRectF(0, 0, 460, 383 + 52));

    // a full row: the next part's label 5 px below it, and the scene ends with the row
    typeCloudImageInfoDatabase full;
    // Five pictures from 19:50 down to 19:46 fill one evening row. The 13:00 picture starts the
    // afternoon part.
    for (int m = 0; m < 5; ++m) full << Picture(d, QTime(19, 50 - m));
    full << Picture(d, QTime(13, 0));
    v->FillImageGrid(kDevice, d, full);
    const std::vector<QGraphicsItem*> second = Items(v.get());
    ASSERT_EQ(second.size(), 8u);
    // Index 6 is the afternoon label, 92 = 35 + 52 + 5, and index 7 is its tile at 92 + 35.
    EXPECT_EQ(second[6]->pos(), QPointF(0, 92));
    EXPECT_EQ(second[7]->pos(), QPointF(0, 127));
    // Without the afternoon picture, the scene height is the full row's bottom plus 5: 87 + 5 =
    // 92.
    full.removeLast();
    v->FillImageGrid(kDevice, d, full);
    EXPECT_EQ(v->Scene()->sceneRect(), QRectF(0, 0, 460, 92));
}

TEST_F(Viewer, TilesLoadOnceAndCloseTheViewerWithTheirTime) {
    auto v = Open(last);
    const STRU_CLOUDIMAGE_INFO a = Picture(last, QTime(9, 0)), b = Picture(last, QTime(8, 0));
    v->FillImageGrid(kDevice, last, {a, b});
    // painting asks for each picture once
    QImage canvas(460, 100, QImage::Format_ARGB32);
    // Two renders, yet each picture is asked for once, in tile order.
    for (int i = 0; i < 2; ++i) {
        QPainter painter(&canvas);
        v->Scene()->render(&painter, QRectF(), QRectF(0, 0, 460, 100));
    }
    EXPECT_EQ(logic.loads, (QStringList{a.imageUrl, b.imageUrl}));
    QImage green(92, 52, QImage::Format_RGB32);
    green.fill(Qt::green);
    // Result 0 carries a picture. Result 3 carries a null image, and that tile is still marked
    // answered.
    emit logic.signal_loadCloudImgResult(a.imageUrl, 0, green);
    emit logic.signal_loadCloudImgResult(b.imageUrl, 3, QImage());
    std::vector<CUICloudStorageImageShowItemImage*> tiles;
    for (QGraphicsItem* i : Items(v.get()))
        if (auto* t = dynamic_cast<CUICloudStorageImageShowItemImage*>(i)) tiles.push_back(t);
    ASSERT_EQ(tiles.size(), 2u);
    EXPECT_EQ(tiles[0]->LoadState(), CUICloudStorageImageShowItemImage::StateAnswered);
    EXPECT_EQ(tiles[0]->Image().size(), QSize(92, 52));
    EXPECT_EQ(tiles[1]->LoadState(), CUICloudStorageImageShowItemImage::StateAnswered);
    EXPECT_TRUE(tiles[1]->Image().isNull());
    {
        QPainter painter(&canvas);
        v->Scene()->render(&painter, QRectF(), QRectF(0, 0, 460, 100));
    }
    // A third render asks for nothing new.
    EXPECT_EQ(logic.loads.size(), 2);  // a failed picture is not asked again

    // a press on a tile closes with its time; the close button with 0
    QSignalSpy closed(v.get(), &CUICloudStorageImageShow::signal_closeMe);
    // The viewer is shown so the click reaches the graphics view.
    v->show();
    QGraphicsView* view = Find<QGraphicsView>(v.get(), "graphicsView");
    // The point falls inside the second tile, at x 97, which holds b, the 8:00 picture. The close
    // signal carries b's time.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->mapFromScene(QPointF(97 + 40, 35 + 20)));
    ASSERT_EQ(closed.size(), 1);
    EXPECT_EQ(closed[0].at(0).toUInt(), b.time);
    // The close button emits signal_closeMe with 0.
    Find<QPushButton>(v.get(), "pushButton_close")->click();
    ASSERT_EQ(closed.size(), 2);
    EXPECT_EQ(closed[1].at(0).toUInt(), 0u);
    // the scene goes with its tiles' connections
    v->FillImageGrid(kDevice, last, {});
    EXPECT_EQ(logic.Receivers(), 0);
}

TEST_F(Viewer, CalendarPicksADayOrCloses) {
    auto v = Open(last);
    v->FillImageGrid(kDevice, last, {});
    v->show();
    // The date button asks the logic for the days that have pictures.
    Find<QPushButton>(v.get(), "pushButton_selectDate")->click();
    EXPECT_EQ(logic.calls.last(), QStringLiteral("dates %1").arg(kDevice));
    // The calendar is shown with the days passed in. Its overlay covers exactly widget_main.
    v->ShowCalendar(kDevice, {last, first.addDays(2)});
    ASSERT_NE(v->CalendarOverlay(), nullptr);
    EXPECT_EQ(v->CalendarOverlay()->geometry(), Find<QWidget>(v.get(), "widget_main")->rect());
    // a press on the dimmed area: closed, day unchanged
    QTest::mouseClick(v->CalendarOverlay(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(v->CalendarOverlay(), nullptr);
    EXPECT_EQ(v->ShownDay(), last);
    // a day in the calendar: shown without an update
    v->ShowCalendar(kDevice, {last, first.addDays(2)});
    CUICalendarSelectValidDate* calendar = v->CalendarOverlay()->Calendar();
    // Picking a day asks only for that day's list, without an update, and shows the loading page.
    emit calendar->signal_clickOneDay(first.addDays(2));
    EXPECT_EQ(v->CalendarOverlay(), nullptr);
    EXPECT_EQ(v->ShownDay(), first.addDays(2));
    EXPECT_EQ(logic.calls.last(), QStringLiteral("list %1 %2").arg(kDevice, first.addDays(2).toString(Qt::ISODate)));
    EXPECT_EQ(Page(v.get()), "page_loading");
}

TEST_F(Viewer, DraggedOnlyByItsBackground) {
    auto v = Open(last);
    v->show();
    QPushButton* close = Find<QPushButton>(v.get(), "pushButton_close");
    // The close button, and the picture area at (265, 300), both count as controls.
    EXPECT_TRUE(v->IsPointOnControl(close->mapTo(v.get(), QPoint(5, 5))));
    EXPECT_TRUE(v->IsPointOnControl(QPoint(265, 300)));  // the pictures
    // A point on the header background, (100, 50), is not a control. That is the area the test
    // name calls the viewer's background.
    EXPECT_FALSE(v->IsPointOnControl(QPoint(100, 50)));   // the header's background
}

}  // namespace

#include "test_cloud_images_viewer.moc"
