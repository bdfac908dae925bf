// Pictures from outside are decoded only when they are JPEG, PNG, GIF or BMP, whatever image
// plug-ins are installed, and only after their header has told a size within the limits; the
// decode runs off the owning thread with its result handed back there (or dropped when the owner
// goes first).
#include "app/common/BackgroundJobs.h"
#include "app/common/PictureGuard.h"
#include "tests/support/PictureBomb.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>

#include <zlib.h>

#include <atomic>
#include <chrono>
#include <map>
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

QByteArray Gzipped(const QByteArray& bytes) {
    z_stream z{};
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return QByteArray();
    QByteArray out(int(deflateBound(&z, uLong(bytes.size()))) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    z.avail_in = uInt(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const bool done = deflate(&z, Z_FINISH) == Z_STREAM_END;
    out.resize(int(z.total_out));
    deflateEnd(&z);
    return done ? out : QByteArray();
}

// An uncompressed true-colour TGA (Qt writes none).
QByteArray Tga(int width, int height) {
    QByteArray tga(18, '\0');
    tga[2] = 2;
    qToLittleEndian<quint16>(quint16(width), tga.data() + 12);
    qToLittleEndian<quint16>(quint16(height), tga.data() + 14);
    tga[16] = 24;
    tga[17] = 0x20;  // top to bottom
    return tga + QByteArray(width * height * 3, '\x60');
}

// Every format that the image plug-ins of this machine read, each in a picture that Qt itself
// decodes: only JPEG, PNG, GIF and BMP pass; the others are refused as not a picture, from bytes
// and from files, whatever the file's name says.
TEST(PictureGuard, OnlyJpegPngGifAndBmpAreDecoded) {
    const QSet<QByteArray> listed = {"jpeg", "jpg", "png", "gif", "bmp"};
    const QByteArray svg("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"30\">"
                         "<rect width=\"40\" height=\"30\" fill=\"red\"/></svg>");
    // the formats that Qt does not write (the others are written by Qt)
    const std::map<QByteArray, QByteArray> handMade = {
        {"gif", Gif(160, 50)}, {"svg", svg}, {"svgz", Gzipped(svg)}, {"tga", Tga(40, 30)}};
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QList<QByteArray> formats = QImageReader::supportedImageFormats();
    ASSERT_TRUE(formats.contains("svg")) << "the SVG plug-in is part of the build's packages";
    for (const QByteArray& format : formats) {
        SCOPED_TRACE(format.toStdString());
        const auto made = handMade.find(format);
        const QByteArray sample = made != handMade.end() ? made->second : Encoded(Filled(40, 30), format.constData());
        if (sample.isEmpty()) {
            ADD_FAILURE() << "no sample of this format: give the table one";
            continue;
        }
        ASSERT_FALSE(QImage::fromData(sample, format.constData()).isNull()) << "Qt reads the sample";
        const bool allowed = listed.contains(format);
        const PictureCheck expected = allowed ? PictureCheck::Ok : PictureCheck::NotAPicture;
        QByteArray told;
        EXPECT_EQ(CheckPicture(sample, nullptr, &told), expected);
        EXPECT_EQ(told.isEmpty(), !allowed);
        PictureCheck result = PictureCheck::Ok;
        EXPECT_EQ(DecodePicture(sample, &result).isNull(), !allowed);
        EXPECT_EQ(result, expected);
        const PictureForFile prepared = PreparePictureForFile(sample, QStringLiteral("png"));
        EXPECT_EQ(prepared.check, expected);
        EXPECT_EQ(prepared.fileBytes.isEmpty(), !allowed);
        for (const QString& name : {QStringLiteral("picture.") + QString::fromLatin1(format), QStringLiteral("picture.png")}) {
            QFile file(dir.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(sample);
            file.close();
            EXPECT_EQ(CheckPictureFile(file.fileName()), expected) << name.toStdString();
            EXPECT_EQ(LoadPictureFile(file.fileName(), &result).isNull(), !allowed) << name.toStdString();
        }
    }
}

// Decoded and made ready for a file of the type a name asks for: encoded in that type; a type
// that Qt does not write among the four, or none of them, gets no file.
TEST(PictureGuard, PicturesForFilesAreEncodedInTheTypeAsked) {
    const QByteArray png = Encoded(Filled(40, 30), "PNG");
    for (const char* type : {"png", "JPG", "jpeg", "bmp"}) {
        SCOPED_TRACE(type);
        const PictureForFile picture = PreparePictureForFile(png, QString::fromLatin1(type));
        EXPECT_EQ(picture.check, PictureCheck::Ok);
        EXPECT_EQ(picture.image.size(), QSize(40, 30));
        EXPECT_EQ(QImage::fromData(picture.fileBytes, QByteArray(type).toLower().constData()).size(), QSize(40, 30));
    }
    const QByteArray gif = Gif(160, 50);
    EXPECT_TRUE(PreparePictureForFile(gif, QStringLiteral("gif")).fileBytes.isEmpty());
    EXPECT_EQ(PreparePictureForFile(gif, QStringLiteral("gif")).image.size(), QSize(160, 50));
    EXPECT_EQ(PreparePictureForFile(gif, QStringLiteral("png")).fileBytes.left(4), QByteArray("\x89PNG"));
    EXPECT_TRUE(PreparePictureForFile(png, QStringLiteral("svg")).fileBytes.isEmpty());
    EXPECT_TRUE(PreparePictureForFile(png, QStringLiteral("png?v=1")).fileBytes.isEmpty());
    const PictureForFile bomb = PreparePictureForFile(omdtest::PngBomb(20000, 20000), QStringLiteral("gif"));
    EXPECT_EQ(bomb.check, PictureCheck::TooLarge);
    EXPECT_TRUE(bomb.image.isNull());
    EXPECT_TRUE(bomb.fileBytes.isEmpty());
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
