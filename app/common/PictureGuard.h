#pragma once
// Pictures from outside (cloud replies, and files filled from them) are decoded only when they
// are JPEG, PNG, GIF or BMP pictures, told from their first bytes, and only after their header
// has told their size. Any other format is refused as not a picture, whatever image plug-ins are
// installed (SVG, TIFF, WebP, ICO, TGA... never see outside bytes); a picture whose header tells
// a size beyond the limits, or tells no size, is refused without being decoded: a few bytes
// claiming 30000 x 30000 pixels would otherwise cost gigabytes and minutes.
//
// Any thread. The functions that decode belong off the GUI thread (CBackgroundJobs, or a worker
// thread that already exists); the checks read a few header bytes and suit any thread.
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

class QImageReader;
class QIODevice;

enum class PictureCheck {
    Ok,
    NotAPicture,  // not of the four formats, its header tells no size, or its decode failed
    TooLarge,     // its header tells a size beyond the limits
};

// Each side at most this many pixels...
constexpr int kMaxPictureSide = 8192;
// ...and at most this much memory decoded, at four bytes a pixel (4096 x 4096).
constexpr qint64 kMaxPictureDecodedBytes = 64LL * 1024 * 1024;

// A size that the limits allow (both sides positive).
bool IsPictureSizeAllowed(const QSize& size);

// The format of the picture whose first bytes are head: "jpeg", "png", "gif" or "bmp"; empty for
// anything else.
QByteArray OutsidePictureFormat(const QByteArray& head);

// Reads the header only. size: the size the header tells (invalid when it tells none; for a GIF
// the larger of its screen and its first frame); format: the image format that reads it (lower
// case: one of the four above). A file's format is read from its content, never from its name.
PictureCheck CheckPicture(const QByteArray& bytes, QSize* size = nullptr, QByteArray* format = nullptr);
PictureCheck CheckPictureFile(const QString& path, QSize* size = nullptr, QByteArray* format = nullptr);

// Sets reader to read device (open for reading, at the picture's start) with the handler of the
// format its first bytes tell, and no other, and reads the header as above. On Ok the reader
// stands ready to read the picture (and, for a GIF, its further frames).
PictureCheck OpenPictureReader(QImageReader* reader, QIODevice* device, QSize* size = nullptr,
                               QByteArray* format = nullptr);

// The header check, then the decode of the first picture. A null image unless the result is Ok.
// scaledTo: decoded straight to that size where the format can (the caller scales the others).
QImage DecodePicture(const QByteArray& bytes, PictureCheck* result = nullptr, const QSize& scaledTo = QSize());
QImage LoadPictureFile(const QString& path, PictureCheck* result = nullptr);

// A picture from outside made ready for a file of the type fileType names ("png", "jpg", "jpeg" or
// "bmp", any case): checked and decoded as DecodePicture does, then encoded in that type. Any other
// type (a GIF too: Qt writes none) makes no file bytes.
struct PictureForFile {
    PictureCheck check = PictureCheck::NotAPicture;
    QImage image;          // the first picture; null unless check is Ok
    QByteArray fileBytes;  // empty when refused, or when the picture cannot be written in that type
};
PictureForFile PreparePictureForFile(const QByteArray& bytes, const QString& fileType);

// "ok", "not a picture", "too large": for log lines.
const char* PictureCheckText(PictureCheck check);
