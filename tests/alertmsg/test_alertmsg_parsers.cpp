// The readers of alert replies: kinds, expiry in seconds and milliseconds, the oldest-time rule,
// the partner item's fifth element and the drop of partner items without an expiry.
#include "alertmsg/logic/LogicAlertMsgFun.h"

#include <gtest/gtest.h>

#include <QDateTime>

namespace {

// Current Unix time in whole seconds, so expiry links can carry a realistic present-day timestamp
// in both seconds and milliseconds.
uint Now() { return static_cast<uint>(QDateTime::currentSecsSinceEpoch()); }

// Builds one item of the own-list reply. Each .arg fills the lowest remaining placeholder, so the
// two-string call fills %5 and %6 before category takes %7. Values are pasted in unescaped, so
// they must hold no quotes or backslashes.
QString OwnItem(const QString& uid, int type, int subType, qint64 timeMs, int category, const QString& videoUrl,
                const QString& picUrls = QStringLiteral("http://h/p1?Expires=1")) {
    return QStringLiteral("{\"uid\":\"%1\",\"type\":%2,\"sub_type\":%3,\"time\":%4,\"message\":\"m\","
                          "\"video_urls\":\"%5\",\"pic_urls\":\"%6\",\"video_pwd\":\"vk\",\"pic_pwd\":\"a,b\","
                          "\"category\":%7}")
        .arg(uid)
        .arg(type)
        .arg(subType)
        .arg(timeMs)
        .arg(videoUrl, picUrls)
        .arg(category);
}

// Wraps items in the success envelope, whose code is the string "20000". An empty list gives
// "data":[].
QString OwnReply(const QStringList& items) {
    return QStringLiteral("{\"code\":\"20000\",\"data\":[%1]}").arg(items.join(QLatin1Char(',')));
}

}  // namespace

TEST(AlertKinds, TypePairsMapToKinds) {
    struct Case {
        int type, subType, kind;
    };
    // Each triple is type, sub_type and expected kind. The last four, including the unknown 9/9,
    // all fall to kind 11.
    const Case cases[] = {{0, 1, 1}, {0, 6, 1}, {0, 2, 2}, {2, 1, 3}, {0, 3, 4}, {0, 4, 5}, {3, 1, 6},
                          {0, 5, 7}, {2, 3, 8}, {2, 4, 9}, {1, 2, 11}, {0, 7, 11}, {3, 2, 11}, {9, 9, 11}};
    for (const Case& c : cases)
        EXPECT_EQ(CLogicAlertMsgFun::GetAlertMsgKind(c.type, c.subType), c.kind) << c.type << "/" << c.subType;
    // Kinds 0 and 11 have no name, while kinds 1 and 10 do.
    EXPECT_TRUE(CLogicAlertMsgFun::GetAlertMsgTypeName(0).isEmpty());
    EXPECT_TRUE(CLogicAlertMsgFun::GetAlertMsgTypeName(11).isEmpty());
    EXPECT_EQ(CLogicAlertMsgFun::GetAlertMsgTypeName(1), QStringLiteral("Motion Detection"));
    EXPECT_EQ(CLogicAlertMsgFun::GetAlertMsgTypeName(10), QStringLiteral("Voda Vozaderiz"));
}

TEST(AlertParsers, OwnListReplyStates) {
    struct Case {
        QString text;
        bool result;
        bool oldestSet;
    };
    // The sentinel 777 shows whether the parser wrote oldest. Empty or non-JSON text leaves it
    // alone, but any parsed object resets it to 0, even when the call fails. A numeric code fails
    // here, although the motion parser accepts one. A missing data field, or data given as an
    // object, still succeeds with no alerts.
    const Case cases[] = {
        {QString(), false, false},
        {QStringLiteral("<html>"), false, false},
        {QStringLiteral("{\"data\":[]}"), false, true},
        {QStringLiteral("{\"code\":20000,\"data\":[]}"), false, true},  // a number is no code here
        {QStringLiteral("{\"code\":\"20001\",\"data\":[]}"), false, true},
        {QStringLiteral("{\"code\":\"20000\"}"), true, true},
        {QStringLiteral("{\"code\":\"20000\",\"data\":{}}"), true, true},
    };
    for (const Case& c : cases) {
        QList<STRU_ALERTMSG_HTTP_INFO> alerts;
        uint oldest = 777;
        EXPECT_EQ(CLogicAlertMsgFun::GetAlertMsgInfoByJsonVQ(c.text, &alerts, &oldest), c.result) << c.text.toStdString();
        EXPECT_EQ(oldest, c.oldestSet ? 0u : 777u) << c.text.toStdString();
        EXPECT_TRUE(alerts.isEmpty());
    }
}

TEST(AlertParsers, OwnListFieldsKindsAndExpiry) {
    const uint t = Now();
    const QString inSeconds = QStringLiteral("http://h/clip?Expires=%1").arg(t + 600);
    // quint64 avoids 32-bit overflow. (t + 600) * 1000 is about 1.7e12, far above uint's limit of
    // about 4.29e9.
    const QString inMs = QStringLiteral("http://h/clip?Expires=%1").arg(quint64(t + 600) * 1000);
    const QStringList items = {
        OwnItem("cam1", 0, 2, 1700000000123LL, 0, inSeconds),
        OwnItem("cam2", 0, 1, 1700000100000LL, 0, inMs),
        OwnItem("cam3", 1, 2, 1700000200000LL, 0, inMs),  // kind 11: dropped
        OwnItem("cam4", 3, 1, 1700000300000LL, 0, QString(), QStringLiteral("http://h/p?Expires=55")),  // panorama
        OwnItem("cam5", 2, 3, 1700000400000LL, 0, QString(), QStringLiteral("http://h/p")),  // no expiry
        QStringLiteral("{\"type\":0,\"sub_type\":1,\"time\":1}"),                            // no uid: skipped
        QStringLiteral("{\"uid\":\"x\",\"type\":\"0\",\"sub_type\":1}"),                     // type as text
    };
    QList<STRU_ALERTMSG_HTTP_INFO> alerts;
    uint oldest = 0;
    ASSERT_TRUE(CLogicAlertMsgFun::GetAlertMsgInfoByJsonVQ(OwnReply(items), &alerts, &oldest));
    // The four kept items are cam1, cam2, cam4 and cam5. The kind-11 item, the uid-less item and
    // the one whose type is text are left out, so cam4 and cam5 sit at indexes 2 and 3.
    ASSERT_EQ(alerts.size(), 4);
    EXPECT_EQ(alerts[0].deviceId, QStringLiteral("cam1"));
    EXPECT_EQ(alerts[0].type, 2);
    // A time of 1700000000123 ms becomes 1700000000 s, and the fraction is dropped.
    EXPECT_EQ(alerts[0].time, 1700000000u);
    EXPECT_EQ(alerts[0].timeOriginal, 1700000000u);
    // The expiry comes from the Expires query value of the video link.
    EXPECT_EQ(alerts[0].videoExpire, t + 600);
    EXPECT_FALSE(alerts[0].isMessageType);
    EXPECT_EQ(alerts[0].pic_pwd, QStringLiteral("a,b"));
    EXPECT_EQ(alerts[0].msg, QStringLiteral("m"));
    EXPECT_EQ(alerts[1].videoExpire, t + 600);  // milliseconds read as seconds
    EXPECT_EQ(alerts[2].type, 6);
    EXPECT_FALSE(alerts[2].isMessageType);  // panoramas always count as clips
    EXPECT_EQ(alerts[2].videoExpire, 55u);  // taken from the picture link
    EXPECT_EQ(alerts[3].type, 8);
    // cam5 has no video link and is not a panorama, so it counts as a message. Its picture link
    // has no Expires, so its expiry stays 0.
    EXPECT_TRUE(alerts[3].isMessageType);
    EXPECT_EQ(alerts[3].videoExpire, 0u);
    // All items are category 0, so oldest is the earliest kept time, which is cam1's.
    EXPECT_EQ(oldest, 1700000000u);
}

// Per the cases, oldest is the smallest time within each category, then the later of the two
// minima. In the first case the minima are 50 for category 0 and 80 for category 1, which gives
// 80. A single category gives its own minimum, and no items gives 0. Both the list and
// deleted-list parsers must agree.
TEST(AlertParsers, OldestTimeIsTheLaterOfTheTwoCategories) {
    struct Case {
        QList<QPair<int, int>> items;  // time in seconds, category
        uint oldest;
    };
    const Case cases[] = {
        {{{100, 0}, {50, 0}, {80, 1}}, 80},
        {{{80, 1}, {90, 1}}, 80},
        {{{90, 0}, {70, 0}}, 70},
        {{}, 0},
    };
    for (const Case& c : cases) {
        QStringList items;
        // Seconds are scaled by 1000 because the item's time field is in milliseconds.
        for (const auto& i : c.items) items << OwnItem("c", 0, 1, qint64(i.first) * 1000, i.second, "http://h/v");
        QList<STRU_ALERTMSG_HTTP_INFO> alerts;
        uint oldest = 1;
        ASSERT_TRUE(CLogicAlertMsgFun::GetAlertMsgInfoByJsonVQ(OwnReply(items), &alerts, &oldest));
        EXPECT_EQ(oldest, c.oldest);

        QList<STRU_ALERTMSG_DEL_INFO> entries;
        // The sentinel is reset so the second parser's write is checked on its own.
        oldest = 1;
        ASSERT_TRUE(CLogicAlertMsgFun::GetAlertMsgDelInfoByJsonVQ(OwnReply(items), &entries, &oldest));
        EXPECT_EQ(oldest, c.oldest);
    }
}

TEST(AlertParsers, DeletedListKeepsKind11) {
    QList<STRU_ALERTMSG_DEL_INFO> entries;
    uint oldest = 0;
    ASSERT_TRUE(CLogicAlertMsgFun::GetAlertMsgDelInfoByJsonVQ(
        OwnReply({OwnItem("a", 1, 2, 5000, 3, ""), OwnItem("b", 0, 4, 7000, 0, "")}), &entries, &oldest));
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].type, 11);
    EXPECT_EQ(entries[0].category, 3);
    EXPECT_EQ(entries[1].type, 5);
    EXPECT_EQ(entries[1].time, 7u);
    // Times are 5 s for category 3 and 7 s for category 0, and oldest comes out as 7, not 5.
    EXPECT_EQ(oldest, 7u);
    EXPECT_FALSE(CLogicAlertMsgFun::GetAlertMsgDelInfoByJsonVQ(QStringLiteral("{\"code\":\"1\"}"), &entries, &oldest));
}

// Motion replies use devUid, startTime, endTime and a numeric id. A numeric code 20000 succeeds
// here. Every entry gets kind 10, the id as text in msg, startTime as time and endTime as
// timeOriginal.
TEST(AlertParsers, MotionClips) {
    const QString reply = QStringLiteral(
        "{\"code\":20000,\"data\":["
        "{\"devUid\":\"c1\",\"startTime\":300,\"endTime\":306,\"id\":12345,\"videoPlayUrl\":\"http://h/a.m3u8?expire=999\"},"
        "{\"devUid\":\"c2\",\"startTime\":200.7,\"endTime\":210,\"id\":7,\"videoPlayUrl\":\"http://h/b.m3u8\"},"
        "{\"startTime\":100}]}");
    QList<STRU_ALERTMSG_HTTP_INFO> clips;
    uint oldest = 0;
    ASSERT_TRUE(CLogicAlertMsgFun::GetMemonotionInfoByJsonVQ(reply, &clips, &oldest));
    ASSERT_EQ(clips.size(), 2);
    EXPECT_EQ(clips[0].type, 10);
    EXPECT_EQ(clips[0].msg, QStringLiteral("12345"));
    EXPECT_EQ(clips[0].time, 300u);
    EXPECT_EQ(clips[0].timeOriginal, 306u);
    EXPECT_EQ(clips[0].videoExpire, 999u);
    EXPECT_FALSE(clips[0].isMessageType);
    // Without an expire query value, the expiry is local midnight of today's date ten years ahead.
    const uint tenYears =
        static_cast<uint>(QDateTime(QDate::currentDate().addYears(10), QTime(0, 0)).toSecsSinceEpoch());
    EXPECT_EQ(clips[1].videoExpire, tenYears);
    EXPECT_EQ(clips[1].time, 200u);
    EXPECT_EQ(oldest, 200u);
    // A string code with no data also succeeds, and it resets oldest to 0. A boolean code or any
    // other code value fails.
    EXPECT_TRUE(CLogicAlertMsgFun::GetMemonotionInfoByJsonVQ(QStringLiteral("{\"code\":\"20000\"}"), &clips, &oldest));
    EXPECT_EQ(oldest, 0u);
    EXPECT_FALSE(CLogicAlertMsgFun::GetMemonotionInfoByJsonVQ(QStringLiteral("{\"code\":true}"), &clips, &oldest));
    EXPECT_FALSE(CLogicAlertMsgFun::GetMemonotionInfoByJsonVQ(QStringLiteral("{\"code\":\"20202\"}"), &clips, &oldest));
}

namespace {

// Builds a partner item. value is the text of a JSON array, so it goes inside a JSON string with
// its quotes escaped, while urls is pasted in as raw JSON.
QString PartnerItem(const QString& did, qint64 time, const QString& value, const QString& urls) {
    QString escaped = value;
    escaped.replace(QLatin1String("\""), QLatin1String("\\\""));
    return QStringLiteral("{\"did\":\"%1\",\"time\":%2,\"value\":\"%3\",\"urls\":%4}").arg(did).arg(time).arg(escaped, urls);
}

}  // namespace

TEST(AlertParsers, PartnerItems) {
    const QString urls = QStringLiteral(
        "{\"c\":{\"get_url\":\"http://h/c\",\"out_time\":500},\"p\":{\"get_url\":\"http://h/p\",\"out_time\":400}}");
    const QString picOnlyExpiry = QStringLiteral("{\"c\":{\"get_url\":\"http://h/c\"},\"p\":{\"get_url\":\"http://h/p\",\"out_time\":400}}");
    const QString noExpiry = QStringLiteral("{\"c\":{\"get_url\":\"http://h/c\"},\"p\":{\"get_url\":\"http://h/p\"}}");
    // value must open with four strings: clip key, picture key, video password and picture
    // password. A string fifth element carrying a ten-digit time replaces timeOriginal; otherwise
    // the item time is used. The expiry is c's out_time, falling back to p's. With neither, or
    // with urls not an object, the item is dropped.
    const QStringList items = {
        PartnerItem("d1", 100, R"(["c","p","vk","pk","ev1699999999"])", urls),  // fifth: ten-digit time
        PartnerItem("d2", 90, R"(["c","p","vk","pk"])", urls),                   // four strings
        PartnerItem("d3", 80, R"(["c","p","vk","pk",5])", urls),                 // fifth is a number
        PartnerItem("d4", 70, R"(["c","p","vk","pk"])", picOnlyExpiry),          // expiry from the picture
        PartnerItem("d5", 20, R"(["c","p","vk","pk"])", noExpiry),               // dropped, time still counts
        PartnerItem("d6", 60, R"(["c","p","vk"])", urls),                        // too short
        PartnerItem("d7", 65, R"(["c","p","vk",4])", urls),                      // not four strings
        QStringLiteral("{\"did\":\"d8\",\"time\":61,\"value\":\"[\\\"c\\\",\\\"p\\\",\\\"v\\\",\\\"k\\\"]\",\"urls\":[]}"),
    };
    const QString reply = QStringLiteral("{\"code\":0,\"result\":[%1]}").arg(items.join(QLatin1Char(',')));
    QList<STRU_ALERTMSG_HTTP_INFO> alerts;
    uint oldest = 0;
    ASSERT_TRUE(CLogicAlertMsgFun::GetAlertMsgInfoByJsonBR(reply, &alerts, &oldest));
    // d1 to d4 are kept. d5 to d8 are dropped.
    ASSERT_EQ(alerts.size(), 4);
    EXPECT_EQ(alerts[0].timeOriginal, 1699999999u);
    EXPECT_EQ(alerts[0].type, 1);
    EXPECT_EQ(alerts[0].videoUrl, QStringLiteral("http://h/c"));
    EXPECT_EQ(alerts[0].videoImageUrl, QStringLiteral("http://h/p"));
    EXPECT_EQ(alerts[0].videoExpire, 500u);
    EXPECT_EQ(alerts[0].video_pwd, QStringLiteral("vk"));
    EXPECT_EQ(alerts[0].pic_pwd, QStringLiteral("pk"));
    EXPECT_TRUE(alerts[0].msg.isEmpty());
    EXPECT_EQ(alerts[1].timeOriginal, 90u);
    EXPECT_EQ(alerts[2].timeOriginal, 80u);
    EXPECT_EQ(alerts[3].videoExpire, 400u);
    // Oldest is 20 from the dropped d5, so even dropped items count toward it.
    EXPECT_EQ(oldest, 20u);

    struct Case {
        const char* text;
        bool result;
    };
    // Success needs code to be the number 0 and a result field present. -13, the text "0" and a
    // missing result all fail, while an empty result succeeds.
    for (const Case& c : {Case{"{\"code\":-13,\"result\":[]}", false}, Case{"{\"code\":\"0\",\"result\":[]}", false},
                          Case{"{\"code\":0}", false}, Case{"{\"code\":0,\"result\":[]}", true}}) {
        // The list is emptied so each case starts with no alerts.
        alerts.clear();
        EXPECT_EQ(CLogicAlertMsgFun::GetAlertMsgInfoByJsonBR(QString::fromLatin1(c.text), &alerts, &oldest), c.result)
            << c.text;
    }
}
