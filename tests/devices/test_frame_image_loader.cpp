// The last-frame loader: frames saved as PNG and thumbnail in the user's folder, covers read
// back on the loader's thread, the cache of full frames, pruning, and frames or ids from
// outside that must not reach the disk as they are.
#include "app/paths/DataPaths.h"
#include "devices/frameimg/LogicLoadCameraFrameImg.h"
#include "devices/rows/ListWidgetItemShowDevice.h"
#include "services/stores/LastFramesMgr.h"
#include "tests/devices/DevicePageFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QListWidget>

#include <algorithm>
#include <vector>

namespace devpage_test {

class FrameReceiver : public QObject {
    Q_OBJECT
public:
    std::vector<std::pair<QString, QImage>> thumbs, frames;
public slots:
    void slot_updateDeviceListItemBKImg(QString id, QImage image) { thumbs.emplace_back(id, image); }
    void slot_updateCameraShowFailBkImg(QString id, QImage image) { frames.emplace_back(id, image); }
};

namespace {

const char* const kThumbSlot = "1slot_updateDeviceListItemBKImg(QString,QImage)";
const char* const kFrameSlot = "1slot_updateCameraShowFailBkImg(QString,QImage)";
const qint64 kUser = 777;

// An I420 frame: a luma ramp with neutral chroma.
QByteArray I420(int w, int h) {
    QByteArray bytes(w * h + 2 * (w / 2) * (h / 2), char(128));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) bytes[y * w + x] = char(16 + (x * 219) / std::max(1, w - 1));
    return bytes;
}

class FrameImageLoader : public ::testing::Test {
protected:
    void SetUp() override {
        QDir(GetUserDirPath(kUser)).removeRecursively();
        loader = std::make_unique<CLogicLoadCameraFrameImg>();
        loader->Reload(kUser);
        loader->ConnectFrameImageResult(2, &receiver, kThumbSlot);
        loader->ConnectFrameImageResult(5, &receiver, kFrameSlot);
    }
    void TearDown() override { loader.reset(); }

    // Every earlier request has been handled once an answer to a later one arrived: the
    // worker handles requests in order. Saves a frame of a marker camera and waits for it.
    // (An answer to an earlier request may still arrive while waiting: only the marker's counts.)
    void Settle() {
        loader->SaveCameraOneFrame("zz-marker", I420(4, 4), 4, 4, true);
        ASSERT_TRUE(WaitFor([&] { return ThumbsFor("zz-marker") > 0; }));
        auto& thumbs = receiver.thumbs;
        thumbs.erase(std::remove_if(thumbs.begin(), thumbs.end(), [](const auto& t) { return t.first == "zz-marker"; }),
                     thumbs.end());
    }
    size_t ThumbsFor(const QString& id) const {
        size_t n = 0;
        for (const auto& t : receiver.thumbs) n += t.first == id;
        return n;
    }

    FrameReceiver receiver;
    std::unique_ptr<CLogicLoadCameraFrameImg> loader;
};

TEST_F(FrameImageLoader, SavesFrameAndThumbnailAndAnswersRequests) {
    loader->SaveCameraOneFrame("cam1", I420(1920, 1080), 1920, 1080, true);
    ASSERT_TRUE(WaitFor([&] { return ThumbsFor("cam1") == 1; }));
    const QImage thumb = receiver.thumbs.back().second;
    EXPECT_EQ(thumb.size(), QSize(174, 98));

    const QImage png(GetLastFrameImagePath(kUser, "cam1"));
    EXPECT_EQ(png.size(), QSize(1920, 1080));
    // The file carries no mask: the left edge is the ramp's dark value, the right its bright one.
    EXPECT_LT(qGray(png.pixel(0, 540)), 10);
    EXPECT_GT(qGray(png.pixel(1919, 540)), 245);
    const QImage thumbFile(GetLastFrameThumbPath(kUser, "cam1"));
    EXPECT_EQ(thumbFile.size(), QSize(174, 98));
    // The emitted thumbnail is masked (darker at the bottom than the file).
    EXPECT_LT(qGray(thumb.pixel(170, 95)), qGray(thumbFile.pixel(170, 95)));

    // The full frame is cached for the overlays, only as kind 5.
    QImage cached;
    EXPECT_TRUE(loader->GetCachedFrameImage(5, "cam1", &cached));
    EXPECT_EQ(cached.size(), QSize(1920, 1080));
    EXPECT_FALSE(loader->GetCachedFrameImage(2, "cam1", &cached));

    loader->RequestFrameImage(2, "cam1");
    loader->RequestFrameImage(5, "cam1");
    ASSERT_TRUE(WaitFor([&] { return ThumbsFor("cam1") == 2 && receiver.frames.size() == 1; }));
    EXPECT_EQ(receiver.frames[0].second.size(), QSize(1920, 1080));

    // An RGB32 frame is copied as it is.
    QImage rgb(64, 36, QImage::Format_RGB32);
    rgb.fill(QColor(200, 30, 40));
    loader->SaveCameraOneFrame("cam2", QByteArray(reinterpret_cast<const char*>(rgb.constBits()), int(rgb.sizeInBytes())),
                               64, 36, false);
    ASSERT_TRUE(WaitFor([&] { return ThumbsFor("cam2") == 1; }));
    EXPECT_EQ(QImage(GetLastFrameImagePath(kUser, "cam2")).pixel(10, 10), QColor(200, 30, 40).rgb());
}

TEST_F(FrameImageLoader, FramesThatDoNotFitTheirBytesAreDropped) {
    struct Case {
        const char* what;
        qint64 bytes;
        int w, h;
        bool yuv;
        bool valid;
    } cases[] = {
        {"exact I420", 16 * 8 * 3 / 2, 16, 8, true, true},
        {"I420 one byte short", 16 * 8 * 3 / 2 - 1, 16, 8, true, false},
        {"exact RGB32", 16 * 8 * 4, 16, 8, false, true},
        {"RGB32 short", 16 * 8 * 4 - 4, 16, 8, false, false},
        {"zero width", 1000, 0, 8, true, false},
        {"negative height", 1000, 8, -2, false, false},
        {"beyond the maximum", qint64(1) << 40, 8193, 8, false, false},
        {"product overflows 32 bits", qint64(1) << 30, 65536, 65536, false, false},
        {"odd sizes", 5 * 3 + 2 * 2 * 1, 5, 3, true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CLogicLoadCameraFrameImg::IsFrameSizeValid(c.bytes, c.w, c.h, c.yuv), c.valid) << c.what;

    // A short buffer never reaches the disk or the rows.
    loader->SaveCameraOneFrame("short", QByteArray(100, 'x'), 1920, 1080, true);
    loader->SaveCameraOneFrame("huge", QByteArray(64, 'x'), 100000, 100000, false);
    Settle();
    EXPECT_EQ(ThumbsFor("short") + ThumbsFor("huge"), 0u);
    EXPECT_FALSE(QFileInfo::exists(GetLastFrameImagePath(kUser, "short")));
}

TEST_F(FrameImageLoader, IdsFromOutsideStayInsideTheImageFolder) {
    const QString folder = QFileInfo(GetLastFrameImagePath(kUser, "x")).absolutePath();
    const QString evil = "../../../escaped";
    loader->SaveCameraOneFrame(evil, I420(8, 8), 8, 8, true);
    ASSERT_TRUE(WaitFor([&] { return ThumbsFor(evil) == 1; }));
    const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(files.size(), 2) << files.join(",").toStdString();
    for (const QString& f : files) EXPECT_FALSE(f.contains('/'));
    EXPECT_FALSE(QFileInfo::exists(GetUserDirPath(kUser) + "escaped.png"));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(folder + "/../../../escaped.png").absoluteFilePath()));

    // An index entry naming a file outside the folder: pruning forgets it but deletes nothing there.
    const QString outside = GetUserDirPath(kUser) + "keep.png";
    QImage(4, 4, QImage::Format_RGB32).save(outside);
    loader->StopThread();  // the store is the loader thread's; touch it only while that is stopped
    CLastFramesMgr::GetInstance()->SetFramePath("planted", outside);
    loader = std::make_unique<CLogicLoadCameraFrameImg>();
    loader->ConnectFrameImageResult(2, &receiver, kThumbSlot);
    loader->UpdateLastFrameMgr(QSet<QString>{});
    Settle();
    EXPECT_TRUE(QFileInfo::exists(outside));
    EXPECT_FALSE(QFileInfo::exists(GetLastFrameImagePath(kUser, evil)));
    EXPECT_FALSE(QFileInfo::exists(GetLastFrameThumbPath(kUser, evil)));
}

TEST_F(FrameImageLoader, PruningAndMissingFiles) {
    for (const char* id : {"keep", "drop", "nothumb", "nopng"}) loader->SaveCameraOneFrame(id, I420(8, 8), 8, 8, true);
    ASSERT_TRUE(WaitFor([&] { return receiver.thumbs.size() == 4; }));
    receiver.thumbs.clear();

    // A camera that left the account loses its files; the cached frame stays.
    loader->UpdateLastFrameMgr(QSet<QString>{"keep", "nothumb", "nopng", "zz-marker"});
    Settle();
    EXPECT_FALSE(QFileInfo::exists(GetLastFrameImagePath(kUser, "drop")));
    EXPECT_FALSE(QFileInfo::exists(GetLastFrameThumbPath(kUser, "drop")));
    EXPECT_TRUE(QFileInfo::exists(GetLastFrameImagePath(kUser, "keep")));
    EXPECT_TRUE(loader->GetCachedFrameImage(5, "drop", nullptr));

    // Thumbnail deleted by hand: no answer, the entry stays. PNG deleted: no answer, forgotten.
    QFile::remove(GetLastFrameThumbPath(kUser, "nothumb"));
    QFile::remove(GetLastFrameImagePath(kUser, "nopng"));
    for (const char* id : {"drop", "nothumb", "nopng", "keep"}) loader->RequestFrameImage(2, id);
    Settle();
    EXPECT_EQ(ThumbsFor("keep"), 1u);
    EXPECT_EQ(ThumbsFor("drop") + ThumbsFor("nothumb") + ThumbsFor("nopng"), 0u);
    loader->RequestFrameImage(5, "nothumb");
    ASSERT_TRUE(WaitFor([&] { return receiver.frames.size() == 1; }));
    EXPECT_EQ(receiver.frames[0].first, "nothumb");
}

TEST_F(FrameImageLoader, CacheKeepsFourFramesAndReplacesInPlace) {
    for (const char* id : {"c1", "c2", "c3", "c4"}) loader->SaveCameraOneFrame(id, I420(8, 8), 8, 8, true);
    loader->SaveCameraOneFrame("c2", I420(16, 8), 16, 8, true);
    ASSERT_TRUE(WaitFor([&] { return receiver.thumbs.size() == 5; }));
    QImage image;
    ASSERT_TRUE(loader->GetCachedFrameImage(5, "c2", &image));
    EXPECT_EQ(image.size(), QSize(16, 8));
    loader->SaveCameraOneFrame("c5", I420(8, 8), 8, 8, true);
    ASSERT_TRUE(WaitFor([&] { return receiver.thumbs.size() == 6; }));
    EXPECT_FALSE(loader->GetCachedFrameImage(5, "c1", nullptr));
    for (const char* id : {"c2", "c3", "c4", "c5"}) EXPECT_TRUE(loader->GetCachedFrameImage(5, id, nullptr)) << id;
    loader->ClearFrameImageCache();
    EXPECT_FALSE(loader->GetCachedFrameImage(5, "c5", nullptr));
}

TEST_F(FrameImageLoader, PlaceholdersBySizeAndKind) {
    const QSize sizes[8] = {{174, 110}, {174, 110}, {174, 98}, {174, 98}, {174, 98}, {1067, 600}, {1067, 600}, {1067, 600}};
    for (int kind = 0; kind < 8; ++kind) EXPECT_EQ(loader->MakeFrameImage(kind).size(), sizes[kind]) << kind;
    EXPECT_TRUE(loader->MakeFrameImage(8).isNull());
    EXPECT_TRUE(loader->MakeFrameImage(-1).isNull());
    // Kind 2 is kind 3 with the mask over it.
    EXPECT_NE(loader->MakeFrameImage(2), loader->MakeFrameImage(3));
    EXPECT_EQ(loader->MakeFrameImage(2), loader->MakeFrameImage(2));
}

// Rows connected to the loader: every row of the camera gets the thumbnail, others ignore it,
// and a deleted row gets nothing.
class LoaderRows : public DevicePageFixture {};

TEST_F(LoaderRows, EveryRowOfTheCameraTakesTheNewPicture) {
    loader->Reload(kUser);
    QListWidget list;
    auto makeRow = [&](const QString& id) {
        auto* row = new CListWidgetItemShowDevice(&list);
        row->SetDeviceId(id);
        row->RequestCoverImage();
        return row;
    };
    std::unique_ptr<CListWidgetItemShowDevice> a1(makeRow("A")), a2(makeRow("A")), b(makeRow("B")), gone(makeRow("A"));
    gone.reset();
    const QImage placeholder = loader->MakeFrameImage(2);
    loader->SaveCameraOneFrame("A", I420(32, 18), 32, 18, true);
    ASSERT_TRUE(WaitFor([&] { return a1->GetCoverImage() != placeholder && a2->GetCoverImage() != placeholder; }));
    EXPECT_EQ(a1->GetCoverImage().size(), QSize(174, 98));
    EXPECT_EQ(b->GetCoverImage(), placeholder);

    // A PIN row switches to its placeholder at once when its flag turns on.
    a2->SetNeedPinCode(true, true);
    EXPECT_EQ(a2->GetCoverImage(), loader->MakeFrameImage(4));
}

}  // namespace
}  // namespace devpage_test

#include "test_frame_image_loader.moc"
