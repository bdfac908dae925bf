/*
 * Fetches the account's cameras from the maker's cloud and, for a partner sign-in, also from the
 * partner cloud, then commits the merged list to the session and tells the pages, frame loader,
 * alert counter and bind page. It also sends single-camera PIN checks, has-PIN queries and
 * device-information requests. Every request carries a parameter from MakeParam, and
 * DealHttpReplayJson routes each reply by its request key after dropping stale ones. Accepted
 * lists gather as pending devices while m_nDeviceListFlags records which clouds answered. A PIN
 * check result updates the wrong-entry store and reaches only the live view or cloud playback
 * page.
 */
#include "devices/logic/LogicDeviceList.h"

#include "app/crypto/CryptoHelpers.h"
#include "camera/showmgr/ICameraShowMgr.h"
#include "devices/logic/DealDeviceInfo.h"
#include "devices/logic/DeviceListHooks.h"
#include "devices/logic/DeviceListParsers.h"
#include "logdll/VQLog.h"
#include "services/analytics/VQClientDAMgr.h"
#include "services/http/CloudRequest.h"
#include "services/session/AcceptedPinCodes.h"
#include "services/session/VQUserInfoMgr.h"
#include "services/stores/PerCameraStores.h"
#include "shell/interface/ILogicAlertMsg.h"
#include "shell/interface/ILogicCameraShowCloudStorage.h"
#include "shell/interface/ILogicLoadCameraFrameImg.h"
#include "shell/interface/IUIBindDevice.h"
#include "shell/interface/IUIDeviceList.h"
#include "shell/interface/IUIMainFrame.h"
#include "shell/interface/IUIVQVideoShowMain.h"
#include "shell/interface/IVQInterface.h"

#include <QSet>

#include <cjson/cJSON.h>

namespace {

const std::wstring kLog = L"LogicDevice.log";

// Turns text into UTF-8 for the printf-style "%s" arguments of VQ_LOG.
std::string Utf8(const QString& text) { return text.toUtf8().toStdString(); }

// Looks an interface up through the global interface manager; every caller tests the result for
// null before using it.
template <class I>
I* Find() {
    return QueryInterface<I>(GetInterfaceMgr());
}

// A partner open-platform request: every value percent-encoded.
QUrl MakePartnerUrl(const QString& path, const QList<QPair<QString, QString>>& items) {
    // The base address and the path make up the request path; the query is built separately below.
    QUrl url(QStringLiteral("%1/%2").arg(PartnerOpenApiBaseUrl(), path));
    QStringList pairs;
    // Only values are percent-encoded; keys are written as they stand, so the text is already an
    // encoded query when it is set.
    for (const auto& item : items) pairs << item.first + QLatin1Char('=') + PercentEncodeValue(item.second);
    url.setQuery(pairs.join(QLatin1Char('&')), QUrl::StrictMode);
    return url;
}

// The access token of the partner OAuth sign-in and the client id open every partner request;
// callers append their own items after them.
QList<QPair<QString, QString>> PartnerItems() {
    return {{QStringLiteral("accessToken"),
             QString::fromStdWString(CVQUserInfoMgr::GetInstance()->GetBROAuthToken().access_token)},
            {QStringLiteral("clientId"), PartnerClientId()}};
}

}  // namespace

CLogicDeviceList::CLogicDeviceList() : m_pDealDeviceInfo(std::make_shared<CDealDeviceInfo>()) {}

CLogicDeviceList::~CLogicDeviceList() { m_pDealDeviceInfo.reset(); }

// var0 holds the request's subject (uid, camera id or uids text), var1 the refresh number at send
// time, var2 the signed-in user id and var3 the PIN. For example, SendCheckPinCodeVQ passes the
// uid and the entered PIN, so its reply can name the camera and store the accepted PIN.
STRU_HTTP_REQUEST_PARAM CLogicDeviceList::MakeParam(const QVariant& first, const QVariant& pincode) const {
    return STRU_HTTP_REQUEST_PARAM(first, QVariant::fromValue<quint64>(m_nRefreshGeneration),
                                   QVariant::fromValue<qint64>(CVQUserInfoMgr::GetInstance()->GetVQUserInfo().userid),
                                   pincode);
}

bool CLogicDeviceList::IsCurrentUser(const STRU_HTTP_REQUEST_PARAM& param) const {
    // A reply passes only if the user id recorded at send time equals the current one; the refresh
    // number is not looked at here.
    return param.var2.toLongLong() == CVQUserInfoMgr::GetInstance()->GetVQUserInfo().userid;
}

bool CLogicDeviceList::IsCurrentRefresh(const STRU_HTTP_REQUEST_PARAM& param) const {
    // List replies must also carry the refresh number that is current now, so any increment by
    // SendGetDeviceList or OnSignedOut makes earlier list replies fail.
    return IsCurrentUser(param) && param.var1.toULongLong() == m_nRefreshGeneration;
}

// ---- refresh ----

void CLogicDeviceList::SendGetDeviceList() {
    if (auto* page = Find<IUIDeviceList>()) page->SetListState(IUIDeviceList::ListStateLoading);
    // Pending devices of an unfinished earlier refresh are discarded, so the new lists start from
    // an empty set.
    CVQUserInfoMgr::GetInstance()->ClearPendingDevices();
    // A new refresh: replies of the earlier one no longer count.
    ++m_nRefreshGeneration;
    // CDealDeviceInfo is given the same refresh number.
    m_pDealDeviceInfo->SetRefreshGeneration(m_nRefreshGeneration);
    SendGetDeviceListVQ();
    // The maker's list is always requested; the partner list only for a partner sign-in, and
    // completion then waits for both.
    if (CVQUserInfoMgr::GetInstance()->GetLoginType() == CVQUserInfoMgr::LoginBR) SendGetDeviceListBR();
    // Neither list of the new refresh has been accepted yet.
    m_nDeviceListFlags = 0;
}

void CLogicDeviceList::SendGetDeviceListVQ() {
    const STRU_VQ_USER_INFO user = CVQUserInfoMgr::GetInstance()->GetVQUserInfo();
    const QList<STRU_QUERY_ITEM> items = {{QStringLiteral("seq"), QStringLiteral("1"), true},
                                          {QStringLiteral("userid"), QString::number(user.userid), true}};
    // The query is signed with the user's data by MakeVQSignedUrl; the list reply arrives under
    // the ombradevicelist key.
    SendRequest(MakeVQSignedUrl(QStringLiteral("v4/devices/list"), items, user),
                DEF_VQHTTP_REQUEST_URL_ombradevicelist, true, MakeParam());
}

void CLogicDeviceList::SendGetDeviceListBR() {
    SendRequest(MakePartnerUrl(QStringLiteral("user/device_list"), PartnerItems()),
                DEF_VQHTTP_REQUEST_URL_brindledevicelist, true, MakeParam());
}

void CLogicDeviceList::OnSignedOut() {
    // Bumping the refresh number makes any list reply still on its way fail IsCurrentRefresh.
    ++m_nRefreshGeneration;
    m_pDealDeviceInfo->SetRefreshGeneration(m_nRefreshGeneration);
    m_nDeviceListFlags = 0;
    CVQUserInfoMgr::GetInstance()->ClearPendingDevices();
    CAcceptedPinCodes::Clear();
}

void CLogicDeviceList::DealHttpReplayJson(QString, QString requestKey, cJSON* root,
                                          const STRU_HTTP_REQUEST_PARAM& param) {
    const bool isList = requestKey == QLatin1String(DEF_VQHTTP_REQUEST_URL_ombradevicelist) ||
                        requestKey == QLatin1String(DEF_VQHTTP_REQUEST_URL_brindledevicelist);
    // Lists are checked against both user and refresh, every other key only against the user. A
    // key that matches no branch below is ignored without a log line.
    if (isList ? !IsCurrentRefresh(param) : !IsCurrentUser(param)) {
        VQ_LOG(kLog, 0, "CLogicDeviceList::DealHttpReplayJson", "%s(%s)", "reply of an earlier request",
               Utf8(requestKey).c_str());
        return;
    }
    if (requestKey == QLatin1String(DEF_VQHTTP_REQUEST_URL_ombradevicelist))
        DealDevicesListResultVQ(root);
    else if (requestKey == QLatin1String(DEF_VQHTTP_REQUEST_URL_brindledevicelist))
        DealDevicesListResultBR(root);
    else if (requestKey == QLatin1String(DEF_VQHTTP_REQUEST_URL_checkpincodevq))
        DealCheckPinCodeResultVQ(root, param);
    else if (requestKey == QLatin1String(DEF_VQHTTP_REQUEST_URL_checkpincodebr))
        DealCheckPinCodeResultBR(root, param);
    else if (requestKey == QLatin1String(DEF_VQHTTP_REQUEST_URL_OmbraGetDeviceInfo))
        DealGetDeviceInfo(root, param);
    else if (requestKey == QLatin1String(DEF_VQHTTP_REQUEST_URL_ishavepincodevq))
        DealIsHavePinCodeResultVQ(root, param);
    else if (requestKey == QLatin1String(DEF_VQHTTP_REQUEST_URL_ishavepincodebr))
        DealIsHavePinCodeResultBR(root, param);
}

void CLogicDeviceList::DealHttpReplayJsonError(QString, QString requestKey, int networkError,
                                               const STRU_HTTP_REQUEST_PARAM& param) {
    const bool ownList = requestKey == QLatin1String(DEF_VQHTTP_REQUEST_URL_ombradevicelist);
    const bool partnerList = requestKey == QLatin1String(DEF_VQHTTP_REQUEST_URL_brindledevicelist);
    if ((ownList || partnerList) ? !IsCurrentRefresh(param) : !IsCurrentUser(param)) {
        VQ_LOG(kLog, 0, "CLogicDeviceList::DealHttpReplayJsonError", "%s(%s)", "reply of an earlier request",
               Utf8(requestKey).c_str());
        return;
    }
    if (ownList || partnerList) {
        // A network failure is reported to analytics with code "-1", the same text the reader uses
        // when a reply has no code.
        CVQClientDAMgr::GetInstance()->SendGetDeviceListHttp(ownList ? QStringLiteral("vq") : QStringLiteral("br"),
                                                             false, QStringLiteral("-1"));
        DealDevicesListFail();
    } else if (requestKey == QLatin1String(DEF_VQHTTP_REQUEST_URL_checkpincodevq) ||
               requestKey == QLatin1String(DEF_VQHTTP_REQUEST_URL_checkpincodebr)) {
        // httpOk false means NotifyCheckPinCodeResult leaves the wrong-entry count alone but still
        // hands the network error to the waiting page.
        NotifyCheckPinCodeResult(param.var0.toString(), false, false, networkError);
    }
    // device information and has-PIN queries: nothing
}

void CLogicDeviceList::DealDevicesListResultVQ(cJSON* root) {
    const STRU_DEVICE_LIST_RESULT result = ParseDeviceListVQ(root);
    if (!result.ok)
        VQ_LOG(kLog, 3, "CLogicDeviceList::DealDevicesListResultVQ", "%s", Utf8(result.failure).c_str());
    // Wrong-PIN records are dropped for every uid the reader listed without a PIN. This runs
    // before the ok test, so it covers whatever the reader collected from a failed reply too.
    for (const QString& uid : result.uidsWithoutPin) CPinCodeErrorCountMgr::GetInstance()->RemoveErrorInfo(uid);
    CVQClientDAMgr::GetInstance()->SendGetDeviceListHttp(QStringLiteral("vq"), result.ok, result.code);
    if (!result.ok) {
        // A failed list leaves its bit unset. For a partner sign-in the flags then cannot reach 3
        // in this refresh, and the pending devices wait until the next refresh clears them.
        DealDevicesListFail();
        return;
    }
    CVQUserInfoMgr::GetInstance()->AddPendingDevices(result.devices);
    m_nDeviceListFlags |= 1;
    const bool partner = CVQUserInfoMgr::GetInstance()->GetLoginType() == CVQUserInfoMgr::LoginBR;
    // Normal sign-in: flags become 1 and the list completes at once. Partner sign-in: if the
    // maker's reply comes first the flags are 1 and nothing happens; the partner reply then makes
    // them 3 and completes. The other order ends in the same state.
    if (!partner || m_nDeviceListFlags == 3) {
        DealDevicesListComplete();
        // The 4G abilities are asked for only after the merged list has been committed.
        m_pDealDeviceInfo->SendGet4GAbilities();
    }
}

void CLogicDeviceList::DealDevicesListResultBR(cJSON* root) {
    const STRU_DEVICE_LIST_RESULT result = ParseDeviceListBR(root);
    // Elements the partner reader passed over are logged one by one, even when the reply as a
    // whole is accepted.
    for (const QString& note : result.notes)
        VQ_LOG(kLog, 3, "CLogicDeviceList::DealDevicesListResultBR", "%s", Utf8(note).c_str());
    if (!result.ok)
        VQ_LOG(kLog, 3, "CLogicDeviceList::DealDevicesListResultBR", "%s", Utf8(result.failure).c_str());
    for (const QString& uid : result.uidsWithoutPin) CPinCodeErrorCountMgr::GetInstance()->RemoveErrorInfo(uid);
    CVQClientDAMgr::GetInstance()->SendGetDeviceListHttp(QStringLiteral("br"), result.ok, result.code);
    if (!result.ok) {
        DealDevicesListFail();
        return;
    }
    CVQUserInfoMgr::GetInstance()->AddPendingDevices(result.devices);
    m_nDeviceListFlags |= 2;
    // The partner list completes only together with the maker's; outside a partner sign-in this
    // bit alone never triggers completion.
    if (CVQUserInfoMgr::GetInstance()->GetLoginType() == CVQUserInfoMgr::LoginBR && m_nDeviceListFlags == 3) {
        DealDevicesListComplete();
        m_pDealDeviceInfo->SendGet4GAbilities();
    }
}

void CLogicDeviceList::DealDevicesListComplete() {
    CVQUserInfoMgr* session = CVQUserInfoMgr::GetInstance();
    // The commit comes first, so that everything below reads the new device map and counts.
    session->CommitPendingDevices();
    if (IDeviceListCameraSessions* sessions = GetDeviceListCameraSessions()) sessions->UpdateDeviceList();
    CVQClientDAMgr::GetInstance()->SendUserDeviceList();
    if (auto* page = Find<IUIDeviceList>()) page->FillDeviceList();
    if (auto* frames = Find<ILogicLoadCameraFrameImg>()) {
        QSet<QString> ids;
        // Every committed camera id is passed on, so the frame loader can tell which cameras still
        // exist.
        for (const auto& entry : *session->GetDeviceMap()) ids.insert(entry.first);
        frames->UpdateLastFrameMgr(ids);
    }
    if (auto* alerts = Find<ILogicAlertMsg>()) {
        int own = 0;
        int partner = 0;
        // Cameras are counted per cloud kind and the two totals go to the alert page.
        session->CountDevicesByKind(&own, &partner);
        alerts->UpdateAlertMsgTotal(own, partner, QDate());
    }
    if (auto* bind = Find<IUIBindDevice>()) bind->OnDeviceListRefreshed();
}

void CLogicDeviceList::DealDevicesListFail() {
    if (auto* page = Find<IUIDeviceList>()) page->SetListState(IUIDeviceList::ListStateFailed);
    // On a failed list the camera sessions are torn down and every open camera view is closed.
    if (IDeviceListCameraSessions* sessions = GetDeviceListCameraSessions()) sessions->UnInit();
    if (ICameraShowMgr* show = GetCameraShowMgr()) show->CloseAllCameraShow(false);
}

// ---- PIN codes and device information ----

void CLogicDeviceList::SendCheckPinCode(QString cameraId, QString pincode) {
    VQ_LOG(kLog, 0, "CLogicDeviceList::SendCheckPinCode", "cameraid=%s", Utf8(cameraId).c_str());
    STRU_DEVICE_INFO device;
    // The camera's stored record gives its kind, uid and did. Kind 1 goes to the partner cloud,
    // which needs the did; every other kind goes to the maker's cloud by uid.
    CVQUserInfoMgr::GetInstance()->GetDeviceInfo(cameraId, &device);
    if (device.kind == 1)
        SendCheckPinCodeBR(device.uid, device.did, pincode, DEF_VQHTTP_REQUEST_URL_checkpincodebr);
    else
        SendCheckPinCodeVQ(device.uid, pincode, DEF_VQHTTP_REQUEST_URL_checkpincodevq);
}

void CLogicDeviceList::SendIsHavePinCode(QString cameraId) {
    VQ_LOG(kLog, 0, "CLogicDeviceList::SendIsHavePinCode", "cameraid=%s", Utf8(cameraId).c_str());
    STRU_DEVICE_INFO device;
    CVQUserInfoMgr::GetInstance()->GetDeviceInfo(cameraId, &device);
    // The has-PIN query uses the check request with an empty PIN. Only the request key differs, so
    // the reply reaches the has-PIN handlers instead of the check handlers.
    if (device.kind == 1)
        SendCheckPinCodeBR(device.uid, device.did, QString(), DEF_VQHTTP_REQUEST_URL_ishavepincodebr);
    else
        SendCheckPinCodeVQ(device.uid, QString(), DEF_VQHTTP_REQUEST_URL_ishavepincodevq);
}

void CLogicDeviceList::SendCheckPinCodeVQ(const QString& uid, const QString& pincode, const char* requestKey) {
    const STRU_VQ_USER_INFO user = CVQUserInfoMgr::GetInstance()->GetVQUserInfo();
    // The PIN itself never leaves the client: the maker's cloud gets its HMAC under the uid.
    const QString hashed = pincode.isEmpty() ? QString() : HmacSha1Base64(uid.toLatin1(), pincode.toLatin1(), true);
    const QList<STRU_QUERY_ITEM> items = {{QStringLiteral("seq"), QStringLiteral("1"), true},
                                          {QStringLiteral("userid"), QString::number(user.userid), true},
                                          {QStringLiteral("uid"), uid, true},
                                          {QStringLiteral("pincode"), hashed, true}};
    // The clear PIN travels only in the local parameter (var3), so a matched reply can record it
    // in CAcceptedPinCodes.
    SendRequest(MakeVQSignedUrl(QStringLiteral("v4/devices/pincode"), items, user), requestKey, true,
                MakeParam(uid, pincode));
}

void CLogicDeviceList::SendCheckPinCodeBR(const QString& uid, const QString& did, const QString& pincode,
                                          const char* requestKey) {
    // The partner expects did and PIN as one JSON object, printed without spacing and sent as the
    // "data" value, which MakePartnerUrl percent-encodes.
    cJSON* data = cJSON_CreateObject();
    cJSON_AddStringToObject(data, "did", did.toUtf8().constData());
    cJSON_AddStringToObject(data, "pincode", pincode.toUtf8().constData());
    char* text = cJSON_PrintUnformatted(data);
    const QString json = QString::fromUtf8(text);
    // The printed text is freed with cJSON_free and the tree with cJSON_Delete, once the text has
    // been copied into a QString.
    cJSON_free(text);
    cJSON_Delete(data);
    QList<QPair<QString, QString>> items = PartnerItems();
    items.append({QStringLiteral("data"), json});
    SendRequest(MakePartnerUrl(QStringLiteral("pincode/check"), items), requestKey, true, MakeParam(uid, pincode));
}

void CLogicDeviceList::SendGetDeviceInfo(QString uids) {
    const STRU_VQ_USER_INFO user = CVQUserInfoMgr::GetInstance()->GetVQUserInfo();
    const QList<STRU_QUERY_ITEM> items = {{QStringLiteral("seq"), QStringLiteral("1"), true},
                                          {QStringLiteral("userid"), QString::number(user.userid), true},
                                          {QStringLiteral("uids"), uids, true}};
    // var0 keeps the whole uids text, and DealGetDeviceInfo looks it up as a single camera id.
    SendRequest(MakeVQSignedUrl(QStringLiteral("v4/devices/get_deviceinfo"), items, user),
                DEF_VQHTTP_REQUEST_URL_OmbraGetDeviceInfo, true, MakeParam(uids));
}

void CLogicDeviceList::DealCheckPinCodeResultVQ(cJSON* root, const STRU_HTTP_REQUEST_PARAM& param) {
    VQ_LOG(kLog, 0, "CLogicDeviceList::DealCheckPinCodeResultVQ", "%s", "enter");
    const STRU_PIN_REPLY reply = ParsePinReplyVQ(root);
    if (!reply.failure.isEmpty())
        VQ_LOG(kLog, 3, "CLogicDeviceList::DealCheckPinCodeResultVQ", "%s", Utf8(reply.failure).c_str());
    // var0 is the uid and var3 the PIN that was sent, both taken from the request parameter
    // instead of the reply.
    NotifyCheckPinCodeResult(param.var0.toString(), reply.httpOk, reply.matched, 0, param.var3.toString());
}

void CLogicDeviceList::DealCheckPinCodeResultBR(cJSON* root, const STRU_HTTP_REQUEST_PARAM& param) {
    const STRU_PIN_REPLY reply = ParsePinReplyBR(root);
    if (!reply.failure.isEmpty())
        VQ_LOG(kLog, 3, "CLogicDeviceList::DealCheckPinCodeResultBR", "%s", Utf8(reply.failure).c_str());
    NotifyCheckPinCodeResult(param.var0.toString(), reply.httpOk, reply.matched, 0, param.var3.toString());
}

void CLogicDeviceList::DealIsHavePinCodeResultVQ(cJSON* root, const STRU_HTTP_REQUEST_PARAM& param) {
    VQ_LOG(kLog, 0, "CLogicDeviceList::DealIsHavePinCodeResultVQ", "%s", "enter");
    const STRU_PIN_REPLY reply = ParsePinReplyVQ(root);
    if (!reply.failure.isEmpty())
        VQ_LOG(kLog, 3, "CLogicDeviceList::DealIsHavePinCodeResultVQ", "%s", Utf8(reply.failure).c_str());
    // A has-PIN query checks an empty PIN, so a match means the camera has no PIN: matched true
    // stores hasPincode false. A reply that failed at HTTP level changes nothing.
    if (reply.httpOk) CVQUserInfoMgr::GetInstance()->SetDeviceHasPincode(param.var0.toString(), !reply.matched);
}

void CLogicDeviceList::DealIsHavePinCodeResultBR(cJSON* root, const STRU_HTTP_REQUEST_PARAM& param) {
    const STRU_PIN_REPLY reply = ParsePinReplyBR(root);
    if (!reply.failure.isEmpty())
        VQ_LOG(kLog, 3, "CLogicDeviceList::DealIsHavePinCodeResultBR", "%s", Utf8(reply.failure).c_str());
    if (reply.httpOk) CVQUserInfoMgr::GetInstance()->SetDeviceHasPincode(param.var0.toString(), !reply.matched);
}

void CLogicDeviceList::DealGetDeviceInfo(cJSON* root, const STRU_HTTP_REQUEST_PARAM& param) {
    VQ_LOG(kLog, 0, "CLogicDeviceList::DealGetDeviceInfo", "%s", "enter");
    const QString cameraId = param.var0.toString();
    QString did;
    QString failure;
    // The reply must name this camera; otherwise the reason is logged and the session keeps its
    // old did.
    if (!ParseDeviceInfoReply(root, cameraId, &did, &failure)) {
        VQ_LOG(kLog, 3, "CLogicDeviceList::DealGetDeviceInfo", "%s", Utf8(failure).c_str());
        return;
    }
    // The did is stored in the session first, then shown in the main frame's device-information
    // entry.
    CVQUserInfoMgr::GetInstance()->SetDeviceP2PDid(cameraId, did);
    if (auto* frame = Find<IUIMainFrame>()) frame->UpdateDeviceInfoItem(cameraId, did);
}

void CLogicDeviceList::NotifyCheckPinCodeResult(QString cameraId, bool httpOk, bool matched, int error,
                                                const QString& pincode) {
    CPinCodeErrorCountMgr* store = CPinCodeErrorCountMgr::GetInstance();
    if (httpOk && matched) {
        // A correct PIN clears the wrong-entry record and is kept in CAcceptedPinCodes until
        // OnSignedOut clears them.
        store->RemoveErrorInfo(cameraId);
        CAcceptedPinCodes::Set(cameraId, pincode);
    } else if (httpOk) {
        int count = 0;
        qint64 last = 0;
        // A wrong PIN raises the count by one and stamps the current time in milliseconds. For
        // example, a stored count of 2 becomes 3; a camera with no record starts from 0 and
        // becomes 1.
        store->GetErrorInfo(cameraId, &count, &last);
        store->SetErrorInfo(cameraId, count + 1, DeviceListNowMs());
    }
    auto* pane = Find<IUIVQVideoShowMain>();
    if (!pane) return;
    const int page = pane->GetPage();
    // Only the live view and cloud playback pages receive the result; on any other page it is
    // dropped after the store update.
    if (page == IUIVQVideoShowMain::PageLiveView) {
        if (IDeviceListLiveViews* views = GetDeviceListLiveViews())
            views->OnCheckPinCodeResult(cameraId, httpOk, matched, error);
    } else if (page == IUIVQVideoShowMain::PageCloudPlayback) {
        if (auto* cloud = Find<ILogicCameraShowCloudStorage>())
            cloud->OnCheckPinCodeResult(cameraId, httpOk, matched, error);
    }
}
