// The simulator's own wire tables and data-set checks.
#include <gtest/gtest.h>

#include "tools/camsim/DataSet.h"
#include "tools/camsim/Protocol.h"

#include <cstdlib>
#include <numeric>

using namespace camsim;

TEST(CamSimProtocol, PayloadByteOrderFollowsTheCommandTables) {
    // A 0x0319 reply with three records: the two leading 32-bit fields and the 16-bit fields at
    // 12, 22, 24, 34, 36 and 46 change places; nothing else moves.
    std::vector<uint8_t> p(48);
    // Each byte starts out equal to its own index, so a byte found at position i after conversion
    // tells which input position it came from; p[10] = 3 sets the record count to three.
    std::iota(p.begin(), p.end(), 0);
    p[10] = 3;
    std::vector<uint8_t> q = p;
    replyToNetwork(0x0319, q);
    std::vector<size_t> swapped16 = {12, 22, 24, 34, 36, 46};
    for (size_t i = 0; i < p.size(); ++i) {
        size_t expect = i;
        // Within each of the first two 4-byte fields the bytes are reversed: for i = 1, expect = 0
        // + 3 - 1 = 2.
        if (i < 8) expect = (i / 4) * 4 + 3 - i % 4;
        for (size_t at : swapped16)
            if (i == at || i == at + 1) expect = at + (i == at ? 1 : 0);
        EXPECT_EQ(q[i], p[expect]) << i;
    }
    // A 4-byte 0x1336 reply is left alone: its fields start at 32.
    std::vector<uint8_t> small = {1, 2, 3, 4};
    // Four bytes end before offset 32, so no field of this command falls inside the buffer.
    replyToNetwork(0x1336, small);
    EXPECT_EQ(small, (std::vector<uint8_t>{1, 2, 3, 4}));
    // The playback request has only its year swapped.
    std::vector<uint8_t> play = {9, 1, 1, 0, 0x07, 0xE8, 3, 1, 0, 0, 30, 0};
    // Bytes 4 and 5 hold the year 0x07E8 and trade places; the other single-byte fields stay put.
    requestToHost(0x2346, play);
    EXPECT_EQ(play, (std::vector<uint8_t>{9, 1, 1, 0, 0xE8, 0x07, 3, 1, 0, 0, 30, 0}));
    // The record list reply reads its count before converting it.
    std::vector<uint8_t> list(24, 0);
    list[0] = 1;
    list[12] = 0xE8;
    list[13] = 0x07;
    list[20] = 90;
    // The count at byte 0 is 1 before conversion but would read as 256 after its swap, so
    // converting the record at 12 shows the count was taken first; the 90 at byte 20 ends up at
    // byte 23.
    replyToNetwork(0x2348, list);
    EXPECT_EQ(list[1], 1);
    EXPECT_EQ(list[12], 0x07);
    EXPECT_EQ(list[23], 90);
    // Unlisted commands go as they are.
    std::vector<uint8_t> listen = {1, 0, 0, 0};
    requestToHost(0x0300, listen);
    EXPECT_EQ(listen[0], 1);
}

TEST(CamSimProtocol, CommandBodiesAreLengthChecked) {
    std::vector<uint8_t> body(40, 0);
    body[0] = 0x13;
    // Bytes 0 and 1 give the type with byte 0 as the high byte, so 0x13 reads back as 0x1300; byte
    // 7 announces the payload length.
    body[7] = 4;  // payload of 4 bytes announced, none present
    TnpCommand cmd;
    EXPECT_FALSE(parseTnpCommand(body.data(), body.size(), cmd));
    // The four added bytes supply the announced payload; the 31-character auth text at 8 is split
    // at its comma into nonce and hash.
    body.resize(44, 7);
    const char auth[] = "ABCDEFGhijklmno,123456789012345";
    std::copy(auth, auth + 31, body.begin() + 8);
    ASSERT_TRUE(parseTnpCommand(body.data(), body.size(), cmd));
    EXPECT_EQ(cmd.type, 0x1300);
    EXPECT_EQ(cmd.nonce, "ABCDEFGhijklmno");
    EXPECT_EQ(cmd.hash, "123456789012345");
    EXPECT_EQ(cmd.payload.size(), 4u);
    // Cutting the body to 39 bytes makes it too short, even though the same bytes parse at full
    // length.
    EXPECT_FALSE(parseTnpCommand(body.data(), 39, cmd));
}

TEST(CamSimProtocol, RecordTimesAreUtc) {
    uint8_t t[8];
    putRecordTime(t, 1709253000, false);  // 2024-03-01 00:30:00 UTC
    EXPECT_EQ(std::vector<uint8_t>(t, t + 8), (std::vector<uint8_t>{0xE8, 0x07, 3, 1, 0, 0, 30, 0}));
    EXPECT_EQ(getRecordTime(t, false), 1709253000);
    // Month 13 is out of range, so the read gives -1 instead of a time.
    t[2] = 13;
    EXPECT_EQ(getRecordTime(t, false), -1);
}

TEST(CamSimDataSet, RejectsBrokenDataSets) {
    const char* bad[] = {
        "[]",
        R"({"cameras": {}})",
        R"({"cameras": [{"family": "pppp"}]})",
        R"({"cameras": [{"id": "A/B", "family": "pppp"}]})",
        R"({"cameras": [{"id": "A"}, {"id": "A"}]})",
        R"({"cameras": [{"id": "A", "family": "other"}]})",
        R"({"cameras": [{"id": "A", "video": {"codec": "vp9"}}]})",
        R"({"cameras": [{"id": "A", "video": {"width": 8}}]})",
        R"({"cameras": [{"id": "A", "audio": {"codec": "mp3"}}]})",
        R"({"cameras": [{"id": "A", "sdCard": {"recordings": [{"start": "yesterday"}]}}]})",
    };
    for (const char* text : bad) {
        DataSet d;
        std::string error;
        // Each broken set must fail and must also leave a message in error.
        EXPECT_FALSE(parseDataSet(text, 1000000, d, error)) << text;
        EXPECT_FALSE(error.empty());
    }
    DataSet d;
    std::string error;
    // The time passed is 1000000, so minutesAgo 2 becomes 1000000 - 120; the second recording
    // gives no seconds and comes back with 60.
    ASSERT_TRUE(parseDataSet(R"({"cameras": [{"id": "A", "family": "iotc",
        "sdCard": {"recordings": [{"minutesAgo": 2, "seconds": 30}, {"start": "2026-12-14T01:00:00Z"}]}}]})",
                             1000000, d, error))
        << error;
    ASSERT_EQ(d.cameras.size(), 1u);
    EXPECT_TRUE(d.cameras[0].iotc);
    EXPECT_EQ(d.cameras[0].recordings[0].start, 1000000 - 120);
    EXPECT_EQ(d.cameras[0].recordings[1].seconds, 60);
    // authUser is never set in this JSON, yet it reads back as "omdeskuser".
    EXPECT_EQ(d.authUser, "omdeskuser");
}

TEST(CamSimDataSet, DemoDataSetLoads) {
    DataSet d;
    std::string error;
    const char* src = std::getenv("OMD_SOURCE_DIR");
    ASSERT_TRUE(src);
    ASSERT_TRUE(loadDataSet(std::string(src) + "/tools/camsim/data/demo.json", time(nullptr), d, error)) << error;
    int pppp = 0, iotc = 0, offline = 0, panTilt = 0, asleep = 0;
    for (const CameraConfig& c : d.cameras) {
        (c.iotc ? iotc : pppp)++;
        if (c.iotc) { EXPECT_EQ(c.id.size(), 20u) << c.id; }
        offline += !c.online;
        panTilt += c.panTilt;
        asleep += c.asleep;
        // Every camera in the demo set has a 15-character password, and every iotc camera has a
        // 20-character id.
        EXPECT_EQ(c.password.size(), 15u) << c.id;
    }
    EXPECT_GE(pppp, 2);
    EXPECT_GE(iotc, 2);
    EXPECT_EQ(offline, 1);
    EXPECT_GE(panTilt, 1);
    EXPECT_GE(asleep, 1);
}
