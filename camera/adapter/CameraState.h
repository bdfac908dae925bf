#pragma once
// The camera-session adapter's record of one camera of the signed-in user, and the store of
// TNP server information it keeps per camera.
#include <QString>

#include <memory>

struct STRU_CAMERA_STATE {
    int m_eUidType = 2;            // GetP2PTypeByUID of the device id: 2 "TNP" UID, 1 lower-case, 0 other
    int m_eP2PType = 0;            // P2P kind handed to the engine: 0 TNP, 1 TUTK
    QString m_strDeviceID;         // cloud device id; the key of the adapter's map
    QString m_strPBaseID;          // the engine's camera id
    QString m_strPassword;
    QString m_strInitString;       // TNP server init string
    QString m_strLicense;          // TNP license key (the part before its first ':')
    int m_iCameraState = 0;        // last connection progress from the engine
    int m_iResolution = 2;         // view terms: 1 Auto, 2 SD, 3 HD
    bool m_bTnpInfoAnswered = false;
    bool m_bTnpInfoMissing = false;  // the last TNP request got no answer: the next try asks again
    quint64 m_uRetryTicket = 0;      // the scheduled automatic retry that may still run
    bool m_bWakeup = false;
    QString m_strLinkType;         // "P2P", "RELAY", "LAN" or "TCP" once connected
    int m_ePBaseConnectResult = 0; // 0 none, 1 refused, 2 connecting, 3 connected, 4 failed
    QString m_strVersion;          // firmware version once known

    bool HasPassword() const { return !m_strPassword.isEmpty(); }
    // Whether the engine has what it needs to find the camera.
    bool IsConnectInfoReady() const;
    bool IsReady() const { return HasPassword() && IsConnectInfoReady(); }
    // "Tnp" or "Tutk" for the usage reports.
    QString GetP2PTypeName() const;
};

// Where the adapter keeps each camera's TNP server information between runs.
class ICameraTnpInfoStore {
public:
    virtual ~ICameraTnpInfoStore() = default;
    virtual void Load() = 0;
    virtual bool HasTnpInfo(const QString& cameraId) const = 0;
    virtual bool GetTnpInfo(const QString& cameraId, QString* did, QString* initString, QString* license) const = 0;
    // Inserts or replaces.
    virtual void SetTnpInfo(const QString& cameraId, const QString& did, const QString& initString,
                            const QString& license) = 0;
    // Replaces an existing entry only.
    virtual void UpdateTnpInfo(const QString& cameraId, const QString& did, const QString& initString,
                               const QString& license) = 0;
};

// The store of the data services (cameratnpinfo.dat).
std::unique_ptr<ICameraTnpInfoStore> MakeFileCameraTnpInfoStore();
