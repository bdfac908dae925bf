// The cloud playlist reader: entries, parts between discontinuities, and runs of recording.
#include "cloud/logic/CloudPlaylistParser.h"

#include <gtest/gtest.h>

#include <atomic>
#include <ctime>

namespace {

// Builds a local-time QDateTime on the fixed test day from an "hh:mm:ss" string, so every expected
// start shares one date.
QDateTime At(const char* time) {
    return QDateTime(QDate(2026, 12, 14), QTime::fromString(QString::fromLatin1(time), "hh:mm:ss"));
}

QByteArray Entry(const char* time, const char* extinf = "10.000", int number = 10, const char* eol = "\n",
                 const char* title = "") {
    const QDateTime t = At(time);
    // The four-argument arg() fills %1 to %4, which leaves %5 for the following arg(number).
    return QStringLiteral("#EXTINF:%1,%2%3http://127.0.0.1/cloudts/0/%4S00_%5.ts\n")
        .arg(extinf, title, eol, t.toString("yyyy'Y'MM'M'dd'D'hh'H'mm'M'ss"))
        .arg(number)
        .toUtf8();
}

const QByteArray kHead = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:10\n";

// Collects both outputs of one ParseCloudPlaylist call, so each test reads runs and parts
// together.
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
    // Offsets count playlist time, not wall time. The third entry starts 40 s after the first but
    // has offset 20, the sum of the two 10 s durations before it.
    EXPECT_EQ(part.value(At("10:00:00")).offset, 0.f);
    EXPECT_EQ(part.value(At("10:00:10")).offset, 10.f);
    EXPECT_EQ(part.value(At("10:00:40")).offset, 20.f);
    EXPECT_EQ(part.value(At("10:00:40")).duration, 10.f);
    // The first two entries cover 10:00:00 to 10:00:20. The 20 s gap to 10:00:40 is longer than
    // the 10 s entry, so a second run of 10 s starts.
    EXPECT_EQ(split.runs, (CloudStorageRuns{{At("10:00:00"), 20u}, {At("10:00:40"), 10u}}));

    // 10:00:25: a gap of 5 s joins the run
    Parsed joined = Parse(kHead + Entry("10:00:00") + Entry("10:00:10") + Entry("10:00:25"));
    // Without an end-list tag, 10:00:25 lies 5 s after the run's end at 10:00:20. That gap is not
    // longer than the entry, so the run grows to 25 + 10 = 35 s.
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
        // Streams the case name so a failure shows which body went wrong.
        EXPECT_EQ(entries, c.entries) << c.name;
    }
    // a skipped entry adds no playlist time
    Parsed crlf = Parse(kHead + Entry("10:00:00", "10.000", 10, "\r\n") + Entry("10:00:10"));
    ASSERT_EQ(crlf.parts.size(), 1);
    // The skipped CRLF entry's 10 s is not counted, so the surviving entry's offset stays 0.
    EXPECT_EQ(crlf.parts[0].first().offset, 0.f);
}

TEST(CloudPlaylistParser, AddressLinesOfEveryShape) {
    struct Case {
        const char* name;
        QByteArray body;
        QList<QDateTime> starts;  // the entries read, in order of time
        QList<float> durations;
    };
    // The stamp for 10:00:00, reused by most cases below.
    const QByteArray stamp = "2026Y12M14D10H00M00S00";
    const Case cases[] = {
        {"the last stamp of the line counts", "#EXTINF:4,\nx/2026Y12M14D09H00M00S00_4.ts/" + stamp + "_4.ts\n",
         {At("10:00:00")}, {4.f}},
        {"a last stamp without its ending leaves the one before",
         "#EXTINF:4,\nx/" + stamp + "_4.ts/2026Y12M14D11H00M00S00_4.xx\n", {At("10:00:00")}, {4.f}},
        {"three digits are no length", "#EXTINF:4,\nx/" + stamp + "_100.ts\n", {}, {}},
        {"any one character around the length, a letter or a non-Latin one",
         "#EXTINF:2,\n" + stamp + "x9yts\n#EXTINF:3,\nx/2026Y12M14D10H00M10S00" + QByteArray("\xC3\xA9") + "9.tsx\n",
         {At("10:00:00"), At("10:00:10")}, {2.f, 3.f}},
        {"#EXTINF after other text, an empty or unreadable duration",
         "x#EXTINF:,\n" + stamp + "_1.ts\n#EXTINF:1.2.3,\nx/2026Y12M14D10H00M10S00_1.ts\n",
         {At("10:00:00"), At("10:00:10")}, {0.f, 0.f}},
        {"the address must be on the next line", "#EXTINF:4,\n\nx/" + stamp + "_4.ts\n", {}, {}},
        {"a mark inside the address line ends the section there",
         "#EXTINF:4,\nx/" + stamp + "_4.ts#EXT-X-DISCONTINUITY#EXTINF:2,\nx/2026Y12M14D10H00M10S00_2.ts",
         {At("10:00:00"), At("10:00:10")}, {4.f, 2.f}},
        {"a mark right after the duration", "#EXTINF:4,#EXT-X-DISCONTINUITY\nx/" + stamp + "_4.ts\n", {}, {}},
        {"no line end after the last address", "#EXTINF:4,\nx/" + stamp + "_4.ts", {At("10:00:00")}, {4.f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every body is prefixed with kHead, so the cases differ only in the entry and address
        // lines.
        const Parsed p = Parse(kHead + c.body);
        QList<QDateTime> starts;
        QList<float> durations;
        for (const CloudStoragePart& part : p.parts) {
            for (auto it = part.constBegin(); it != part.constEnd(); ++it) {
                starts << it.key();
                durations << it->duration;
                // The stored millisecond start must agree with the map key each entry is filed
                // under.
                EXPECT_EQ(it->startMs, it.key().toMSecsSinceEpoch());
            }
        }
        EXPECT_EQ(starts, c.starts);
        EXPECT_EQ(durations, c.durations);
    }
}

TEST(CloudPlaylistParser, StartsAcrossDaylightSavingChangesAreThoseOfQDateTime) {
    // Saves the caller's TZ so it can be restored, or unset if it was unset, when the test ends.
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    // tzset() makes the C library reread TZ, so local-time conversions follow the new zone.
    tzset();
    QByteArray body = kHead;
    QList<QDateTime> expected;
    // every 20 minutes around the spring change (02:00 to 03:00 does not exist) and the autumn
    // change (02:00 to 03:00 comes twice)
    for (const QDate day : {QDate(2026, 3, 29), QDate(2026, 10, 25)}) {
        // Runs from 00:40 to 04:00 in 20-minute steps, which gives 11 times per day.
        for (QTime t(0, 40); t <= QTime(4, 0); t = t.addSecs(20 * 60)) {
            const QDateTime local(day, t, Qt::LocalTime);
            body += "#EXTINF:10.000,\nx/" + (day.toString("yyyy'Y'MM'M'dd'D'") + t.toString("hh'H'mm'M'ss")).toLatin1() +
                    "S00_10.ts\n";
            // Only local times that exist go into the expectations. The skipped spring-gap entries
            // must therefore be dropped by the parser too.
            if (local.isValid()) expected << local;
        }
    }
    const Parsed p = Parse(body);
    QList<QDateTime> starts;
    for (const CloudStoragePart& part : p.parts) {
        for (auto it = part.constBegin(); it != part.constEnd(); ++it) {
            starts << it.key();
            EXPECT_EQ(it->startMs, it.key().toMSecsSinceEpoch()) << it.key().toString().toStdString();
        }
    }
    EXPECT_EQ(starts, expected);
    EXPECT_EQ(expected.size(), 2 * 11 - 3);  // 02:00, 02:20 and 02:40 of the spring day do not exist
    if (zone.isNull()) qunsetenv("TZ"); else qputenv("TZ", zone);
    tzset();
}

TEST(CloudPlaylistParser, AStopFlagEndsTheReading) {
    QByteArray body = kHead;
    // Each Entry is two lines, so 20,000 copies of the same start make a long body for the stop
    // flag to cut short.
    for (int i = 0; i < 20000; ++i) body += Entry("10:00:00");  // one start, 40,000 lines
    std::atomic_bool stop{false};
    Parsed all;
    // With the flag clear, the whole body is read and the call returns true.
    EXPECT_TRUE(ParseCloudPlaylist(body, &all.runs, &all.parts, &stop));
    ASSERT_EQ(all.parts.size(), 1);
    EXPECT_EQ(all.parts[0].size(), 1);  // the same start each time: the first entry stays
    EXPECT_EQ(all.runs, (CloudStorageRuns{{At("10:00:00"), 10u}}));

    stop = true;
    Parsed stopped;
    // A flag that is already set makes the call return false and leave no parts.
    EXPECT_FALSE(ParseCloudPlaylist(body, &stopped.runs, &stopped.parts, &stop));
    EXPECT_TRUE(stopped.parts.isEmpty());  // stopped before the end of the first section
}

TEST(CloudPlaylistParser, DiscontinuitiesCutPartsAndOffsetsRunOn) {
    Parsed p = Parse(kHead + Entry("10:00:00", "2.500", 2) + Entry("10:00:02", "2.500", 2) +
                     "#EXT-X-DISCONTINUITY\n#EXT-X-DISCONTINUITY\n" + Entry("11:00:00", "2.000", 2) + "#EXT-X-ENDLIST\n");
    ASSERT_EQ(p.parts.size(), 2);  // the empty section between the two marks adds no part
    // Offsets carry on across the cut: 2.5 + 2.5 = 5 s into the second part.
    EXPECT_EQ(p.parts[1].first().offset, 5.f);
    // length = max(whole EXTINF seconds, the number in the name)
    EXPECT_EQ(p.runs, (CloudStorageRuns{{At("10:00:00"), 4u}, {At("11:00:00"), 2u}}));
}

TEST(CloudPlaylistParser, RepeatedAndEarlierEntriesNeitherReplaceNorShorten) {
    Parsed p = Parse(kHead + Entry("10:00:00", "10.000") + Entry("10:00:00", "4.000") + Entry("09:00:00", "10.000"));
    ASSERT_EQ(p.parts.size(), 1);
    // The second 10:00:00 entry, at 4 s, does not replace the first one's 10 s.
    EXPECT_EQ(p.parts[0].value(At("10:00:00")).duration, 10.f);
    // The 09:00:00 entry's offset of 14 is 10 + 4. The dropped repeat's 4 s still counts toward
    // later offsets, unlike a skipped malformed entry.
    EXPECT_EQ(p.parts[0].value(At("09:00:00")).offset, 14.f);
    // Neither the 4 s repeat nor the earlier 09:00:00 entry changes the single 10 s run.
    EXPECT_EQ(p.runs, (CloudStorageRuns{{At("10:00:00"), 10u}}));
}

}  // namespace
