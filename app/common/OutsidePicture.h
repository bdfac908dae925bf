#pragma once
// Pictures that come from outside (event and alert pictures from the cloud, advertisements) are
// decoded only when they are JPEG, PNG, GIF or BMP pictures (told from the content) and the size
// their header states is within bounds (for a GIF also the size of its logical screen): a few
// hundred bytes can state a picture of gigabytes, whose decoding would take that memory and
// many seconds. The bounds leave room for pictures of the largest camera sensors. Any thread.
#include <QImage>
#include <QSize>

class QByteArray;
class QImageReader;

constexpr int kMaxOutsidePictureSide = 16384;
constexpr qint64 kMaxOutsidePicturePixels = 4096LL * 4096;  // 16.7 million: 4K, 12 MP, 7680 x 2160

// True when the reader's picture is of one of those formats and states a size within the
// bounds; false when it states none.
bool IsOutsidePictureSizeAllowed(QImageReader* reader);

// The picture held in bytes, decoded straight to scaledSize where the format can do that
// (otherwise at its own size); a null image when it cannot be read, is of another format or
// states a size beyond the bounds.
QImage DecodeOutsidePicture(const QByteArray& bytes, const QSize& scaledSize = QSize());
