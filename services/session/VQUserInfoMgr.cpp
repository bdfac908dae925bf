/*
 * Keeps the signed-in user's records, the login type and the account's camera lists as one
 * process-wide instance. Camera lists are built in two stages: records gathered in a pending map
 * become current only at CommitPendingDevices, and every lookup reads the current map alone.
 * Changing the login type saves the remembered login through the installed session host and then
 * refreshes the user photo, so the user records must be stored before it. The session generation
 * moves when the user id, token or token secret changes and at sign-out.
 */
#include "services/session/VQUserInfoMgr.h"

#include "app/common/CommonHelpers.h"
#include "app/common/PictureGuard.h"
#include "app/crypto/CryptoHelpers.h"
#include "app/paths/DataPaths.h"
#include "logdll/VQLog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QPixmap>

namespace {
const char kDefaultPhoto[] = ":/VQClient/Resources/userphoto_52.png";
const int kPhotoSide = 52;
}  // namespace

CVQUserInfoMgr* CVQUserInfoMgr::GetInstance() {
    // The function-local static makes the creation happen once, on the first call.
    static CVQUserInfoMgr* instance = new CVQUserInfoMgr();
    return instance;
}

QString CVQUserInfoMgr::SmartCameraName() { return QCoreApplication::translate("CVQUserInfoMgr", "Smart Camera"); }

QString CVQUserInfoMgr::PanTiltCameraName() {
    return QCoreApplication::translate("CVQUserInfoMgr", "Pan-Tilt Camera");
}

void CVQUserInfoMgr::SetVQUserInfo(const STRU_VQ_USER_INFO& info) {
    // Only the identity fields are compared, so storing the same user again with another name or
    // photo URL keeps the generation.
    if (info.userid != m_userInfo.userid || info.token != m_userInfo.token || info.token_secret != m_userInfo.token_secret)
        ++m_nSessionGeneration;
    m_userInfo = info;
}

void CVQUserInfoMgr::SetLoginType(int type) {
    // Setting the current type again does nothing: no save and no photo refresh.
    if (type == m_nLoginType) return;
    m_nLoginType = type;
    // Only sign-out moves the generation here; a new sign-in gets its new generation from
    // SetVQUserInfo when its record differs.
    if (type == LoginNone) ++m_nSessionGeneration;
    SaveLastLogin();
    ShowUserPhoto();
}

void CVQUserInfoMgr::ShowUserPhoto() {
    QPixmap photo;
    // While signed in, a photo kept earlier as <userid>.png in the "vq" photo folder is shown at
    // once, rounded to 52 pixels; otherwise, or when that file is missing or does not load, the
    // bundled default is shown.
    if (m_nLoginType != LoginNone) {
        const QString path = GetUserPhotoDirPath(QStringLiteral("vq")) + QString::number(m_userInfo.userid) +
                             QStringLiteral(".png");
        const QImage cached = QFileInfo::exists(path) ? LoadPictureFile(path) : QImage();
        if (!cached.isNull()) photo = CreateRoundPixmap(QPixmap::fromImage(cached), kPhotoSide);
    }
    if (photo.isNull()) photo = CreateRoundPixmap(QPixmap(QString::fromLatin1(kDefaultPhoto)), kPhotoSide);
    if (m_pHost) m_pHost->SetUserPhoto(photo);
    // After the cached or default picture is shown, a fresh download is asked for when the record
    // names a photo URL.
    if (m_nLoginType != LoginNone && !m_userInfo.img.empty() && m_pHost)
        m_pHost->SendGetUserPhotoRequest(QString::fromStdWString(m_userInfo.img));
}

void CVQUserInfoMgr::SaveLastLogin() {
    // Without a host this is false, so the three sign-in cases return early; remember therefore
    // always runs with a non-null m_pHost.
    const bool loginPage = m_pHost && m_pHost->HasLoginPage();
    // The remembered login: Login.dat first, and the type that makes the next start read it only
    // when the file holds this sign-in. Otherwise the next start shows the login page.
    const auto remember = [&](const QString& type, bool saved) {
        // A failed save writes both keys empty, so the next start shows the login page instead of
        // reading a Login.dat that may hold another sign-in.
        WriteSetIni(QStringLiteral("LastLoginType"), saved ? type : QString());
        WriteSetIni(QStringLiteral("LastLoginTime"),
                    saved ? QString::number(QDateTime::currentMSecsSinceEpoch()) : QString());
        if (saved) return;
        VQ_LOG(L"OMDeskClient.log", 3, "CVQUserInfoMgr::SaveLastLogin", "%s", "the sign-in could not be saved");
        m_pHost->TellLoginNotSaved();
    };
    switch (m_nLoginType) {
    case LoginVQ:
        if (!loginPage) return;
        if (m_pHost->IsRememberMeChecked()) remember(QStringLiteral("vq"), m_pHost->SaveLoginDatVQ(m_userInfo));
        // The own-cloud account name is written even when Remember me is unchecked, unlike the two
        // partner sign-ins, which return before writing anything.
        WriteSetIniEncrypted(QStringLiteral("LastLoginName"), m_pHost->GetAccountName());
        break;
    case LoginBR:
        if (!loginPage || !m_pHost->IsRememberMeChecked()) return;
        remember(QStringLiteral("br"), m_pHost->SaveLoginDatBR(m_brOAuthToken, m_brUserProfile, m_userInfo));
        break;
    case LoginFaceBook:
        if (!loginPage || !m_pHost->IsRememberMeChecked()) return;
        remember(QStringLiteral("facebook"), m_pHost->SaveLoginDatFaceBook(m_fbOAuthToken, m_fbUserInfo, m_userInfo));
        break;
    default:
        // Sign-out and any unknown type clear the type and time so the next start shows the login
        // page; LastLoginName is left as it was.
        WriteSetIni(QStringLiteral("LastLoginType"), QString());
        WriteSetIni(QStringLiteral("LastLoginTime"), QString());
        break;
    }
}

void CVQUserInfoMgr::ClearPendingDevices() { m_pendingDevices.clear(); }

void CVQUserInfoMgr::AddPendingDevices(const DeviceInfoMap& devices) {
    // std::map::insert never overwrites: adding {A: x} and then {A: y} leaves A: x.
    for (const auto& entry : devices) m_pendingDevices.insert(entry);  // keeps an existing key's record
}

void CVQUserInfoMgr::CommitPendingDevices() {
    // Lookups keep seeing the previous list until this copy, so a half-gathered list is never
    // visible.
    m_currentDevices = m_pendingDevices;
    m_pendingDevices.clear();
}

void CVQUserInfoMgr::ClearDevices() {
    m_pendingDevices.clear();
    m_currentDevices.clear();
}

void CVQUserInfoMgr::GetDevicesByName(QString filter, DeviceInfoMap* out) const {
    if (!out) return;
    for (const auto& entry : m_currentDevices)
        if (filter.isEmpty() || entry.second.name.contains(filter, Qt::CaseInsensitive)) out->insert(entry);
}

bool CVQUserInfoMgr::GetDeviceInfo(QString id, STRU_DEVICE_INFO* out) const {
    auto it = m_currentDevices.find(id);
    if (it == m_currentDevices.end()) return false;
    if (out) *out = it->second;
    return true;
}

bool CVQUserInfoMgr::IsDeviceExist(QString id) const { return m_currentDevices.count(id) != 0; }

void CVQUserInfoMgr::SetDeviceHasPincode(QString id, bool hasPincode) {
    auto it = m_currentDevices.find(id);
    if (it != m_currentDevices.end()) it->second.hasPincode = hasPincode;
}

bool CVQUserInfoMgr::IsDeviceHasPincode(QString id) const {
    auto it = m_currentDevices.find(id);
    return it == m_currentDevices.end() ? true : it->second.hasPincode;
}

void CVQUserInfoMgr::SetDeviceP2PDid(QString id, QString did) {
    auto it = m_currentDevices.find(id);
    if (it != m_currentDevices.end()) it->second.infoDid = did;
}

void CVQUserInfoMgr::CopyDeviceMap(DeviceInfoMap* out) const {
    if (!out) return;
    // Re-keys each record by its uid field rather than the current map's key; when two records
    // share a uid, the copy keeps the one met first in key order.
    for (const auto& entry : m_currentDevices) out->insert({entry.second.uid, entry.second});
}

void CVQUserInfoMgr::CountDevicesByKind(int* own, int* partner) const {
    // Both counters are reset first, and kinds other than 0 and 1 are counted in neither.
    if (own) *own = 0;
    if (partner) *partner = 0;
    for (const auto& entry : m_currentDevices) {
        if (entry.second.kind == 0 && own) ++*own;
        if (entry.second.kind == 1 && partner) ++*partner;
    }
}

void CVQUserInfoMgr::GetAlertDeviceUids(QStringList* own, QStringList* partner) const {
    // The lists are appended to, not cleared, so callers pass empty lists for a fresh answer.
    for (const auto& entry : m_currentDevices) {
        const STRU_DEVICE_INFO& d = entry.second;
        if (!d.IsAlertPermitted()) continue;
        if (d.kind == 0 && own) own->append(d.uid);
        if (d.kind == 1 && partner) partner->append(d.uid);
    }
}

bool CVQUserInfoMgr::FindDeviceByUid(QString uid, STRU_DEVICE_INFO* out) const {
    // A linear scan on the uid field, so it also finds a record whose map key differs from its
    // uid.
    for (const auto& entry : m_currentDevices) {
        if (entry.second.uid == uid) {
            if (out) *out = entry.second;
            return true;
        }
    }
    return false;
}

bool CVQUserInfoMgr::HasModel12Or18Device() const {
    for (const auto& entry : m_currentDevices)
        if (entry.second.IsModel12Or18() && entry.second.IsAlertPermitted()) return true;
    return false;
}

bool CVQUserInfoMgr::GetDeviceTypeName(int typeCode, QString* name) {
    // The table is filled on the first call, with names translated then and reused afterwards.
    if (m_deviceTypeNames.empty()) {
        for (int kind : {0, 1, 4, 6, 7, 8, 10}) m_deviceTypeNames[kind] = SmartCameraName();
        for (int kind : {2, 3, 9, 13}) m_deviceTypeNames[kind] = PanTiltCameraName();
    }
    auto it = m_deviceTypeNames.find(DeviceTypeToKind(typeCode));
    // A kind missing from the table, such as 5, falls back to the Smart Camera name, so the result
    // cannot tell an unknown type apart.
    if (name) *name = it != m_deviceTypeNames.end() ? it->second : SmartCameraName();
    return true;
}
