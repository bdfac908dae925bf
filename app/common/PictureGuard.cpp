/*
 * Checks and decodes pictures from outside by naming the image handler from the first bytes
 * instead of letting Qt search its plug-ins. OpenPictureReader is the one path in: it peeks at 8
 * bytes to pick png, jpeg, gif or bmp, fixes the reader to that format with auto-detection off,
 * and CheckReader compares the header's size (widened to a GIF's screen) with
 * IsPictureSizeAllowed. The byte and file checks and decoders only put a QBuffer or QFile around
 * that path. Decode reads the image only after an Ok check and turns a failed read into
 * NotAPicture.
 */
#include "app/common/PictureGuard.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

namespace {

// The logical screen of a GIF (the canvas of every frame), which the reader's size (that of the
// first frame) leaves out: a small frame on a huge screen decodes to the screen's size.
QSize GifScreen(QIODevice* device) {
    // peek leaves the device position where it was, so the reader still starts at the header.
    // Fewer than 10 bytes gives an invalid size (-1 x -1), which expandedTo ignores, keeping the
    // frame's size.
    const QByteArray head = device ? device->peek(10) : QByteArray();
    if (head.size() < 10) return QSize();
    // Little-endian 16-bit value: bytes 0x20 0x03 give 0x0320 = 800.
    const auto word = [&](int at) { return int(uchar(head[at])) | (int(uchar(head[at + 1])) << 8); };
    return QSize(word(6), word(8));
}

// Reads the header through reader, whose handler is that of one of the four formats.
PictureCheck CheckReader(QImageReader& reader, QSize* size, QByteArray* format) {
    if (!reader.canRead()) return PictureCheck::NotAPicture;
    const QByteArray type = reader.format().toLower();
    if (format) *format = type;
    QSize told = reader.size();
    // Example: a 10 x 10 first frame on a 9000 x 9000 screen becomes 9000 x 9000, which fails the
    // 8192 side limit and gives TooLarge.
    if (type == "gif" && told.isValid()) told = told.expandedTo(GifScreen(reader.device()));
    if (size) *size = told;
    if (!told.isValid() || told.isEmpty()) return PictureCheck::NotAPicture;
    return IsPictureSizeAllowed(told) ? PictureCheck::Ok : PictureCheck::TooLarge;
}

QImage Decode(QImageReader& reader, QIODevice* device, PictureCheck* result, const QSize& scaledTo) {
    PictureCheck check = OpenPictureReader(&reader, device);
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
    // At four bytes a pixel, 4096 x 4096 is exactly 64 MiB and passes, while 4097 x 4096 does not.
    // Sides are already at most 8192, so the 64-bit product cannot overflow.
    return qint64(size.width()) * qint64(size.height()) * 4 <= kMaxPictureDecodedBytes;
}

QByteArray OutsidePictureFormat(const QByteArray& head) {
    if (head.startsWith("\x89PNG\r\n\x1a\n")) return QByteArrayLiteral("png");
    if (head.startsWith("\xff\xd8\xff")) return QByteArrayLiteral("jpeg");
    if (head.startsWith("GIF87a") || head.startsWith("GIF89a")) return QByteArrayLiteral("gif");
    if (head.startsWith("BM")) return QByteArrayLiteral("bmp");
    return QByteArray();
}

PictureCheck OpenPictureReader(QImageReader* reader, QIODevice* device, QSize* size, QByteArray* format) {
    // Outputs are reset first, so an early NotAPicture leaves no stale size or format.
    if (size) *size = QSize();
    if (format) format->clear();
    // The handler is named, never looked for: no other handler is offered the bytes (a reader
    // looking for one asks every plug-in, and picks one by the file's name first).
    const QByteArray type = device ? OutsidePictureFormat(device->peek(8)) : QByteArray();
    // A null device (the buffer or file did not open) gives an empty type and ends as NotAPicture
    // below.
    reader->setDevice(device);
    reader->setAutoDetectImageFormat(false);
    reader->setFormat(type);
    if (type.isEmpty()) return PictureCheck::NotAPicture;
    return CheckReader(*reader, size, format);
}

PictureCheck CheckPicture(const QByteArray& bytes, QSize* size, QByteArray* format) {
    QByteArray data = bytes;  // shares the bytes
    QBuffer buffer(&data);
    QImageReader reader;
    return OpenPictureReader(&reader, buffer.open(QIODevice::ReadOnly) ? &buffer : nullptr, size, format);
}

PictureCheck CheckPictureFile(const QString& path, QSize* size, QByteArray* format) {
    QFile file(path);
    QImageReader reader;
    return OpenPictureReader(&reader, file.open(QIODevice::ReadOnly) ? &file : nullptr, size, format);
}

QImage DecodePicture(const QByteArray& bytes, PictureCheck* result, const QSize& scaledTo) {
    QByteArray data = bytes;
    QBuffer buffer(&data);
    QImageReader reader;
    return Decode(reader, buffer.open(QIODevice::ReadOnly) ? &buffer : nullptr, result, scaledTo);
}

QImage LoadPictureFile(const QString& path, PictureCheck* result) {
    QFile file(path);
    QImageReader reader;
    return Decode(reader, file.open(QIODevice::ReadOnly) ? &file : nullptr, result, QSize());
}

PictureForFile PreparePictureForFile(const QByteArray& bytes, const QString& fileType) {
    PictureForFile picture;
    picture.image = DecodePicture(bytes, &picture.check);
    if (picture.image.isNull()) return picture;
    const QByteArray type = fileType.toLower().toLatin1();
    if (type != "png" && type != "jpg" && type != "jpeg" && type != "bmp") return picture;
    QBuffer buffer(&picture.fileBytes);
    // The file bytes are a fresh encoding of the decoded image, not the bytes received. When the
    // write fails they are cleared, while check and image stay Ok.
    if (!buffer.open(QIODevice::WriteOnly) || !picture.image.save(&buffer, type.constData())) picture.fileBytes.clear();
    return picture;
}

const char* PictureCheckText(PictureCheck check) {
    switch (check) {
    case PictureCheck::Ok: return "ok";
    case PictureCheck::NotAPicture: return "not a picture";
    case PictureCheck::TooLarge: return "too large";
    }
    // Reached only for a value outside the three enumerators.
    return "?";
}
