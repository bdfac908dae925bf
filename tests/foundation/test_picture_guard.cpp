// Pictures from outside are decoded only after their header has told a size within the limits,
// and the decode runs off the owning thread with its result handed back there (or dropped when
// the owner goes first).
#include "app/common/BackgroundJobs.h"
#include "app/common/PictureGuard.h"
#include "tests/support/PictureBomb.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

QByteArray Encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QImage Filled(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return image;
}

// A GIF of one small frame on a screen of the given size (a frame draws on its screen: the
// screen's size is what it decodes to).
QByteArray Gif(quint16 width, quint16 height) {
    QFile file(QStringLiteral(OMD_TEST_FIXTURES "/ad_anim.gif"));  // 160 x 50, three frames
    if (!file.open(QIODevice::ReadOnly)) return QByteArray();
    QByteArray gif = file.readAll();
    gif[6] = char(width & 0xff);
    gif[7] = char(width >> 8);
    gif[8] = char(height & 0xff);
    gif[9] = char(height >> 8);
    return gif;
}

TEST(PictureGuard, HeadersDecideBeforeAnyDecode) {
    const QByteArray png = Encoded(Filled(40, 30), "PNG");
    struct Case {
        const char* name;
        QByteArray bytes;
        PictureCheck check;
        QSize size;
    };
    const Case cases[] = {
        {"small PNG", png, PictureCheck::Ok, {40, 30}},
        {"small JPEG", Encoded(Filled(40, 30), "JPEG"), PictureCheck::Ok, {40, 30}},
        {"64 MiB decoded", omdtest::PngBomb(4096, 4096), PictureCheck::Ok, {4096, 4096}},
        {"a row more", omdtest::PngBomb(4096, 4097), PictureCheck::TooLarge, {4096, 4097}},
        {"a side too long", omdtest::PngBomb(8193, 1), PictureCheck::TooLarge, {8193, 1}},
        {"bomb", omdtest::PngBomb(20000, 20000), PictureCheck::TooLarge, {20000, 20000}},
        {"GIF", Gif(160, 50), PictureCheck::Ok, {160, 50}},
        {"GIF on a huge screen", Gif(16000, 16000), PictureCheck::TooLarge, {16000, 16000}},
        {"GIF on a smaller screen", Gif(10, 10), PictureCheck::Ok, {10, 10}},
        {"text", "no picture at all", PictureCheck::NotAPicture, {}},
        {"PNG cut in its header", png.left(20), PictureCheck::NotAPicture, {}},
        {"empty", QByteArray(), PictureCheck::NotAPicture, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QSize size;
        EXPECT_EQ(CheckPicture(c.bytes, &size), c.check) << PictureCheckText(CheckPicture(c.bytes));
        EXPECT_EQ(size, c.size);
        if (c.check == PictureCheck::Ok) continue;
        PictureCheck result = PictureCheck::Ok;
        EXPECT_TRUE(DecodePicture(c.bytes, &result).isNull());
        EXPECT_EQ(result, c.check);
    }

    PictureCheck result = PictureCheck::NotAPicture;
    EXPECT_EQ(DecodePicture(png, &result).size(), QSize(40, 30));
    EXPECT_EQ(result, PictureCheck::Ok);
    // straight to a tile's size where the format can
    EXPECT_EQ(DecodePicture(Encoded(Filled(400, 300), "JPEG"), nullptr, QSize(92, 52)).size(), QSize(92, 52));
}

TEST(PictureGuard, FilesAreReadByTheirContentNotTheirName) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    const QString bomb = write("photo.txt", omdtest::PngBomb(20000, 20000));
    QSize size;
    EXPECT_EQ(CheckPictureFile(bomb, &size), PictureCheck::TooLarge);
    EXPECT_EQ(size, QSize(20000, 20000));
    PictureCheck result = PictureCheck::Ok;
    EXPECT_TRUE(LoadPictureFile(bomb, &result).isNull());
    EXPECT_EQ(result, PictureCheck::TooLarge);

    const QString photo = write("photo.gif", Encoded(Filled(52, 52), "PNG"));
    EXPECT_EQ(LoadPictureFile(photo, &result).size(), QSize(52, 52));
    EXPECT_EQ(result, PictureCheck::Ok);
    EXPECT_EQ(CheckPictureFile(dir.filePath("missing.png")), PictureCheck::NotAPicture);

    // Named ".gif" but no GIF header, telling a screen of 8224 x 20046: the GIF reader would be
    // picked by the name and decode the lot to see whether a picture comes.
    const QString fake = write("ad.gif", QByteArray::fromHex("474946382961" "2020" "4e4e" "80000000000100000"
                                                             "12c00000000204e20010000012c8cdfffff44"));
    QByteArray format = "?";
    EXPECT_EQ(CheckPictureFile(fake, &size, &format), PictureCheck::NotAPicture);
    EXPECT_TRUE(format.isEmpty());
    EXPECT_TRUE(LoadPictureFile(fake, &result).isNull());
    EXPECT_EQ(result, PictureCheck::NotAPicture);
}

TEST(BackgroundJobs, ResultsComeBackOnTheOwningThreadInOrder) {
    CBackgroundJobs jobs;
    std::vector<int> results;
    std::atomic<bool> offThread{true};
    QThread* const owner = QThread::currentThread();
    for (int i = 0; i < 5; ++i) {
        jobs.Run(
            [i, owner, &offThread] {
                if (QThread::currentThread() == owner) offThread = false;
                return i * i;
            },
            [&results, owner](const int& square) {
                EXPECT_EQ(QThread::currentThread(), owner);
                results.push_back(square);
            });
    }
    EXPECT_EQ(jobs.Pending(), 5);
    ASSERT_TRUE(omdtest::WaitFor([&] { return results.size() == 5; }));
    EXPECT_EQ(results, (std::vector<int>{0, 1, 4, 9, 16}));
    EXPECT_TRUE(offThread);
    EXPECT_EQ(jobs.Pending(), 0);
}

// An owner that goes while its work runs: the work ends before the owner's members go, and its
// result never reaches the owner.
TEST(BackgroundJobs, GoingFirstWaitsForTheWorkAndDropsItsResult) {
    std::atomic<bool> started{false}, ended{false};
    bool delivered = false;
    {
        CBackgroundJobs jobs;
        jobs.Run(
            [&] {
                started = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(200));  // a job still running when the owner goes
                ended = true;
                return 1;
            },
            [&](const int&) { delivered = true; });
        while (!started) std::this_thread::yield();
    }
    EXPECT_TRUE(ended);
    omdtest::Pump(100);  // checks that no result is handed back in this time
    EXPECT_FALSE(delivered);

    // a result that was ready but not yet handed back is dropped too
    {
        CBackgroundJobs jobs;
        std::atomic<bool> done{false};
        jobs.Run([&] { return done = true; }, [&](const bool&) { delivered = true; });
        while (!done) std::this_thread::yield();
    }
    omdtest::Pump(100);  // checks that no result is handed back in this time
    EXPECT_FALSE(delivered);
}

}  // namespace
