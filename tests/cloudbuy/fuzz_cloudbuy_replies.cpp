// The purchase requests' reply readers on arbitrary bodies. The first byte picks the request
// (and its target); the rest is the body. Every reply must end in exactly one delivery. At the end
// of the run the logic, its requests and the application go before the process's static objects
// (FuzzEnd.h).
#include "CloudBuyTestSupport.h"
#include "tests/cloud/CloudTestSupport.h"

#include "cloudbuy/logic/LogicCloudStorageBuy.h"
#include "tests/support/FuzzHttpHarnessEnd.h"

#include <QApplication>

#include <cstdint>
#include <cstdlib>

namespace {

struct Harness {
    Harness() {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz_cloudbuy_replies";
        static char* argv[] = {name, nullptr};
        app = new QApplication(argc, argv);
        windows = new BuyWindows();
        omdtest::EndHarnessAtFuzzEnd(this);
    }
    ~Harness() { delete windows; }
    QApplication* app;
    BuyWindows* windows;
    CLogicCloudStorageBuy logic;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Harness* h = new Harness();
    if (size == 0) return 0;
    static const char* const keys[] = {
        DEF_VQHTTP_REQEST_URL_OmbraV5CloudDevices,          DEF_VQHTTP_REQUEST_URL_OmbraV5CloudStatsAll,
        DEF_VQHTTP_REQUEST_URL_OmbraV5OrderPaymentProducts, DEF_VQHTTP_REQUEST_URL_OmbRAV5OrderpaymentOrderGenerate,
        DEF_VQHTTP_REQUEST_URL_OmbraV5CloudStorageChargeCoupon,
        DEF_VQHTTP_REQUEST_URL_OmbraV5CloudStorageChargeCheckCharge, DEF_VQHTTP_REQUEST_URL_OmbRAV5OrderpaymentOrders};
    const uint8_t selector = data[0];
    const char* key = keys[(selector & 7) % 7];
    const int target = (selector >> 3) & 1;
    FakeReply reply(QByteArray(reinterpret_cast<const char*>(data + 1), static_cast<int>(size - 1)));
    h->logic.HandleHttpReplay(&reply, QString::fromLatin1(key), true, STRU_HTTP_REQUEST_PARAM(target, 1, QString("C")));
    if (h->windows->All().size() != 1) std::abort();
    h->windows->buy.results.clear();
    h->windows->list.results.clear();
    return 0;
}
