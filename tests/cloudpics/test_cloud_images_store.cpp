// The cloud-picture list reader and the picture store: the reply's rules, the day-by-day total
// update, the one-day update, the expired-link refetch, the day queries and the picture
// decoding, on the store's own file under the test's data root.
#include "app/paths/DataPaths.h"
#include "cloud/logic/CloudImagesParser.h"
#include "cloud/logic/LogicCloudStorageImageDatabase.h"
#include "tests/support/PictureBomb.h"
#include "tests/support/FuzzMedia.h"
#include "tests/support/PictureBombs.h"
#include "tests/support/TestMain.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <openssl/evp.h>

#include <cstdio>

namespace {

using Db = CLogicCloudStorageImageDatabase;
// Device id used for every parsed element and stored row in these tests; the quoted id in the
// privacy test is checked against the rows stored under it.
const QString kDevice = QStringLiteral("DEMO-TNP-000001-ABCDE");

// Writes a time as the stamp the parser reads from a picture link, for example 2026-03-04 05:06:07
// becomes "2026Y03M04D05H06M07S".
QString Stamp(const QDateTime& t) { return t.toString(QStringLiteral("yyyy'Y'MM'M'dd'D'hh'H'mm'M'ss'S'")); }

// The path carries both the epoch seconds and the stamp. An "Expires" query is added only when
// expires is nonzero, so the default 0 gives a link with no expiry.
QString Url(const QDateTime& t, qint64 expires = 0) {
    QString url = QStringLiteral("http://127.0.0.1:1/cloudimage/x/%1/%2.png").arg(t.toSecsSinceEpoch()).arg(Stamp(t));
    if (expires) url += QStringLiteral("?Expires=%1").arg(expires);
    return url;
}

// A successful reply has code "20000" as text and one image per time, each with type 1 and
// password "cp". The case table below shows that a numeric code would be refused.
QString Reply(const QList<QDateTime>& times, qint64 expires = 0) {
    QJsonArray images;
    for (const QDateTime& t : times)
        images.append(QJsonObject{{"type", 1}, {"url", Url(t, expires)}, {"password", "cp"}});
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{"code", "20000"}, {"images", images}}).toJson(QJsonDocument::Compact));
}

// ok is what ParseCloudImagesJson returns and count is how many elements it kept. A bad element is
// dropped without failing the reply, while a bad reply fails as a whole.
TEST(CloudImagesParser, RepliesAndElements) {
    const QDateTime t(QDate(2026, 3, 4), QTime(5, 6, 7));
    struct Case {
        const char* name;
        QString json;
        bool ok;
        int count;
    };
    // This link's expiry of 1800000000 is read back as imageExpire in the field-by-field check
    // below.
    const QString good = Url(t, 1800000000);
    // Only a textual "20000" code accepts a reply. A missing or non-array "images" still gives an
    // accepted, empty list. Key names match in any letter case. An element is dropped when its
    // password is missing, its type is text, or its link has no valid stamp (month 13 is not one).
    const Case cases[] = {
        {"empty", QString(), false, 0},
        {"not json", QStringLiteral("<html>"), false, 0},
        {"no code", QStringLiteral(R"({"images":[]})"), false, 0},
        {"numeric code", QStringLiteral(R"({"code":20000,"images":[]})"), false, 0},
        {"other code", QStringLiteral(R"({"code":"20202"})"), false, 0},
        {"no images", QStringLiteral(R"({"code":"20000"})"), true, 0},
        {"images not array", QStringLiteral(R"({"code":"20000","images":{}})"), true, 0},
        {"good", QStringLiteral(R"({"code":"20000","images":[{"type":3,"url":"%1","password":"k"}]})").arg(good), true,
         1},
        {"names in any case", QStringLiteral(R"({"CODE":"20000","Images":[{"TYPE":3,"Url":"%1","PassWord":"k"}]})")
                                  .arg(good),
         true, 1},
        {"missing password", QStringLiteral(R"({"code":"20000","images":[{"type":3,"url":"%1"}]})").arg(good), true, 0},
        {"type as text", QStringLiteral(R"({"code":"20000","images":[{"type":"3","url":"%1","password":"k"}]})").arg(good),
         true, 0},
        {"url without stamp",
         QStringLiteral(R"({"code":"20000","images":[{"type":3,"url":"http://h/a.png","password":"k"}]})"), true, 0},
        {"stamp of month 13",
         QStringLiteral(R"({"code":"20000","images":[{"type":3,"url":"http://h/2026Y13M01D00H00M00S","password":"k"}]})"),
         true, 0},
    };
    // Each case starts from a fresh list, so no count carries over from an earlier case.
    for (const Case& c : cases) {
        typeCloudImageInfoDatabase list;
        EXPECT_EQ(ParseCloudImagesJson(kDevice, c.json, &list), c.ok) << c.name;
        EXPECT_EQ(list.size(), c.count) << c.name;
    }
    // The device id comes from the argument, the type from the JSON, the time from the link's
    // stamp and the expiry from its "Expires" query.
    typeCloudImageInfoDatabase list;
    ASSERT_TRUE(ParseCloudImagesJson(
        kDevice, QStringLiteral(R"({"code":"20000","images":[{"type":3,"url":"%1","password":"k"}]})").arg(good), &list));
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].deviceId, kDevice);
    EXPECT_EQ(list[0].type, 3);
    EXPECT_EQ(list[0].time, uint(t.toSecsSinceEpoch()));
    EXPECT_EQ(list[0].image_pwd, QStringLiteral("k"));
    EXPECT_EQ(list[0].imageExpire, 1800000000u);
}

// With two stamps in a link the last one gives the time. A missing or non-numeric "Expires" gives
// an expiry of 0.
TEST(CloudImagesParser, TimeIsTheLastStampAndExpiryIsOptional) {
    const QDateTime a(QDate(2025, 1, 2), QTime(3, 4, 5));
    const QDateTime b(QDate(2026, 7, 8), QTime(23, 59, 59));
    quint32 time = 0;
    ASSERT_TRUE(CloudImageTimeFromUrl(QStringLiteral("http://h/%1/x/%2.png").arg(Stamp(a), Stamp(b)), &time));
    EXPECT_EQ(time, uint(b.toSecsSinceEpoch()));
    EXPECT_EQ(CloudImageExpiryFromUrl(QStringLiteral("http://h/a.png")), 0u);
    EXPECT_EQ(CloudImageExpiryFromUrl(QStringLiteral("http://h/a.png?Expires=abc")), 0u);
    EXPECT_EQ(CloudImageExpiryFromUrl(QStringLiteral("http://h/a.png?x=1&Expires=1700000000")), 1700000000u);
}

// The store with its slots called directly on this thread.
class Store : public ::testing::Test {
protected:
    // Every test works on user 77's file and deletes it first, so no rows from an earlier test
    // remain.
    void SetUp() override {
        db.SetUserId(77);
        QFile::remove(GetCloudImagesDbPath(77));
    }
    // Runs a total update from first, answering each day's request with reply(day); the days
    // asked for.
    QList<QDate> RunTotal(const QDate& first, const std::function<QString(QDate)>& reply, int* result) {
        // Requests are answered synchronously by calling the result slot, and each answer may emit
        // the next day's request. The loop ends at the completion signal, when no unanswered
        // request is left, or after 1000 answers.
        QList<QDate> asked;
        QSignalSpy requests(&db, &Db::signal_updatetotalSendHttpGetNew);
        QSignalSpy done(&db, &Db::signal_updatetotalCompeleteResult);
        db.slot_updatetotalDatabase(kDevice, QString(), first, 77, 0);
        int handled = 0;
        // handled < requests.size() stops the loop if the store emits no further request without
        // having finished.
        while (done.isEmpty() && handled < requests.size() && handled < 1000) {
            // Argument 2 of the request signal is the day asked for. Recording it lets tests
            // compare the sequence of days.
            const QDate day = requests.at(handled++).at(2).toDate();
            asked << day;
            db.slot_updatetotalSendHttpGetNewResult(kDevice, QString(), reply(day), day, 77, 0);
        }
        *result = done.isEmpty() ? -1 : done.first().at(2).toInt();
        return asked;
    }
    // Counts only today's pictures for kDevice. The file is reopened first.
    int Rows() {
        db.OpenFile(GetCloudImagesDbPath(77));
        const int n = db.DayImages(kDevice, QDate::currentDate()).size();
        return n;
    }
    Db db;
};

// first is four days back, so a full update asks for five days, from first up to today.
TEST_F(Store, TotalUpdateFetchesEveryDayFromTheFirstThenFromTheNewestStored) {
    const QDate today = QDate::currentDate();
    const QDate first = today.addDays(-4);
    int result = 0;
    // one picture at noon of every day, and one at 23:59:59 four days ago
    auto reply = [&](QDate d) {
        // Each day gets a picture one second after midnight. The first day also gets one at
        // 23:59:59, which makes two rows for that day.
        QList<QDateTime> times{QDateTime(d, QTime(0, 0, 1))};
        if (d == first) times << QDateTime(d, QTime(23, 59, 59));
        return Reply(times);
    };
    const QList<QDate> asked = RunTotal(first, reply, &result);
    // ResultDone is the completion value expected after every day was answered with a usable
    // reply.
    EXPECT_EQ(result, Db::ResultDone);
    ASSERT_EQ(asked.size(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(asked[i], first.addDays(i));
    ASSERT_TRUE(db.OpenFile(GetCloudImagesDbPath(77)));
    EXPECT_EQ(db.DayImages(kDevice, first).size(), 2);
    // DayImages lists a day newest first, so the 23:59:59 picture comes before the 00:00:01 one.
    EXPECT_EQ(db.DayImages(kDevice, first).first().time, uint(QDateTime(first, QTime(23, 59, 59)).toSecsSinceEpoch()));
    // ImageDays lists the days with pictures from the given first day on, newest first: today down
    // to first, five entries.
    const QList<QDate> days = db.ImageDays(kDevice, first);
    ASSERT_EQ(days.size(), 5);
    EXPECT_EQ(days.first(), today);
    EXPECT_EQ(days.last(), first);

    // the next update starts at the newest stored day: today only
    EXPECT_EQ(RunTotal(first, reply, &result), QList<QDate>{today});
    // a later first day drops older rows, and those exactly at its midnight
    const QDate later = today.addDays(-1);
    // The file is opened before rows are written directly, without an update.
    db.OpenFile(GetCloudImagesDbPath(77));
    // A row exactly at the later day's midnight is written by hand. The update from that day must
    // drop it along with the older rows, leaving only today.
    db.SaveDayImages(kDevice, {STRU_CLOUDIMAGE_INFO{kDevice, 1, uint(QDateTime(later, QTime(0, 0)).toSecsSinceEpoch()),
                                                    Url(QDateTime(later, QTime(0, 0))), "cp", 0}},
                     later);
    RunTotal(later, reply, &result);
    db.OpenFile(GetCloudImagesDbPath(77));
    EXPECT_TRUE(db.DayImages(kDevice, first).isEmpty());
    EXPECT_TRUE(db.DayImages(kDevice, later).isEmpty());
    EXPECT_EQ(db.ImageDays(kDevice, first), QList<QDate>{today});
}

// A one-day update creates the file. The test then checks its permission bits and how quoted text
// in a device id is handled.
TEST_F(Store, FileIsPrivateAndOutsideTextStaysData) {
    int result = 0;
    const QString odd = QStringLiteral("x' or '1'='1");
    RunTotal(QDate::currentDate(), [](QDate d) { return Reply({QDateTime(d, QTime(0, 0, 2))}); }, &result);
    ASSERT_EQ(result, Db::ResultDone);
    const QFileInfo file(GetCloudImagesDbPath(77));
    const int owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    // In Qt's permission flags, 0x0077 covers the group and other bits, both read/write/execute.
    const int others = 0x0077;  // group and others
    // The file is read/write for its owner only, with no execute bit and nothing for group or
    // others.
    EXPECT_EQ(int(file.permissions()) & (owner | others), int(QFile::ReadOwner | QFile::WriteOwner));
    // The folder holding the file gets all three owner bits and none for group or others.
    EXPECT_EQ(int(QFileInfo(file.absolutePath()).permissions()) & (owner | others), owner);
    // a device id with quotes neither matches nor deletes the camera's rows
    db.OpenFile(file.filePath());
    // The id's quotes must not widen the match, so no rows are found for it.
    EXPECT_TRUE(db.DayImages(odd, QDate::currentDate()).isEmpty());
    db.DeleteDeviceImages(odd);
    // Today's single row for kDevice survives the delete made under the quoted id.
    EXPECT_EQ(Rows(), 1);
}

// Today's reply is empty, so the update fails after the two earlier days were already answered.
TEST_F(Store, FailuresAndTheOneDayUpdate) {
    int result = 0;
    const QDate today = QDate::currentDate();
    // a day's unusable reply fails the update and keeps the days before it
    RunTotal(today.addDays(-2), [&](QDate d) { return d == today ? QString() : Reply({QDateTime(d, QTime(1, 0))}); },
             &result);
    EXPECT_EQ(result, Db::ResultFailed);
    db.OpenFile(GetCloudImagesDbPath(77));
    // Yesterday's row, stored before the failing day, is still there.
    EXPECT_EQ(db.DayImages(kDevice, today.addDays(-1)).size(), 1);

    // This full run stores all three days, so the one-day update below finds today already
    // fetched.
    RunTotal(today.addDays(-2), [](QDate d) { return Reply({QDateTime(d, QTime(1, 0))}); }, &result);
    QSignalSpy request(&db, &Db::signal_updateonedaySendHttpGetNew);
    QSignalSpy done(&db, &Db::signal_updateonedayCompeleteResult);
    // fetched by the total update: answered at once; the second time it is asked for
    db.slot_updateonedayDatabase(kDevice, QString(), today, 77, 0);
    // Since the total update fetched today, the one-day update completes at once with ResultDone
    // and sends no request.
    ASSERT_EQ(done.size(), 1);
    EXPECT_EQ(done[0].at(2).toInt(), Db::ResultDone);
    EXPECT_TRUE(request.isEmpty());
    // Asked a second time for the same day, the store sends a request.
    db.slot_updateonedayDatabase(kDevice, QString(), today, 77, 0);
    ASSERT_EQ(request.size(), 1);
    // its reply replaces the day; an unusable one fails
    db.slot_updateonedaySendHttpGetNewResult(kDevice, QString(), QStringLiteral(R"({"code":"20000"})"), today, 77, 0);
    // A reply with the code but no images is accepted and replaces today with nothing, so Rows()
    // becomes 0.
    EXPECT_EQ(done.last().at(2).toInt(), Db::ResultDone);
    EXPECT_EQ(Rows(), 0);
    // "{" is not JSON, so the one-day update fails.
    db.slot_updateonedaySendHttpGetNewResult(kDevice, QString(), QStringLiteral("{"), today, 77, 0);
    EXPECT_EQ(done.last().at(2).toInt(), Db::ResultFailed);
}

// Past links expired ten seconds ago, and future links expire an hour from now.
TEST_F(Store, AnExpiredLinkRefetchesThePeriodOncePerUpdate) {
    int result = 0;
    const QDate today = QDate::currentDate();
    const qint64 past = QDateTime::currentSecsSinceEpoch() - 10;
    const qint64 future = QDateTime::currentSecsSinceEpoch() + 3600;
    // the cloud keeps answering expired links: the period is fetched twice, then the update ends
    const QList<QDate> asked =
        RunTotal(today.addDays(-1), [&](QDate d) { return Reply({QDateTime(d, QTime(0, 0, 5))}, past); }, &result);
    EXPECT_EQ(result, Db::ResultDone);
    // Four requests: the two-day period once, then once more because the links had expired. A
    // second refetch does not follow within the same update.
    EXPECT_EQ(asked, (QList<QDate>{today.addDays(-1), today, today.addDays(-1), today}));
    // links without an expiry never count as expired
    RunTotal(today.addDays(-1), [&](QDate d) { return Reply({QDateTime(d, QTime(0, 0, 5))}, 0); }, &result);
    // Deleting the device's rows makes the next update start again from the first day, so it asks
    // for two days.
    db.OpenFile(GetCloudImagesDbPath(77));
    db.DeleteDeviceImages(kDevice);
    EXPECT_EQ(RunTotal(today.addDays(-1), [&](QDate d) { return Reply({QDateTime(d, QTime(0, 0, 5))}); }, &result)
                  .size(),
              2);
    // Links without an expiry never count as expired.
    EXPECT_FALSE(db.HasExpiredImage(kDevice));
    // Links that expire an hour from now do not count as expired either.
    RunTotal(today.addDays(-1), [&](QDate d) { return Reply({QDateTime(d, QTime(0, 0, 5))}, future); }, &result);
    EXPECT_FALSE(db.HasExpiredImage(kDevice));
}

// One picture at 23:59:59 on days 0, 3, 4, 40 and 364 back. The first day of the query is exactly
// the oldest day, so that day must be included in both query forms.
TEST_F(Store, DaysQueryFormsAgree) {
    const QDate today = QDate::currentDate();
    db.OpenFile(GetCloudImagesDbPath(77));
    for (int back : {0, 3, 4, 40, 364}) {
        const QDate d = today.addDays(-back);
        db.SaveDayImages(kDevice, {STRU_CLOUDIMAGE_INFO{kDevice, 1, uint(QDateTime(d, QTime(23, 59, 59)).toSecsSinceEpoch()),
                                                        "u", "p", 0}},
                         d);
    }
    db.OpenFile(GetCloudImagesDbPath(77));
    // Tuning is set through a static setter, so it is shared. It is restored to the default
    // afterwards so that later tests see the default query form.
    STRU_CLOUDIMAGEDB_TUNING tuning = Db::Tuning();
    tuning.rangedDaysQuery = true;
    Db::SetTuning(tuning);
    const QList<QDate> ranged = db.ImageDays(kDevice, today.addDays(-364));
    tuning.rangedDaysQuery = false;
    Db::SetTuning(tuning);
    // The same day list, read with the per-day form, must match the ranged form entry by entry.
    const QList<QDate> perDay = db.ImageDays(kDevice, today.addDays(-364));
    Db::SetTuning(STRU_CLOUDIMAGEDB_TUNING());
    EXPECT_EQ(ranged, perDay);
    EXPECT_EQ(ranged, (QList<QDate>{today, today.addDays(-3), today.addDays(-4), today.addDays(-40), today.addDays(-364)}));
}

// A file that is no database refused every statement for good: no picture list was stored
// again. It is moved aside at the first open and a new file is filled.
TEST_F(Store, ADamagedFileIsMovedAsideAndANewOneFilled) {
    // The file is filled with 8192 bytes of 'x', which is not a database.
    const QString path = GetCloudImagesDbPath(77);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray(8192, 'x'));
    }
    int result = 0;
    // The update still succeeds and stores today's row in a new file.
    RunTotal(QDate::currentDate(), [](QDate d) { return Reply({QDateTime(d, QTime(0, 0, 2))}); }, &result);
    EXPECT_EQ(result, Db::ResultDone);
    EXPECT_EQ(Rows(), 1);
    const QDir folder = QFileInfo(path).absoluteDir();
    // The damaged file is kept under a name that starts "cloudimages.db.corrupt-". Exactly one
    // such file is expected.
    const QStringList aside = folder.entryList({"cloudimages.db.corrupt-*"}, QDir::Files);
    ASSERT_EQ(aside.size(), 1) << folder.entryList().join(' ').toStdString();
    QFile kept(folder.filePath(aside[0]));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The moved file keeps its bytes unchanged.
    EXPECT_EQ(kept.readAll(), QByteArray(8192, 'x'));
    // SetUp removes only the main file, so the moved-aside copies are removed here.
    for (const QString& name : aside) QFile::remove(folder.filePath(name));
}

// "OMCI" + AES-128-ECB of picture bytes under key.
QByteArray Enciphered(const QByteArray& png, const QString& key) {
    // The cloud's enciphering comes from the test support.
    return omdtest::EncipherLikeTheCloud(png, key);
}

// The same of a picture as PNG.
QByteArray Enciphered(const QImage& image, const QString& key) {
    // The picture is written as PNG into memory before being enciphered.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return Enciphered(png, key);
}

TEST(CloudImageDecode, Results) {
    // The source picture is 160x90 in one flat colour. Every successful case must decode it to
    // 92x52 with that colour at the centre.
    QImage picture(160, 90, QImage::Format_RGB32);
    picture.fill(QColor(10, 200, 30));
    const QByteArray bytes = Enciphered(picture, QStringLiteral("cp123"));
    // future lies ten minutes ahead and past lies one second behind. An expire of 0 means no
    // expiry.
    const uint future = uint(QDateTime::currentSecsSinceEpoch() + 600);
    const uint past = uint(QDateTime::currentSecsSinceEpoch() - 1);
    struct Case {
        const char* name;
        QByteArray bytes;
        QString key;
        uint expire;
        int result;
    };
    // Good bytes with a past expiry give DecodeExpired. A wrong key, a bare header, an empty body,
    // or a picture whose header states 20000x20000 all give DecodeBadImage.
    const Case cases[] = {
        {"picture", bytes, "cp123", future, Db::DecodeOk},
        {"no expiry", bytes, "cp123", 0, Db::DecodeOk},
        {"no data", QByteArray(), "cp123", future, Db::DecodeNoData},
        {"expired", bytes, "cp123", past, Db::DecodeExpired},
        {"wrong key", bytes, "other", future, Db::DecodeBadImage},
        {"header only", QByteArray("OMCI"), "cp123", future, Db::DecodeBadImage},
        {"empty body", QByteArray(""), "cp123", future, Db::DecodeBadImage},
        // 20000 x 20000 pixels told by its header: refused undecoded (it cost 1.6 GB)
        {"picture bomb", Enciphered(omdtest::PngBomb(20000, 20000), "cp123"), "cp123", future, Db::DecodeBadImage},
        // a few hundred bytes stating a picture of gigabytes: refused before decoding
        {"huge JPEG", omdtest::EncipherLikeTheCloud(omdtest::PictureStatingSize("JPG", QSize(20000, 20000)), "cp123"),
         "cp123", future, Db::DecodeBadImage},
        {"huge PNG", omdtest::EncipherLikeTheCloud(omdtest::PictureStatingSize("PNG", QSize(20000, 20000)), "cp123"),
         "cp123", future, Db::DecodeBadImage},
    };
    // Peak resident memory is reset so the check at the end measures only the decoding below.
    ASSERT_TRUE(omdtest::ResetPeakResidentMemory());
    const qint64 before = omdtest::PeakResidentMemory();
    // Every case runs with scaled decoding both on and off, and must give the same result in each
    // mode.
    for (bool scaled : {true, false}) {
        STRU_CLOUDIMAGEDB_TUNING tuning;
        tuning.scaledDecode = scaled;
        Db::SetTuning(tuning);
        for (const Case& c : cases) {
            QImage out;
            EXPECT_EQ(Db::DecodeImage(c.bytes, c.key, c.expire, &out), c.result) << c.name;
            if (c.result == Db::DecodeOk) {
                // Decoded output is 92x52; (46, 26) is its centre pixel.
                EXPECT_EQ(out.size(), QSize(92, 52)) << c.name;
                EXPECT_EQ(QColor(out.pixel(46, 26)), QColor(10, 200, 30)) << c.name;
            }
        }
    }
    // The decoding tuning is shared, so it is restored to the default for later tests.
    Db::SetTuning(STRU_CLOUDIMAGEDB_TUNING());
    const qint64 peak = omdtest::PeakResidentMemory();
    std::printf("cloud picture bomb: peak resident memory %lld MB (%lld MB before)\n", peak >> 20, before >> 20);
    // Across both modes and every picture bomb, peak memory may grow by less than 256 MB.
    EXPECT_LT(peak - before, 256LL << 20);
}

}  // namespace
