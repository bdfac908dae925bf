// The purchase-tip days and the cloud download list: file bytes per signed-in user, states,
// enciphered texts and damaged files. Enciphered values from the openssl tool (see
// test_dat_codings.cpp).
#include "services/stores/CloudStorageStores.h"

#include "services/session/VQUserInfoMgr.h"

#include "StoreTestSupport.h"

namespace {

// Signs in user 42, whose id picks both files' paths.
class CloudStorageStoresTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        STRU_VQ_USER_INFO user;
        user.userid = 42;
        CVQUserInfoMgr::GetInstance()->SetVQUserInfo(user);
    }
    // One download entry with a fixed camera, pin and path; the end time is the start plus 60.
    static STRU_CLOUDSTORAGEDOWNLOAD_CACHE download(uint start, uint state) {
        STRU_CLOUDSTORAGEDOWNLOAD_CACHE cache;
        cache.key.cameraId = "ABCD-123456-WXYZK";
        cache.key.startTime = start;
        cache.key.endTime = start + 60;
        cache.state = state;
        cache.pinCode = "1234";
        cache.filePath = "/home/u/clip.mp4";
        cache.duration = 60;
        return cache;
    }
};

// The tip file holds version 0, count 1, the camera string "CAM1", and four bytes for the stored
// date. A tip is needed unless the stored date is today.
TEST_F(CloudStorageStoresTest, TipDayFileBytesAndOncePerDay) {
    {
        CCloudStorageLastTipBuyMgr store;
        store.LoadUser();
        EXPECT_TRUE(store.IsNeedTipToday("CAM1")) << "no date stored";
        store.SetLastTipDate("CAM1", QDate(2024, 1, 2));
    }
    EXPECT_BYTES(hex("00000000 01000000 04000000 43414d31 988a2500"), readFile(GetCloudStorageLastTipBuyPath(42)));

    CCloudStorageLastTipBuyMgr store;
    ASSERT_TRUE(store.LoadUser());
    QDate date;
    ASSERT_TRUE(store.GetLastTipDate("CAM1", &date));
    EXPECT_EQ(date, QDate(2024, 1, 2));
    EXPECT_TRUE(store.IsNeedTipToday("CAM1"));

    store.SetLastTipDate("CAM1", QDate::currentDate());
    EXPECT_FALSE(store.IsNeedTipToday("CAM1"));
    store.SetLastTipDate("CAM1", QDate::currentDate().addDays(-1));
    EXPECT_TRUE(store.IsNeedTipToday("CAM1")) << "the day after the stored one";
}

// Nothing is read before LoadUser. A count of 2 with only one complete entry fails the load,
// leaves the store empty and deletes the file.
TEST_F(CloudStorageStoresTest, TipStoreStartsEmptyUntilLoadedAndDropsDamagedFiles) {
    writeFile(GetCloudStorageLastTipBuyPath(42), hex("00000000 01000000 04000000 43414d31 988a2500"));
    CCloudStorageLastTipBuyMgr store;
    EXPECT_FALSE(store.GetLastTipDate("CAM1", nullptr)) << "nothing is read before LoadUser";

    writeFile(GetCloudStorageLastTipBuyPath(42), hex("00000000 02000000 04000000 43414d31 988a2500 04000000"));
    EXPECT_FALSE(store.LoadUser());
    EXPECT_FALSE(store.GetLastTipDate("CAM1", nullptr)) << "a partly read file leaves nothing";
    EXPECT_FALSE(exists(GetCloudStorageLastTipBuyPath(42)));
}

// Camera id, pin and file path are stored enciphered, so no clear text appears. The file is
// created 0600 inside a 0700 user folder.
TEST_F(CloudStorageStoresTest, DownloadFileBytesStatesAndNoClearText) {
    const CloudStorageDownloadList list = {download(1000, 0), download(2000, 1), download(3000, 2),
                                           download(4000, 3)};
    ASSERT_TRUE(SaveCloudStorageDownloadInfo(list));
    const QString path = GetCloudStorageDownloadInfoPath(42);
    const QByteArray file = readFile(path);

    const QByteArray id = datString("uKnvJfWeVdlMM1UzUXXuuOGEvfsg8cmu");
    const QByteArray pin = datString("fPPsIvSmAvk=");
    const QByteArray clip = datString("o6Ps2+mCJ2qYh+JkIJ9R8Q==");
    QByteArray expected = hex("00000000 04000000");
    // Entries are written in list order. State 1 is written as 0, while 0, 2 and 3 stay as they
    // are.
    for (const auto& r : std::vector<std::pair<uint, uint>>{{1000, 0}, {2000, 0}, {3000, 2}, {4000, 3}})
        expected += id + le32(int(r.first)) + le32(int(r.first + 60)) + le32(int(r.second)) + pin + clip + le32(60);
    EXPECT_BYTES(expected, file);
    for (const char* clear : {"ABCD", "1234", "clip"}) EXPECT_FALSE(file.contains(clear)) << clear;
    EXPECT_EQ(mode(path), 0600u);
    EXPECT_EQ(mode(GetUserDirPath(42)), 0700u);

    // Loading appends to what the list already holds, so the pre-filled entry stays first.
    CloudStorageDownloadList read = {download(1, 2)};
    ASSERT_TRUE(LoadCloudStorageDownloadInfo(read));
    ASSERT_EQ(read.size(), 5u) << "appended after what the list held";
    read.pop_front();
    std::vector<uint> states;
    for (const auto& cache : read) {
        states.push_back(cache.state);
        EXPECT_EQ(cache.key.cameraId, "ABCD-123456-WXYZK");
        EXPECT_EQ(cache.pinCode, "1234");
        EXPECT_EQ(cache.filePath, "/home/u/clip.mp4");
        EXPECT_EQ(cache.duration, 60u);
    }
    EXPECT_EQ(states, (std::vector<uint>{0, 0, 2, 3})) << "a running download comes back waiting";
    // Key equality looks only at the key fields, so a different state still matches and another
    // start time does not.
    EXPECT_TRUE(read.front().key == download(1000, 3).key);
    EXPECT_FALSE(read.front().key == download(2000, 0).key);
}

// Cutting 1, 4 or 20 bytes fails the load, empties the whole list and deletes the file. A missing
// file also fails the load but leaves the list untouched.
TEST_F(CloudStorageStoresTest, DamagedDownloadFileEmptiesTheListAndIsDeleted) {
    ASSERT_TRUE(SaveCloudStorageDownloadInfo({download(1000, 2)}));
    const QByteArray good = readFile(GetCloudStorageDownloadInfoPath(42));
    for (int cut : {1, 4, 20}) {
        writeFile(GetCloudStorageDownloadInfoPath(42), good.left(good.size() - cut));
        CloudStorageDownloadList list = {download(1, 2)};
        EXPECT_FALSE(LoadCloudStorageDownloadInfo(list)) << cut;
        EXPECT_TRUE(list.empty()) << cut;
        EXPECT_FALSE(exists(GetCloudStorageDownloadInfoPath(42))) << cut;
    }
    CloudStorageDownloadList list = {download(1, 2)};
    EXPECT_FALSE(LoadCloudStorageDownloadInfo(list)) << "missing file";
    EXPECT_EQ(list.size(), 1u) << "a missing file leaves the list alone";
}

}  // namespace
