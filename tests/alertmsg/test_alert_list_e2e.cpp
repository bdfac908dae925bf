// The alert tab of the real program on an X server, against the simulated clouds: the demo
// account signs in, the alert tab lists today's alerts newest first with their pictures fetched
// once per tile as tiles come into view, a click marks the alert watched (in the store too) and
// switches the right pane to the alert page, the filter narrows the cameras and changes the
// day, and a camera chosen in the device list narrows the list to it. Pictures of each step are
// kept under the build's tests/e2e.
#include "alertmsg/page/AlertMsgListView.h"
#include "alertmsg/page/UIAlertMsgListFilterSet.h"
#include "alertmsg/page/UIMainFrameAlertMsgList.h"
#include "app/paths/DataPaths.h"
#include "services/session/VQUserInfoMgr.h"
#include "liveview/pane/UIVideoShowMainWidget.h"
#include "shell/calendar/UICalendarSelectValidDate.h"
#include "shell/interface/IUIDeviceList.h"
#include "shell/mainframe/UIVQMainFrame.h"
#include "tests/support/ProgramWindowE2E.h"
#include "tests/support/TestMain.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QStackedWidget>
#include <QtTest/QTest>

namespace {

using omdtest::ScreenShot;
using omdtest::WaitFor;

const QString kFront = QStringLiteral("DEMO-TNP-000001-ABCDE");
const QString kLiving = QStringLiteral("DEMO-TNP-000002-FGHIJ");
const int kTodayAlerts = 24;
// The alerts of a test all lie on the day it starts, in the past, and the day must not change
// before the test has looked at the list: a test starts at least kAfterMidnight seconds after
// midnight (room for 24 alerts whole seconds apart that the update can already fetch) and at
// least kBeforeMidnight seconds before the next one (a loaded machine takes about a minute).
const int kAfterMidnight = 40;
const int kBeforeMidnight = 100;

QString ShotPath(const QString& name) { return omdtest::E2EShotPath("alert_list_" + name + ".png"); }

int StoreRows(const QString& sql) {
    QProcess tool;
    tool.start(QStringLiteral("sqlite3"), {GetAlertMsgDbPath(1234), sql});
    if (!tool.waitForFinished(20000)) return -1;
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed().toInt();
}

class AlertListE2E : public ProgramWindowSuite<::testing::Test> {
protected:
    void SetUp() override {
        QFile::remove(GetAlertMsgDbPath(1234));  // each test starts with an empty alert cache
        // close to midnight: wait until the day has room for its alerts and outlasts the test
        ASSERT_TRUE(omdtest::WaitClearOfMidnight(kAfterMidnight, kBeforeMidnight));
        ProgramWindowSuite::SetUp();
        // today's alerts of two cameras a few seconds apart (never before today's midnight, never
        // later than now), a panorama that is never listed, and one alert of yesterday
        const QDateTime now = QDateTime::currentDateTime();
        today = now.date();
        const qint64 midnight = QDateTime(now.date(), QTime(0, 0)).toSecsSinceEpoch();
        const qint64 latest = now.toSecsSinceEpoch() - 5;
        QJsonArray own;
        for (int i = 0; i < kTodayAlerts; ++i) {
            const qint64 at = std::max(midnight + kTodayAlerts - i, latest - 7 * i);
            own.append(QJsonObject{
                {"uid", i % 3 ? kFront : kLiving}, {"type", 0}, {"sub_type", 1 + i % 5}, {"time", double(at)}});
        }
        own.append(QJsonObject{{"uid", kFront}, {"type", 3}, {"sub_type", 1}, {"time", double(latest - 1)}});
        own.append(QJsonObject{{"uid", kLiving}, {"type", 0}, {"sub_type", 2}, {"time", double(midnight - 3600)}});
        ASSERT_FALSE(sims_->cloud.AlertsControl({{"own", own}, {"partner", QJsonArray()}, {"motion", QJsonArray()}})
                         .isEmpty());
    }

    void Shot(const QString& name) {
        EXPECT_TRUE(ScreenShot(window).save(ShotPath(name)));
    }

    // Paths of the alert pictures asked of the cloud so far.
    QStringList PictureRequests() {
        QStringList paths;
        for (const auto& v : sims_->cloud.Requests()) {
            const QString path = v.toObject().value("path").toString();
            if (path.startsWith("alertmedia/own/") && path.contains("/pic/")) paths << path;
        }
        return paths;
    }

    // The frame's alert tab chosen, the list filled.
    void OpenAlertTab() {
        frame = window->findChild<CUIVQMainFrame*>();
        ASSERT_NE(frame, nullptr);
        page = frame->AlertMsgListPage();
        ASSERT_NE(page, nullptr);
        // the tab lists the cameras of the stored device list
        ASSERT_TRUE(WaitFor([] { return !CVQUserInfoMgr::GetInstance()->GetDeviceMap()->empty(); }, 20000));
        QTest::mouseClick(Child<QPushButton>(frame, "pushButton_alertMsgList"), Qt::LeftButton);
        ASSERT_TRUE(page->isVisible());
        WaitListed();
    }
    void WaitListed() {
        auto* stack = Child<QStackedWidget>(page, "stackedWidget");
        ASSERT_TRUE(WaitFor([&] { return !page->IsWaiting() && stack->currentIndex() != 1; }, 20000));
    }
    QList<STRU_ALERTMSG_INFO> Rows() {
        QList<STRU_ALERTMSG_INFO> rows;
        for (int row = 0; row < page->ListModel()->rowCount(); ++row) {
            STRU_ALERTMSG_INFO alert;
            page->ListModel()->GetAlertMsgAt(row, nullptr, nullptr, &alert);
            rows << alert;
        }
        return rows;
    }
    void ClickTile(int row) {
        CAlertMsgListView* view = page->ListView();
        const QModelIndex index = page->ListModel()->IndexAt(row);
        view->scrollTo(index);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(index).center());
    }

    QDate today;  // the day of the test's alerts
    CUIVQMainFrame* frame = nullptr;
    CUIMainFrameAlertMsgList* page = nullptr;
};

TEST_F(AlertListE2E, TodaysAlertsListedWithLazyPicturesAndASelectedOneOpensTheAlertPage) {
    ASSERT_NO_FATAL_FAILURE(SignInDemoAccount());
    ASSERT_NO_FATAL_FAILURE(OpenAlertTab());

    // today's alerts of both cameras, newest first, without the panorama
    const QList<STRU_ALERTMSG_INFO> rows = Rows();
    ASSERT_EQ(rows.size(), kTodayAlerts);
    for (int i = 1; i < rows.size(); ++i) EXPECT_GE(rows[i - 1].time, rows[i].time) << i;
    for (const STRU_ALERTMSG_INFO& alert : rows) EXPECT_NE(alert.type, 6);
    EXPECT_EQ(Child<QLabel>(page, "label_alertMsgDay")->text(),
              QStringLiteral("%1-%2").arg(today.month()).arg(today.day()));

    // only the tiles on screen asked for their pictures, each once
    ASSERT_TRUE(WaitFor([&] {
        QImage image;
        page->ListModel()->GetAlertMsgAt(0, nullptr, &image, nullptr);
        return !image.isNull();
    }, 15000));
    const QStringList first = PictureRequests();
    EXPECT_GE(first.size(), 2);
    EXPECT_LT(first.size(), kTodayAlerts / 2);
    Shot("list");

    // scrolling to the end asks for the pictures of the tiles that came into view, once each
    QScrollBar* bar = page->ListView()->verticalScrollBar();
    for (int step = 0; step < 30 && bar->value() < bar->maximum(); ++step) {
        bar->setValue(bar->value() + 300);
        omdtest::Settle();  // the tiles now in view are laid out and painted
    }
    ASSERT_TRUE(WaitFor([&] { return PictureRequests().size() == kTodayAlerts; }, 15000))
        << PictureRequests().size();
    // every tile has its picture: all replies are in, none asks again
    ASSERT_TRUE(WaitFor([&] {
        for (int row = 0; row < kTodayAlerts; ++row) {
            QImage image;
            page->ListModel()->GetAlertMsgAt(row, nullptr, &image, nullptr);
            if (image.isNull()) return false;
        }
        return true;
    }, 15000));
    omdtest::Settle();
    const QStringList all = PictureRequests();
    EXPECT_EQ(all.size(), kTodayAlerts);
    EXPECT_EQ(QSet<QString>(all.begin(), all.end()).size(), kTodayAlerts);

    // a click: the tile is watched, the store knows it, the right pane shows the alert page
    bar->setValue(0);
    const int watchedBefore = StoreRows("select count(*) from alarm_list_read_new");
    ClickTile(1);
    auto* pane = window->findChild<CUIVideoShowMainWidget*>();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->GetPage(), IUIVQVideoShowMain::PageAlertVideo);
    EXPECT_EQ(page->ListView()->currentIndex().row(), 1);
    EXPECT_TRUE(Rows()[1].watched);
    EXPECT_TRUE(page->HasCurrentAlertMsg(true));
    EXPECT_TRUE(WaitFor([&] { return StoreRows("select count(*) from alarm_list_read_new") == watchedBefore + 1; }));
    Shot("selected");

    // next and previous move the selection; the reload keeps the rows' watched marks
    EXPECT_TRUE(page->SelectNextAlertMsg());
    EXPECT_EQ(page->ListView()->currentIndex().row(), 2);
    EXPECT_TRUE(page->SelectPreviousAlertMsg());
    EXPECT_EQ(page->ListView()->currentIndex().row(), 1);
    QTest::mouseClick(Child<QPushButton>(page, "pushButton_refresh"), Qt::LeftButton);
    ASSERT_NO_FATAL_FAILURE(WaitListed());
    ASSERT_EQ(Rows().size(), kTodayAlerts);
    EXPECT_TRUE(Rows()[1].watched);
    EXPECT_TRUE(Rows()[2].watched);
    EXPECT_FALSE(Rows()[3].watched);
}

TEST_F(AlertListE2E, FilterNarrowsTheCamerasAndChangesTheDay) {
    ASSERT_NO_FATAL_FAILURE(SignInDemoAccount());
    ASSERT_NO_FATAL_FAILURE(OpenAlertTab());
    ASSERT_EQ(Rows().size(), kTodayAlerts);

    // the filter: every permitted camera checked; the living room unchecked
    QTest::mouseClick(Child<QPushButton>(page, "pushButton_alertMsgListFilter"), Qt::LeftButton);
    CUIAlertMsgListFilterSet* popup = page->FilterPopup();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
    EXPECT_TRUE(Child<QCheckBox>(popup, "checkBox_selectAll")->isChecked());
    CUIAlertMsgListFilterSetAllDeviceListItem* living = nullptr;
    for (auto* row : popup->DeviceRows()) {
        EXPECT_TRUE(row->IsChecked());
        if (row->GetDeviceId(nullptr) == kLiving) living = row;
    }
    ASSERT_NE(living, nullptr);
    QTest::mouseClick(living, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    EXPECT_FALSE(living->IsChecked());
    EXPECT_FALSE(Child<QCheckBox>(popup, "checkBox_selectAll")->isChecked());
    Shot("filter");
    QTest::mouseClick(Child<QPushButton>(popup, "pushButton_Ok"), Qt::LeftButton);
    EXPECT_TRUE(WaitFor([&] { return page->FilterPopup() == nullptr; }));
    ASSERT_NO_FATAL_FAILURE(WaitListed());
    const QList<STRU_ALERTMSG_INFO> front = Rows();
    EXPECT_EQ(front.size(), kTodayAlerts - kTodayAlerts / 3);
    for (const STRU_ALERTMSG_INFO& alert : front) EXPECT_EQ(alert.deviceId, kFront);
    EXPECT_FALSE(page->GetFilter().isAll);

    // the kind tab: every kind off, then people alone
    QTest::mouseClick(Child<QPushButton>(page, "pushButton_alertMsgListFilter"), Qt::LeftButton);
    popup = page->FilterPopup();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
    QTest::mouseClick(Child<QPushButton>(popup, "pushButton_type"), Qt::LeftButton);
    auto* selectAllType = Child<QCheckBox>(popup, "checkBox_selectAllType");
    ASSERT_TRUE(selectAllType->isChecked());
    QTest::mouseClick(selectAllType, Qt::LeftButton);
    CUIAlertMsgListFilterSetAllDeviceListItem* people = nullptr;
    for (auto* row : popup->TypeRows()) {
        EXPECT_FALSE(row->IsChecked());
        if (row->GetDeviceId(nullptr) == "2") people = row;
    }
    ASSERT_NE(people, nullptr);
    QTest::mouseClick(people, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    EXPECT_TRUE(people->IsChecked());
    Shot("filter_kind");
    QTest::mouseClick(Child<QPushButton>(popup, "pushButton_Ok"), Qt::LeftButton);
    ASSERT_NO_FATAL_FAILURE(WaitListed());
    EXPECT_EQ(page->GetFilter().alertTypes, QList<int>{2});
    const QList<STRU_ALERTMSG_INFO> peopleRows = Rows();
    // people (sub-type 2) is every fifth alert from the second; the front door's are those whose
    // number is no multiple of 3
    int expected = 0;
    for (int i = 0; i < kTodayAlerts; ++i) expected += (i % 5 == 1 && i % 3 != 0) ? 1 : 0;
    EXPECT_EQ(peopleRows.size(), expected);
    for (const STRU_ALERTMSG_INFO& alert : peopleRows) {
        EXPECT_EQ(alert.deviceId, kFront);
        EXPECT_EQ(alert.type, 2);
    }

    // the day tab: the days with alerts arrive, yesterday is chosen
    QTest::mouseClick(Child<QPushButton>(page, "pushButton_alertMsgListFilter"), Qt::LeftButton);
    popup = page->FilterPopup();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
    QTest::mouseClick(Child<QCheckBox>(popup, "checkBox_selectAll"), Qt::LeftButton);  // every camera again
    QTest::mouseClick(Child<QPushButton>(popup, "pushButton_filterDate"), Qt::LeftButton);
    auto* popupStack = Child<QStackedWidget>(popup, "stackedWidget");
    ASSERT_TRUE(WaitFor([&] { return popupStack->currentWidget()->objectName() == "page_filterDate"; }));
    auto* calendar = Child<CUICalendarSelectValidDate>(popup, "widget_Calendar");
    const QDate yesterday = today.addDays(-1);
    CUIButtonSelectValidDate* cell = nullptr;
    for (int month = 0; month < 2 && !cell; ++month) {
        for (int i = 0; i < 42; ++i) {
            CUIButtonSelectValidDate* c = calendar->FindDayCell(i);
            if (c && c->GetDate() == yesterday && c->IsInMonth()) cell = c;
        }
        if (!cell) QTest::mouseClick(calendar->PreMonthButton(), Qt::LeftButton);
    }
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(cell->HasRecord());
    Shot("filter_day");
    QTest::mouseClick(cell, Qt::LeftButton);
    ASSERT_EQ(calendar->GetSelectDate(), yesterday);
    QTest::mouseClick(Child<QPushButton>(popup, "pushButton_Ok"), Qt::LeftButton);
    ASSERT_NO_FATAL_FAILURE(WaitListed());
    EXPECT_EQ(page->GetFilter().alertDate, yesterday);
    EXPECT_TRUE(page->GetFilter().isAll);
    ASSERT_EQ(Rows().size(), 1);
    EXPECT_EQ(Rows()[0].deviceId, kLiving);
    EXPECT_EQ(Child<QLabel>(page, "label_alertMsgDay")->text(),
              QStringLiteral("%1-%2").arg(yesterday.month()).arg(yesterday.day()));
}

TEST_F(AlertListE2E, CameraChosenInTheDeviceListNarrowsTheList) {
    ASSERT_NO_FATAL_FAILURE(SignInDemoAccount());
    auto* devices = QueryInterface<IUIDeviceList>(GetInterfaceMgr());
    ASSERT_NE(devices, nullptr);
    ASSERT_TRUE(WaitFor([&] {
        devices->SelectDeviceById(false, kLiving);
        bool isGroup = true;
        QString id;
        return devices->GetCurrentDevice(&isGroup, &id) && id == kLiving;
    }, 20000));
    ASSERT_NO_FATAL_FAILURE(OpenAlertTab());
    STRU_ALERT_FILTER_DEVICE origin;
    page->GetFilterDeviceId(&origin);
    EXPECT_FALSE(origin.isGroup);
    EXPECT_EQ(origin.id, kLiving);
    const QList<STRU_ALERTMSG_INFO> rows = Rows();
    ASSERT_EQ(rows.size(), kTodayAlerts / 3);
    for (const STRU_ALERTMSG_INFO& alert : rows) EXPECT_EQ(alert.deviceId, kLiving);
}

}  // namespace

static omdtest::TestMainSetup g_main([](omdtest::TestMainOptions& o) {
    o.beforeApp = [](const QString&) { qputenv("SDL_AUDIODRIVER", "dummy"); };
});
