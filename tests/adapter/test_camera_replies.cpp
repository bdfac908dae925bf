// Camera replies the adapter reads itself: camera information, record lists, version text.
#include "camera/adapter/CameraReplyParsers.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Builds a reply of a 12-byte header and 12 bytes per record; TNP puts the count as a
// little-endian 16-bit value in bytes 0 and 1, the other layout puts it in byte 10 with the end
// flag in byte 9. Each record is dated 14 December at minute 30, its hour being its index.
std::vector<char> RecordList(bool tnp, int count, int records, bool end = true) {
    std::vector<char> bytes(12 + 12 * records, 0);
    if (tnp) {
        bytes[0] = static_cast<char>(count & 0xFF);
        bytes[1] = static_cast<char>(count >> 8);
    } else {
        // One byte only, so a count of 255 is the most this layout can claim.
        bytes[10] = static_cast<char>(count);
        bytes[9] = end ? 1 : 0;
    }
    for (int i = 0; i < records; ++i) {
        char* r = bytes.data() + 12 + 12 * i;
        r[0] = static_cast<char>(0xEA);  // 2026
        r[1] = 0x07;
        r[2] = 12;
        r[3] = 14;
        r[5] = static_cast<char>(i);  // hour
        r[6] = 30;
        if (tnp) {
            r[8] = static_cast<char>(0x2C);  // 300 as u32
            r[9] = 0x01;
        } else {
            r[10] = 60;  // u16 at 10
        }
    }
    return bytes;
}

// Records read are the smaller of the stated count and the records present: a count of 500 over 2
// records reads 2, and a TUTK count of 255 over 1 reads 1. A negative result is not parsed at all.
TEST(CameraReplies, RecordListsOfBothLayoutsAreReadWithinTheirLength) {
    struct Case {
        const char* name;
        bool tnp;
        int count, records, result;
        bool end;
        bool parsed;
        int read;
        unsigned length;
        bool isEnd;
    } cases[] = {
        {"tnp", true, 3, 3, 0, true, true, 3, 300, true},
        {"tnp, count 0", true, 0, 0, 0, true, true, 0, 0, true},
        {"tnp, count beyond the reply", true, 500, 2, 0, true, true, 2, 300, true},
        {"tutk, a part", false, 2, 2, 0, false, true, 2, 60, false},
        {"tutk, the last part", false, 1, 1, 0, true, true, 1, 60, true},
        {"tutk, count 255 of 1", false, 255, 1, 0, true, true, 1, 60, true},
        {"negative result", true, 3, 3, -1, true, false, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<char> bytes = RecordList(c.tnp, c.count, c.records, c.end);
        STRU_RECORD_LIST_REPLY reply;
        ASSERT_EQ(ParseVideoRecordListReply(c.result, bytes.data(), static_cast<int>(bytes.size()), c.tnp, &reply),
                  c.parsed);
        if (!c.parsed) continue;
        EXPECT_EQ(reply.readCount, c.read);
        EXPECT_EQ(reply.records.size(), c.read);
        EXPECT_EQ(reply.isEnd, c.isEnd);
        if (c.read) { EXPECT_EQ(reply.records.first(), c.length); }
        // Records are keyed by their time, so the first key is record 0 at 00:30.
        if (c.read) { EXPECT_EQ(reply.records.firstKey(), QDateTime(QDate(2026, 12, 14), QTime(0, 30), Qt::LocalTime)); }
    }
    // Shorter than the header, or no data at all.
    STRU_RECORD_LIST_REPLY reply;
    // Eleven bytes fall one short of the 12-byte header.
    const std::vector<char> shortReply(11, 1);
    EXPECT_FALSE(ParseVideoRecordListReply(0, shortReply.data(), 11, true, &reply));
    EXPECT_FALSE(ParseVideoRecordListReply(0, nullptr, 100, false, &reply));
}

TEST(CameraReplies, InvalidRecordTimesAreSkippedAndNamed) {
    std::vector<char> bytes = RecordList(true, 2, 2);
    // Bytes 14 and 15 are the month and day of the first record.
    bytes[12 + 2] = 2;
    bytes[12 + 3] = 30;  // 30 February
    STRU_RECORD_LIST_REPLY reply;
    ASSERT_TRUE(ParseVideoRecordListReply(0, bytes.data(), static_cast<int>(bytes.size()), true, &reply));
    EXPECT_EQ(reply.records.size(), 1);
    ASSERT_EQ(reply.invalidTimes.size(), 1);
    // The name lists year-month-day, two spaces, hour:minute:second and the length in brackets.
    EXPECT_EQ(reply.invalidTimes[0], "2026-2-30  0:30:0(300)");
}

TEST(CameraReplies, CameraInfoIsReadOnlyWhereTheReplyReaches) {
    std::vector<char> info(88, 0);
    // The SD-card state is byte 2 and the switched-off flag byte 48 of the reply.
    info[2] = 5;
    info[48] = 1;
    STRU_CAMERA_INFO_REPLY out;
    ASSERT_TRUE(ParseCameraInfoReply(0, info.data(), 88, &out));
    EXPECT_EQ(out.sdState, 5);
    EXPECT_TRUE(out.cameraOff);
    // Byte 48 lies beyond a 40-byte reply: the camera is not taken as switched off.
    STRU_CAMERA_INFO_REPLY shortOut;
    ASSERT_TRUE(ParseCameraInfoReply(0, info.data(), 40, &shortOut));
    EXPECT_FALSE(shortOut.cameraOff);
    // Two bytes, an error result or no data all make the parse fail.
    EXPECT_FALSE(ParseCameraInfoReply(0, info.data(), 2, &shortOut));
    EXPECT_FALSE(ParseCameraInfoReply(-3, info.data(), 88, &shortOut));
    EXPECT_FALSE(ParseCameraInfoReply(0, nullptr, 88, &shortOut));
}

TEST(CameraReplies, VersionTextEndsAtItsZeroByte) {
    const char text[] = "3.2.1.18\0\0\0";
    EXPECT_EQ(ParseCameraVersionReply(0, text, 11), "3.2.1.18");
    // A length of 3 ends the text before any zero byte is met.
    EXPECT_EQ(ParseCameraVersionReply(0, text, 3), "3.2");
    EXPECT_TRUE(ParseCameraVersionReply(-1, text, 11).isEmpty());
    EXPECT_TRUE(ParseCameraVersionReply(0, nullptr, 11).isEmpty());
}

}  // namespace
