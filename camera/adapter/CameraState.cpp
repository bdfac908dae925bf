/*
 * Decides from the per-camera fields whether the P2P engine can connect, and names the P2P kind.
 * It also adapts the file-backed TNP info manager to ICameraTnpInfoStore behind a factory.
 */
#include "camera/adapter/CameraState.h"

#include "services/stores/PerCameraStores.h"

bool STRU_CAMERA_STATE::IsConnectInfoReady() const {
    if (m_strPBaseID.isEmpty()) return false;
    // UID types 1 and 2 need the TNP init string and license; type 0 needs an answered TNP
    // request; any other type needs only the engine id.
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
    // P2P type 2 is reported as Tnp, like 0; any unknown type gives an empty name.
    case 2:
        return QStringLiteral("Tnp");
    case 1:
        return QStringLiteral("Tutk");
    default:
        return QString();
    }
}

namespace {

class CFileCameraTnpInfoStore : public ICameraTnpInfoStore {
public:
    void Load() override { m_store.Load(); }
    bool HasTnpInfo(const QString& cameraId) const override { return m_store.HasTnpInfo(cameraId); }
    bool GetTnpInfo(const QString& cameraId, QString* did, QString* initString, QString* license) const override {
        QString d, i, l;
        // The wrapped manager's order is did, license, init string; each call maps it to the
        // interface's order of did, init string, license.
        if (!m_store.GetTnpInfo(cameraId, &d, &l, &i)) return false;
        // Each out-pointer may be null, and then it is skipped.
        if (did) *did = d;
        if (initString) *initString = i;
        if (license) *license = l;
        return true;
    }
    void SetTnpInfo(const QString& cameraId, const QString& did, const QString& initString,
                    const QString& license) override {
        m_store.SetTnpInfo(cameraId, did, license, initString);
    }
    void UpdateTnpInfo(const QString& cameraId, const QString& did, const QString& initString,
                       const QString& license) override {
        m_store.UpdateTnpInfo(cameraId, did, license, initString);
    }

private:
    CCameraTnpInfoMgr m_store;
};

}  // namespace

std::unique_ptr<ICameraTnpInfoStore> MakeFileCameraTnpInfoStore() { return std::make_unique<CFileCameraTnpInfoStore>(); }
