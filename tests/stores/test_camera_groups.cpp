// The camera group store: file bytes per signed-in user, ids, creation order, filters and the
// renumbering of creation serials.
#include "services/stores/CameraGroupMgr.h"

#include "services/session/VQUserInfoMgr.h"

#include "StoreTestSupport.h"

namespace {

// Signs in user 42 before each test; the store's file path depends on the signed-in user's id.
class CameraGroupsTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        signIn(42);
    }
    static void signIn(qint64 uid) {
        STRU_VQ_USER_INFO user;
        user.userid = uid;
        CVQUserInfoMgr::GetInstance()->SetVQUserInfo(user);
    }
    static QStringList names(const QList<STRU_CAMERA_GROUP>& groups) {
        QStringList list;
        for (const STRU_CAMERA_GROUP& g : groups) list << g.name;
        return list;
    }
    // One group in the file: int32 id, name string, int32 grid, int32 creation serial and int32
    // camera count, then an int32 index and a name string for each camera.
    static QByteArray group(int id, const char* name, int grid, int serial,
                            const std::vector<std::pair<int, const char*>>& cameras) {
        QByteArray bytes = le32(id) + datString(name) + le32(grid) + le32(serial) + le32(int(cameras.size()));
        for (const auto& c : cameras) bytes += le32(c.first) + datString(c.second);
        return bytes;
    }
};

// AddGroup returns the new id and saves at once. Cameras are written in index order, so
// {1,CAM2},{0,CAM1} comes out with CAM1 first. Serials follow creation order, so after two groups
// the next serial is 2.
TEST_F(CameraGroupsTest, FileBytesAndReadBackForTheSignedInUser) {
    {
        CCameraGroupMgr store;
        EXPECT_EQ(store.AddGroup("Front", 0, {{1, "CAM2"}, {0, "CAM1"}}), 0);
        EXPECT_EQ(store.AddGroup("Back", 1, {{8, "CAM3"}}), 1);
    }
    const QByteArray expected = hex("00000000 02000000") + group(0, "Front", 0, 0, {{0, "CAM1"}, {1, "CAM2"}}) +
                                group(1, "Back", 1, 1, {{8, "CAM3"}});
    EXPECT_BYTES(expected, readFile(GetCameraGroupsPath(42)));
    EXPECT_BYTES(hex("00000000 05000000 46726f6e74 00000000 00000000 01000000 00000000 01000000 78"),
                 group(0, "Front", 0, 0, {{0, "x"}}));

    CCameraGroupMgr fresh;
    fresh.LoadUserGroups();
    EXPECT_EQ(fresh.GetGroupCount(), 2);
    const STRU_CAMERA_GROUP front = fresh.GetGroup(0);
    EXPECT_EQ(front.name, "Front");
    EXPECT_EQ(front.cameras, (std::map<int, QString>{{0, "CAM1"}, {1, "CAM2"}}));
    EXPECT_EQ(fresh.GetGroup(1).gridType, 1);
    EXPECT_EQ(fresh.NextSerial(), 2);

    // After switching to user 43, loading reads that user's file. Adding a group writes that file
    // and leaves user 42's bytes unchanged.
    signIn(43);
    fresh.LoadUserGroups();
    EXPECT_EQ(fresh.GetGroupCount(), 0) << "another user, another file";
    fresh.AddGroup("Other", 0, {});
    EXPECT_TRUE(exists(GetCameraGroupsPath(43)));
    EXPECT_BYTES(expected, readFile(GetCameraGroupsPath(42)));
}

// Deleting id 2 frees it for the next AddGroup, but listing follows creation serials, so "new"
// comes last. An unknown id gives a group with id -1, an empty name and no cameras.
TEST_F(CameraGroupsTest, FreeIdsAreReusedButCreationOrderLists) {
    CCameraGroupMgr store;
    for (const char* name : {"g0", "g1", "g2", "g3"}) store.AddGroup(name, 0, {});
    store.DeleteGroup(2);
    EXPECT_EQ(store.AddGroup("new", 0, {}), 2);
    QList<STRU_CAMERA_GROUP> all;
    store.GetGroupsByName(QString(), &all);
    EXPECT_EQ(names(all), (QStringList{"g0", "g1", "g3", "new"}));

    const STRU_CAMERA_GROUP none = store.GetGroup(7);
    EXPECT_EQ(none.id, -1);
    EXPECT_TRUE(none.name.isEmpty() && none.cameras.empty());
}

// A case-insensitive substring match, so "c a m" does not match. Results are appended, so the
// second query adds 5 to the earlier 3.
TEST_F(CameraGroupsTest, NameFilterIgnoresCase) {
    CCameraGroupMgr store;
    for (const char* name : {"Camera", "Garden", "MYCAM", "webcam", "c a m"}) store.AddGroup(name, 0, {});
    QList<STRU_CAMERA_GROUP> found;
    store.GetGroupsByName("cam", &found);
    EXPECT_EQ(names(found), (QStringList{"Camera", "MYCAM", "webcam"}));
    store.GetGroupsByName("", &found);
    EXPECT_EQ(found.size(), 3 + 5) << "appends";
}

// Each camera name maps to (id, group name) in creation order. "third" reuses id 0 but was created
// last, so for B it follows "second".
TEST_F(CameraGroupsTest, CamerasListTheirGroupsInCreationOrder) {
    CCameraGroupMgr store;
    store.AddGroup("first", 0, {{0, "A"}, {1, "B"}});
    store.AddGroup("second", 0, {{0, "B"}});
    store.DeleteGroup(0);
    store.AddGroup("third", 1, {{3, "B"}, {4, "A"}});  // gets id 0, created last
    std::map<QString, QList<QPair<int, QString>>> map;
    store.GetGroupsOfCameras(&map);
    EXPECT_EQ(map["B"], (QList<QPair<int, QString>>{{1, "second"}, {0, "third"}}));
    EXPECT_EQ(map["A"], (QList<QPair<int, QString>>{{0, "third"}}));
}

// A serial of one billion triggers renumbering of every serial to 0..n-1 in creation order, and
// the file is rewritten: "early" (5) becomes 0 and "late" becomes 1. A largest serial of 999999999
// is left as it is.
TEST_F(CameraGroupsTest, SerialsAreRenumberedPastOneBillion) {
    writeFile(GetCameraGroupsPath(42), hex("00000000 02000000") + group(0, "late", 0, 1000000000, {}) +
                                           group(1, "early", 0, 5, {}));
    CCameraGroupMgr store;
    store.LoadUserGroups();
    EXPECT_EQ(store.NextSerial(), 2);
    EXPECT_EQ(store.GetGroup(1).creationSerial, 0);
    EXPECT_EQ(store.GetGroup(0).creationSerial, 1);
    EXPECT_BYTES(hex("00000000 02000000") + group(0, "late", 0, 1, {}) + group(1, "early", 0, 0, {}),
                 readFile(GetCameraGroupsPath(42)));

    writeFile(GetCameraGroupsPath(42), hex("00000000 01000000") + group(0, "g", 0, 999999999, {}));
    CCameraGroupMgr below;
    below.LoadUserGroups();
    EXPECT_EQ(below.NextSerial(), 1000000000) << "at the limit nothing is renumbered";
    EXPECT_EQ(below.GetGroup(0).creationSerial, 999999999);
    EXPECT_EQ(below.AddGroup("next", 0, {}), 1);
    EXPECT_EQ(below.NextSerial(), 2) << "the new serial 1000000000 pushed the next one past the limit";
    QList<STRU_CAMERA_GROUP> all;
    below.GetGroupsByName("", &all);
    EXPECT_EQ(names(all), (QStringList{"g", "next"}));
}

// Modify and delete with an unknown id write nothing, so the removed file stays absent. Modifying
// a known group saves it and keeps its creation serial.
TEST_F(CameraGroupsTest, UnknownIdsChangeNothingAndWriteNothing) {
    CCameraGroupMgr store;
    store.AddGroup("g", 0, {{0, "A"}});
    QFile::remove(GetCameraGroupsPath(42));
    store.ModifyGroup(5, "x", 1, {});
    store.DeleteGroup(5);
    EXPECT_FALSE(exists(GetCameraGroupsPath(42)));
    store.ModifyGroup(0, "renamed", 1, {{2, "B"}});
    CCameraGroupMgr fresh;
    fresh.LoadUserGroups();
    const STRU_CAMERA_GROUP g = fresh.GetGroup(0);
    EXPECT_EQ(g.name, "renamed");
    EXPECT_EQ(g.gridType, 1);
    EXPECT_EQ(g.creationSerial, 0);
    EXPECT_EQ(g.cameras, (std::map<int, QString>{{2, "B"}}));
}

// Cases: one byte short, a cut at 30 bytes, version 1, and a camera count of -1 after the first 17
// bytes of a group. Each is rejected, leaves no groups and deletes the file.
TEST_F(CameraGroupsTest, DamagedFilesAreDeletedAndTheUserStartsWithoutGroups) {
    const QByteArray good = hex("00000000 02000000") + group(0, "a", 0, 0, {{0, "A"}}) + group(1, "b", 0, 1, {});
    for (const QByteArray& bytes : {good.left(good.size() - 1), good.left(30), hex("01000000 00000000"),
                                    hex("00000000 01000000") + group(0, "a", 0, 0, {}).left(17) + hex("ffffffff")}) {
        writeFile(GetCameraGroupsPath(42), bytes);
        CCameraGroupMgr store;
        store.LoadUserGroups();
        EXPECT_EQ(store.GetGroupCount(), 0) << toHex(bytes);
        EXPECT_FALSE(exists(GetCameraGroupsPath(42))) << toHex(bytes);
    }
}

}  // namespace
