#pragma once
// Pictures that come from outside (event and alert pictures from the cloud, advertisements) are
// decoded only when the size their header states is within bounds: a few hundred bytes can
// state a picture of gigabytes, whose decoding would take that memory and many seconds. The
// bounds leave room for pictures of the largest camera sensors. Any thread.
#include <QImage>
#include <QSize>

class QByteArray;
class QImageReader;

constexpr int kMaxOutsidePictureSide = 16384;
constexpr qint64 kMaxOutsidePicturePixels = 6144LL * 4096;

// True when the reader's picture states a size within the bounds; false when it states none.
bool IsOutsidePictureSizeAllowed(QImageReader* reader);

// The picture held in bytes (any format the image plug-ins read, told from the content),
// decoded straight to scaledSize where the format can do that (otherwise at its own size);
// a null image when it cannot be read or states a size beyond the bounds.
QImage DecodeOutsidePicture(const QByteArray& bytes, const QSize& scaledSize = QSize());
