// The cloud-picture logic with its requests and store against cloudsim (which checks every
// item, the signature and the PIN digest): the day-by-day fill of cloudimages.db, the one-day
// update, the four attempts of a list and of a picture, a dropped reply, expired links, the
// results that reach the open viewer and the picture receivers, and an update whose account is
// replaced by another one mid-way.
#include "cloud/logic/LogicCameraShowCloudStorage.h"
#include "app/paths/DataPaths.h"
#include "cloud/logic/LogicCloudStorageImage.h"
#include "services/http/VQHttpManager.h"
#include "services/session/VQUserInfoMgr.h"
#include "tests/cloudpics/CloudPicsTestSupport.h"
#include "tests/support/CloudIdle.h"
#include "tests/support/FakeMainWindow.h"
#include "tests/support/TestMain.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QUrlQuery>

using namespace cloudpics;
using omdtest::WaitFor;

namespace {

struct Viewer : IUIVQCloudStorageImagesShow {
    struct Update {
        QString device;
        int failed;
        QDate day;
    };
    std::vector<Update> updates;
    std::vector<typeCloudImageInfoDatabase> lists;
    std::vector<QList<QDate>> calendars;
    void OnCloudImageUpdateResult(QString device, QString, int failed, QDate day) override {
        updates.push_back({device, failed, day});
    }
    void FillImageGrid(QString, QDate, typeCloudImageInfoDatabase list) override { lists.push_back(list); }
    void ShowCalendar(QString, QList<QDate> days) override { calendars.push_back(days); }
};

class PictureReceiver : public QObject {
    Q_OBJECT
public:
    struct Result {
        QString url;
        int result;
        QImage image;
    };
    std::vector<Result> results;
public slots:
    void slot_loadCloudImageResult(QString url, int result, QImage image) { results.push_back({url, result, image}); }
};

class CloudImagesLogic : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(cloud.Start(6, &error)) << error;
        page.viewer = &viewer;
        window.Add<IUIVQCloudStorageWatch>(&page);
        window.Add<ILogicCameraShowCloudStorageHttp>(&http);
        logic = http.GetCloudStorageImage();
        ASSERT_NE(logic, nullptr);
        logic->SetCurrentUser(1234);
        QFile::remove(GetCloudImagesDbPath(1234));
    }
    int ListRequests() { return cloud.sim->RequestsTo("v5/cloud/images").size(); }
    int PictureRequests() {
        int n = 0;
        for (const QJsonValue& r : cloud.sim->Requests())
            n += r.toObject().value("path").toString().contains(QLatin1String("cloudimage/")) ? 1 : 0;
        return n;
    }
    bool Update(const QString& device, const QString& pin, QDate first, QDate show) {
        const size_t before = viewer.updates.size();
        logic->UpdateCloudImageTotal(device, pin, first, show);
        return WaitFor([&] { return viewer.updates.size() > before; }) && !logic->IsUpdating();
    }

    CloudWithPictures cloud;
    omdtest::FakeMainWindow window;
    FakePage page;
    Viewer viewer;
    CLogicCameraShowCloudStorage http;
    ILogicCloudStorageImage* logic = nullptr;
};

TEST_F(CloudImagesLogic, FillsTheStoreDayByDayAndAnswersTheViewer) {
    const QDate today = QDate::currentDate();
    const QDate first = today.addDays(-4);
    ASSERT_TRUE(Update(kCamera, QString(), first, today));
    EXPECT_EQ(viewer.updates.back().failed, 0);
    EXPECT_EQ(viewer.updates.back().day, today);
    // one request per day, today's one-day update answered from the total update
    const QJsonArray requests = cloud.sim->RequestsTo("v5/cloud/images");
    ASSERT_EQ(requests.size(), 5);
    for (const QJsonValue& r : requests) EXPECT_EQ(r.toObject().value("verdict").toString("ok"), "ok");

    // a busy logic ignores a second update and list queries, but answers the calendar
    logic->UpdateCloudImageTotal(kCamera, QString(), first, today);
    EXPECT_TRUE(logic->IsUpdating());
    logic->UpdateCloudImageTotal(kCamera, QString(), first, first);
    logic->QueryCloudImageList(kCamera, today);
    logic->QueryCloudImageDates(kCamera);
    ASSERT_TRUE(WaitFor([&] { return !logic->IsUpdating() && !viewer.calendars.empty(); }));
    EXPECT_EQ(viewer.updates.back().day, today);  // the first update's day
    EXPECT_TRUE(viewer.lists.empty());
    EXPECT_EQ(viewer.calendars.back().size(), 5);
    EXPECT_EQ(viewer.calendars.back().first(), today);

    // a day's list, newest first, each at its stamped time; the second update dropped the first
    // day's picture at its 00:00:00, as every update drops what lies at or before that time
    logic->QueryCloudImageList(kCamera, first);
    ASSERT_TRUE(WaitFor([&] { return !viewer.lists.empty(); }));
    const typeCloudImageInfoDatabase list = viewer.lists.back();
    ASSERT_EQ(list.size(), DailyTimes().size() - 1);
    EXPECT_EQ(list.first().time, uint(QDateTime(first, QTime(23, 59, 59)).toSecsSinceEpoch()));
    EXPECT_EQ(list.last().time, uint(QDateTime(first, QTime(0, 30)).toSecsSinceEpoch()));
    EXPECT_GT(list.first().imageExpire, uint(QDateTime::currentSecsSinceEpoch()));

    // a picture: downloaded, deciphered and scaled for its tile
    PictureReceiver receiver;
    logic->ConnectLoadCloudImgResult(&receiver, QStringLiteral("1slot_loadCloudImageResult(QString,int,QImage)"), true);
    logic->LoadCloudImage(list.first().imageUrl, list.first().image_pwd, list.first().imageExpire);
    ASSERT_TRUE(WaitFor([&] { return !receiver.results.empty(); }));
    EXPECT_EQ(receiver.results[0].url, list.first().imageUrl);
    EXPECT_EQ(receiver.results[0].result, 0);
    EXPECT_EQ(receiver.results[0].image.size(), QSize(92, 52));
    // a wrong password gives 2; an expiry already past gives 3 whatever arrives
    logic->LoadCloudImage(list.first().imageUrl, QStringLiteral("wrong"), list.first().imageExpire);
    ASSERT_TRUE(WaitFor([&] { return receiver.results.size() == 2; }));
    EXPECT_EQ(receiver.results[1].result, 2);
    logic->LoadCloudImage(list.first().imageUrl, list.first().image_pwd, uint(QDateTime::currentSecsSinceEpoch() - 5));
    ASSERT_TRUE(WaitFor([&] { return receiver.results.size() == 3; }));
    EXPECT_EQ(receiver.results[2].result, 3);
    EXPECT_TRUE(receiver.results[2].image.isNull());
    // a disconnected receiver hears nothing more
    logic->ConnectLoadCloudImgResult(&receiver, QStringLiteral("1slot_loadCloudImageResult(QString,int,QImage)"), false);
    logic->LoadCloudImage(list.last().imageUrl, list.last().image_pwd, list.last().imageExpire);
    ASSERT_TRUE(omdtest::WaitForCloudReplies());
    EXPECT_EQ(receiver.results.size(), 3u);

    // the next update fetches today only, then the shown day it did not fetch
    cloud.sim->ClearLog();
    ASSERT_TRUE(Update(kCamera, QString(), first, first.addDays(1)));
    EXPECT_EQ(viewer.updates.back().failed, 0);
    const QJsonArray again = cloud.sim->RequestsTo("v5/cloud/images");
    ASSERT_EQ(again.size(), 2);
    EXPECT_EQ(QUrlQuery(again[1].toObject().value("query").toString()).queryItemValue("start_time"),
              QString::number(QDateTime(first.addDays(1), QTime(0, 0)).toSecsSinceEpoch()));

    // without a day to show, the viewer hears right after the total update
    ASSERT_TRUE(Update(kCamera, QString(), first, QDate()));
    EXPECT_TRUE(viewer.updates.back().day.isNull());
}

TEST_F(CloudImagesLogic, ListsAreTriedFourTimes) {
    const QDate today = QDate::currentDate();
    // three failures, then the reply
    cloud.sim->AddFault({{"path", "v5/cloud/images"}, {"kind", "status"}, {"status", 503}, {"times", 3}});
    ASSERT_TRUE(Update(kCamera, QString(), today, today));
    EXPECT_EQ(viewer.updates.back().failed, 0);
    EXPECT_EQ(ListRequests(), 4);
    // four failures end the update with a failure
    cloud.sim->ClearLog();
    cloud.sim->AddFault({{"path", "v5/cloud/images"}, {"kind", "status"}, {"status", 503}, {"times", 4}});
    ASSERT_TRUE(Update(kCamera, QString(), today, today));
    EXPECT_EQ(viewer.updates.back().failed, 1);
    EXPECT_EQ(ListRequests(), 4);
    // a reply without JSON is not asked again, and nobody is left waiting
    cloud.sim->ClearLog();
    cloud.sim->AddFault({{"path", "v5/cloud/images"}, {"kind", "nonjson"}, {"times", 1}});
    ASSERT_TRUE(Update(kCamera, QString(), today, today));
    EXPECT_EQ(viewer.updates.back().failed, 1);
    EXPECT_EQ(ListRequests(), 1);
    // a wrong PIN is refused by the cloud: the update fails
    ASSERT_TRUE(Update(kPinCamera, QStringLiteral("9999"), today, today));
    EXPECT_EQ(viewer.updates.back().failed, 1);
}

TEST_F(CloudImagesLogic, PicturesAreTriedFourTimes) {
    const QDate today = QDate::currentDate();
    const QDate first = today.addDays(-1);
    ASSERT_TRUE(Update(kCamera, QString(), first, first));
    logic->QueryCloudImageList(kCamera, first);
    ASSERT_TRUE(WaitFor([&] { return !viewer.lists.empty(); }));
    const STRU_CLOUDIMAGE_INFO picture = viewer.lists.back().first();
    PictureReceiver receiver;
    logic->ConnectLoadCloudImgResult(&receiver, QStringLiteral("1slot_loadCloudImageResult(QString,int,QImage)"), true);
    cloud.sim->ClearLog();
    cloud.sim->AddFault({{"path", "cloudimage/*"}, {"kind", "status"}, {"status", 503}, {"times", 4}});
    logic->LoadCloudImage(picture.imageUrl, picture.image_pwd, picture.imageExpire);
    ASSERT_TRUE(WaitFor([&] { return !receiver.results.empty(); }));
    EXPECT_EQ(receiver.results[0].result, 1);
    EXPECT_EQ(PictureRequests(), 4);
    // the fifth request would have worked: three failures are survived
    cloud.sim->AddFault({{"path", "cloudimage/*"}, {"kind", "status"}, {"status", 503}, {"times", 3}});
    logic->LoadCloudImage(picture.imageUrl, picture.image_pwd, picture.imageExpire);
    ASSERT_TRUE(WaitFor([&] { return receiver.results.size() == 2; }));
    EXPECT_EQ(receiver.results[1].result, 0);
    // an address the client must not open ends at once with no data
    logic->LoadCloudImage(QStringLiteral("file:///etc/passwd"), picture.image_pwd, 0);
    ASSERT_TRUE(WaitFor([&] { return receiver.results.size() == 3; }));
    EXPECT_EQ(receiver.results[2].result, 1);
}

TEST_F(CloudImagesLogic, ExpiredLinksRefetchThePeriodOnce) {
    const QDate today = QDate::currentDate();
    // every link of the PIN camera has expired already: the period is fetched twice, no more
    ASSERT_TRUE(Update(kPinCamera, QStringLiteral("1234"), today.addDays(-2), today));
    EXPECT_EQ(viewer.updates.back().failed, 0);
    EXPECT_EQ(ListRequests(), 6);
}

// An update's next day was asked for under whatever session was current when its request left:
// once another account had signed in, the rest of the first account's days went out under the
// new session, and their lists were stored in the file opened last. The other account signs in
// the moment the first day's reply has been handed to the store.
TEST_F(CloudImagesLogic, AnUpdateOfAnEarlierSessionAsksForNoMoreDays) {
    auto* images = dynamic_cast<CLogicCloudStorageImage*>(logic);
    ASSERT_NE(images, nullptr);
    constexpr qint64 kOther = 5678;
    QFile::remove(GetCloudImagesDbPath(kOther));
    struct SignInAgain {
        ~SignInAgain() { cloudplay::SignIn(); }
    } signInAgain;
    bool switched = false;
    QObject::connect(images->Http(), &CLogicCloudStorageImageHttp::signal_updatetotalSendHttpGetNewResult,
                     [this, &switched] {
                         if (switched) return;
                         switched = true;
                         STRU_VQ_USER_INFO user;
                         user.userid = kOther;
                         user.token = L"otherToken0123456789abcdef";
                         user.token_secret = L"otherSecret0123456789abcdef";
                         CVQUserInfoMgr::GetInstance()->SetVQUserInfo(user);
                         logic->SetCurrentUser(kOther);
                     });
    const QDate today = QDate::currentDate();
    logic->UpdateCloudImageTotal(kCamera, QString(), today.addDays(-4), today);
    ASSERT_TRUE(WaitFor([&switched] { return switched; }));
    // the store has handled the first day once it answers a later query; then nothing is on its way
    logic->QueryCloudImageDates(kCamera);
    ASSERT_TRUE(WaitFor([this] { return !viewer.calendars.empty(); }));
    ASSERT_TRUE(WaitFor([] { return CVQHttpManager::GetInstance()->GetPendingCount() == 0; }));
    EXPECT_EQ(ListRequests(), 1);
    EXPECT_FALSE(logic->IsUpdating());
    EXPECT_TRUE(viewer.updates.empty());
    EXPECT_FALSE(QFileInfo::exists(GetCloudImagesDbPath(kOther)));
}

TEST_F(CloudImagesLogic, ResultsWithoutAViewerAreDropped) {
    page.viewer = nullptr;
    const QDate today = QDate::currentDate();
    logic->UpdateCloudImageTotal(kCamera, QString(), today, today);
    ASSERT_TRUE(WaitFor([&] { return !logic->IsUpdating(); }));
    logic->QueryCloudImageDates(kCamera);
    // the answer comes back from the store's thread and, with no viewer, leaves no sign: this
    // checks that nothing reaches the old viewer in this time
    omdtest::Pump(200);
    EXPECT_TRUE(viewer.updates.empty());
    EXPECT_TRUE(viewer.calendars.empty());
}

}  // namespace

#include "test_cloud_images_logic.moc"
