// The alert pictures and clips as downloaded: deciphered with the alert's key, a picture decoded,
// a clip written only when it reads as a media file. Byte 0 picks the kind (bit 0: clip) and
// whether the rest is served as the fuzzer shaped it (bit 1) or enciphered from it the cloud's
// way first, so that the decoders see pictures and clips that the fuzzer shaped in the clear;
// after it come the key and the body (tests/support/FuzzMedia.h). A picture result is 0 with a
// picture or 2 without one; a clip result is 0 only with the deciphered bytes written, and 2
// with the clip written before left as it was. At the end of the run the logic and the
// application go before the process's static objects (FuzzEnd.h).
#include "alertmsg/logic/LogicAlertMsgDatabase.h"
#include "tests/support/FuzzApplicationEnd.h"
#include "tests/support/FuzzDataRoot.h"
#include "tests/support/FuzzMedia.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>

#include <cstdint>
#include <cstdlib>
#include <limits>

namespace {

struct Harness {
    Harness() {
        static int argc = 1;
        static char name[] = "fuzz_alert_media";
        static char* argv[] = {name, nullptr};
        app = new QGuiApplication(argc, argv);
        QObject::connect(&db, &CLogicAlertMsgDatabase::signal_decodeAlertImageResult,
                         [this](QString, int result, QImage image) {
                             pictureResult = result;
                             picture = image;
                         });
        QObject::connect(&db, &CLogicAlertMsgDatabase::signal_decodeAlertVideoResult,
                         [this](QString, int result, QString) { clipResult = result; });
        omdtest::AtFuzzEnd([this] {
            QGuiApplication* application = app;
            delete this;
            omdtest::EndApplication(application);
        });
    }
    QGuiApplication* app;
    CLogicAlertMsgDatabase db;
    int pictureResult = -1;
    QImage picture;
    int clipResult = -1;
};

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    omdtest::UseFuzzDataRoot("fuzz_alert_media");
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Harness* h = new Harness();
    if (size == 0) return 0;
    const bool clip = data[0] & 1;
    const bool served = data[0] & 2;
    const omdtest::FuzzMediaInput input = omdtest::SplitFuzzMediaInput(data + 1, size - 1);
    const QByteArray bytes = served ? input.body : omdtest::EncipherLikeTheCloud(input.body, input.key);
    const uint never = std::numeric_limits<uint>::max();
    const QString url = QStringLiteral("https://alerts.test/a.jpg");
    if (!clip) {
        h->pictureResult = -1;
        h->db.slot_decodeAlertImage(url, input.key, never, 0, bytes);
        if (h->pictureResult != (h->picture.isNull() ? 2 : 0)) std::abort();
        return 0;
    }
    const QString path = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + "/alertvideo.mp4";
    const QByteArray before = ReadAll(path);
    h->clipResult = -1;
    h->db.slot_decodeAlertVideo(url, input.key, path, never, 0, bytes);
    const QByteArray after = ReadAll(path);
    if (h->clipResult == 2) {
        if (after != before) std::abort();
    } else if (h->clipResult == 0) {
        // what was written is the clip, zero-padded to whole blocks
        if (!served && (!after.startsWith(input.body) || after.size() - input.body.size() >= 16)) std::abort();
        if (after.isEmpty()) std::abort();
    } else {
        std::abort();
    }
    return 0;
}
