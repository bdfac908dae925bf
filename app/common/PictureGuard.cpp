#include "app/common/PictureGuard.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

namespace {

// The logical screen of a GIF (the canvas of every frame), which the reader's size (that of the
// first frame) leaves out: a small frame on a huge screen decodes to the screen's size.
QSize GifScreen(QIODevice* device) {
    const QByteArray head = device ? device->peek(10) : QByteArray();
    if (head.size() < 10) return QSize();
    const auto word = [&](int at) { return int(uchar(head[at])) | (int(uchar(head[at + 1])) << 8); };
    return QSize(word(6), word(8));
}

// A reader of a file otherwise picks its handler by the file's suffix, and a handler given bytes
// that are not its format may decode them all to find out (a ".gif" of other bytes costs the GIF
// reader a decode at the size those bytes happen to tell): the content alone decides.
void ReadFormatFromContent(QImageReader& reader) { reader.setDecideFormatFromContent(true); }

// Reads the header through reader; on Ok the reader stands ready to decode.
PictureCheck CheckReader(QImageReader& reader, QSize* size, QByteArray* format) {
    if (size) *size = QSize();
    if (format) format->clear();
    if (!reader.canRead()) return PictureCheck::NotAPicture;
    const QByteArray type = reader.format().toLower();
    if (format) *format = type;
    QSize told = reader.size();
    if (type == "gif" && told.isValid()) told = told.expandedTo(GifScreen(reader.device()));
    if (size) *size = told;
    if (!told.isValid() || told.isEmpty()) return PictureCheck::NotAPicture;
    return IsPictureSizeAllowed(told) ? PictureCheck::Ok : PictureCheck::TooLarge;
}

QImage Decode(QImageReader& reader, PictureCheck* result, const QSize& scaledTo) {
    PictureCheck check = CheckReader(reader, nullptr, nullptr);
    QImage image;
    if (check == PictureCheck::Ok) {
        if (scaledTo.isValid() && reader.supportsOption(QImageIOHandler::ScaledSize)) reader.setScaledSize(scaledTo);
        image = reader.read();
        if (image.isNull()) check = PictureCheck::NotAPicture;
    }
    if (result) *result = check;
    return image;
}

}  // namespace

bool IsPictureSizeAllowed(const QSize& size) {
    if (size.width() <= 0 || size.height() <= 0) return false;
    if (size.width() > kMaxPictureSide || size.height() > kMaxPictureSide) return false;
    return qint64(size.width()) * qint64(size.height()) * 4 <= kMaxPictureDecodedBytes;
}

PictureCheck CheckPicture(const QByteArray& bytes, QSize* size, QByteArray* format) {
    QByteArray data = bytes;  // shares the bytes
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly)) return PictureCheck::NotAPicture;
    QImageReader reader(&buffer);
    return CheckReader(reader, size, format);
}

PictureCheck CheckPictureFile(const QString& path, QSize* size, QByteArray* format) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (size) *size = QSize();
        if (format) format->clear();
        return PictureCheck::NotAPicture;
    }
    QImageReader reader(&file);
    ReadFormatFromContent(reader);
    return CheckReader(reader, size, format);
}

QImage DecodePicture(const QByteArray& bytes, PictureCheck* result, const QSize& scaledTo) {
    QByteArray data = bytes;
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly)) {
        if (result) *result = PictureCheck::NotAPicture;
        return QImage();
    }
    QImageReader reader(&buffer);
    return Decode(reader, result, scaledTo);
}

QImage LoadPictureFile(const QString& path, PictureCheck* result) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (result) *result = PictureCheck::NotAPicture;
        return QImage();
    }
    QImageReader reader(&file);
    ReadFormatFromContent(reader);
    return Decode(reader, result, QSize());
}

const char* PictureCheckText(PictureCheck check) {
    switch (check) {
    case PictureCheck::Ok: return "ok";
    case PictureCheck::NotAPicture: return "not a picture";
    case PictureCheck::TooLarge: return "too large";
    }
    return "?";
}
