// Picture bytes from outside through the picture checks: nothing crashes, only JPEG, PNG, GIF and
// BMP decode, and no picture the checks let through decodes to more than the limits allow (at
// four bytes a pixel; a format of eight bytes a pixel may take twice that). The application goes
// at the end of the run, before the process's static objects (FuzzEnd.h).
#include "app/common/PictureGuard.h"
#include "tests/support/FuzzApplicationEnd.h"

#include <QByteArray>
#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    auto* app = new QGuiApplication(*argc, *argv);  // the image-format plug-ins
    omdtest::AtFuzzEnd([app] { omdtest::EndApplication(app); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));
    QSize told;
    const PictureCheck check = CheckPicture(bytes, &told);
    PictureCheck result = PictureCheck::NotAPicture;
    const QImage image = DecodePicture(bytes, &result);
    if (!image.isNull() && (check != PictureCheck::Ok || result != PictureCheck::Ok)) std::abort();
    if (image.sizeInBytes() > 2 * kMaxPictureDecodedBytes) std::abort();
    if (!image.isNull() && !IsPictureSizeAllowed(image.size())) std::abort();
    // only JPEG, PNG, GIF and BMP are decoded, whatever other image plug-ins read
    if (!image.isNull() && OutsidePictureFormat(bytes.left(8)).isEmpty()) std::abort();
    return 0;
}
