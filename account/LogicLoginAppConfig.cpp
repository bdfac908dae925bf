// What the sign-in logic asks for once a user is signed in: the app configuration, whose relay
// video-quality policy goes to the live-view manager, and the advertisements with their pictures.
// Both are unsigned GETs of the maker's cloud; neither can undo the sign-in.
#include "account/LogicLogin.h"

#include "app/common/CloudAddress.h"
#include "app/common/CommonHelpers.h"
#include "app/common/JsonHelpers.h"
#include "app/region/LocationLanguage.h"
#include "camera/showmgr/ICameraShowMgr.h"
#include "logdll/VQLog.h"
#include "services/http/CloudRequest.h"
#include "services/session/DeviceInfo.h"
#include "services/session/VQUserInfoMgr.h"
#include "services/stores/ADSDataMgr.h"

#include <QNetworkReply>
#include <QUrlQuery>

#include <cjson/cJSON.h>

#include <cmath>

namespace {

const std::wstring kLog = L"logiclogin.log";

// The value follows the message with no separator, so a message that needs a space ends with one,
// as in "code =" plus the code.
void Log(const char* function, const char* message, const QString& value = QString()) {
    VQ_LOG(kLog, 3, std::string("CLogicLogin::") + function, "%s%s", message, value.toUtf8().constData());
}

// Reads the session when the request is built, so the query carries whichever user is signed in at
// that moment.
QString SessionUserId() { return QString::number(CVQUserInfoMgr::GetInstance()->GetVQUserInfo().userid); }

// A member that holds a decimal integer as text.
bool ReadIntText(cJSON* object, const char* name, int* out) {
    // Fails when the member is missing or is not a string. Whitespace around the digits is
    // dropped, so " 12 " gives 12, while "12a" returns false and leaves *out untouched.
    QString text;
    if (!GetJsonString(object, name, &text)) return false;
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (ok) *out = value;
    return ok;
}

// Accepts only a JSON number: a numeric string such as "3" is refused. *out is written only on
// success.
bool ReadNumber(cJSON* object, const char* name, double* out) {
    cJSON* item = cJSON_GetObjectItem(object, name);
    if (!item || !cJSON_IsNumber(item)) return false;
    *out = item->valuedouble;
    return true;
}

}  // namespace

bool CLogicLogin::IsAfterLoginRequestKey(const QString& requestKey) {
    return requestKey == QLatin1String(DEF_VQHTTP_REQUEST_URL_ombragetconfigIsDogFood) ||
           requestKey == QLatin1String(DEF_VQHTTP_REQUEST_URL_ombraGetADSInfo);
}

// The request goes to <ApiBaseUrl>/v5/app/config. Only the app version is percent-encoded. With
// isDogFood false, the isdogfood member is left out rather than sent as 0.
void CLogicLogin::SendGetAppConfigRequest(bool isDogFood) {
    QUrl url(QStringLiteral("%1/%2").arg(ApiBaseUrl.value(), QStringLiteral("v5/app/config")));
    QUrlQuery query;
    AddQueryItem(query, QStringLiteral("location"), QStringLiteral("CHN"));
    AddQueryItem(query, QStringLiteral("language"), QStringLiteral("zh-CN"));
    AddQueryItem(query, QStringLiteral("version"), PercentEncodeValue(GetAppVersion()));
    AddQueryItem(query, QStringLiteral("userid"), SessionUserId());
    if (isDogFood) AddQueryItem(query, QStringLiteral("isdogfood"), QStringLiteral("1"));
    url.setQuery(query);
    SendRequest(url, DEF_VQHTTP_REQUEST_URL_ombragetconfigIsDogFood, true, STRU_HTTP_REQUEST_PARAM());
}

void CLogicLogin::SendGetADSRequest() {
    QUrl url(QStringLiteral("%1/%2").arg(ApiBaseUrl.value(), QStringLiteral("v5/app/pc/ads")));
    QUrlQuery query;
    AddQueryItem(query, QStringLiteral("location"), QStringLiteral("CHN"));
    AddQueryItem(query, QStringLiteral("language"), QStringLiteral("zh-CN"));
    AddQueryItem(query, QStringLiteral("userid"), SessionUserId());
    url.setQuery(query);
    SendRequest(url, DEF_VQHTTP_REQUEST_URL_ombraGetADSInfo, true, STRU_HTTP_REQUEST_PARAM());
}

void CLogicLogin::DealOmbraGetV5AppConfig(cJSON* root) {
    // The whole reply is kept as compact text before any check, so even a reply without code or
    // data replaces the previous copy.
    char* printed = cJSON_PrintUnformatted(root);
    g_strAppConfigJson = printed ? QString::fromUtf8(printed) : QString();
    cJSON_free(printed);

    QString code;
    if (!GetJsonString(root, "code", &code)) {
        Log("DealOmbraGetV5AppConfig", "获取code失败");
        return;
    }
    cJSON* data = cJSON_GetObjectItem(root, "data");
    if (!data || !cJSON_IsObject(data)) {
        Log("DealOmbraGetV5AppConfig", "get data fail");
        return;
    }
    STRU_APP_CONFIG config;
    // The policy starts enabled and is switched off by any failure below. The config reaches the
    // show manager either way, so a reply without p2p_resolution still hands over enabled=false.
    config.enabled = true;
    cJSON* policy = cJSON_GetObjectItem(data, "p2p_resolution");
    if (!policy || !cJSON_IsObject(policy)) {
        config.enabled = false;
    } else {
        // normal_rate must be a decimal string of at least 0; "-5", a JSON number or a missing
        // member turns the policy off. peak_rate is optional, and text that does not parse gives
        // 0.
        if (!ReadIntText(policy, "normal_rate", &config.normal_rate) || config.normal_rate < 0) config.enabled = false;
        QString peak;
        if (GetJsonString(policy, "peak_rate", &peak)) config.peak_rate = peak.trimmed().toInt();
        cJSON* periods = cJSON_GetObjectItem(policy, "peak_periods");
        if (periods && cJSON_IsArray(periods)) {
            cJSON* period = nullptr;
            cJSON_ArrayForEach(period, periods) {
                QString start, end;
                if (!GetJsonString(period, "starttime", &start) || !GetJsonString(period, "endtime", &end)) continue;
                STRU_PEAK_PERIOD p;
                // Each time must be exactly "hh:mm", for example "08:30". "8:30" gives an invalid
                // QTime, and that period is dropped. A period whose start is later than its end,
                // such as 22:00 to 02:00, is kept as given.
                p.start = QTime::fromString(start, QStringLiteral("hh:mm"));
                p.end = QTime::fromString(end, QStringLiteral("hh:mm"));
                if (p.start.isValid() && p.end.isValid()) config.peak_periods.append(p);
            }
        }
    }
    Log("DealOmbraGetV5AppConfig", config.enabled ? "relay policy on, normal rate " : "relay policy off",
        config.enabled ? QString::number(config.normal_rate) : QString());
    if (ICameraShowMgr* showMgr = GetCameraShowMgr()) showMgr->SetRelayQualityPolicy(config);
}

void CLogicLogin::DealADSRequest(cJSON* root) {
    QString code;
    if (!GetJsonString(root, "code", &code)) {
        Log("DealADSRequest", "get code fail");
        return;
    }
    // Only code "20000" goes on. Any other code returns before Clear, so the advertisements
    // already shown stay.
    if (code != QLatin1String("20000")) {
        Log("DealADSRequest", "code =", code);
        return;
    }
    cJSON* data = cJSON_GetObjectItem(root, "data");
    if (!data || !cJSON_IsObject(data)) {
        Log("DealADSRequest", "get data fail");
        return;
    }
    cJSON* ads = cJSON_GetObjectItem(data, "ads");
    if (!ads || !cJSON_IsArray(ads)) {
        Log("DealADSRequest", "get AD fail");
        return;
    }
    // Only the shown set is cleared, and it is refilled slot by slot below. The store is not
    // cleared, so a slot missing from this reply keeps its stored entry.
    CADSShowMgr::GetInstance()->Clear();
    CADSDataMgr* store = CADSDataMgr::GetInstance();
    cJSON* item = nullptr;
    cJSON_ArrayForEach(item, ads) {
        STRU_ADS_INFO ad;
        double id = 0, position = 0;
        // All six members are required: id and position as JSON numbers, the rest as strings. An
        // item that lacks one is skipped.
        if (!GetJsonString(item, "imgUrl", &ad.imgUrl) || !ReadNumber(item, "id", &id) ||
            !GetJsonString(item, "startDate", &ad.startDate) || !GetJsonString(item, "expireDate", &ad.expireDate) ||
            !GetJsonString(item, "adsUrl", &ad.adsUrl) || !ReadNumber(item, "position", &position))
            continue;
        // A non-finite id, or one outside qint64's range, becomes 0 instead of an undefined
        // conversion. A fractional id such as 12.7 is cut to 12.
        ad.id = std::isfinite(id) && std::fabs(id) < 9.2e18 ? static_cast<qint64>(id) : 0;
        ad.adsUrl = ad.adsUrl.simplified();
        const int code = std::isfinite(position) && std::fabs(position) < 1e9 ? static_cast<int>(position) : 0;
        if (!IsADSPositionSupported(code)) continue;
        const int slot = ADSPositionToIndex(code);
        ad.position = slot;

        STRU_ADS_INFO stored;
        // An ad outside its show window is removed from the store. An ad equal to the stored one
        // is shown from the store without fetching its picture again. Any other ad replaces the
        // stored one, and its picture is fetched.
        if (!IsADSInShowTime(ad.startDate, ad.expireDate)) {
            store->RemoveAd(slot);
        } else if (store->GetValidAd(slot, &stored) && stored == ad) {
            CADSShowMgr::GetInstance()->SetAd(slot, STRU_ADS_SHOW_INFO(stored));
        } else {
            store->SetAd(slot, ad);
            // In StrictMode a malformed address turns invalid. A refused address leaves the new ad
            // stored but sends no picture request.
            const QUrl url = QUrl::fromEncoded(ad.imgUrl.toUtf8(), QUrl::StrictMode);
            QString why;
            if (!CheckCloudAddress(url, ECloudAddressUse::Fetch, &why)) {
                Log("DealADSRequest", "picture address refused, slot ", QString::number(slot) + QStringLiteral(": ") + why);
                continue;
            }
            // The slot travels as text in the param, so DealGetADImage can find the ad again.
            SendRequest(url, DEF_VQHTTP_REQUEST_URL_ombragetADImage, false,
                        STRU_HTTP_REQUEST_PARAM(QString::number(slot)));
        }
    }
}

void CLogicLogin::DealGetADImage(QNetworkReply* reply, const STRU_HTTP_REQUEST_PARAM& param) {
    if (!reply || reply->error() != QNetworkReply::NoError) return;
    bool ok = false;
    const int slot = param.var0.toString().toInt(&ok);
    if (!ok) return;
    const QByteArray body = reply->readAll();
    if (body.isEmpty()) return;
    // The ad is copied now, because the store may change before the worker finishes; the picture
    // is saved against this copy.
    const auto announced = CADSDataMgr::GetInstance()->Ads().find(slot);
    if (announced == CADSDataMgr::GetInstance()->Ads().end()) return;
    const STRU_ADS_INFO ad = announced->second;
    // The picture is read, decoded and encoded on a worker; the store takes it back here.
    m_pictureJobs.Run([url = ad.imgUrl, body] { return PrepareADSImage(url, body); },
                      [slot, ad](const STRU_ADS_IMAGE& image) {
                          // A picture refused as too large still goes to SaveAdImage, which
                          // receives the check result with it.
                          if (image.check == PictureCheck::TooLarge)
                              Log("DealGetADImage", "picture refused, too large; slot ", QString::number(slot));
                          CADSDataMgr::GetInstance()->SaveAdImage(slot, ad, image);
                      });
}
