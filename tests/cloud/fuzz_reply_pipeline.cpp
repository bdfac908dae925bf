// The request base's reply pipeline on arbitrary bodies. The first byte picks
// the routing key (own cloud, partner, neither, raw) and the main window's page;
// the rest is the body. At the end of the run the logic and the application go before the
// process's static objects (FuzzEnd.h).
#include "tests/cloud/CloudTestSupport.h"
#include "tests/support/FuzzHttpHarnessEnd.h"

#include <QApplication>

#include <cstdint>
#include <cstdlib>

namespace {

struct Harness {
    Harness() {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz_reply_pipeline";
        static char* argv[] = {name, nullptr};
        app = new QApplication(argc, argv);
        window = new FakeMainWindow(&ui);
        omdtest::EndHarnessAtFuzzEnd(this);
    }
    ~Harness() { delete window; }
    QApplication* app;
    FakeMainUi ui;
    FakeMainWindow* window;
    RecordingLogic logic;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Harness* h = new Harness();
    if (size == 0) return 0;
    static const char* const keys[] = {DEF_VQHTTP_REQUEST_URL_ombradevicelist, DEF_VQHTTP_REQUEST_URL_brindledevicelist,
                                       "DEF_VQHTTP_REQUEST_URL_other", DEF_VQHTTP_REQUEST_URL_getuserphoto};
    const uint8_t selector = data[0];
    const char* key = keys[selector & 3];
    const bool isJson = (selector & 3) != 3;
    h->ui.page = (selector >> 2) & 1;
    const QNetworkReply::NetworkError error =
        (selector >> 3) & 1 ? QNetworkReply::RemoteHostClosedError : QNetworkReply::NoError;
    FakeReply reply(QByteArray(reinterpret_cast<const char*>(data + 1), static_cast<int>(size - 1)), error);
    h->logic.HandleHttpReplay(&reply, QString::fromLatin1(key), isJson, STRU_HTTP_REQUEST_PARAM(1));
    // Every reply ends somewhere: parser, error slot or data slot.
    if (h->logic.Done() != 1) std::abort();
    h->logic.json.clear();
    h->logic.errors.clear();
    h->logic.data.clear();
    return 0;
}
