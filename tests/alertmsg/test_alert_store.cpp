// The alert requests and the alert store against the simulated clouds and a throw-away data
// root: total updates and day refreshes of both clouds, paging, the six-day purge, watched
// marks, the expired-link restart, deletes, picture and clip decryption, and failing requests.
// The rows are read back with the sqlite3 tool.
#include "alertmsg/logic/LogicAlertMsgDatabase.h"
#include "alertmsg/logic/LogicAlertMsgHttp.h"
#include "alertmsg/logic/LogicVazezuruvaDataBase.h"
#include "app/paths/DataPaths.h"
#include "app/region/LocationLanguage.h"
#include "logdll/VQLog.h"
#include "services/http/CloudRequest.h"
#include "services/http/VQHttpManager.h"
#include "services/session/VQUserInfoMgr.h"
#include "tests/alertmsg/AlertTestSupport.h"
#include "tests/support/CloudSimProcess.h"
#include "tests/support/PictureBomb.h"
#include "tests/support/PlainPicture.h"
#include "tests/support/FuzzMedia.h"
#include "tests/support/PictureBombs.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QEventLoop>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <openssl/evp.h>

#include <cstdio>
#include <functional>
#include <limits>
#include <optional>

namespace {

using omdtest::WaitFor;

using alerttest::kUser;
const char kCamera[] = "DEMO-TNP-000001-ABCDE";
const char kCamera2[] = "TNPDEMO-000007-KLMNO";
const char kPartnerDid[] = "nimbo.OMBRDEMO000000000006";
const char kOwnList[] = "v2/alert/list";
const char kPartnerList[] = "partner/openapp/user/get_user_device_data";

CloudSimProcess* g_sim = nullptr;

qint64 Now() { return QDateTime::currentSecsSinceEpoch(); }

// The session generation a chain started now begins under.
quint64 Session() { return CVQUserInfoMgr::GetInstance()->GetSessionGeneration(); }

// Rows of the user's file through the sqlite3 tool, one text per row ("|" between columns).
QStringList Rows(const QString& sql) {
    QProcess tool;
    tool.start(QStringLiteral("sqlite3"), {GetAlertMsgDbPath(kUser), sql});
    if (!tool.waitForFinished(20000)) return {QStringLiteral("<sqlite3 failed>")};
    return QString::fromUtf8(tool.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

int Count(const QString& sql) { return Rows(sql).value(0, QStringLiteral("-1")).toInt(); }

// AES-128-ECB of bytes under key (zero-filled to whole blocks), as the cloud enciphers pictures.
QByteArray Enciphered(QByteArray plain, const QString& key) {
    return omdtest::AesEcbLikeTheCloud(plain, key);
}

QJsonObject OwnAlert(const char* uid, qint64 time, int type = 0, int subType = 1) {
    return {{"uid", uid}, {"time", time}, {"type", type}, {"sub_type", subType}};
}

class AlertStoreTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { g_sim = alerttest::StartCloud(); }
    static void TearDownTestSuite() { alerttest::StopCloud(&g_sim); }

    void SetUp() override {
        ASSERT_NE(g_sim, nullptr);
        ASSERT_TRUE(g_sim->Reset());
        QFile::remove(GetAlertMsgDbPath(kUser));
        Make();
    }
    // The alert requests and the store, wired as the alert logic wires them (all on this thread).
    void Make() {
        http = std::make_unique<CLogicAlertMsgHttp>();
        db = std::make_unique<CLogicAlertMsgDatabase>();
        QObject::connect(db.get(), &CLogicAlertMsgDatabase::signal_updatetotalSendHttpGetNewAlertMsg, http.get(),
                         &CLogicAlertMsgHttp::slot_updatetotalSendHttpGetNewAlertMsg, Qt::QueuedConnection);
        QObject::connect(http.get(), &CLogicAlertMsgHttp::signal_updatetotalSendHttpGetNewAlertMsgResult, db.get(),
                         &CLogicAlertMsgDatabase::slot_updatetotalSendHttpGetNewAlertMsgResult, Qt::QueuedConnection);
        QObject::connect(db.get(), &CLogicAlertMsgDatabase::signal_updateonedaySendHttpGetDelOrNewMsg, http.get(),
                         &CLogicAlertMsgHttp::slot_updateonedaySendHttpGetDelOrNewMsg, Qt::QueuedConnection);
        QObject::connect(http.get(), &CLogicAlertMsgHttp::signal_updateonedaySendHttpDelOrNewMsgResult, db.get(),
                         &CLogicAlertMsgDatabase::slot_updateonedaySendHttpGetDelOrNewMsgResult, Qt::QueuedConnection);
        QObject::connect(http.get(), &CLogicAlertMsgHttp::signal_httpGetAlertImgResult, db.get(),
                         &CLogicAlertMsgDatabase::slot_decodeAlertImage, Qt::QueuedConnection);
        QObject::connect(http.get(), &CLogicAlertMsgHttp::signal_httpGetAlertVideoResult, db.get(),
                         &CLogicAlertMsgDatabase::slot_decodeAlertVideo, Qt::QueuedConnection);
        QObject::connect(db.get(), &CLogicAlertMsgDatabase::signal_updatetotalCompeleteResult,
                         [this](int code) { totals.push_back(code); });
        QObject::connect(db.get(), &CLogicAlertMsgDatabase::signal_updateonedayCompeleteResult,
                         [this](int code, QDate) { days.push_back(code); });
        QObject::connect(db.get(), &CLogicAlertMsgDatabase::signal_OnGetAllAlertMsgListResult,
                         [this](const typeAlertMsgInfo& list) { lists.push_back(list); });
        QObject::connect(db.get(), &CLogicAlertMsgDatabase::signal_OnGetAllAlertMsgDateResult,
                         [this](const QList<QDate>& d) { dates.push_back(d); });
        QObject::connect(db.get(), &CLogicAlertMsgDatabase::signal_decodeAlertImageResult,
                         [this](QString url, int result, QImage image) { images.push_back({url, result, image}); });
        QObject::connect(db.get(), &CLogicAlertMsgDatabase::signal_decodeAlertVideoResult,
                         [this](QString url, int result, QString) { clips.push_back({url, result}); });
        QObject::connect(http.get(), &CLogicAlertMsgHttp::signal_DeleteAlertMsgResult,
                         [this](bool ok, QString, uint, int) { deletes.push_back(ok); });
    }
    void TearDown() override {
        db.reset();
        http.reset();
    }

    // A total update of one cloud; its completion code.
    int Total(int cloud) {
        totals.clear();
        db->slot_updatetotalGetNew(cloud, kUser, Session());
        if (!WaitFor([this] { return !totals.empty(); })) return -1;
        return totals.front();
    }
    int Day(int cloud, QDate day) {
        days.clear();
        db->slot_updateonedayDatabase(cloud, day, kUser, Session());
        if (!WaitFor([this] { return !days.empty(); })) return -1;
        return days.front();
    }
    typeAlertMsgInfo List(QStringList own, QStringList partner, QList<int> kinds, QDate day) {
        lists.clear();
        db->slot_GetAllAlertMsgList(own, partner, kinds, day, kUser);
        return lists.empty() ? typeAlertMsgInfo() : lists.front();
    }
    std::optional<bool> Delete(int kind, const QString& id, uint time, int type, int waitMs = 30000) {
        deletes.clear();
        http->DeleteAlertMsg(kind, id, time, type);
        if (!WaitFor([this] { return !deletes.empty(); }, waitMs)) return std::nullopt;
        return deletes.front();
    }
    static void ExpectAllAccepted(const char* path) {
        for (const auto& v : g_sim->RequestsTo(QString::fromLatin1(path))) {
            const QJsonObject e = v.toObject();
            if (!e.contains("fault")) {
                EXPECT_EQ(e.value("verdict").toString(), QStringLiteral("ok")) << path;
            }
        }
    }

    struct Image {
        QString url;
        int result;
        QImage image;
    };
    struct Clip {
        QString url;
        int result;
    };
    std::unique_ptr<CLogicAlertMsgHttp> http;
    std::unique_ptr<CLogicAlertMsgDatabase> db;
    std::vector<int> totals, days;
    std::vector<typeAlertMsgInfo> lists;
    std::vector<QList<QDate>> dates;
    std::vector<Image> images;
    std::vector<Clip> clips;
    std::vector<bool> deletes;
};

TEST_F(AlertStoreTest, TotalUpdateThenDayRefreshOfBothClouds) {
    // today's alerts, whole seconds apart and never before midnight
    const qint64 now = Now();
    const qint64 midnight = CLogicAlertMsgDatabase::DayStart(QDate::currentDate());
    auto at = [&](int i) { return qMax(midnight + i, now - 100 * i); };
    QJsonArray own;
    for (int i = 1; i <= 5; ++i) own.append(OwnAlert(i % 2 ? kCamera : kCamera2, at(i), 0, i == 5 ? 2 : 1));
    own.append(OwnAlert("NOT-ON-THE-ACCOUNT", at(6)));
    QJsonArray partner;
    for (int i = 1; i <= 3; ++i) partner.append(QJsonObject{{"did", kPartnerDid}, {"time", at(i) - 1}});
    ASSERT_FALSE(g_sim->AlertsControl({{"own", own}, {"partner", partner}}).isEmpty());

    EXPECT_EQ(Total(0), 4);
    EXPECT_EQ(Total(1), 8);
    EXPECT_EQ(Count("select count(*) from alarm_om"), 5);
    EXPECT_EQ(Count("select count(*) from alarm_qj"), 3);
    EXPECT_EQ(Rows(QStringLiteral("select deviceId,type,isMessageType,time from alarm_om order by time desc limit 1")),
              QStringList{QStringLiteral("%1|1|0|%2").arg(kCamera).arg(at(1))});
    EXPECT_EQ(QFileInfo(GetAlertMsgDbPath(kUser)).permissions() & 0x7777,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);  // the user's alone

    // A second total update asks only for what is newer than the newest row.
    g_sim->ClearLog();
    EXPECT_EQ(Total(0), 4);
    const QJsonArray second = g_sim->RequestsTo(kOwnList);
    ASSERT_EQ(second.size(), 1);
    for (const auto& item : second[0].toObject().value("items").toArray())
        if (item.toArray()[0].toString() == QLatin1String("from")) {
            EXPECT_EQ(item.toArray()[1].toString(), QString::number(at(1) + 1));
        }
    EXPECT_EQ(Count("select count(*) from alarm_om"), 5);

    // Delete one alert in each cloud; mark the own one watched; the day refresh drops both.
    EXPECT_EQ(Delete(0, kCamera, at(1), 1), std::optional<bool>(true));
    EXPECT_EQ(Delete(1, kPartnerDid, at(2) - 1, 1), std::optional<bool>(true));
    EXPECT_EQ(Delete(2, kCamera, at(3), 1, 500), std::nullopt);  // no cloud: nothing sent, nothing told
    db->slot_SetAlertMsgWatched(kCamera, at(1), 1, kUser);
    db->slot_SetAlertMsgWatched(kCamera, at(3), 1, kUser);
    EXPECT_EQ(Count("select count(*) from alarm_list_read_new"), 2);
    const QDate today = QDateTime::fromSecsSinceEpoch(at(1)).date();
    EXPECT_EQ(Day(0, today), 4);
    EXPECT_EQ(Day(1, today), 8);
    EXPECT_EQ(Count("select count(*) from alarm_om"), 4);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from alarm_om where time='%1'").arg(at(1))), 0);
    EXPECT_EQ(Count("select count(*) from alarm_om_one"), 1);
    EXPECT_EQ(Rows("select deviceId,time from alarm_list_read_new"),
              QStringList{QStringLiteral("%1|%2").arg(kCamera).arg(at(3))});
    EXPECT_EQ(Count("select count(*) from alarm_qj"), 2);
    EXPECT_EQ(Count("select count(*) from alarm_qj_one"), 2);

    // The list of the day: both clouds, newest first, with the watched flag and split lists.
    const typeAlertMsgInfo list = List({kCamera, kCamera2}, {kPartnerDid}, {0}, today);
    ASSERT_EQ(list.size(), 6);
    for (int i = 1; i < list.size(); ++i) EXPECT_GE(list[i - 1].time, list[i].time);
    int watched = 0;
    for (const STRU_ALERTMSG_INFO& a : list) watched += a.watched ? 1 : 0;
    EXPECT_EQ(watched, 1);
    EXPECT_EQ(List({kCamera, kCamera2}, {}, {2}, today).size(), 1);     // kind filter
    EXPECT_EQ(List({}, {kPartnerDid}, {0}, today).size(), 2);           // partner only
    EXPECT_EQ(List({kCamera}, {}, {}, today).size(), 0);                // no kinds: nothing
    EXPECT_EQ(List({"x' or '1'='1"}, {}, {0}, today).size(), 0);        // an id is a value, never SQL
    dates.clear();
    db->slot_GetAllAlertMsgDate({kCamera}, {}, {0}, kUser);
    ASSERT_EQ(dates.size(), 1u);
    EXPECT_EQ(dates[0], QList<QDate>{today});

    for (const char* path : {kOwnList, kPartnerList, "v5/alert/del_list", "v4/alert/events",
                             "partner/openapp/user/del_user_device_data_batch"})
        ExpectAllAccepted(path);
    for (const auto& v : g_sim->RequestsTo("partner/openapp/user/del_user_device_data_batch"))
        EXPECT_EQ(v.toObject().value("method").toString(), QStringLiteral("POST"));

    // No request with its query (tokens, signatures) reaches a log line.
    QDirIterator logs(GetLogDirPath(), QDir::Files, QDirIterator::Subdirectories);
    while (logs.hasNext()) {
        QFile file(logs.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        EXPECT_FALSE(text.contains("partnerDemoAccessToken01")) << file.fileName().toStdString();
        EXPECT_FALSE(text.contains("hmac=")) << file.fileName().toStdString();
    }
}

TEST_F(AlertStoreTest, PagingAtTheBoundaryKeepsEveryAlertOnce) {
    const qint64 now = Now();
    struct Case {
        int cloud, count, requests;
    };
    for (const Case c : {Case{0, 99, 1}, Case{0, 100, 2}, Case{0, 101, 2}, Case{1, 100, 2}, Case{1, 101, 2}}) {
        SCOPED_TRACE(testing::Message() << "cloud " << c.cloud << ", " << c.count << " alerts");
        ASSERT_TRUE(g_sim->Reset());
        QFile::remove(GetAlertMsgDbPath(kUser));
        QJsonArray alerts;
        for (int i = 0; i < c.count; ++i)
            alerts.append(c.cloud == 0 ? OwnAlert(i % 3 ? kCamera : kCamera2, now - 30 * i)
                                       : QJsonObject{{"did", kPartnerDid}, {"time", now - 30 * i}});
        ASSERT_FALSE(g_sim->AlertsControl({{c.cloud == 0 ? "own" : "partner", alerts}}).isEmpty());
        EXPECT_EQ(Total(c.cloud), c.cloud == 0 ? 4 : 8);
        const QString table = c.cloud == 0 ? QStringLiteral("alarm_om") : QStringLiteral("alarm_qj");
        EXPECT_EQ(Count("select count(*) from " + table), c.count);
        EXPECT_EQ(Count("select count(*) from (select distinct deviceId,time,type from " + table + ")"), c.count);
        EXPECT_EQ(g_sim->RequestsTo(c.cloud == 0 ? kOwnList : kPartnerList).size(), c.requests);
    }
}

// Pages come newest first and are stored one by one: an update cut short after its first page
// (the program killed while the second was on its way, or the second failing for good) left the
// newest alerts stored and lost the older ones for good, the next update starting after the
// newest. The next update asks for the whole window again and every alert is there once.
TEST_F(AlertStoreTest, AnUpdateCutShortAfterItsFirstPageIsFetchedAgainInFull) {
    const qint64 now = Now();
    struct Case {
        int cloud;
        bool killed;  // else the second page fails
    };
    for (const Case c : {Case{0, true}, Case{1, true}, Case{0, false}, Case{1, false}}) {
        SCOPED_TRACE(testing::Message() << "cloud " << c.cloud << (c.killed ? ", killed" : ", failed"));
        ASSERT_TRUE(g_sim->Reset());
        QFile::remove(GetAlertMsgDbPath(kUser));
        QJsonArray alerts;
        for (int i = 0; i < 300; ++i)
            alerts.append(c.cloud == 0 ? OwnAlert(i % 3 ? kCamera : kCamera2, now - 30 * i)
                                       : QJsonObject{{"did", kPartnerDid}, {"time", now - 30 * i}});
        ASSERT_FALSE(g_sim->AlertsControl({{c.cloud == 0 ? "own" : "partner", alerts}}).isEmpty());
        const char* path = c.cloud == 0 ? kOwnList : kPartnerList;
        const QString table = c.cloud == 0 ? QStringLiteral("alarm_om") : QStringLiteral("alarm_qj");
        if (c.killed) {
            // the second page is held back while the program goes
            const int held = g_sim->AddFault({{"path", path}, {"kind", "delay"}, {"delayMs", 6000}, {"skip", 1}, {"times", 1}});
            ASSERT_GE(held, 0);
            int asked = 0;
            QObject::connect(db.get(), &CLogicAlertMsgDatabase::signal_updatetotalSendHttpGetNewAlertMsg,
                             [&asked] { ++asked; });
            db->slot_updatetotalGetNew(c.cloud, kUser, Session());
            ASSERT_TRUE(WaitFor([&] { return asked == 2; }));
            ASSERT_TRUE(WaitFor([&] { return g_sim->FaultTaken(held); }));  // the second request is at the cloud
            EXPECT_EQ(Count("select count(*) from " + table), 100);
            db.reset();
            http.reset();
            Make();
            // its answer comes to nobody; once it is out of the way, the program starts again
            ASSERT_TRUE(WaitFor([&] { return g_sim->RequestsTo(path).size() == 2; }));
        } else {
            ASSERT_GE(g_sim->AddFault({{"path", path}, {"kind", "nonjson"}, {"skip", 1}, {"times", 4}}), 0);
            EXPECT_EQ(Total(c.cloud), c.cloud == 0 ? 16 : 32);
            EXPECT_EQ(Count("select count(*) from " + table), 100);
        }
        ASSERT_TRUE(g_sim->ClearFaults());
        g_sim->ClearLog();
        EXPECT_EQ(Total(c.cloud), c.cloud == 0 ? 4 : 8);
        EXPECT_EQ(Count("select count(*) from " + table), 300);
        EXPECT_EQ(Count("select count(*) from (select distinct deviceId,time,type from " + table + ")"), 300);
        EXPECT_EQ(g_sim->RequestsTo(path).size(), 4);  // three full pages and an empty one
        // a chain that ended leaves nothing to do again: the next update asks for what is newer
        g_sim->ClearLog();
        EXPECT_EQ(Total(c.cloud), c.cloud == 0 ? 4 : 8);
        EXPECT_EQ(g_sim->RequestsTo(path).size(), 1);
        EXPECT_EQ(Count("select count(*) from " + table), 300);
    }
}

// A file that is no database, or whose pages are damaged, refused every statement for good: no
// alert was stored again. It is moved aside on the first open and a new file is filled.
TEST_F(AlertStoreTest, ADamagedFileIsMovedAsideAndANewOneFilled) {
    const qint64 now = Now();
    QJsonArray alerts;
    for (int i = 0; i < 150; ++i) alerts.append(OwnAlert(kCamera, now - 30 * i));
    ASSERT_FALSE(g_sim->AlertsControl({{"own", alerts}}).isEmpty());
    const QString path = GetAlertMsgDbPath(kUser);
    const QString folder = QFileInfo(path).absolutePath();
    LogInit(GetLogDirPath().toStdWString());
    struct Case {
        const char* name;
        std::function<void()> damage;
    };
    const Case cases[] = {
        {"not a database",
         [&] {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
             file.write(QByteArray(8192, 'x'));
         }},
        {"damaged pages",
         [&] {
             ASSERT_EQ(Total(0), 4);
             ASSERT_EQ(Count("select count(*) from alarm_om"), 150);
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             ASSERT_GT(file.size(), 4 * 4096);
             file.seek(2 * 4096);
             file.write(QByteArray(2 * 4096, char(0xA5)));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& name : QDir(folder).entryList(QDir::Files)) QFile::remove(folder + "/" + name);
        c.damage();
        db.reset();
        http.reset();
        Make();  // a new process: the file is checked at its first open
        QFile damaged(path);
        ASSERT_TRUE(damaged.open(QIODevice::ReadOnly));
        const QByteArray before = damaged.readAll();
        damaged.close();

        EXPECT_EQ(Total(0), 4);
        EXPECT_EQ(Count("select count(*) from alarm_om"), 150);
        const QStringList aside = QDir(folder).entryList({"alertmsg.db.corrupt-*"}, QDir::Files);
        ASSERT_EQ(aside.size(), 1) << QDir(folder).entryList().join(' ').toStdString();
        QFile kept(folder + "/" + aside[0]);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_TRUE(kept.readAll() == before) << "the damaged file is kept as it was";
        QFile log(GetLogDirPath() + "alertmsglogic.log");
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        EXPECT_TRUE(log.readAll().contains(QFile::encodeName(aside[0]))) << "one line tells where the file went";
    }
}

// An alert picture whose header tells 20000 x 20000 pixels is refused without being decoded
// (it cost 1.6 GB and seconds on the store's thread).
TEST_F(AlertStoreTest, APictureBombIsRefusedUndecoded) {
    const QByteArray bomb = omdtest::PngBomb(20000, 20000);
    const QString key = QStringLiteral("picture key 0001");
    ASSERT_TRUE(omdtest::ResetPeakResidentMemory());
    const qint64 before = omdtest::PeakResidentMemory();
    db->slot_decodeAlertImage("https://cdn.example/bomb.png", key, static_cast<uint>(Now() + 600), 0,
                              QByteArray("OMAI") + Enciphered(bomb, key));
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].result, 2);
    EXPECT_TRUE(images[0].image.isNull());
    const qint64 peak = omdtest::PeakResidentMemory();
    std::printf("alert picture bomb: peak resident memory %lld MB (%lld MB before)\n", peak >> 20, before >> 20);
    EXPECT_LT(peak - before, 256LL << 20);

    // a picture within the limits still decodes
    const QByteArray png = omdtest::PlainPicture(QSize(64, 48), Qt::green);
    images.clear();
    db->slot_decodeAlertImage("https://cdn.example/small.png", key, static_cast<uint>(Now() + 600), 0,
                              QByteArray("OMAI") + Enciphered(png, key));
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].result, 0);
    EXPECT_EQ(images[0].image.size(), QSize(64, 48));
}

TEST_F(AlertStoreTest, PurgeAtSixDaysAndWatchedMarks) {
    const uint purge = CLogicAlertMsgDatabase::PurgeInstant();
    EXPECT_EQ(purge, CLogicAlertMsgDatabase::DayStart(QDate::currentDate().addDays(-6)));
    auto row = [](const char* id, uint time, int type) {
        STRU_ALERTMSG_HTTP_INFO r;
        r.deviceId = QString::fromLatin1(id);
        r.time = r.timeOriginal = time;
        r.type = type;
        r.videoExpire = static_cast<uint>(Now() + 3600);
        r.videoImageUrl = QStringLiteral("http://a,,http://b");
        r.pic_pwd = QStringLiteral("k1");
        return r;
    };
    EXPECT_EQ(Total(0), 4);  // makes the file and its table
    db->InsertRecords(QStringLiteral("alarm_om"),
                      {row(kCamera, purge, 1), row(kCamera, purge - 100, 10), row(kCamera, purge + 1, 1),
                       row(kCamera, purge + 2, 10)},
                      0);
    EXPECT_EQ(Total(0), 4);
    EXPECT_EQ(Rows("select time,type from alarm_om order by time"),
              (QStringList{QStringLiteral("%1|1").arg(purge + 1), QStringLiteral("%1|10").arg(purge + 2)}));

    // Lists read back as the cloud sent them: ",," keeps an empty item.
    const typeAlertMsgInfo list = List({kCamera}, {}, {1}, QDateTime::fromSecsSinceEpoch(purge + 1).date());
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].videoImageUrls, (QStringList{"http://a", "", "http://b"}));
    EXPECT_EQ(list[0].pic_pwds, QStringList{"k1"});
    EXPECT_FALSE(list[0].watched);

    // Marks: twice the same alert gives two rows and one watched alert; old marks go at the next.
    db->slot_SetAlertMsgWatched(kCamera, purge, 1, kUser);
    db->slot_SetAlertMsgWatched(kCamera, purge + 1, 1, kUser);
    db->slot_SetAlertMsgWatched(kCamera, purge + 1, 1, kUser);
    EXPECT_EQ(Rows("select time from alarm_list_read_new"),
              (QStringList{QString::number(purge + 1), QString::number(purge + 1)}));
    const typeAlertMsgInfo again = List({kCamera}, {}, {0}, QDateTime::fromSecsSinceEpoch(purge + 1).date());
    int watched = 0;
    for (const auto& a : again) watched += a.watched ? 1 : 0;
    EXPECT_EQ(watched, 1);
    EXPECT_EQ(again.size(), 2);  // the motion row of that day too

    // A user whose file has no tables yet: empty answers.
    lists.clear();
    db->slot_GetAllAlertMsgList({kCamera}, {}, {0}, QDate::currentDate(), 999);
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_TRUE(lists[0].isEmpty());
}

TEST_F(AlertStoreTest, ExpiredLinksRefetchOncePerChain) {
    const qint64 now = Now();
    // links that expire at once, every time they are fetched
    ASSERT_FALSE(g_sim->AlertsControl({{"own", QJsonArray{QJsonObject{{"uid", kCamera}, {"time", now - 10}, {"expiresIn", 0}},
                                                          QJsonObject{{"uid", kCamera}, {"time", now - 20}, {"expiresIn", 0}}}}})
                     .isEmpty());
    EXPECT_EQ(Total(0), 4);
    EXPECT_EQ(g_sim->RequestsTo(kOwnList).size(), 2);
    EXPECT_EQ(Count("select count(*) from alarm_om"), 2);

    // A fresh chain may refetch once again; a motion row survives the refetch.
    STRU_ALERTMSG_HTTP_INFO motion;
    motion.deviceId = kCamera;
    motion.type = 10;
    motion.time = static_cast<uint>(now - 30);
    motion.videoExpire = static_cast<uint>(now - 5);
    db->InsertRecords(QStringLiteral("alarm_om"), {motion}, 0);
    g_sim->ClearLog();
    EXPECT_EQ(Total(0), 4);
    EXPECT_EQ(g_sim->RequestsTo(kOwnList).size(), 2);
    EXPECT_EQ(Count("select count(*) from alarm_om where type='10'"), 1);
    EXPECT_EQ(Count("select count(*) from alarm_om where type!='10'"), 2);
}

TEST_F(AlertStoreTest, PicturesAndClipsAreDecrypted) {
    const qint64 now = Now();
    ASSERT_FALSE(g_sim->AlertsControl({{"own", QJsonArray{QJsonObject{{"uid", kCamera}, {"time", now - 10}, {"pictures", 2}}}},
                                       {"partner", QJsonArray{QJsonObject{{"did", kPartnerDid}, {"time", now - 10}}}}})
                     .isEmpty());
    EXPECT_EQ(Total(0), 4);
    EXPECT_EQ(Total(1), 8);
    const QDate today = QDateTime::fromSecsSinceEpoch(now - 10).date();
    const typeAlertMsgInfo list = List({kCamera}, {kPartnerDid}, {0}, today);
    ASSERT_EQ(list.size(), 2);

    for (const STRU_ALERTMSG_INFO& alert : list) {
        SCOPED_TRACE(alert.deviceId.toStdString());
        ASSERT_FALSE(alert.videoImageUrls.isEmpty());
        ASSERT_EQ(alert.videoImageUrls.size(), alert.pic_pwds.size());
        struct Case {
            int picture;
            QString key;
            uint expiry;
            bool second;
            int result;
        };
        const int last = static_cast<int>(alert.videoImageUrls.size()) - 1;
        for (const Case& c : {Case{0, alert.pic_pwds[0], alert.videoExpire, false, 0},
                              Case{last, alert.pic_pwds[last], alert.videoExpire, true, 0},
                              Case{0, QStringLiteral("wrong key 123456"), alert.videoExpire, false, 2},
                              Case{0, alert.pic_pwds[0], 0, false, 3}}) {
            images.clear();
            const QString url = alert.videoImageUrls[c.picture];
            http->GetAlertMsgImage(url, c.key, c.expiry, c.second);
            ASSERT_TRUE(WaitFor([this] { return !images.empty(); }));
            EXPECT_EQ(images[0].result, c.result);
            EXPECT_EQ(images[0].url, url);
            EXPECT_EQ(images[0].image.size(), c.result == 0 ? QSize(40, 30) : QSize(0, 0));
        }

        const QString path = GetAlertMsgVideoPath(kUser);
        QFile::remove(path);
        clips.clear();
        http->GetAlertMsgVideo(alert.videoUrl, alert.video_pwd, alert.videoExpire, path);
        ASSERT_TRUE(WaitFor([this] { return !clips.empty(); }));
        EXPECT_EQ(clips[0].result, 0);
        EXPECT_EQ(clips[0].url, alert.videoUrl);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray plain = file.readAll();
        file.close();
        EXPECT_EQ(plain.mid(4, 8), QByteArray("ftypisom"));
        EXPECT_EQ(plain.size() % 16, 0);

        // A wrong key is bad data: the older clip stays as it was.
        clips.clear();
        http->GetAlertMsgVideo(alert.videoUrl, QStringLiteral("not the clip key"), alert.videoExpire, path);
        ASSERT_TRUE(WaitFor([this] { return !clips.empty(); }));
        EXPECT_EQ(clips[0].result, 2);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), plain);
        file.close();
    }

    // Two clips in a row: only the second one is told; an expired link is told at once.
    clips.clear();
    http->GetAlertMsgVideo(list[0].videoUrl, list[0].video_pwd, list[0].videoExpire, GetAlertMsgVideoPath(kUser));
    http->GetAlertMsgVideo(list[1].videoUrl, list[1].video_pwd, list[1].videoExpire, GetAlertMsgVideoPath(kUser));
    ASSERT_TRUE(WaitFor([this] { return !clips.empty() && http->PlayerTransport()->GetPendingCount() == 0; }));
    omdtest::Settle();  // both replies have been taken in
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_EQ(clips[0].url, list[1].videoUrl);
    clips.clear();
    http->GetAlertMsgVideo(list[0].videoUrl, list[0].video_pwd, static_cast<uint>(Now()), GetAlertMsgVideoPath(kUser));
    ASSERT_EQ(clips.size(), 0u);  // result 3 reaches the store first
    ASSERT_TRUE(WaitFor([this] { return !clips.empty(); }));
    EXPECT_EQ(clips[0].result, 3);
}

// The cloud's own bytes of a clip or picture (still enciphered), as a plain GET gets them.
QByteArray RawBody(const QString& url) {
    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.get(QNetworkRequest(QUrl(url, QUrl::TolerantMode)));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const QByteArray body = reply->readAll();
    delete reply;
    return body;
}

TEST_F(AlertStoreTest, ClipAndPictureAddressesOtherThanTheCloudsAreRefused) {
    QTemporaryDir logs;
    LogInit((logs.path() + "/").toStdWString());
    const qint64 now = Now();
    ASSERT_FALSE(g_sim->AlertsControl({{"own", QJsonArray{QJsonObject{{"uid", kCamera}, {"time", now - 10}}}}}).isEmpty());
    EXPECT_EQ(Total(0), 4);
    const typeAlertMsgInfo list = List({kCamera}, {}, {0}, QDateTime::fromSecsSinceEpoch(now - 10).date());
    ASSERT_EQ(list.size(), 1);
    const STRU_ALERTMSG_INFO& alert = list[0];
    ASSERT_FALSE(alert.videoImageUrls.isEmpty());

    // The cloud's clip and picture kept in local files: a client that read a local address would
    // decipher them as the real thing and save the clip.
    QTemporaryDir local;
    const QByteArray clipBytes = RawBody(alert.videoUrl);
    const QByteArray pictureBytes = RawBody(alert.videoImageUrls[0]);
    ASSERT_FALSE(clipBytes.isEmpty());
    ASSERT_FALSE(pictureBytes.isEmpty());
    for (const auto& file : {std::make_pair(QStringLiteral("clip.bin"), clipBytes),
                             std::make_pair(QStringLiteral("picture.bin"), pictureBytes)}) {
        QFile out(local.filePath(file.first));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(file.second);
    }
    const QString clipFile = local.filePath("clip.bin"), pictureFile = local.filePath("picture.bin");
    const struct {
        QString clip, picture, reason;
    } cases[] = {
        {QUrl::fromLocalFile(clipFile).toString(), QUrl::fromLocalFile(pictureFile).toString(), "scheme refused"},
        {"FILE://" + clipFile, "FILE://" + pictureFile, "scheme refused"},
        {"data:application/octet-stream;base64," + QString::fromLatin1(clipBytes.toBase64()),
         "data:application/octet-stream;base64," + QString::fromLatin1(pictureBytes.toBase64()), "scheme refused"},
        {"ftp://127.0.0.1/clip.bin", "ftp://127.0.0.1/picture.bin", "scheme refused"},
        {"http://" + clipFile, "http://" + pictureFile, "web address without a host"},
        {"http://192.0.2.1/clip.bin", "http://192.0.2.1/picture.bin", "plain http refused"},
    };
    const QString path = GetAlertMsgVideoPath(kUser);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clip.left(40).toStdString());
        QFile::remove(path);
        clips.clear();
        images.clear();
        http->GetAlertMsgVideo(c.clip, alert.video_pwd, alert.videoExpire, path);
        http->GetAlertMsgImage(c.picture, alert.pic_pwds[0], alert.videoExpire, false);
        // nothing was asked for: the failures are told at once
        EXPECT_EQ(http->PlayerTransport()->GetPendingCount(), 0u);
        EXPECT_EQ(http->ListTransport()->GetPendingCount(), 0u);
        ASSERT_TRUE(WaitFor([this] { return !clips.empty() && !images.empty(); }));
        EXPECT_EQ(clips[0].result, 1);
        EXPECT_EQ(clips[0].url, c.clip);
        EXPECT_EQ(images[0].result, 1);
        EXPECT_TRUE(images[0].image.isNull());
        EXPECT_FALSE(QFile::exists(path));
    }

    // The log says why, per address.
    QFile log(logs.filePath("alertmsglogic.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    for (const auto& c : cases) {
        EXPECT_TRUE(text.contains("clip address refused: " + c.reason.toUtf8())) << c.reason.toStdString();
        EXPECT_TRUE(text.contains("picture address refused: " + c.reason.toUtf8())) << c.reason.toStdString();
    }
    EXPECT_FALSE(text.contains(clipFile.toUtf8())) << "no local path in the log";

    // The cloud's own address still works.
    clips.clear();
    http->GetAlertMsgVideo(alert.videoUrl, alert.video_pwd, alert.videoExpire, path);
    ASSERT_TRUE(WaitFor([this] { return !clips.empty(); }));
    EXPECT_EQ(clips[0].result, 0);
    EXPECT_TRUE(QFile::exists(path));
}

// A downloaded picture is decoded only within the size bounds: a small one whose header states a
// huge picture is bad data (2), like one that does not decode, and no memory goes to it.
TEST(AlertPictureDecode, PicturesStatingAHugeSizeAreBadData) {
    CLogicAlertMsgDatabase db;
    QList<std::pair<int, QImage>> results;
    QObject::connect(&db, &CLogicAlertMsgDatabase::signal_decodeAlertImageResult,
                     [&](QString, int result, QImage image) { results.append({result, image}); });
    const QString key = QStringLiteral("alert-key-0001");
    const uint never = std::numeric_limits<uint>::max();
    const QByteArray png = omdtest::PlainPicture(QSize(40, 30), Qt::red);
    db.slot_decodeAlertImage("u", key, never, 0, omdtest::EncipherLikeTheCloud(png, key));
    for (const char* format : {"JPG", "PNG", "GIF"})
        db.slot_decodeAlertImage("u", key, never, 0,
                                 omdtest::EncipherLikeTheCloud(omdtest::PictureStatingSize(format, QSize(20000, 20000)), key));
    ASSERT_EQ(results.size(), 4);
    EXPECT_EQ(results[0].first, 0);
    EXPECT_EQ(results[0].second.size(), QSize(40, 30));
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(results[i].first, 2) << i;
        EXPECT_TRUE(results[i].second.isNull()) << i;
    }
}

TEST_F(AlertStoreTest, FailedRequestsEndTheirChainAfterFourSends) {
    struct Case {
        const char* path;
        QJsonObject fault;
        int cloud;
        int code;
    };
    const Case cases[] = {
        {kOwnList, {{"kind", "nonjson"}}, 0, 16},          // dropped by the common handling
        {kOwnList, {{"kind", "close"}}, 0, 16},            // network error
        {kOwnList, {{"kind", "code"}, {"code", "20001"}}, 0, 16},  // parsed, then refused by the store
        {kPartnerList, {{"kind", "nocode"}}, 1, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault.value("kind").toString().toStdString());
        ASSERT_TRUE(g_sim->Reset());
        QJsonObject fault = c.fault;
        fault.insert("path", c.path);
        ASSERT_GE(g_sim->AddFault(fault), 0);
        EXPECT_EQ(Total(c.cloud), c.code);
        const int sends = g_sim->RequestsTo(c.path).size();
        if (c.fault.value("kind") == "code") {
            EXPECT_EQ(sends, 1);
        } else if (c.fault.value("kind") != "close") {
            EXPECT_EQ(sends, 4);
        } else {
            EXPECT_GE(sends, 4);  // the network layer may resend a closed connection itself
        }
    }

    // A partner delete refused four times: every send a POST, then false.
    ASSERT_TRUE(g_sim->Reset());
    ASSERT_GE(g_sim->AddFault({{"path", "partner/openapp/user/del_user_device_data_batch"}, {"kind", "code"}, {"code", 5}}), 0);
    EXPECT_EQ(Delete(1, kPartnerDid, 1700000000u, 1), std::optional<bool>(false));
    const QJsonArray sends = g_sim->RequestsTo("partner/openapp/user/del_user_device_data_batch");
    EXPECT_EQ(sends.size(), 4);
    for (const auto& v : sends) EXPECT_EQ(v.toObject().value("method").toString(), QStringLiteral("POST"));

    // An own delete that fails on the network three times, then succeeds.
    ASSERT_TRUE(g_sim->Reset());
    ASSERT_GE(g_sim->AddFault({{"path", "v4/alert/events"}, {"kind", "status"}, {"status", 503}, {"times", 3}}), 0);
    EXPECT_EQ(Delete(0, kCamera, 1700000000u, 1), std::optional<bool>(true));
    EXPECT_EQ(g_sim->RequestsTo("v4/alert/events").size(), 4);
}

// A file that cannot be opened (a folder stands at its path) ends every chain that needs it
// with a failure, the day refreshes included; queries and marks answer nothing or drop.
TEST_F(AlertStoreTest, AFileThatDoesNotOpenEndsEveryChainWithFailure) {
    const qint64 user = 777;
    ASSERT_TRUE(QDir().mkpath(GetAlertMsgDbPath(user)));
    CLogicVazezuruvaDataBase motions(db.get());
    std::vector<int> motionCodes;
    QObject::connect(&motions, &CLogicVazezuruvaDataBase::signal_updatetotalVazezuruvaCompeleteResult,
                     [&](int code) { motionCodes.push_back(code); });
    QObject::connect(&motions, &CLogicVazezuruvaDataBase::signal_updateonedayVazezuruvaCompeleteResult,
                     [&](int code, QDate) { motionCodes.push_back(code); });
    db->slot_updatetotalGetNew(0, user, Session());
    db->slot_updatetotalGetNew(1, user, Session());
    db->slot_updateonedayDatabase(0, QDate::currentDate(), user, Session());
    db->slot_updateonedayDatabase(1, QDate::currentDate(), user, Session());
    motions.slot_updatetotalVazezuruvaGetNew(user, Session());
    motions.slot_updateonedayVazezuruvaDatabase(QDate::currentDate(), user, Session());
    EXPECT_EQ(totals, (std::vector<int>{16, 32}));
    EXPECT_EQ(days, (std::vector<int>{16, 32}));
    EXPECT_EQ(motionCodes, (std::vector<int>{16, 16}));
    db->slot_SetAlertMsgWatched(kCamera, 1, 1, user);
    db->slot_GetAllAlertMsgList({kCamera}, {}, {0}, QDate::currentDate(), user);
    EXPECT_TRUE(lists.empty());
    omdtest::Settle();
    // nothing was asked of the cloud
    EXPECT_EQ(http->ListTransport()->GetPendingCount(), 0u);
    EXPECT_EQ(g_sim->Requests().size(), 0);
}

}  // namespace
