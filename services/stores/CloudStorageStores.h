#pragma once
// Two per-user files of the cloud-storage features, for the user signed in at the moment of
// each load or save:
//   CloudStorageLastTipBuy.dat    the day the purchase tip was last shown, per camera:
//                                 int32 version 0, int32 count, (camera id string, int32 Julian
//                                 day) in ascending camera id
//   CloudStorageDownloadInfo.dat  the cloud-video download list: int32 version 0, int32 count,
//                                 records in list order (enciphered camera id, uint32 start,
//                                 uint32 end, uint32 state, enciphered PIN code, enciphered file
//                                 path, uint32 duration); a running download is stored waiting.
//                                 Owner-only file: it holds PIN codes.
// A damaged file is deleted and its store starts empty; a failed write keeps the older file.
// GUI thread only.
#include <QDate>
#include <QString>

#include <list>
#include <map>

// One cloud video to download: the camera and its time span (seconds since the epoch).
struct STRU_CLOUDSTORAGEDOWNLOAD_KEY {
    QString cameraId;
    uint startTime = 0;
    uint endTime = 0;

    bool operator==(const STRU_CLOUDSTORAGEDOWNLOAD_KEY& other) const {
        return cameraId == other.cameraId && startTime == other.startTime && endTime == other.endTime;
    }
    bool operator!=(const STRU_CLOUDSTORAGEDOWNLOAD_KEY& other) const { return !(*this == other); }
};

// One download of the cloud download manager.
struct STRU_CLOUDSTORAGEDOWNLOAD_CACHE {
    enum { StateWaiting = 0, StateDownloading = 1, StateFinished = 2, StateStopped = 3 };

    STRU_CLOUDSTORAGEDOWNLOAD_KEY key;
    uint state = StateWaiting;  // 3 also for failed
    QString pinCode;            // the camera's PIN code, for the cloud-video request
    QString filePath;           // the output file
    uint duration = 0;
};

using CloudStorageDownloadList = std::list<STRU_CLOUDSTORAGEDOWNLOAD_CACHE>;

// Appends the file's records in file order; on a failed read the whole list is emptied.
bool LoadCloudStorageDownloadInfo(CloudStorageDownloadList& list);
// Writes the whole list.
bool SaveCloudStorageDownloadInfo(const CloudStorageDownloadList& list);

class CCloudStorageLastTipBuyMgr {
public:
    // Created empty; nothing is read before LoadUser.
    static CCloudStorageLastTipBuyMgr* GetInstance();

    CCloudStorageLastTipBuyMgr() = default;

    // Empties the map and loads the signed-in user's file. Called after each sign-in.
    bool LoadUser();
    bool GetLastTipDate(const QString& cameraId, QDate* date) const;
    // Replaces or inserts, then saves.
    void SetLastTipDate(const QString& cameraId, const QDate& date);
    // False only when the stored date is today's local date.
    bool IsNeedTipToday(const QString& cameraId) const;

    bool Save();

private:
    std::map<QString, QDate> m_dates;
};
