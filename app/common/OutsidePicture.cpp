#include "app/common/OutsidePicture.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

bool IsOutsidePictureSizeAllowed(QImageReader* reader) {
    const QSize size = reader->size();
    return size.isValid() && !size.isEmpty() && size.width() <= kMaxOutsidePictureSide &&
           size.height() <= kMaxOutsidePictureSide && qint64(size.width()) * size.height() <= kMaxOutsidePicturePixels;
}

QImage DecodeOutsidePicture(const QByteArray& bytes, const QSize& scaledSize) {
    if (bytes.isEmpty()) return QImage();
    QByteArray data = bytes;  // shared, not copied
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly)) return QImage();
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    if (!IsOutsidePictureSizeAllowed(&reader)) return QImage();
    if (scaledSize.isValid() && reader.supportsOption(QImageIOHandler::ScaledSize)) reader.setScaledSize(scaledSize);
    return reader.read();
}
