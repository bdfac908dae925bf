// The last-frame store: index bytes, entries dropped with their images, and clean-up that
// never leaves the user's image folder.
#include "services/stores/LastFramesMgr.h"

#include "StoreTestSupport.h"

namespace {

// The user id every test stores frames under. The index and image paths come from it through the
// Get…Path functions.
const qint64 kUid = 42;

// image and thumb create placeholder files where the store would look for that camera id, so the
// tests can later see which files the store deleted. record builds one index entry as two counted
// strings: the id, then the image path.
class LastFramesTest : public StoreTest {
protected:
    QString image(const QString& id) {
        const QString path = GetLastFrameImagePath(kUid, id);
        writeFile(path, "png");
        return path;
    }
    QString thumb(const QString& id) {
        const QString path = GetLastFrameThumbPath(kUid, id);
        writeFile(path, "png");
        return path;
    }
    static QByteArray record(const QByteArray& id, const QByteArray& path) { return datString(id) + datString(path); }
};

// SetFramePath is called for B before A, yet the index lists A first, so entries are written in id
// order. A store loaded for another user finds no index, and its lookups fail.
TEST_F(LastFramesTest, IndexBytesAndReadBackForTheUser) {
    const QString a = image("A"), b = image("B");
    {
        CLastFramesMgr store;
        store.LoadUser(kUid);
        store.SetFramePath("B", b);
        store.SetFramePath("A", a);
    }
    const QByteArray expected = hex("00000000 02000000") + record("A", a.toUtf8()) + record("B", b.toUtf8());
    EXPECT_BYTES(expected, readFile(GetLastFramesDatPath(kUid)));

    CLastFramesMgr fresh;
    ASSERT_TRUE(fresh.LoadUser(kUid));
    EXPECT_EQ(fresh.GetUserId(), kUid);
    QString path;
    ASSERT_TRUE(fresh.GetFramePath("A", &path));
    EXPECT_EQ(path, a);

    CLastFramesMgr other;
    EXPECT_FALSE(other.LoadUser(7)) << "another user has no index";
    EXPECT_FALSE(other.GetFramePath("A", &path));
}

// Loading checks each entry's image on disk. B's image was deleted, so B is dropped and the index
// is rewritten with one entry.
TEST_F(LastFramesTest, EntriesWhoseImageIsGoneAreDroppedAndTheIndexRewritten) {
    const QString a = image("A"), b = image("B");
    writeFile(GetLastFramesDatPath(kUid), hex("00000000 02000000") + record("A", a.toUtf8()) + record("B", b.toUtf8()));
    QFile::remove(b);

    CLastFramesMgr store;
    ASSERT_TRUE(store.LoadUser(kUid));
    QString path;
    EXPECT_FALSE(store.GetFramePath("B", &path));
    EXPECT_BYTES(hex("00000000 01000000") + record("A", a.toUtf8()), readFile(GetLastFramesDatPath(kUid)));

    // The same on lookup.
    QFile::remove(a);
    // A lookup applies the same check. A's image is gone, so the lookup fails and the index is
    // rewritten with a zero count.
    EXPECT_FALSE(store.GetFramePath("A", &path));
    EXPECT_BYTES(hex("00000000 00000000"), readFile(GetLastFramesDatPath(kUid)));
}

// The thumbnail path inserts _tumb before the last suffix of the file name: cam.1.png gives
// cam.1_tumb.png. A name with no suffix, noext, gets _tumb.png appended, even though its folder
// x.y contains a dot. GetThumbPath returns false until that file exists.
TEST_F(LastFramesTest, ThumbnailReplacesOnlyTheLastSuffix) {
    const QString folder = GetDataRootPath() + "x.y/";
    QDir().mkpath(folder);
    writeFile(folder + "cam.1.png", "png");
    writeFile(folder + "noext", "png");
    CLastFramesMgr store;
    store.LoadUser(kUid);
    store.SetFramePath("A", folder + "cam.1.png");
    store.SetFramePath("B", folder + "noext");

    QString path;
    EXPECT_FALSE(store.GetThumbPath("A", &path)) << "no thumbnail yet";
    writeFile(folder + "cam.1_tumb.png", "png");
    ASSERT_TRUE(store.GetThumbPath("A", &path));
    EXPECT_EQ(path, folder + "cam.1_tumb.png");

    writeFile(folder + "noext_tumb.png", "png");
    ASSERT_TRUE(store.GetThumbPath("B", &path)) << "a dot in a folder name is not a suffix";
    EXPECT_EQ(path, folder + "noext_tumb.png");
}

// Setting the identical path again writes nothing, so the deleted index does not come back. A
// different path writes it again.
TEST_F(LastFramesTest, SettingTheSamePathTwiceWritesOnce) {
    const QString a = image("A");
    CLastFramesMgr store;
    store.LoadUser(kUid);
    store.SetFramePath("A", a);
    QFile::remove(GetLastFramesDatPath(kUid));
    store.SetFramePath("A", a);
    EXPECT_FALSE(exists(GetLastFramesDatPath(kUid)));
    store.SetFramePath("A", image("A2"));
    EXPECT_TRUE(exists(GetLastFramesDatPath(kUid)));
}

// RemoveFramesExcept keeps only the listed ids. It deletes the other ids' images and thumbnails
// and rewrites the index, and an empty list clears everything. RemoveFrame does the same for one
// id.
TEST_F(LastFramesTest, RemoveFramesExceptDeletesPicturesOfCamerasThatLeft) {
    const QString a = image("A"), b = image("B"), c = image("C");
    const QString ta = thumb("A"), tb = thumb("B"), tc = thumb("C");
    CLastFramesMgr store;
    store.LoadUser(kUid);
    for (const auto& e : {std::make_pair("A", a), std::make_pair("B", b), std::make_pair("C", c)})
        store.SetFramePath(e.first, e.second);

    store.RemoveFramesExcept({"B"});
    EXPECT_FALSE(exists(a) || exists(ta) || exists(c) || exists(tc));
    EXPECT_TRUE(exists(b) && exists(tb));
    EXPECT_BYTES(hex("00000000 01000000") + record("B", b.toUtf8()), readFile(GetLastFramesDatPath(kUid)));

    store.RemoveFramesExcept({});
    EXPECT_FALSE(exists(b) || exists(tb));
    EXPECT_BYTES(hex("00000000 00000000"), readFile(GetLastFramesDatPath(kUid)));

    const QString d = image("D");
    const QString td = thumb("D");
    store.SetFramePath("D", d);
    store.RemoveFrame("D");
    EXPECT_FALSE(exists(d) || exists(td));
}

TEST_F(LastFramesTest, CleanUpNeverDeletesOutsideTheImageFolder) {
    // An index that names files elsewhere (edited by hand or by another program), and a camera
    // id that would climb out of the folder if it were used as a file name.
    const QString outside = GetDataRootPath() + "precious.png";
    const QString sibling = QFileInfo(GetLastFramesDatPath(kUid)).absolutePath() + "/lastframes.png";
    writeFile(outside, "keep");
    writeFile(sibling, "keep");
    const QString climbing = "../../../../precious";
    writeFile(GetDataRootPath() + "precious_tumb.png", "keep");
    // Three entries point out of the image folder: A names an absolute path elsewhere, B steps up
    // with .. to a file beside the index, and the climbing id's thumbnail name would land on
    // precious_tumb.png.
    writeFile(GetLastFramesDatPath(kUid),
              hex("00000000 03000000") + record("A", outside.toUtf8()) +
                  record("B", (QFileInfo(GetLastFrameImagePath(kUid, "B")).absolutePath() + "/../lastframes.png").toUtf8()) +
                  record(climbing.toUtf8(), outside.toUtf8()));

    CLastFramesMgr store;
    ASSERT_TRUE(store.LoadUser(kUid));
    // Clean-up still drops all three entries and writes a zero count, but each of those outside
    // files keeps its content.
    store.RemoveFramesExcept({});
    EXPECT_EQ(readFile(outside), QByteArray("keep"));
    EXPECT_EQ(readFile(sibling), QByteArray("keep"));
    EXPECT_EQ(readFile(GetDataRootPath() + "precious_tumb.png"), QByteArray("keep"));
    QString path;
    EXPECT_FALSE(store.GetFramePath("A", &path)) << "the entries themselves are gone";
    EXPECT_BYTES(hex("00000000 00000000"), readFile(GetLastFramesDatPath(kUid)));
}

// A truncated index fails the load and is deleted, as every damaged .dat file is. The image it
// named stays.
TEST_F(LastFramesTest, DamagedIndexIsDeleted) {
    const QString a = image("A");
    const QByteArray full = hex("00000000 01000000") + record("A", a.toUtf8());
    writeFile(GetLastFramesDatPath(kUid), full.left(full.size() - 3));
    CLastFramesMgr store;
    EXPECT_FALSE(store.LoadUser(kUid));
    EXPECT_FALSE(exists(GetLastFramesDatPath(kUid)));
    EXPECT_TRUE(exists(a)) << "images stay; only the index goes";
}

}  // namespace
