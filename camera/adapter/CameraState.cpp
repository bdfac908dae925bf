#include "camera/adapter/CameraState.h"

bool STRU_CAMERA_STATE::IsConnectInfoReady() const {
    if (m_strPBaseID.isEmpty()) return false;
    switch (m_eUidType) {
    case 2:
    case 1:
        return !m_strInitString.isEmpty() && !m_strLicense.isEmpty();
    case 0:
        return m_bTnpInfoAnswered;
    default:
        return true;
    }
}

QString STRU_CAMERA_STATE::GetP2PTypeName() const {
    switch (m_eP2PType) {
    case 0:
    case 2:
        return QStringLiteral("Tnp");
    case 1:
        return QStringLiteral("Tutk");
    default:
        return QString();
    }
}

bool CMemoryCameraTnpInfoStore::GetTnpInfo(const QString& cameraId, QString* did, QString* initString,
                                           QString* license) const {
    auto it = m_infos.find(cameraId);
    if (it == m_infos.end()) return false;
    if (did) *did = it->second.did;
    if (initString) *initString = it->second.initString;
    if (license) *license = it->second.license;
    return true;
}

void CMemoryCameraTnpInfoStore::SetTnpInfo(const QString& cameraId, const QString& did, const QString& initString,
                                           const QString& license) {
    m_infos[cameraId] = {did, initString, license};
}

void CMemoryCameraTnpInfoStore::UpdateTnpInfo(const QString& cameraId, const QString& did, const QString& initString,
                                              const QString& license) {
    auto it = m_infos.find(cameraId);
    if (it != m_infos.end()) it->second = {did, initString, license};
}
