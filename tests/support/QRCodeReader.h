#pragma once
// Reads the QR code of a picture with zbar, as a phone or a camera would: the picture framed by
// a white border (the quiet zone a code on screen has around it), the code's bytes as they are.
// Header-only; a test program that uses it links PkgConfig::ZBAR.
#include <QByteArray>
#include <QImage>
#include <QPainter>

#include <zbar.h>

namespace omdtest {

// The bytes of the first QR code in the picture; empty when there is none.
inline QByteArray ReadQRCode(const QImage& picture, int border = 40) {
    if (picture.isNull()) return QByteArray();
    QImage framed(picture.width() + 2 * border, picture.height() + 2 * border, QImage::Format_Grayscale8);
    framed.fill(255);
    {
        QPainter painter(&framed);
        painter.drawImage(border, border, picture);
    }
    QByteArray bytes;
    bytes.reserve(framed.width() * framed.height());
    for (int y = 0; y < framed.height(); ++y)
        bytes.append(reinterpret_cast<const char*>(framed.constScanLine(y)), framed.width());
    zbar::ImageScanner scanner;
    scanner.set_config(zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
    scanner.set_config(zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
    scanner.set_config(zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_BINARY, 1);
    zbar::Image image(unsigned(framed.width()), unsigned(framed.height()), "Y800", bytes.constData(),
                      static_cast<unsigned long>(bytes.size()));
    if (scanner.scan(image) <= 0) return QByteArray();
    const std::string data = image.symbol_begin()->get_data();
    return QByteArray(data.data(), int(data.size()));
}

}  // namespace omdtest
