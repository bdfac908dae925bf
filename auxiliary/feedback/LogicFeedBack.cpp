/*
 * Sends user feedback in two HTTP steps. SendFeedBack stores the advice, contact and log choice,
 * then asks the cloud for an upload address. The JSON reply, checked for code "20000" and an
 * uploadUrl, leads to a PUT of the text document that MakeFeedBackDocument builds from the stored
 * fields. Every outcome, including a JSON error or a refused address, ends in ReportResult, which
 * hands true or false to the main frame.
 */
#include "auxiliary/feedback/LogicFeedBack.h"

#include "app/common/CloudAddress.h"
#include "app/common/CommonHelpers.h"
#include "app/common/JsonHelpers.h"
#include "app/paths/DataPaths.h"
#include "app/sysinfo/SystemInfo.h"
#include "logdll/VQLog.h"
#include "services/http/CloudRequest.h"
#include "services/session/VQUserInfoMgr.h"
#include "shell/interface/IUIMainFrame.h"

#include <QFile>
#include <QNetworkReply>
#include <QTextCodec>

#include <cjson/cJSON.h>

namespace {

const std::wstring kLog = L"NetworkLogic.log";
const char kAddressTag[] = "CLogicFeedBack::DealGetUploadLogUrlResult";
// Upper bound, in bytes, on the client log text included in the document.
constexpr qint64 kLogTailBytes = 30720;

// For example a map {b: 2, a: 1} appends "a=1  b=2  ", each pair followed by two spaces.
void AppendGroup(QString& out, const SystemValueMap& group) {
    // QMap iterates its keys in ascending code-unit order
    for (auto it = group.constBegin(); it != group.constEnd(); ++it) out += it.key() + "=" + it.value() + "  ";
}

}  // namespace

void CLogicFeedBack::SendFeedBack(QString advice, QString contact, bool uploadLog) {
    // Kept for MakeFeedBackDocument, which runs only after the upload address arrives.
    m_strAdvice = advice;
    m_strContact = contact;
    m_bUploadLog = uploadLog;
    // The contact goes into file_ext with a "pc_" prefix, e.g. contact "me" gives "pc_me".
    const QUrl url = MakeVQSessionUrl("v3/devices/upload_log", {{"file_ext", "pc_" + contact, true},
                                                                {"storage_type", "qjfds", false}});
    SendRequest(url, DEF_VQHTTP_REQUEST_URL_OmbraGetUpLoadLogUrl, true, STRU_HTTP_REQUEST_PARAM());
}

void CLogicFeedBack::DealHttpReplayJson(QString, QString requestKey, cJSON* root, const STRU_HTTP_REQUEST_PARAM&) {
    // Replies to other request keys are ignored.
    if (requestKey == DEF_VQHTTP_REQUEST_URL_OmbraGetUpLoadLogUrl) DealGetUploadLogUrlResult(root);
}

void CLogicFeedBack::DealHttpReplayData(QString requestKey, QNetworkReply* reply, const STRU_HTTP_REQUEST_PARAM&) {
    // Only the upload PUT's reply is handled here; its success is judged by the network error
    // alone.
    if (requestKey == DEF_VQHTTP_REQUEST_URL_OmbraUpLoadLog) DealUploadLogResult(reply);
}

void CLogicFeedBack::DealHttpReplayJsonError(QString, QString, int, const STRU_HTTP_REQUEST_PARAM&) {
    // Any JSON error, for either request, counts as a failed submission.
    ReportResult(false);
}

void CLogicFeedBack::DealGetUploadLogUrlResult(cJSON* root) {
    VQ_LOG(kLog, 4, kAddressTag, "enter");
    const cJSON* code = cJSON_GetObjectItemCaseSensitive(root, "code");
    if (!cJSON_IsString(code) || !code->valuestring) {
        VQ_LOG(kLog, 3, kAddressTag, "get code fail");
        ReportResult(false);
        return;
    }
    // The code must be the exact string "20000"; a numeric code fails cJSON_IsString above and is
    // also reported as a failure.
    if (QString::fromUtf8(code->valuestring) != QLatin1String("20000")) {
        VQ_LOG(kLog, 3, kAddressTag, "errorcode!=2000(%s)", code->valuestring);
        ReportResult(false);
        return;
    }
    QString uploadUrl;
    if (!GetJsonString(root, "uploadUrl", &uploadUrl)) {
        VQ_LOG(kLog, 3, kAddressTag, "get uploadUrl fail");
        ReportResult(false);
        return;
    }
    UploadFeedBack(uploadUrl);
}

QByteArray CLogicFeedBack::MakeFeedBackDocument() const {
    // Line one is the version, line two every processor, system and memory pair, then a blank line
    // and one line each for userid, Advice and Contact. With the log chosen, "ClientLog=" is
    // followed by the log text.
    QString text = QString("ClientVer=%1").arg(GetAppVersion()) + "\n";
    SystemValueMap processor, system, memory;
    GetProcessorInfo(processor);
    GetOperatingSystemInfo(system);
    GetMemoryInfo(memory);
    AppendGroup(text, processor);
    AppendGroup(text, system);
    AppendGroup(text, memory);
    text += "\n";
    text += "userid=" + QString::number(CVQUserInfoMgr::GetInstance()->GetVQUserInfo().userid) + "\n";
    text += "Advice=" + m_strAdvice + "\n";
    text += "Contact=" + m_strContact + "\n";
    if (m_bUploadLog) text += "ClientLog=\n" + ReadClientLog();
    // The whole document is sent as UTF-8, whatever encoding the log was read in.
    return text.toUtf8();
}

void CLogicFeedBack::UploadFeedBack(const QString& uploadUrl) {
    const QUrl url(uploadUrl, QUrl::TolerantMode);
    // the address comes from the cloud: the document (with the client's log) goes only where the
    // client may send data
    QString why;
    // The address is checked as a Fetch use; when it is refused, nothing is sent and the failure
    // is reported.
    if (!CheckCloudAddress(url, ECloudAddressUse::Fetch, &why)) {
        VQ_LOG(kLog, 3, kAddressTag, "uploadUrl refused: %s", why.toUtf8().constData());
        ReportResult(false);
        return;
    }
    PutRequest(url, MakeFeedBackDocument(), DEF_VQHTTP_REQUEST_URL_OmbraUpLoadLog, false, STRU_HTTP_REQUEST_PARAM());
}

void CLogicFeedBack::DealUploadLogResult(QNetworkReply* reply) { ReportResult(reply->error() == QNetworkReply::NoError); }

QString CLogicFeedBack::ReadClientLog() {
    QFile file(GetLogDirPath() + "OMDeskClient.log");
    // A log that does not open gives an empty string, so the document still ends with "ClientLog="
    // and a newline.
    if (!file.open(QIODevice::ReadOnly)) return QString();
    const qint64 size = file.size();
    // For a 50000-byte log this seeks to 19280 and reads the last 30720 bytes; a shorter log is
    // read from its start.
    if (size > kLogTailBytes) file.seek(size - kLogTailBytes);
    const QByteArray bytes = file.read(kLogTailBytes);
    // When the GBK codec is missing, each byte is mapped as Latin-1, so multibyte text comes out
    // garbled.
    if (QTextCodec* gbk = QTextCodec::codecForName("GBK")) return gbk->toUnicode(bytes);
    return QString::fromLatin1(bytes);
}

void CLogicFeedBack::ReportResult(bool ok) {
    // Without a main frame interface the result is dropped silently.
    if (auto* frame = QueryInterface<IUIMainFrame>(GetInterfaceMgr())) frame->OnFeedBackResult(ok);
}
