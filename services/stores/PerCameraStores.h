#pragma once
// Per-camera state that survives a restart, for every camera used on this computer (not per
// user). Each store keeps a map keyed by the camera's device id (exact, case-sensitive
// comparison), loads it from its file in the data root and rewrites the whole file after
// every change:
//   cameratnpinfo.dat      P2P server information of PPPP cameras: (id, DID, License, InitString)
//   videoresulotion.dat    the live-view resolution last chosen: (id, int32)
//   pincodeerrorcount.dat  wrong PIN entries in a row: (id, int32 count, int64 ms of the last)
// Files: int32 version 0, int32 count, records in ascending camera id. A file that cannot be
// read whole is deleted and the store starts empty; a failed write keeps the older file.
// cameratnpinfo.dat is owner-only (mode 0600): its License is the key of the camera's P2P server.
// GUI thread only.
#include <QString>
#include <QtGlobal>

#include <map>

struct STRU_CAMERA_TNP_INFO {
    QString cameraId;
    QString DID;
    QString License;
    QString InitString;
};

struct STRU_PINCODE_ERROR_INFO {
    int errorCount = 0;
    qint64 lastErrorTime = 0;  // ms since the epoch
};

// Owned by the camera session adapter, which loads it when it is built. The argument order of
// every call is (camera id, DID, License, InitString), as in the file.
class CCameraTnpInfoMgr {
public:
    CCameraTnpInfoMgr() = default;
    ~CCameraTnpInfoMgr() { m_infos.clear(); }

    // False when the file is missing or damaged (a damaged file is deleted); the map is then empty.
    bool Load();
    bool Save();

    bool HasTnpInfo(const QString& cameraId) const;
    bool GetTnpInfo(const QString& cameraId, QString* did, QString* license, QString* initString) const;
    // Replaces or inserts, then saves.
    void SetTnpInfo(const QString& cameraId, const QString& did, const QString& license, const QString& initString);
    // Replaces and saves only when the camera has an entry.
    void UpdateTnpInfo(const QString& cameraId, const QString& did, const QString& license,
                       const QString& initString);
    // Erases and saves only when the camera has an entry.
    void RemoveTnpInfo(const QString& cameraId);

private:
    std::map<QString, STRU_CAMERA_TNP_INFO> m_infos;
};

class CVideoResolutionMgr {
public:
    // The process's store, loaded on the first call.
    static CVideoResolutionMgr* GetInstance();

    CVideoResolutionMgr() = default;
    bool Load();
    bool Save();

    bool GetResolution(const QString& cameraId, int* resolution) const;
    // Replaces or inserts, then saves.
    void SetResolution(const QString& cameraId, int resolution);

private:
    std::map<QString, int> m_resolutions;
};

// Only stores the records; the PIN entry views decide what the counts mean.
class CPinCodeErrorCountMgr {
public:
    // The process's store, loaded on the first call.
    static CPinCodeErrorCountMgr* GetInstance();

    CPinCodeErrorCountMgr() = default;
    bool Load();
    bool Save();

    bool GetErrorInfo(const QString& cameraId, int* errorCount, qint64* lastErrorTime) const;
    // Replaces or inserts, then saves.
    void SetErrorInfo(const QString& cameraId, int errorCount, qint64 lastErrorTime);
    // Erases the record when there is one; saves in every case.
    void RemoveErrorInfo(const QString& cameraId);

private:
    std::map<QString, STRU_PINCODE_ERROR_INFO> m_infos;
};
