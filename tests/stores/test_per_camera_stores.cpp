// The three per-camera stores: file bytes, reading back in a fresh store, and their rules.
#include "services/stores/PerCameraStores.h"

#include "StoreTestSupport.h"

namespace {

class PerCameraStoresTest : public StoreTest {};

// Two records as the TNP store writes them. After the version and count 2, each camera's id, did,
// license and init follow as counted strings.
const char kTnpFile[] =
    "00000000 02000000"
    "04000000 43414d31 02000000 4431 02000000 4c31 02000000 4931"   // CAM1 D1 L1 I1
    "04000000 43414d32 02000000 4432 02000000 4c32 02000000 4932";  // CAM2 D2 L2 I2

// CAM2 is set before CAM1, yet CAM1 is written first, so records are kept in id order. The file is
// written owner-only.
TEST_F(PerCameraStoresTest, TnpInfoFileBytesAndReadBack) {
    {
        CCameraTnpInfoMgr store;
        store.SetTnpInfo("CAM2", "D2", "L2", "I2");
        store.SetTnpInfo("CAM1", "D1", "L1", "I1");
    }
    EXPECT_BYTES(hex(kTnpFile), readFile(GetCameraTnpInfoPath()));
    EXPECT_EQ(mode(GetCameraTnpInfoPath()), 0600u) << "holds the P2P license keys";

    // The file is rewritten from the constant, so the read-back half reads known bytes even if the
    // write half failed.
    writeFile(GetCameraTnpInfoPath(), hex(kTnpFile));
    CCameraTnpInfoMgr fresh;
    ASSERT_TRUE(fresh.Load());
    QString did, license, init;
    ASSERT_TRUE(fresh.GetTnpInfo("CAM1", &did, &license, &init));
    EXPECT_EQ(did + license + init, "D1L1I1");
    ASSERT_TRUE(fresh.GetTnpInfo("CAM2", &did, &license, &init));
    EXPECT_EQ(did + license + init, "D2L2I2");
    EXPECT_FALSE(fresh.HasTnpInfo("cam1")) << "ids compare case-sensitively";
}

// UpdateTnpInfo and RemoveTnpInfo on an id with no entry change nothing and write no file. Once
// the entry exists, Update replaces all three values and writes, and Remove leaves a zero count.
TEST_F(PerCameraStoresTest, TnpUpdateAndRemoveTouchOnlyExistingEntries) {
    CCameraTnpInfoMgr store;
    store.UpdateTnpInfo("CAM1", "D", "L", "I");
    store.RemoveTnpInfo("CAM1");
    EXPECT_FALSE(store.HasTnpInfo("CAM1"));
    EXPECT_FALSE(exists(GetCameraTnpInfoPath())) << "nothing inserted, nothing written";

    store.SetTnpInfo("CAM1", "D", "L", "I");
    store.UpdateTnpInfo("CAM1", "D9", "L9", "I9");
    CCameraTnpInfoMgr fresh;
    ASSERT_TRUE(fresh.Load());
    QString did;
    // Null output pointers are accepted for values the caller does not need.
    ASSERT_TRUE(fresh.GetTnpInfo("CAM1", &did, nullptr, nullptr));
    EXPECT_EQ(did, "D9");

    store.RemoveTnpInfo("CAM1");
    EXPECT_BYTES(hex("00000000 00000000"), readFile(GetCameraTnpInfoPath()));
}

// Ids compare case-sensitively, so b and B are two entries. B (0x42) is written before b (0x62).
// Each record is the id as a counted string followed by the resolution as a 32-bit value.
TEST_F(PerCameraStoresTest, ResolutionFileBytesCaseSensitiveIdsAndReadBack) {
    {
        CVideoResolutionMgr store;
        store.SetResolution("b", 2);
        store.SetResolution("B", 1);
    }
    const QByteArray expected = hex("00000000 02000000 01000000 42 01000000 01000000 62 02000000");
    EXPECT_BYTES(expected, readFile(GetVideoResolutionPath()));

    CVideoResolutionMgr fresh;
    ASSERT_TRUE(fresh.Load());
    int b = 0, B = 0;
    ASSERT_TRUE(fresh.GetResolution("b", &b));
    ASSERT_TRUE(fresh.GetResolution("B", &B));
    EXPECT_EQ(b, 2);
    EXPECT_EQ(B, 1);
    EXPECT_FALSE(fresh.GetResolution("c", &b));
}

// An error record is the id, the count as 32 bits, then the time as a 64-bit little-endian value.
// Unlike the TNP store, RemoveErrorInfo rewrites the file even for an unknown id, which recreates
// it here after it was deleted.
TEST_F(PerCameraStoresTest, PinErrorFileBytesAndRemoveAlwaysRewrites) {
    CPinCodeErrorCountMgr store;
    store.SetErrorInfo("c", 3, Q_INT64_C(1700000000123));
    const QByteArray expected = hex("00000000 01000000 01000000 63 03000000 7b68e5cf8b010000");
    EXPECT_BYTES(expected, readFile(GetPinCodeErrorCountPath()));

    CPinCodeErrorCountMgr fresh;
    ASSERT_TRUE(fresh.Load());
    int count = 0;
    qint64 when = 0;
    ASSERT_TRUE(fresh.GetErrorInfo("c", &count, &when));
    EXPECT_EQ(count, 3);
    EXPECT_EQ(when, Q_INT64_C(1700000000123));

    QFile::remove(GetPinCodeErrorCountPath());
    store.RemoveErrorInfo("no such camera");
    EXPECT_BYTES(expected, readFile(GetPinCodeErrorCountPath())) << "rewritten although nothing was removed";
    store.RemoveErrorInfo("c");
    EXPECT_BYTES(hex("00000000 00000000"), readFile(GetPinCodeErrorCountPath()));
}

// A load that fails anywhere deletes the file and leaves the store empty, even when earlier
// records were complete. Cutting the second record loses the first as well. resolution.left(12)
// ends right after the first id's count, before its byte.
TEST_F(PerCameraStoresTest, DamagedFilesAreDeletedAndTheStoreStartsEmpty) {
    const QByteArray resolution = hex("00000000 02000000 01000000 41 01000000 01000000 42 02000000");
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const std::vector<Case> table = {
        {"version 1", hex("01000000 00000000")},
        {"cut inside the second record", resolution.left(resolution.size() - 1)},
        {"cut inside the first record", resolution.left(12)},
        {"text over the limit", hex("00000000 01000000 214e0000")},
    };
    for (const Case& c : table) {
        writeFile(GetVideoResolutionPath(), c.bytes);
        CVideoResolutionMgr store;
        EXPECT_FALSE(store.Load()) << c.name;
        int value = 0;
        EXPECT_FALSE(store.GetResolution("A", &value)) << c.name << ": a partly read file leaves nothing";
        EXPECT_FALSE(exists(GetVideoResolutionPath())) << c.name;
    }
    CVideoResolutionMgr store;
    EXPECT_FALSE(store.Load()) << "missing file";

    // Every store shares the rule.
    writeFile(GetCameraTnpInfoPath(), hex(kTnpFile).left(20));
    CCameraTnpInfoMgr tnp;
    EXPECT_FALSE(tnp.Load());
    EXPECT_FALSE(tnp.HasTnpInfo("CAM1"));
    EXPECT_FALSE(exists(GetCameraTnpInfoPath()));
    // The pin record stops four bytes into its eight-byte time.
    writeFile(GetPinCodeErrorCountPath(), hex("00000000 01000000 01000000 63 03000000 7b68e5cf"));
    CPinCodeErrorCountMgr pin;
    EXPECT_FALSE(pin.Load());
    EXPECT_FALSE(exists(GetPinCodeErrorCountPath()));
}

// Two records share id A. The first value, 1, is kept, and the second does not overwrite it.
TEST_F(PerCameraStoresTest, TheFirstOfTwoRecordsWithOneIdStays) {
    writeFile(GetVideoResolutionPath(), hex("00000000 02000000 01000000 41 01000000 01000000 41 02000000"));
    CVideoResolutionMgr store;
    ASSERT_TRUE(store.Load());
    int value = 0;
    ASSERT_TRUE(store.GetResolution("A", &value));
    EXPECT_EQ(value, 1);
}

}  // namespace
