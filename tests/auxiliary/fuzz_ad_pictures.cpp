// The downloaded advertisement pictures: stored with the advertisement (decoded and written in
// the type its address names, or a GIF as it came) and loaded by the advertising surfaces, still
// or animated. Byte 0 picks the type the address names (png, jpg, gif, bmp or none); the rest is
// the picture. A picture that the size check refuses is never announced; a stored picture is a
// file of the advertisement folder; a surface either shows the picture's first frame or has
// dropped the advertisement from both stores. At the end of the run the application goes before
// the process's static objects (FuzzEnd.h).
#include "app/common/PictureGuard.h"
#include "app/paths/DataPaths.h"
#include "auxiliary/ads/ADPicture.h"
#include "services/stores/ADSDataMgr.h"
#include "tests/support/FuzzApplicationEnd.h"
#include "tests/support/FuzzDataRoot.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <thread>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    omdtest::UseFuzzDataRoot("fuzz_ad_pictures");
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int argc = 1;
    static char name[] = "fuzz_ad_pictures";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        auto* made = new QApplication(argc, argv);
        omdtest::AtFuzzEnd([made] { omdtest::EndApplication(made); });
        return made;
    }();
    (void)app;
    if (size == 0) return 0;
    static const char* const kTypes[] = {"png", "jpg", "gif", "bmp", "webp"};
    const int slot = 1;  // the pause dialog's: stored only, nothing is shown
    STRU_ADS_INFO ad;
    ad.id = 7;
    ad.imgUrl = QStringLiteral("https://ads.test/picture.%1?v=1").arg(QLatin1String(kTypes[data[0] % 5]));
    ad.adsUrl = QStringLiteral("https://ads.test/offer");
    ad.startDate = QStringLiteral("2020-01-01 00:00:00");
    ad.expireDate = QStringLiteral("2099-01-01 00:00:00");
    CADSDataMgr* store = CADSDataMgr::GetInstance();
    store->SetAd(slot, ad);
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), int(size - 1));
    store->SaveAdImage(slot, bytes);

    STRU_ADS_SHOW_INFO ready;
    // A picture the size check refuses is never announced; an announced one lies in the folder.
    const bool refused = CheckPicture(bytes) == PictureCheck::TooLarge;
    if (!bytes.isEmpty() && CADSShowMgr::GetInstance()->GetAd(slot, &ready)) {
        if (refused) std::abort();
        if (!ready.localImagePath.isEmpty() &&
            (QFileInfo(ready.localImagePath).absolutePath() + "/" != GetADSImageDirPath() ||
             !QFileInfo(ready.localImagePath).isFile()))
            std::abort();
    }

    // A surface shows the picture's first frame, at the size its header told, or drops the
    // advertisement, at once or when the first frame does not decode.
    CADPicture picture(slot);
    if (picture.Load()) {
        if (!picture.IsLoaded() || picture.Link() != ad.adsUrl) std::abort();
        const QSize size = picture.Size();
        QElapsedTimer waited;
        waited.start();
        while (picture.IsLoaded() && picture.CurrentFrame() < 0) {
            if (waited.hasExpired(20000)) std::abort();  // neither shown nor dropped
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (picture.IsLoaded() && picture.CurrentImage().size() != size) std::abort();
    }
    if (!picture.IsLoaded() && (CADSShowMgr::GetInstance()->GetAd(slot, &ready) || store->GetValidAd(slot, nullptr)))
        std::abort();
    store->RemoveAd(slot);
    CADSShowMgr::GetInstance()->RemoveAd(slot);
    return 0;
}
