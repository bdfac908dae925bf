#pragma once
// The client's record of one camera of the account, its permission and model
// tests, and the relay-quality part of the application configuration.
#include <QList>
#include <QString>
#include <QTime>

struct STRU_DEVICE_INFO {
    bool hasPincode = false;    // protected by a PIN code
    bool wakeup = false;        // battery camera that must be woken before connecting
    bool noPCPlayback = false;  // the model forbids playback on the PC
    bool support4G = false;     // the model has a 4G modem
    int iccidSource = -1;       // source of the 4G data card; -1 until known
    int category = 0;           // 0 owned, 1 shared with the account
    QString uid;                // id in the maker's cloud; key of the session's maps
    QString name;
    int kind = 0;               // 0 camera of the maker's cloud, 1 of the partner cloud
    QString password;           // connection password
    QString model;              // own cloud: numeric device type as text; partner: model id
    QString did;                // P2P device id
    QString p2pId;              // partner cameras: the list's "p2p_id"
    QString infoDid;            // "did" of the device-information request
    int accessRight = 0;        // shared cameras: bit of value 2 allows operating and alerts

    bool GetWakeup() const { return wakeup; }
    bool IsOperatePermitted() const;
    bool IsAlertPermitted() const;
    bool IsRunModeModel() const;
    int IsRunModeModelFlag() const { return IsRunModeModel() ? 1 : 0; }
    bool IsSDCardSpeedModel() const;
    bool IsCloudStorageModel() const;
    bool IsCloudSpeedModel() const { return IsCloudStorageModel(); }
    bool IsModel12Or18() const;
    // Whether the camera's firmware is older than the oldest one the client
    // supports for its kind. Versions are compared number by number.
    bool IsFirmwareTooOld(QString version) const;
};

// The cloud's numeric device type mapped to the client's internal device kind.
int DeviceTypeToKind(int type);
// Whether the text names a device type the client supports.
bool IsSupportedDeviceType(QString type);

// Compares two firmware version texts such as "1.8.7.0B_201703271516": runs of
// digits compare as numbers, everything else as text; a version that is a
// prefix of the other is the older. Returns <0, 0 or >0.
int CompareFirmwareVersions(const QString& a, const QString& b);

struct STRU_PEAK_PERIOD {
    QTime start;  // "starttime", "hh:mm"
    QTime end;    // "endtime", "hh:mm"
};

struct STRU_APP_CONFIG {
    bool enabled = false;  // the reply carried "p2p_resolution"
    int normal_rate = 0;   // percent
    int peak_rate = 0;     // percent
    QList<STRU_PEAK_PERIOD> peak_periods;
};

// The last app-configuration reply as compact JSON text, empty until one arrives; the cloud
// storage purchase page reads data.cloud_storage.images from it. GUI thread.
extern QString g_strAppConfigJson;
