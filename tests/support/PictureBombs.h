#pragma once
// Small pictures whose headers state a far larger size (a picture "bomb": a few hundred bytes that
// would decode to gigabytes), for the tests of decoders of outside pictures. Made from an 8 x 8
// picture of the format with its header's size fields rewritten (and, for PNG, its header's
// checksum made again); a GIF of one pixel is written by hand.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QtEndian>

#include <cstdint>
#include <cstring>

namespace omdtest {

inline quint32 PngCrc(const char* data, int length) {
    quint32 crc = 0xFFFFFFFFu;
    for (int i = 0; i < length; ++i) {
        crc ^= quint8(data[i]);
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

// A picture in format ("PNG", "JPG", "BMP" or "GIF") whose header states size; empty when the
// format is not one of these.
inline QByteArray PictureStatingSize(const char* format, QSize size) {
    if (QByteArray(format) == "GIF") {  // Qt writes no GIF: one of a single pixel, by hand
        QByteArray gif("GIF89a\0\0\0\0\x80\0\0\0\0\0\xFF\xFF\xFF,\0\0\0\0\0\0\0\0\0\x02\x02\x44\x01\0;", 35);
        for (int at : {6, 24}) {  // the logical screen, the frame
            qToLittleEndian<quint16>(quint16(size.width()), gif.data() + at);
            qToLittleEndian<quint16>(quint16(size.height()), gif.data() + at + 2);
        }
        return gif;
    }
    QImage small(8, 8, QImage::Format_RGB32);
    small.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!small.save(&buffer, format)) return QByteArray();
    auto put16be = [&](int at, int v) { qToBigEndian<quint16>(quint16(v), bytes.data() + at); };
    const QByteArray kind(format);
    if (kind == "PNG") {  // IHDR: width, height at 16, its CRC over type and data at 29
        qToBigEndian<quint32>(quint32(size.width()), bytes.data() + 16);
        qToBigEndian<quint32>(quint32(size.height()), bytes.data() + 20);
        qToBigEndian<quint32>(PngCrc(bytes.constData() + 12, 17), bytes.data() + 29);
    } else if (kind == "JPG") {  // the frame header: height, width after the marker, length, precision
        const int sof = bytes.indexOf(QByteArray("\xFF\xC0", 2));
        if (sof < 0) return QByteArray();
        put16be(sof + 5, size.height());
        put16be(sof + 7, size.width());
    } else if (kind == "BMP") {  // the info header: width, height at 18 and 22
        qToLittleEndian<qint32>(size.width(), bytes.data() + 18);
        qToLittleEndian<qint32>(size.height(), bytes.data() + 22);
    } else {
        return QByteArray();
    }
    return bytes;
}

}  // namespace omdtest
