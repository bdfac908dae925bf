// The downloaded cloud pictures: deciphered with the list's key, decoded and scaled to a tile.
// Byte 0 picks whether the rest is served as the fuzzer shaped it (bit 0) or enciphered from it
// the cloud's way first, so that the decoders see pictures the fuzzer shaped in the clear, and
// whether the picture is decoded straight to the tile's size (bit 1); after it come the key and
// the body (tests/support/FuzzMedia.h). A decoded picture is always a whole tile. The application
// goes at the end of the run, before the process's static objects (FuzzEnd.h).
#include "cloud/logic/LogicCloudStorageImageDatabase.h"
#include "tests/support/FuzzApplicationEnd.h"
#include "tests/support/FuzzMedia.h"

#include <QGuiApplication>
#include <QImage>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int argc = 1;
    static char name[] = "fuzz_cloud_pictures";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        auto* made = new QGuiApplication(argc, argv);
        omdtest::AtFuzzEnd([made] { omdtest::EndApplication(made); });
        return made;
    }();
    (void)app;
    if (size == 0) return 0;
    const bool served = data[0] & 1;
    STRU_CLOUDIMAGEDB_TUNING tuning;
    tuning.scaledDecode = data[0] & 2;
    CLogicCloudStorageImageDatabase::SetTuning(tuning);
    const omdtest::FuzzMediaInput input = omdtest::SplitFuzzMediaInput(data + 1, size - 1);
    const QByteArray bytes = served ? input.body : omdtest::EncipherLikeTheCloud(input.body, input.key);
    QImage image;
    const int result = CLogicCloudStorageImageDatabase::DecodeImage(bytes, input.key, 0, &image);
    if (result == CLogicCloudStorageImageDatabase::DecodeOk) {
        if (image.size() != QSize(CLogicCloudStorageImageDatabase::TileWidth, CLogicCloudStorageImageDatabase::TileHeight))
            std::abort();
    } else if (result != CLogicCloudStorageImageDatabase::DecodeBadImage &&
               !(result == CLogicCloudStorageImageDatabase::DecodeNoData && bytes.isNull())) {
        std::abort();
    }
    return 0;
}
