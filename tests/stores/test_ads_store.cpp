// The advertisement store: slots, show times, image files and their suffixes, ADS.dat bytes,
// clean-up at load, and deletions that stay inside the image folder.
#include "services/stores/ADSDataMgr.h"

#include "shell/interface/IUIMain.h"
#include "tests/support/FakeMainWindow.h"
#include "tests/support/PictureBomb.h"
#include "tests/support/PlainPicture.h"
#include "tests/support/PictureBombs.h"

#include "StoreTestSupport.h"

#include <QApplication>
#include <QDateTime>
#include <QImage>
#include <QWidget>

#include <vector>

namespace {

// Start and expiry strings for ad(): kPast to kFuture is inside the show time, kPast to kPast has
// already expired, and kFuture to kFuture has not started yet.
const char kPast[] = "2000-01-01 00:00:00";
const char kFuture[] = "2999-12-31 23:59:59";

// A small picture that decodes, for the cases where a store must re-encode an image; the JPEG test
// checks that its 4x3 size survives.
QByteArray pngBytes() { return omdtest::PlainPicture(QSize(4, 3), Qt::red); }

// Builds an advertisement for one slot that is inside its show time by default. The click URL is
// derived from the id, so id 3 gives "...click?id=3". The local image path is left empty.
STRU_ADS_INFO ad(qint64 id, int slot, const QString& imgUrl, const char* start = kPast, const char* expire = kFuture) {
    STRU_ADS_INFO info;
    info.id = id;
    info.position = slot;
    info.imgUrl = imgUrl;
    info.adsUrl = "https://ads.example/click?id=" + QString::number(id);
    info.startDate = start;
    info.expireDate = expire;
    return info;
}

// The byte form of one record that the tests expect in ADS.dat: int64 id and int32 position, then
// five length-prefixed strings with the local image path last. For example, id 0x0102030405060708
// in slot 2 begins 08 07 06 05 04 03 02 01 02 00 00 00.
QByteArray record(const STRU_ADS_INFO& a) {
    QByteArray bytes = le64(a.id) + le32(a.position);
    for (const QString& s : {a.imgUrl, a.adsUrl, a.startDate, a.expireDate, a.localImagePath}) bytes += datString(s);
    return bytes;
}

// A main window that records which advertisements it was told to show.
class FakeMainWindow : public omdtest::FakeMainWindow, public omdtest::FakeMainUi {
public:
    // Registered as IUIMain, so the show list's notifications reach the two overrides below and
    // are recorded.
    explicit FakeMainWindow(std::vector<int>* shown) : omdtest::FakeMainUi(this), m_shown(shown) {
        Add<IUIMain>(this);
    }
    // Records the slot number each call stands for: 0 for the title advertisement and 2 for the
    // one after login. Slot 1 has no such call, so storing it records nothing.
    void ShowMainTitleAd() override { m_shown->push_back(0); }
    void ShowAdOnceAfterLogin() override { m_shown->push_back(2); }

private:
    // Not owned; it points at the fixture's notified vector, which outlives this window.
    std::vector<int>* m_shown;
};

// Installs the fake window as the global main window for each test and clears it afterwards,
// because the window is destroyed with the fixture.
class ADSStoreTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        g_pMainWindow = &window;
    }
    void TearDown() override { g_pMainWindow = nullptr; }
    CADSShowMgr show;
    std::vector<int> notified;
    // Declared after notified, so the vector it records into is constructed first.
    FakeMainWindow window{&notified};
};

// Only position codes 2, 3 and 5 are supported, and they map to slots 0, 1 and 2. Valid slot
// indices are exactly 0 to 2.
TEST_F(ADSStoreTest, PositionCodesAndSlots) {
    struct Case {
        int code;
        bool supported;
        int slot;
    };
    for (const Case& c : std::vector<Case>{{1, false, 0}, {2, true, 0}, {3, true, 1}, {4, false, 0}, {5, true, 2},
                                           {6, false, 0}}) {
        EXPECT_EQ(IsADSPositionSupported(c.code), c.supported) << c.code;
        if (c.supported) { EXPECT_EQ(ADSPositionToIndex(c.code), c.slot) << c.code; }
    }
    EXPECT_TRUE(IsADSIndexValid(0) && IsADSIndexValid(2));
    EXPECT_FALSE(IsADSIndexValid(-1) || IsADSIndexValid(3));
}

// Both ends of the show time are inclusive. A start that cannot be parsed, or an empty expiry,
// puts the advertisement out of its show time. The start string here is taken before the call, so
// it is never later than the check.
TEST_F(ADSStoreTest, ShowTimeIncludesItsEndsAndRejectsUnreadableDates) {
    const QString now = QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss");
    EXPECT_TRUE(IsADSInShowTime(kPast, kFuture));
    EXPECT_TRUE(IsADSInShowTime(now, kFuture)) << "a start of this very second counts";
    EXPECT_FALSE(IsADSInShowTime(kFuture, kFuture));
    EXPECT_FALSE(IsADSInShowTime(kPast, kPast));
    EXPECT_FALSE(IsADSInShowTime("tomorrow", kFuture));
    EXPECT_FALSE(IsADSInShowTime(kPast, ""));
}

// The suffix is taken from the URL's path, lower-cased, with the query and fragment ignored. Only
// png, jpg, jpeg, gif and bmp are accepted. A suffix that appears only in the query,
// percent-encoded slashes, no suffix at all, or an empty URL each give "".
TEST_F(ADSStoreTest, ImageSuffixComesFromAShortListOfImageTypes) {
    struct Case {
        const char* url;
        const char* suffix;
    };
    for (const Case& c : std::vector<Case>{
             {"https://cdn.example/a/banner.png", "png"},
             {"https://cdn.example/a/banner.PNG?v=2", "png"},
             {"https://cdn.example/banner.jpg#top", "jpg"},
             {"https://cdn.example/banner.jpeg", "jpeg"},
             {"https://cdn.example/banner.gif", "gif"},
             {"https://cdn.example/banner.bmp", "bmp"},
             {"https://cdn.example/banner.svg", ""},
             {"https://cdn.example/img.php?f=banner.png", ""},
             {"https://cdn.example/banner.png%2F..%2F..%2Fx.sh", ""},
             {"https://cdn.example/banner", ""},
             {"", ""},
         }) {
        EXPECT_EQ(ADSImageSuffix(c.url), QString(c.suffix)) << c.url;
    }
}

// SetAd alone writes nothing. Saving the image writes ADS.dat with the local path set to the image
// folder plus slot and suffix, here "2.gif".
TEST_F(ADSStoreTest, FileBytesAndReadBackInAFreshStore) {
    CADSDataMgr store(&show);
    STRU_ADS_INFO a = ad(0x0102030405060708, 2, "https://cdn.example/after.gif");
    store.SetAd(2, a);
    EXPECT_FALSE(exists(GetADSDatPath())) << "written when its image arrives";
    store.SaveAdImage(2, "GIF89a-bytes");

    a.localImagePath = GetADSImageDirPath() + "2.gif";
    // File header: int32 version 0, then int32 record count 1.
    EXPECT_BYTES(hex("00000000 01000000") + record(a), readFile(GetADSDatPath()));
    // Checks the little-endian layout of the id and position fields themselves.
    EXPECT_BYTES(hex("0807060504030201 02000000"), record(a).left(12));

    CADSDataMgr fresh(&show);
    fresh.Load();
    STRU_ADS_INFO loaded;
    ASSERT_TRUE(fresh.GetValidAd(2, &loaded));
    // Equality ignores the local image path, so the path is compared separately on the next line.
    EXPECT_TRUE(loaded == a);
    EXPECT_EQ(loaded.localImagePath, a.localImagePath);
    EXPECT_FALSE(fresh.GetValidAd(0, &loaded));
}

// A gif URL stores the body verbatim even when it is not a GIF. A jpg URL decodes the body and
// writes it as JPEG, and the result begins FF D8.
TEST_F(ADSStoreTest, GifIsWrittenAsItIsOtherTypesThroughTheImageCodec) {
    CADSDataMgr store(&show);
    store.SetAd(0, ad(1, 0, "https://cdn.example/title.gif"));
    store.SaveAdImage(0, "not even a gif");
    EXPECT_EQ(readFile(GetADSImageDirPath() + "0.gif"), QByteArray("not even a gif"));

    store.SetAd(1, ad(2, 1, "https://cdn.example/pause.jpg?size=large"));
    store.SaveAdImage(1, pngBytes());
    const QByteArray jpeg = readFile(GetADSImageDirPath() + "1.jpg");
    EXPECT_TRUE(jpeg.startsWith("\xFF\xD8")) << "re-encoded as JPEG";
    EXPECT_EQ(QImage::fromData(jpeg).size(), QSize(4, 3));

    STRU_ADS_SHOW_INFO ready;
    ASSERT_TRUE(show.GetAd(1, &ready));
    EXPECT_TRUE(ready.imageBytes.isEmpty()) << "the image is on disk";
    EXPECT_EQ(ready.localImagePath, GetADSImageDirPath() + "1.jpg");
    // The single 0 comes from saving slot 0. Saving slot 1 notifies nothing.
    EXPECT_EQ(notified, std::vector<int>{0}) << "slot 1 is only stored";
}

// Three ways a file cannot be written: a body that does not decode, an svg suffix outside the
// list, and a URL whose traversal leaves no suffix. In each case the body is handed to the show
// list as bytes, no file appears, and the record is not valid afterwards.
TEST_F(ADSStoreTest, AnImageThatCannotBeSavedTravelsAsBytes) {
    CADSDataMgr store(&show);
    struct Case {
        const char* url;
        QByteArray bytes;
    };
    for (const Case& c : std::vector<Case>{{"https://cdn.example/a.png", "broken"},
                                           {"https://cdn.example/a.svg", pngBytes()},
                                           {"https://cdn.example/a.png/../../../../evil.sh", pngBytes()}}) {
        // The same slot is reused in every case; SetAd replaces the previous advertisement there.
        store.SetAd(2, ad(3, 2, c.url));
        store.SaveAdImage(2, c.bytes);
        STRU_ADS_SHOW_INFO ready;
        ASSERT_TRUE(show.GetAd(2, &ready)) << c.url;
        EXPECT_EQ(ready.imageBytes, c.bytes) << c.url;
        EXPECT_TRUE(ready.localImagePath.isEmpty()) << c.url;
        EXPECT_TRUE(QDir(GetADSImageDirPath()).entryList(QDir::Files).isEmpty()) << c.url;
        EXPECT_FALSE(store.GetValidAd(2, nullptr)) << c.url << ": no image file, not valid next time";
    }
    // One slot-2 notification per case, since each was handed on as bytes.
    EXPECT_EQ(notified, (std::vector<int>{2, 2, 2}));
}

// A picture whose header tells a size beyond the limits is refused before any decode, whatever
// its URL's suffix: no image file, no bytes handed on, the advertisement announced, not ready.
TEST_F(ADSStoreTest, APictureTooLargeIsRefusedUndecoded) {
    CADSDataMgr store(&show);
    const QByteArray bomb = omdtest::PngBomb(9000, 9000);
    for (const char* url : {"https://cdn.example/a.png", "https://cdn.example/a.gif", "https://cdn.example/a.svg"}) {
        SCOPED_TRACE(url);
        store.SetAd(2, ad(4, 2, url));
        // The preparation step can run apart from saving. For an oversized header it reports
        // TooLarge and returns no file bytes.
        const STRU_ADS_IMAGE image = PrepareADSImage(url, bomb);
        EXPECT_EQ(image.check, PictureCheck::TooLarge);
        EXPECT_TRUE(image.fileBytes.isEmpty());
        store.SaveAdImage(2, bomb);
        EXPECT_FALSE(show.GetAd(2, nullptr));
        // The advertisement itself stays stored, without an image path.
        EXPECT_EQ(store.Ads().count(2), 1u);
        EXPECT_TRUE(store.Ads().at(2).localImagePath.isEmpty());
        EXPECT_TRUE(QDir(GetADSImageDirPath()).entryList(QDir::Files).isEmpty());
    }
    EXPECT_TRUE(notified.empty());

    // an image prepared for an advertisement that was replaced meanwhile is dropped
    store.SetAd(0, ad(5, 0, "https://cdn.example/t.png"));
    // A copy of the advertisement as it was announced, before slot 0 is replaced by id 6.
    const STRU_ADS_INFO announced = store.Ads().at(0);
    const STRU_ADS_IMAGE image = PrepareADSImage(announced.imgUrl, pngBytes());
    store.SetAd(0, ad(6, 0, "https://cdn.example/t.png"));
    // The image is tied to the stale copy (id 5), which no longer equals the stored one, so
    // nothing becomes ready.
    store.SaveAdImage(0, announced, image);
    EXPECT_FALSE(show.GetAd(0, nullptr));
    // Paired with the current record, the same prepared image is accepted.
    store.SaveAdImage(0, store.Ads().at(0), image);
    EXPECT_TRUE(show.GetAd(0, nullptr));
}

// Saving an image for an empty slot does nothing. Saving an empty body for a stored advertisement
// writes no file, leaves no path and sends no notification.
TEST_F(ADSStoreTest, NoStoredAdvertisementOrAnEmptyBodyMeansNoImage) {
    CADSDataMgr store(&show);
    store.SaveAdImage(0, pngBytes());
    EXPECT_FALSE(show.GetAd(0, nullptr));
    EXPECT_FALSE(exists(GetADSDatPath()));

    store.SetAd(0, ad(1, 0, "https://cdn.example/t.png"));
    store.SaveAdImage(0, QByteArray());
    EXPECT_FALSE(show.GetAd(0, nullptr)) << "not ready";
    EXPECT_FALSE(exists(GetADSDatPath()));
    EXPECT_TRUE(store.Ads().at(0).localImagePath.isEmpty());
    EXPECT_TRUE(notified.empty());
}

// The first store writes three advertisements with images. A fresh load keeps only the one inside
// its show time, deletes the other two images, and rewrites ADS.dat with the kept record alone.
TEST_F(ADSStoreTest, InvalidAdvertisementsAreDroppedAtLoadWithTheirImages) {
    {
        CADSDataMgr store(&show);
        store.SetAd(0, ad(1, 0, "https://cdn.example/t.gif"));
        store.SaveAdImage(0, "gif");
        store.SetAd(1, ad(2, 1, "https://cdn.example/p.gif", kFuture, kFuture));  // not started yet
        store.SaveAdImage(1, "gif");
        store.SetAd(2, ad(3, 2, "https://cdn.example/o.gif", kPast, kPast));  // expired
        store.SaveAdImage(2, "gif");
    }
    CADSDataMgr fresh(&show);
    fresh.Load();
    EXPECT_EQ(fresh.Ads().size(), 1u);
    EXPECT_TRUE(exists(GetADSImageDirPath() + "0.gif"));
    EXPECT_FALSE(exists(GetADSImageDirPath() + "1.gif"));
    EXPECT_FALSE(exists(GetADSImageDirPath() + "2.gif"));
    STRU_ADS_INFO kept = ad(1, 0, "https://cdn.example/t.gif");
    kept.localImagePath = GetADSImageDirPath() + "0.gif";
    EXPECT_BYTES(hex("00000000 01000000") + record(kept), readFile(GetADSDatPath()));

    // A suffix that no longer matches the URL invalidates the image too; the last one gone
    // takes ADS.dat with it.
    STRU_ADS_INFO changed = kept;
    changed.imgUrl = "https://cdn.example/t.png";
    writeFile(GetADSDatPath(), hex("00000000 01000000") + record(changed));
    CADSDataMgr again(&show);
    again.Load();
    EXPECT_TRUE(again.Ads().empty());
    EXPECT_FALSE(exists(GetADSImageDirPath() + "0.gif"));
    EXPECT_FALSE(exists(GetADSDatPath()));
}

// ADS.dat is hand-written so that two expired records point at a file outside the image folder,
// one directly and one through "../..". Dropping them at load leaves that file untouched.
TEST_F(ADSStoreTest, ImagePathsFromTheFileAreDeletedOnlyInsideTheImageFolder) {
    const QString precious = GetDataRootPath() + "precious.gif";
    writeFile(precious, "keep");
    STRU_ADS_INFO expired = ad(1, 0, "https://cdn.example/t.gif", kPast, kPast);
    expired.localImagePath = precious;
    STRU_ADS_INFO climbing = ad(2, 1, "https://cdn.example/p.gif", kPast, kPast);
    climbing.localImagePath = GetADSImageDirPath() + "../../precious.gif";
    writeFile(GetADSDatPath(), hex("00000000 02000000") + record(expired) + record(climbing));

    CADSDataMgr store(&show);
    store.Load();
    EXPECT_TRUE(store.Ads().empty());
    EXPECT_EQ(readFile(precious), QByteArray("keep"));

    // This record is inside its show time, so the load keeps it even though its image path lies
    // outside the folder.
    STRU_ADS_INFO valid = ad(3, 2, "https://cdn.example/o.gif");
    valid.localImagePath = precious;
    writeFile(GetADSDatPath(), hex("00000000 01000000") + record(valid));
    CADSDataMgr other(&show);
    other.Load();
    EXPECT_TRUE(other.RemoveAd(2));
    EXPECT_EQ(readFile(precious), QByteArray("keep"));
    // RemoveAd saves the emptied store as a header with count 0 rather than deleting the file.
    EXPECT_BYTES(hex("00000000 00000000"), readFile(GetADSDatPath()));
    // The slot is already empty, so the second removal reports false.
    EXPECT_FALSE(other.RemoveAd(2));
}

// A single bad record fails the whole file: a position that maps to slot 3, a file one byte short,
// or version 1. In each case the store is left empty and the file is deleted.
TEST_F(ADSStoreTest, DamagedFilesAreDeletedAndTheStoreStartsEmpty) {
    STRU_ADS_INFO a = ad(1, 0, "https://cdn.example/t.gif");
    STRU_ADS_INFO badSlot = ad(2, 3, "https://cdn.example/p.gif");
    const QByteArray good = hex("00000000 01000000") + record(a);
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    for (const Case& c : std::vector<Case>{{"slot 3", hex("00000000 02000000") + record(a) + record(badSlot)},
                                           {"truncated", good.left(good.size() - 1)},
                                           {"version 1", hex("01000000 00000000")}}) {
        writeFile(GetADSDatPath(), c.bytes);
        CADSDataMgr store(&show);
        store.Load();
        EXPECT_TRUE(store.Ads().empty()) << c.name;
        EXPECT_FALSE(exists(GetADSDatPath())) << c.name;
    }
}

// Putting a different advertisement into an occupied slot deletes the old image and saves. The new
// advertisement has no image yet, so it is not valid.
TEST_F(ADSStoreTest, ReplacingAnAdvertisementRemovesTheOldImage) {
    CADSDataMgr store(&show);
    store.SetAd(0, ad(1, 0, "https://cdn.example/t.gif"));
    store.SaveAdImage(0, "gif");
    STRU_ADS_INFO same = ad(1, 0, "https://cdn.example/t.gif");
    STRU_ADS_INFO stored;
    ASSERT_TRUE(store.GetValidAd(0, &stored));
    EXPECT_TRUE(stored == same) << "equality ignores the local image path";

    store.SetAd(0, ad(9, 0, "https://cdn.example/t2.png"));
    EXPECT_FALSE(exists(GetADSImageDirPath() + "0.gif"));
    EXPECT_FALSE(store.GetValidAd(0, &stored));
    EXPECT_BYTES(hex("00000000 00000000"), readFile(GetADSDatPath())) << "saved by the removal";
}

// The show list holds one entry per slot and empties through RemoveAd or Clear. Only SetAd on slot
// 0 notified, which gives the single 0.
TEST_F(ADSStoreTest, ShowListKeepsOneEntryPerSlot) {
    STRU_ADS_SHOW_INFO a(ad(1, 1, "https://cdn.example/p.gif"));
    a.imageBytes = "bytes";
    show.SetAd(1, a);
    STRU_ADS_SHOW_INFO out;
    ASSERT_TRUE(show.GetAd(1, &out));
    EXPECT_EQ(out.imageBytes, QByteArray("bytes"));
    show.RemoveAd(1);
    EXPECT_FALSE(show.GetAd(1, &out));
    show.SetAd(0, a);
    show.Clear();
    EXPECT_FALSE(show.GetAd(0, &out));
    EXPECT_TRUE(notified == std::vector<int>{0});

    // With no main window, SetAd still stores the entry but notifies nobody.
    g_pMainWindow = nullptr;
    show.SetAd(2, a);
    EXPECT_TRUE(show.GetAd(2, &out)) << "stored without a main window";
    EXPECT_TRUE(notified == std::vector<int>{0});
}

}  // namespace
