/*
 * Reads and writes two per-user cloud-storage files through the DatCodings skeleton, taking the
 * path from the user signed in at each call. The download list is a free load/save pair over a
 * caller-owned std::list. Its camera id, PIN code and file path are enciphered, and the file is
 * written owner-only. CCloudStorageLastTipBuyMgr holds a camera-to-day map in memory, loaded after
 * sign-in and saved on every change.
 */
#include "services/stores/CloudStorageStores.h"

#include "app/paths/DataPaths.h"
#include "services/session/VQUserInfoMgr.h"
#include "services/stores/DatCodings.h"

#include <QIODevice>

namespace {

qint64 signedInUser() { return CVQUserInfoMgr::GetInstance()->GetVQUserInfo().userid; }

}  // namespace

bool LoadCloudStorageDownloadInfo(CloudStorageDownloadList& list) {
    // Fields are read in the same order SaveCloudStorageDownloadInfo writes them. A single short
    // field fails the whole file.
    const DatLoad result = LoadDatFile(GetCloudStorageDownloadInfoPath(signedInUser()), 0, [&](QIODevice* device) {
        int count = 0;
        if (!ReadDatCount(device, &count)) return false;
        for (int i = 0; i < count; ++i) {
            STRU_CLOUDSTORAGEDOWNLOAD_CACHE cache;
            if (!ReadDatEncryptedString(device, &cache.key.cameraId) || !ReadDatUInt32(device, &cache.key.startTime) ||
                !ReadDatUInt32(device, &cache.key.endTime) || !ReadDatUInt32(device, &cache.state) ||
                !ReadDatEncryptedString(device, &cache.pinCode) || !ReadDatEncryptedString(device, &cache.filePath) ||
                !ReadDatUInt32(device, &cache.duration))
                return false;
            // Records are appended to whatever the list already holds.
            list.push_back(cache);
        }
        return true;
    });
    // Only Failed clears the list. A missing file leaves the caller's list untouched, while a
    // damaged one may already have appended records before the failing field.
    if (result == DatLoad::Failed) list.clear();
    return result == DatLoad::Loaded;
}

bool SaveCloudStorageDownloadInfo(const CloudStorageDownloadList& list) {
    return SaveDatFile(
        GetCloudStorageDownloadInfoPath(signedInUser()), 0,
        [&](QIODevice* device) {
            if (!WriteDatInt32(device, int(list.size()))) return false;
            for (const STRU_CLOUDSTORAGEDOWNLOAD_CACHE& cache : list) {
                // A download that was running starts anew after a restart.
                const uint state = cache.state == STRU_CLOUDSTORAGEDOWNLOAD_CACHE::StateDownloading
                                       ? uint(STRU_CLOUDSTORAGEDOWNLOAD_CACHE::StateWaiting)
                                       : cache.state;
                if (!WriteDatEncryptedString(device, cache.key.cameraId) ||
                    !WriteDatUInt32(device, cache.key.startTime) || !WriteDatUInt32(device, cache.key.endTime) ||
                    !WriteDatUInt32(device, state) || !WriteDatEncryptedString(device, cache.pinCode) ||
                    !WriteDatEncryptedString(device, cache.filePath) || !WriteDatUInt32(device, cache.duration))
                    return false;
            }
            return true;
        },
        DatFileAccess::Secret);
}

CCloudStorageLastTipBuyMgr* CCloudStorageLastTipBuyMgr::GetInstance() {
    static CCloudStorageLastTipBuyMgr instance;
    return &instance;
}

bool CCloudStorageLastTipBuyMgr::LoadUser() {
    m_dates.clear();
    const DatLoad result = LoadDatFile(GetCloudStorageLastTipBuyPath(signedInUser()), 0, [&](QIODevice* device) {
        int count = 0;
        if (!ReadDatCount(device, &count)) return false;
        for (int i = 0; i < count; ++i) {
            QString cameraId;
            int day = 0;
            if (!ReadDatString(device, &cameraId) || !ReadDatInt32(device, &day)) return false;
            // The date is stored as a Julian day number. A day that gives no valid QDate fails the
            // file like a short read, so the file gets deleted.
            const QDate date = QDate::fromJulianDay(day);
            if (!date.isValid()) return false;
            m_dates.emplace(cameraId, date);
        }
        return true;
    });
    if (result != DatLoad::Loaded) m_dates.clear();
    return result == DatLoad::Loaded;
}

bool CCloudStorageLastTipBuyMgr::GetLastTipDate(const QString& cameraId, QDate* date) const {
    const auto it = m_dates.find(cameraId);
    if (it == m_dates.end()) return false;
    // date may be null when the caller only needs to know whether an entry exists.
    if (date) *date = it->second;
    return true;
}

void CCloudStorageLastTipBuyMgr::SetLastTipDate(const QString& cameraId, const QDate& date) {
    m_dates[cameraId] = date;
    Save();
}

bool CCloudStorageLastTipBuyMgr::IsNeedTipToday(const QString& cameraId) const {
    QDate date;
    // Returns true when no date is stored or the stored date differs from today, so a past or a
    // future date both ask for a tip.
    return !GetLastTipDate(cameraId, &date) || date != QDate::currentDate();
}

bool CCloudStorageLastTipBuyMgr::Save() {
    return SaveDatFile(GetCloudStorageLastTipBuyPath(signedInUser()), 0, [&](QIODevice* device) {
        if (!WriteDatInt32(device, int(m_dates.size()))) return false;
        for (const auto& entry : m_dates)
            if (!WriteDatString(device, entry.first) || !WriteDatInt32(device, int(entry.second.toJulianDay())))
                return false;
        return true;
    });
}
