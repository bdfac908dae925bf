/*
 * Decodes a picture from outside only after its header passes a size check. DecodeOutsidePicture
 * wraps the bytes in a read-only QBuffer and lets a QImageReader tell the format from the content.
 * It then asks IsOutsidePictureSizeAllowed, which accepts only JPEG, PNG and BMP within the
 * bounds, and GIF when the GIF's logical screen, read from header bytes 6 to 9, is also within
 * them. Only then is the picture decoded, scaled by the handler where it can.
 */
#include "app/common/OutsidePicture.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QtEndian>

namespace {

bool WithinOutsidePictureBounds(const QSize& size) {
    // Both checks are needed: 16384 x 16384 passes the side bound but is 268 million pixels, far
    // above the 16.7 million allowed. The product is taken in 64 bits so it cannot overflow.
    return size.isValid() && !size.isEmpty() && size.width() <= kMaxOutsidePictureSide &&
           size.height() <= kMaxOutsidePictureSide && qint64(size.width()) * size.height() <= kMaxOutsidePicturePixels;
}

// The logical screen a GIF states (its decoder makes a picture of that size, which the frames need
// not fill); an invalid size when it cannot be read.
QSize GifScreenSize(QIODevice* device) {
    // The header is read by seeking to the start and then back, so a sequential device gives no
    // size and its GIF is refused.
    if (!device || device->isSequential()) return QSize();
    const qint64 at = device->pos();
    QByteArray head;
    if (device->seek(0)) head = device->read(10);
    device->seek(at);
    if (head.size() < 10) return QSize();
    return QSize(qFromLittleEndian<quint16>(head.constData() + 6), qFromLittleEndian<quint16>(head.constData() + 8));
}

}  // namespace

bool IsOutsidePictureSizeAllowed(QImageReader* reader) {
    if (!WithinOutsidePictureBounds(reader->size())) return false;
    const QByteArray format = reader->format();
    if (format == "gif") return WithinOutsidePictureBounds(GifScreenSize(reader->device()));
    return format == "jpeg" || format == "jpg" || format == "png" || format == "bmp";
}

QImage DecodeOutsidePicture(const QByteArray& bytes, const QSize& scaledSize) {
    if (bytes.isEmpty()) return QImage();
    QByteArray data = bytes;  // shared, not copied
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly)) return QImage();
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    if (!IsOutsidePictureSizeAllowed(&reader)) return QImage();
    // An invalid scaledSize, or a handler without the option, decodes at the picture's own size.
    if (scaledSize.isValid() && reader.supportsOption(QImageIOHandler::ScaledSize)) reader.setScaledSize(scaledSize);
    return reader.read();
}
