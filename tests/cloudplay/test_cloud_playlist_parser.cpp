// The cloud playlist reader: entries, parts between discontinuities, and runs of recording.
#include "cloud/logic/CloudPlaylistParser.h"

#include <gtest/gtest.h>

namespace {

QDateTime At(const char* time) {
    return QDateTime(QDate(2026, 12, 14), QTime::fromString(QString::fromLatin1(time), "hh:mm:ss"));
}

QByteArray Entry(const char* time, const char* extinf = "10.000", int number = 10, const char* eol = "\n",
                 const char* title = "") {
    const QDateTime t = At(time);
    return QStringLiteral("#EXTINF:%1,%2%3http://127.0.0.1/cloudts/0/%4S00_%5.ts\n")
        .arg(extinf, title, eol, t.toString("yyyy'Y'MM'M'dd'D'hh'H'mm'M'ss"))
        .arg(number)
        .toUtf8();
}

const QByteArray kHead = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:10\n";

struct Parsed {
    CloudStorageRuns runs;
    QVector<CloudStoragePart> parts;
};

Parsed Parse(const QByteArray& body) {
    Parsed p;
    ParseCloudPlaylist(body, &p.runs, &p.parts);
    return p;
}

TEST(CloudPlaylistParser, RunsJoinWhenTheGapIsNotLargerThanTheEntry) {
    // 10:00:00, 10:00:10, 10:00:40: the gap of 20 s splits the run
    Parsed split = Parse(kHead + Entry("10:00:00") + Entry("10:00:10") + Entry("10:00:40") + "#EXT-X-ENDLIST\n");
    ASSERT_EQ(split.parts.size(), 1);
    const CloudStoragePart& part = split.parts[0];
    ASSERT_EQ(part.size(), 3);
    EXPECT_EQ(part.value(At("10:00:00")).offset, 0.f);
    EXPECT_EQ(part.value(At("10:00:10")).offset, 10.f);
    EXPECT_EQ(part.value(At("10:00:40")).offset, 20.f);
    EXPECT_EQ(part.value(At("10:00:40")).duration, 10.f);
    EXPECT_EQ(split.runs, (CloudStorageRuns{{At("10:00:00"), 20u}, {At("10:00:40"), 10u}}));

    // 10:00:25: a gap of 5 s joins the run
    Parsed joined = Parse(kHead + Entry("10:00:00") + Entry("10:00:10") + Entry("10:00:25"));
    EXPECT_EQ(joined.runs, (CloudStorageRuns{{At("10:00:00"), 35u}}));
}

TEST(CloudPlaylistParser, EntriesOfAnotherShapeAreSkipped) {
    struct Case {
        const char* name;
        QByteArray body;
        int entries;
    };
    const Case cases[] = {
        {"CRLF line ends", kHead + Entry("10:00:00", "10.000", 10, "\r\n") + Entry("10:00:10"), 1},
        {"a title after the duration", kHead + Entry("10:00:00", "10.000", 10, "\n", "title") + Entry("10:00:10"), 1},
        {"no date in the name", kHead + "#EXTINF:10.000,\nhttp://127.0.0.1/seg0.ts\n" + Entry("10:00:10"), 1},
        {"a date that does not exist", kHead + Entry("10:00:10") + "#EXTINF:2.0,\nx/2026Y13M40D10H00M00S00_2.ts\n", 1},
        {"empty", QByteArray(), 0},
        {"header only", kHead + "#EXT-X-ENDLIST\n", 0},
    };
    for (const Case& c : cases) {
        Parsed p = Parse(c.body);
        int entries = 0;
        for (const CloudStoragePart& part : p.parts) entries += part.size();
        EXPECT_EQ(entries, c.entries) << c.name;
    }
    // a skipped entry adds no playlist time
    Parsed crlf = Parse(kHead + Entry("10:00:00", "10.000", 10, "\r\n") + Entry("10:00:10"));
    ASSERT_EQ(crlf.parts.size(), 1);
    EXPECT_EQ(crlf.parts[0].first().offset, 0.f);
}

TEST(CloudPlaylistParser, DiscontinuitiesCutPartsAndOffsetsRunOn) {
    Parsed p = Parse(kHead + Entry("10:00:00", "2.500", 2) + Entry("10:00:02", "2.500", 2) +
                     "#EXT-X-DISCONTINUITY\n#EXT-X-DISCONTINUITY\n" + Entry("11:00:00", "2.000", 2) + "#EXT-X-ENDLIST\n");
    ASSERT_EQ(p.parts.size(), 2);  // the empty section between the two marks adds no part
    EXPECT_EQ(p.parts[1].first().offset, 5.f);
    // length = max(whole EXTINF seconds, the number in the name)
    EXPECT_EQ(p.runs, (CloudStorageRuns{{At("10:00:00"), 4u}, {At("11:00:00"), 2u}}));
}

TEST(CloudPlaylistParser, RepeatedAndEarlierEntriesNeitherReplaceNorShorten) {
    Parsed p = Parse(kHead + Entry("10:00:00", "10.000") + Entry("10:00:00", "4.000") + Entry("09:00:00", "10.000"));
    ASSERT_EQ(p.parts.size(), 1);
    EXPECT_EQ(p.parts[0].value(At("10:00:00")).duration, 10.f);
    EXPECT_EQ(p.parts[0].value(At("09:00:00")).offset, 14.f);
    EXPECT_EQ(p.runs, (CloudStorageRuns{{At("10:00:00"), 10u}}));
}

}  // namespace
