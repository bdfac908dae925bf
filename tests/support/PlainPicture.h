#pragma once
// A picture of one colour, encoded in the given format ("PNG", "JPG", "GIF", "BMP"), for tests
// that feed pictures to the code that reads them.
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>

namespace omdtest {

inline QByteArray PlainPicture(QSize size, const QColor& colour, const char* format = "PNG") {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

}  // namespace omdtest
