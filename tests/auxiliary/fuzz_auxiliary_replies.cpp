// The update offer and the feedback reply on arbitrary bodies. Byte 0 picks the reply (bit 0:
// feedback) and whether it failed in transport (bit 1); the rest is the body.
// The update check never asks more than three times in all, whatever the offers say, and its
// prompt never runs from the reply's handler. Every feedback reply ends in one result for the
// feedback dialog, or in the upload of the feedback to a web address (which ends in one then).
// Requests go to a closed loopback proxy and are never started: no event loop runs. At the end
// of the run the logic, the requests and the application go before the process's static objects
// (FuzzEnd.h).
#include "auxiliary/feedback/LogicFeedBack.h"
#include "auxiliary/update/LogicUpdate.h"
#include "app/region/LocationLanguage.h"
#include "services/http/RequestKeys.h"
#include "services/http/VQHttpManager.h"
#include "shell/interface/IUIMainFrame.h"
#include "tests/cloud/CloudTestSupport.h"
#include "tests/support/FakeMainWindow.h"
#include "tests/support/FuzzHttpHarnessEnd.h"
#include "tests/support/FuzzDataRoot.h"

#include <QApplication>
#include <QNetworkAccessManager>
#include <QNetworkProxy>

#include <cstdint>
#include <cstdlib>

namespace {

class ResultFrame : public IUIMainFrame {
public:
    int results = 0;
    void SetUserPhoto(const QPixmap&) override {}
    void CloseFeedBack() override {}
    void UpdateDeviceInfoPanel() override {}
    void OnFeedBackResult(bool) override { ++results; }
    void UpdateDeviceInfoItem(const QString&, const QString&) override {}
    void SetCloudStorageDownloadNew(bool) override {}
    void ShowCloudStorageDownload() override {}
};

struct Harness {
    Harness() {
        static int argc = 1;
        static char name[] = "fuzz_auxiliary_replies";
        static char* argv[] = {name, nullptr};
        app = new QApplication(argc, argv);
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", 1));
        ApiBaseUrl.set(QStringLiteral("http://127.0.0.1:1"));
        window = new omdtest::FakeMainWindow;
        window->Add<IUIMainFrame>(&frame);
        update = new CLogicUpdate(nullptr, nullptr);
        omdtest::EndHarnessAtFuzzEnd(this);
    }
    ~Harness() {
        delete update;  // its own network access goes with it
        delete window;
    }
    QApplication* app;
    omdtest::FakeMainWindow* window;
    ResultFrame frame;
    CLogicFeedBack feedback;
    CLogicUpdate* update;
};

// The replies handed out so far go; their finished signals come first.
void EndPendingReplies(QNetworkAccessManager* network) {
    if (!network) return;
    for (QNetworkReply* reply : network->findChildren<QNetworkReply*>()) reply->abort();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    omdtest::UseFuzzDataRoot("fuzz_auxiliary_replies");
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Harness* h = new Harness();
    if (size == 0) return 0;
    const QByteArray body(reinterpret_cast<const char*>(data + 1), static_cast<int>(size - 1));
    const QNetworkReply::NetworkError error =
        data[0] & 2 ? QNetworkReply::RemoteHostClosedError : QNetworkReply::NoError;
    if (!(data[0] & 1)) {
        auto* reply = new FakeReply(body, error, QUrl(QStringLiteral("http://127.0.0.1:1/vmanager/app/version")));
        reply->setObjectName(QStringLiteral("DEF_UPDATE_HTTPURL_TYPE_upgrade"));
        h->update->slots_HttpReqReplyFinished(reply);  // deletes it later
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // the prompt an offer asks for would run modally from the event loop: dropped here
        QCoreApplication::removePostedEvents(h->update, QEvent::MetaCall);
        if (h->update->ChecksSent() > 2) std::abort();  // the first check is the caller's
        return 0;
    }
    CVQHttpManager* http = CVQHttpManager::GetInstance();
    const size_t pending = http->GetPendingCount();
    FakeReply reply(body, error);
    h->feedback.HandleHttpReplay(&reply, QStringLiteral(DEF_VQHTTP_REQUEST_URL_OmbraGetUpLoadLogUrl), true,
                                 STRU_HTTP_REQUEST_PARAM());
    const size_t uploads = http->GetPendingCount() - pending;
    if (h->frame.results + int(uploads) != 1) std::abort();
    if (uploads) {
        QNetworkAccessManager* network = http->GetNetworkAccessManager();
        for (QNetworkReply* upload : network->findChildren<QNetworkReply*>()) {
            const QString scheme = upload->url().scheme();
            if ((scheme != "http" && scheme != "https") || upload->url().host().isEmpty()) std::abort();
        }
        EndPendingReplies(network);
        if (h->frame.results != 1 || http->GetPendingCount() != pending) std::abort();
    }
    h->frame.results = 0;
    return 0;
}
