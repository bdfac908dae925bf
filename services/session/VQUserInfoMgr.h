#pragma once
// Who is signed in and which cameras the account has. GUI thread only.
#include "services/session/DeviceInfo.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <map>
#include <string>

class QPixmap;

// The maker's cloud user, from the sign-in reply.
struct STRU_VQ_USER_INFO {
    bool flag = false;
    std::wstring email;
    std::wstring account;
    std::wstring mobile;
    std::wstring name;
    std::wstring img;  // URL of the account's photo
    qint64 userid = 0;
    std::wstring token;
    std::wstring token_secret;
};

// The partner cloud's OAuth token.
struct STRU_BR_OAUTH_TOKEN {
    std::wstring access_token;
    std::wstring token_type;
    std::wstring mac_algorithm;
    std::wstring mac_key;
    std::wstring expires_in;
    std::wstring scope;
};

// The partner cloud's profile of the user.
struct STRU_BR_USER_PROFILE {
    std::wstring tovrelNick;
    qint64 userId = 0;
    std::wstring tovrelIcon;
    std::wstring tovrelIcon_orig;
    std::wstring tovrelIcon_75;
    std::wstring tovrelIcon_90;
    std::wstring tovrelIcon_120;
    std::wstring tovrelIcon_320;
};

struct STRU_FACEBOOK_OAUTH_TOKEN {
    std::wstring access_token;
    std::wstring expires_in;
};

struct STRU_FACEBOOK_USER_INFO {
    std::wstring id;
    std::wstring name;
    std::wstring email;
    std::wstring pictureUrl;
};

using DeviceInfoMap = std::map<QString, STRU_DEVICE_INFO>;

// What the session reaches outside the services: the main frame (interface 17),
// the login page (interface 11), the account logic (interface 1) and the saved
// login store. The program installs one; without it those steps are skipped,
// as they are when the interface they need does not exist.
class IVQSessionHost {
public:
    virtual ~IVQSessionHost() = default;
    // IUIMainFrame::SetUserPhoto when the main frame exists.
    virtual void SetUserPhoto(const QPixmap& photo) = 0;
    // Whether the login page exists; its "Remember me" box; the account name signed in with.
    virtual bool HasLoginPage() = 0;
    virtual bool IsRememberMeChecked() = 0;
    virtual QString GetAccountName() = 0;
    // ILogicLogin::SendGetUserPhotoRequest(url, 0) when the account logic exists.
    virtual void SendGetUserPhotoRequest(const QString& url) = 0;
    // The saved login file, one layout per login kind; false when it could not be written
    // (the older file, if any, is left as it was).
    virtual bool SaveLoginDatVQ(const STRU_VQ_USER_INFO& user) = 0;
    virtual bool SaveLoginDatBR(const STRU_BR_OAUTH_TOKEN& token, const STRU_BR_USER_PROFILE& profile,
                                const STRU_VQ_USER_INFO& user) = 0;
    virtual bool SaveLoginDatFaceBook(const STRU_FACEBOOK_OAUTH_TOKEN& token, const STRU_FACEBOOK_USER_INFO& profile,
                                      const STRU_VQ_USER_INFO& user) = 0;
    // Tells the user that the sign-in could not be kept for the next start.
    virtual void TellLoginNotSaved() = 0;
};

class CVQUserInfoMgr : public QObject {
    Q_OBJECT
public:
    // Login types.
    enum { LoginNone = 0, LoginVQ = 1, LoginBR = 2, LoginFaceBook = 3 };

    static CVQUserInfoMgr* GetInstance();

    void SetSessionHost(IVQSessionHost* host) { m_pHost = host; }

    int GetLoginType() const { return m_nLoginType; }
    // Stores the type, saves the remembered login and shows the user's photo.
    // Callers store the records of the new session first.
    void SetLoginType(int type);

    // A record with another user id, token or token secret starts a new session.
    void SetVQUserInfo(const STRU_VQ_USER_INFO& info);
    STRU_VQ_USER_INFO GetVQUserInfo() const { return m_userInfo; }
    void SetBROAuthToken(const STRU_BR_OAUTH_TOKEN& token) { m_brOAuthToken = token; }
    STRU_BR_OAUTH_TOKEN GetBROAuthToken() const { return m_brOAuthToken; }
    void SetBRUserProfile(const STRU_BR_USER_PROFILE& profile) { m_brUserProfile = profile; }
    STRU_BR_USER_PROFILE GetBRUserProfile() const { return m_brUserProfile; }
    void SetFaceBookOAuthToken(const STRU_FACEBOOK_OAUTH_TOKEN& token) { m_fbOAuthToken = token; }
    STRU_FACEBOOK_OAUTH_TOKEN GetFaceBookOAuthToken() const { return m_fbOAuthToken; }
    void SetFaceBookUserInfo(const STRU_FACEBOOK_USER_INFO& info) { m_fbUserInfo = info; }
    STRU_FACEBOOK_USER_INFO GetFaceBookUserInfo() const { return m_fbUserInfo; }

    void ClearPendingDevices();
    // Adds every entry; an id already pending keeps its first record.
    void AddPendingDevices(const DeviceInfoMap& devices);
    // The pending list becomes the current one.
    void CommitPendingDevices();
    void ClearDevices();
    // The current map itself; valid on the GUI thread until the next commit or sign-out.
    DeviceInfoMap* GetDeviceMap() { return &m_currentDevices; }
    // Devices whose name contains filter, ignoring case (all for an empty filter).
    void GetDevicesByName(QString filter, DeviceInfoMap* out) const;
    bool GetDeviceInfo(QString id, STRU_DEVICE_INFO* out) const;
    bool IsDeviceExist(QString id) const;
    void SetDeviceHasPincode(QString id, bool hasPincode);
    // True also for an unknown device: a camera of unknown state counts as protected.
    bool IsDeviceHasPincode(QString id) const;
    void SetDeviceP2PDid(QString id, QString did);
    void CopyDeviceMap(DeviceInfoMap* out) const;
    void CountDevicesByKind(int* own, int* partner) const;
    void GetAlertDeviceUids(QStringList* own, QStringList* partner) const;
    bool FindDeviceByUid(QString uid, STRU_DEVICE_INFO* out) const;
    bool HasModel12Or18Device() const;
    // The default product name of a device type; always true.
    bool GetDeviceTypeName(int typeCode, QString* name);

    // Counts sessions: changes with every new user record and at sign-out. The
    // transport stamps each request with it, so that replies to requests of an
    // earlier session can be recognised and ignored.
    quint64 GetSessionGeneration() const { return m_nSessionGeneration; }

    // Writes LastLoginType, LastLoginTime and LastLoginName for the current type.
    void SaveLastLogin();

    // The two default product names.
    static QString SmartCameraName();
    static QString PanTiltCameraName();

private:
    CVQUserInfoMgr() = default;
    void ShowUserPhoto();

    IVQSessionHost* m_pHost = nullptr;
    int m_nLoginType = LoginNone;
    quint64 m_nSessionGeneration = 0;
    STRU_VQ_USER_INFO m_userInfo;
    STRU_BR_OAUTH_TOKEN m_brOAuthToken;
    STRU_BR_USER_PROFILE m_brUserProfile;
    DeviceInfoMap m_pendingDevices;
    DeviceInfoMap m_currentDevices;
    STRU_FACEBOOK_OAUTH_TOKEN m_fbOAuthToken;
    STRU_FACEBOOK_USER_INFO m_fbUserInfo;
    std::map<int, QString> m_deviceTypeNames;
};
