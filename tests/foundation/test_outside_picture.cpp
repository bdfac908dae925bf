// Outside pictures are decoded only within the size bounds: a small file whose header states a
// huge picture is refused before any of it is decoded; ordinary pictures decode, scaled where
// the format can.
#include "app/common/OutsidePicture.h"
#include "tests/support/PictureBombs.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImageReader>
#include <QtEndian>

namespace {

QByteArray Encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

TEST(OutsidePicture, OrdinaryPicturesDecodeScaledWhereTheFormatCan) {
    QImage picture(320, 180, QImage::Format_RGB32);
    picture.fill(QColor(200, 40, 40));
    for (const char* format : {"PNG", "JPG", "BMP"}) {
        const QByteArray bytes = Encoded(picture, format);
        ASSERT_FALSE(bytes.isEmpty()) << format;
        EXPECT_EQ(DecodeOutsidePicture(bytes).size(), QSize(320, 180)) << format;
    }
    // a JPEG decodes straight to the size asked for
    EXPECT_EQ(DecodeOutsidePicture(Encoded(picture, "JPG"), QSize(80, 45)).size(), QSize(80, 45));
    // the format is told from the content
    const QImage gif = DecodeOutsidePicture(omdtest::PictureStatingSize("GIF", QSize(1, 1)));
    EXPECT_EQ(gif.size(), QSize(1, 1));
    EXPECT_TRUE(DecodeOutsidePicture(QByteArray()).isNull());
    EXPECT_TRUE(DecodeOutsidePicture("not a picture at all").isNull());
}

TEST(OutsidePicture, HeadersStatingAPictureBeyondTheBoundsAreRefused) {
    struct Case {
        const char* format;
        QSize size;
    };
    const Case cases[] = {
        {"JPG", QSize(20000, 20000)}, {"PNG", QSize(20000, 20000)}, {"GIF", QSize(20000, 20000)},
        {"PNG", QSize(kMaxOutsidePictureSide + 1, 1)},
        {"JPG", QSize(8000, 4000)},  // within each side, beyond the pixels
    };
    for (const Case& c : cases) {
        const QByteArray bytes = omdtest::PictureStatingSize(c.format, c.size);
        ASSERT_FALSE(bytes.isEmpty()) << c.format;
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        EXPECT_EQ(reader.size(), c.size) << c.format;  // the header does state it (a BMP's Qt refuses itself)
        EXPECT_FALSE(IsOutsidePictureSizeAllowed(&reader)) << c.format;
        EXPECT_TRUE(DecodeOutsidePicture(bytes).isNull()) << c.format << " " << c.size.width();
        EXPECT_TRUE(DecodeOutsidePicture(bytes, QSize(92, 52)).isNull()) << c.format;
    }
}

// A GIF's decoder makes a picture of its logical screen, however small its frames: the screen
// is bounded too. Formats other than the four are not decoded at all (a picture in SVG can
// take any time to draw).
TEST(OutsidePicture, AGifScreenBeyondTheBoundsAndOtherFormatsAreRefused) {
    QByteArray gif = omdtest::PictureStatingSize("GIF", QSize(1, 1));
    qToLittleEndian<quint16>(quint16(8224), gif.data() + 6);
    qToLittleEndian<quint16>(quint16(20046), gif.data() + 8);
    QBuffer buffer;
    buffer.setData(gif);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    EXPECT_EQ(reader.size(), QSize(1, 1));  // the frame's
    EXPECT_FALSE(IsOutsidePictureSizeAllowed(&reader));
    EXPECT_TRUE(DecodeOutsidePicture(gif).isNull());

    const QByteArray svg("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"30\">"
                         "<rect width=\"40\" height=\"30\" fill=\"red\"/></svg>");
    EXPECT_FALSE(QImage::fromData(svg).isNull());  // Qt would draw it
    EXPECT_TRUE(DecodeOutsidePicture(svg).isNull());
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
