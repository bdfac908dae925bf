// The binding logic's reply parsers on arbitrary bodies. The first byte picks the request (0 bind
// key, 1 bind check, 2 rename), the rest is the reply. Whatever arrives: a bind-key reply is
// reported exactly once (a picture exactly when ok), a check ends in at most one report with a
// known result or in one next check within its bounds, a rename is reported exactly once.
// The checks it sends would go to a closed loopback port, but no event loop runs here: each input's
// check is forgotten by the transport and its reply aborted and deleted before the next input, so
// that nothing piles up over a long run. At the end of the run the logic, its requests and the
// application go before the process's static objects (FuzzEnd.h).
#include "binddevice/logic/LogicBindDevice.h"
#include "services/http/RequestKeys.h"
#include "services/http/VQHttpManager.h"
#include "shell/interface/IUIBindDevice.h"
#include "tests/support/FakeMainWindow.h"
#include "tests/support/FuzzHttpHarnessEnd.h"

#include <QApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>

#include <cjson/cJSON.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

struct Page : IUIBindDevice {
    int qr = 0, qrOk = 0, qrPictures = 0, checks = 0, lastCheck = -1, edits = 0;
    void OnGetBindQRCodeResult(bool ok, QImage image) override {
        ++qr;
        qrOk += ok;
        qrPictures += !image.isNull();
    }
    void OnBindQRCodeExpired() override {}
    void OnCheckBindResult(int result, QString) override {
        ++checks;
        lastCheck = result;
    }
    void OnDeviceListRefreshed() override {}
    void OnEditDeviceNameResult(bool) override { ++edits; }
};

struct Harness {
    Harness() {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("XDG_DATA_HOME", dataRoot.path().toLocal8Bit());
        qputenv("OMDESK_API_BASE", "http://127.0.0.1:9");  // requests the checks send go nowhere
        static int argc = 1;
        static char name[] = "fuzz_bind_replies";
        static char* argv[] = {name, nullptr};
        app = new QApplication(argc, argv);
        window = new omdtest::FakeMainWindow;
        window->Add<IUIBindDevice>(&page);
        logic = new CLogicBindDevice;
        omdtest::EndHarnessAtFuzzEnd(this);
    }
    ~Harness() {
        delete logic;
        delete window;
    }
    QTemporaryDir dataRoot;
    QApplication* app;
    omdtest::FakeMainWindow* window;
    Page page;
    CLogicBindDevice* logic;
};

// The requests the logic has sent go unanswered: the transport forgets them (their aborted
// replies reach nobody), and the replies, whose start was still queued, are deleted.
void EndPendingRequests(CLogicBindDevice* logic) {
    CVQHttpManager* http = CVQHttpManager::GetInstance();
    http->RemoveHandler(static_cast<IHttpReplay*>(logic));
    if (QNetworkAccessManager* network = http->GetNetworkAccessManager())
        for (QNetworkReply* reply : network->findChildren<QNetworkReply*>()) reply->abort();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Harness* h = new Harness();
    if (size < 1) return 0;
    const int kind = data[0] % 3;
    const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
    cJSON* root = cJSON_Parse(body.c_str());
    if (!root) return 0;
    h->page = Page();
    CLogicBindDevice& logic = *h->logic;
    if (kind == 0) {
        logic.DealHttpReplayJson(QString(), DEF_VQHTTP_REQUEST_URL_vq_binddevice_GetBindkey, root,
                                 STRU_HTTP_REQUEST_PARAM(QStringLiteral("Home"), QStringLiteral("secret12")));
        if (h->page.qr != 1 || h->page.qrOk != h->page.qrPictures) std::abort();
    } else if (kind == 1) {
        logic.StopBind();
        cJSON* key = cJSON_Parse(R"({"code":"20000","data":{"bindkey":"bkFUZZ"}})");
        logic.DealHttpReplayJson(QString(), DEF_VQHTTP_REQUEST_URL_vq_binddevice_GetBindkey, key,
                                 STRU_HTTP_REQUEST_PARAM(QStringLiteral("Home"), QString()));
        cJSON_Delete(key);
        logic.StartCheckBindkey();  // the check it sends is never answered (EndPendingRequests)
        h->page = Page();
        logic.DealHttpReplayJson(QString(), DEF_VQHTTP_REQUEST_URL_vq_binddevice_CheckBindkey, root,
                                 STRU_HTTP_REQUEST_PARAM(QStringLiteral("bkFUZZ")));
        const QTimer& poll = logic.PollTimer();
        if (h->page.checks > 1 || (h->page.checks == 1 && (h->page.lastCheck < 0 || h->page.lastCheck > 2)))
            std::abort();
        if (h->page.checks == 1 && poll.isActive()) std::abort();
        if (h->page.checks == 0 && (!poll.isActive() || poll.interval() < 1000 || poll.interval() > 100000))
            std::abort();
        EndPendingRequests(&logic);
    } else {
        logic.DealHttpReplayJson(QString(), DEF_VQHTTP_REQUEST_URL_vq_V2DevicesEdit, root, STRU_HTTP_REQUEST_PARAM());
        if (h->page.edits != 1) std::abort();
    }
    cJSON_Delete(root);
    return 0;
}
