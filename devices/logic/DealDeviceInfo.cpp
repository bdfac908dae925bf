/*
 * Requests model abilities and 4G card data from the cloud and writes the answers into the
 * session's device records. Every request carries the current refresh generation and user ID in
 * its parameter. DealHttpReplayJson drops replies whose pair no longer matches, then routes by
 * request key. An ability reply updates each device whose model it lists and sends one card
 * request per 4G device; a card reply stores the card's source on the device with that uid.
 */
#include "devices/logic/DealDeviceInfo.h"

#include "devices/logic/DeviceListHooks.h"
#include "devices/logic/DeviceListParsers.h"
#include "services/http/CloudRequest.h"
#include "services/session/VQUserInfoMgr.h"

STRU_HTTP_REQUEST_PARAM CDealDeviceInfo::MakeParam() const {
    // var1 carries the generation and var2 the user ID; IsCurrent compares both against the
    // current values.
    return STRU_HTTP_REQUEST_PARAM(QVariant(), QVariant::fromValue<quint64>(m_nGeneration),
                                   QVariant::fromValue<qint64>(CVQUserInfoMgr::GetInstance()->GetVQUserInfo().userid));
}

bool CDealDeviceInfo::IsCurrent(const STRU_HTTP_REQUEST_PARAM& param) const {
    return param.var1.toULongLong() == m_nGeneration &&
           param.var2.toLongLong() == CVQUserInfoMgr::GetInstance()->GetVQUserInfo().userid;
}

void CDealDeviceInfo::SendGet4GAbilities() {
    const STRU_VQ_USER_INFO user = CVQUserInfoMgr::GetInstance()->GetVQUserInfo();
    const QList<STRU_QUERY_ITEM> items = {
        {QStringLiteral("userid"), QString::number(user.userid), true},
        {QStringLiteral("seq"), QStringLiteral("1"), true},
        {QStringLiteral("timestamp"), QString::number(DeviceListNowMs()), true},
    };
    SendRequest(MakeVQSignedUrl(QStringLiteral("v5/devices/model/list"), items, user),
                DEF_VQHTTP_REQUEST_URL_vq_4GAbilities, true, MakeParam());
}

void CDealDeviceInfo::SendGet4GData(QString uid) {
    const STRU_VQ_USER_INFO user = CVQUserInfoMgr::GetInstance()->GetVQUserInfo();
    const QList<STRU_QUERY_ITEM> items = {
        {QStringLiteral("seq"), QStringLiteral("1"), true},
        {QStringLiteral("uid"), uid, true},
        {QStringLiteral("userid"), QString::number(user.userid), true},
    };
    SendRequest(MakeVQSignedUrl(QStringLiteral("vas/v8/4g/card2"), items, user), DEF_VQHTTP_REQUEST_URL_vq_Get4GData,
                true, MakeParam());
}

void CDealDeviceInfo::DealHttpReplayJson(QString, QString requestKey, cJSON* root,
                                         const STRU_HTTP_REQUEST_PARAM& param) {
    if (!IsCurrent(param)) return;
    if (requestKey == QLatin1String(DEF_VQHTTP_REQUEST_URL_vq_4GAbilities))
        Deal4GAbilitiesResult(root);
    else if (requestKey == QLatin1String(DEF_VQHTTP_REQUEST_URL_vq_Get4GData))
        DealGet4GDataResult(root);
}

void CDealDeviceInfo::Deal4GAbilitiesResult(cJSON* root) {
    std::map<QString, STRU_MODEL_ABILITY> abilities;
    if (!ParseModelAbilities(root, &abilities)) return;
    QStringList cardRequests;
    for (auto& entry : *CVQUserInfoMgr::GetInstance()->GetDeviceMap()) {
        STRU_DEVICE_INFO& device = entry.second;
        // Models are matched on the first five characters of the did: a did "ABCDE1234" looks up
        // "ABCDE".
        const auto it = abilities.find(device.did.left(5));
        if (it == abilities.end()) continue;
        device.support4G = it->second.support4G;
        device.noPCPlayback = it->second.noPCPlayback;
        if (device.support4G) cardRequests << device.uid;
    }
    // Card requests go out only after every record has been updated, outside the iteration over
    // the device map.
    for (const QString& uid : cardRequests) SendGet4GData(uid);
}

void CDealDeviceInfo::DealGet4GDataResult(cJSON* root) {
    QString uid;
    bool hasSource = false;
    int source = -1;
    // A reply without an iccidSource changes nothing, and a uid missing from the map is ignored
    // below.
    if (!Parse4GCardReply(root, &uid, &hasSource, &source) || !hasSource) return;
    DeviceInfoMap* devices = CVQUserInfoMgr::GetInstance()->GetDeviceMap();
    const auto it = devices->find(uid);
    if (it != devices->end()) it->second.iccidSource = source;
}
