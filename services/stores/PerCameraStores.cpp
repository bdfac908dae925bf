/*
 * Three per-camera stores share one load template and one save template. Each Load clears its map
 * and refills it through a per-store record reader. The setters and removers change the map and
 * then rewrite the whole file through Save, which writes the count followed by the records. A
 * store's reader and writer must list the fields in the same order, because the file carries no
 * field names. CVideoResolutionMgr and CPinCodeErrorCountMgr are process singletons loaded on
 * first access; CCameraTnpInfoMgr is an ordinary object whose owner calls Load.
 */
#include "services/stores/PerCameraStores.h"

#include "app/paths/DataPaths.h"
#include "services/stores/DatCodings.h"

#include <QIODevice>

namespace {

// The shared load: version 0, a count, then records that readRecord reads into (id, value).
// The first of two records with one id stays. A failed load leaves the map empty.
template <typename Value, typename ReadRecord>
bool loadMap(const QString& path, std::map<QString, Value>& map, ReadRecord readRecord) {
    // Cleared first so that records from an earlier load do not survive a reload.
    map.clear();
    const DatLoad result = LoadDatFile(path, 0, [&](QIODevice* device) {
        int count = 0;
        if (!ReadDatCount(device, &count)) return false;
        for (int i = 0; i < count; ++i) {
            QString id;
            Value value;
            if (!readRecord(device, &id, &value)) return false;
            map.emplace(id, value);
        }
        return true;
    });
    // The callback may have emplaced some records before a read failed; clearing here keeps a
    // partial map from standing in for the file.
    if (result != DatLoad::Loaded) map.clear();
    return result == DatLoad::Loaded;
}

template <typename Value, typename WriteRecord>
bool saveMap(const QString& path, const std::map<QString, Value>& map, WriteRecord writeRecord,
             DatFileAccess access = DatFileAccess::Plain) {
    return SaveDatFile(
        path, 0,
        [&](QIODevice* device) {
            // The count goes first so the loader knows how many records follow; std::map iterates
            // in ascending key order, which gives the file its sorted record order.
            if (!WriteDatInt32(device, int(map.size()))) return false;
            for (const auto& entry : map)
                if (!writeRecord(device, entry.first, entry.second)) return false;
            return true;
        },
        access);
}

}  // namespace

// ---- CCameraTnpInfoMgr ----

bool CCameraTnpInfoMgr::Load() {
    // This store's records hold no separate key: the record's own cameraId becomes the map key, so
    // the key and the field stay equal.
    return loadMap(GetCameraTnpInfoPath(), m_infos, [](QIODevice* d, QString* id, STRU_CAMERA_TNP_INFO* info) {
        if (!ReadDatString(d, &info->cameraId) || !ReadDatString(d, &info->DID) || !ReadDatString(d, &info->License) ||
            !ReadDatString(d, &info->InitString))
            return false;
        *id = info->cameraId;
        return true;
    });
}

bool CCameraTnpInfoMgr::Save() {
    // The License is the key that opens the camera's P2P server: kept like a password.
    return saveMap(
        GetCameraTnpInfoPath(), m_infos,
        [](QIODevice* d, const QString&, const STRU_CAMERA_TNP_INFO& info) {
            // The field order here must match the reader in Load: cameraId, DID, License,
            // InitString.
            return WriteDatString(d, info.cameraId) && WriteDatString(d, info.DID) && WriteDatString(d, info.License) &&
                   WriteDatString(d, info.InitString);
        },
        DatFileAccess::Secret);
}

// count on a std::map is only ever 0 or 1.
bool CCameraTnpInfoMgr::HasTnpInfo(const QString& cameraId) const { return m_infos.count(cameraId) != 0; }

bool CCameraTnpInfoMgr::GetTnpInfo(const QString& cameraId, QString* did, QString* license,
                                   QString* initString) const {
    const auto it = m_infos.find(cameraId);
    if (it == m_infos.end()) return false;
    // A null out-pointer skips that field, so a caller may ask for only some of them.
    if (did) *did = it->second.DID;
    if (license) *license = it->second.License;
    if (initString) *initString = it->second.InitString;
    return true;
}

void CCameraTnpInfoMgr::SetTnpInfo(const QString& cameraId, const QString& did, const QString& license,
                                   const QString& initString) {
    // operator[] inserts a missing camera; the struct repeats cameraId, so a later Save writes the
    // same id that the map is keyed by.
    m_infos[cameraId] = STRU_CAMERA_TNP_INFO{cameraId, did, license, initString};
    Save();
}

void CCameraTnpInfoMgr::UpdateTnpInfo(const QString& cameraId, const QString& did, const QString& license,
                                      const QString& initString) {
    if (!HasTnpInfo(cameraId)) return;
    // Going through SetTnpInfo reuses the replace-and-save path, so an update costs one save.
    SetTnpInfo(cameraId, did, license, initString);
}

void CCameraTnpInfoMgr::RemoveTnpInfo(const QString& cameraId) {
    // erase returns the number of entries removed; 0 means the camera was unknown and the file is
    // left untouched.
    if (m_infos.erase(cameraId) == 0) return;
    Save();
}

// ---- CVideoResolutionMgr ----

CVideoResolutionMgr* CVideoResolutionMgr::GetInstance() {
    // A function-local static is initialized once, on the first call. The file is read inside that
    // initializer and the result of Load is not checked, so a missing file yields an empty store.
    static CVideoResolutionMgr* instance = [] {
        auto* mgr = new CVideoResolutionMgr;
        mgr->Load();
        return mgr;
    }();
    return instance;
}

bool CVideoResolutionMgr::Load() {
    // Record layout: the id string, then an int32 resolution.
    return loadMap(GetVideoResolutionPath(), m_resolutions,
                   [](QIODevice* d, QString* id, int* value) { return ReadDatString(d, id) && ReadDatInt32(d, value); });
}

bool CVideoResolutionMgr::Save() {
    return saveMap(GetVideoResolutionPath(), m_resolutions, [](QIODevice* d, const QString& id, int value) {
        return WriteDatString(d, id) && WriteDatInt32(d, value);
    });
}

bool CVideoResolutionMgr::GetResolution(const QString& cameraId, int* resolution) const {
    const auto it = m_resolutions.find(cameraId);
    if (it == m_resolutions.end()) return false;
    if (resolution) *resolution = it->second;
    return true;
}

void CVideoResolutionMgr::SetResolution(const QString& cameraId, int resolution) {
    // Inserts or overwrites; every call rewrites the file, even when the value is unchanged.
    m_resolutions[cameraId] = resolution;
    Save();
}

// ---- CPinCodeErrorCountMgr ----

CPinCodeErrorCountMgr* CPinCodeErrorCountMgr::GetInstance() {
    static CPinCodeErrorCountMgr* instance = [] {
        auto* mgr = new CPinCodeErrorCountMgr;
        mgr->Load();
        return mgr;
    }();
    return instance;
}

bool CPinCodeErrorCountMgr::Load() {
    return loadMap(GetPinCodeErrorCountPath(), m_infos, [](QIODevice* d, QString* id, STRU_PINCODE_ERROR_INFO* info) {
        // Record layout: the id, an int32 count, then an int64 time; Save writes the same order.
        return ReadDatString(d, id) && ReadDatInt32(d, &info->errorCount) && ReadDatInt64(d, &info->lastErrorTime);
    });
}

bool CPinCodeErrorCountMgr::Save() {
    return saveMap(GetPinCodeErrorCountPath(), m_infos,
                   [](QIODevice* d, const QString& id, const STRU_PINCODE_ERROR_INFO& info) {
                       return WriteDatString(d, id) && WriteDatInt32(d, info.errorCount) &&
                              WriteDatInt64(d, info.lastErrorTime);
                   });
}

bool CPinCodeErrorCountMgr::GetErrorInfo(const QString& cameraId, int* errorCount, qint64* lastErrorTime) const {
    const auto it = m_infos.find(cameraId);
    if (it == m_infos.end()) return false;
    if (errorCount) *errorCount = it->second.errorCount;
    if (lastErrorTime) *lastErrorTime = it->second.lastErrorTime;
    return true;
}

void CPinCodeErrorCountMgr::SetErrorInfo(const QString& cameraId, int errorCount, qint64 lastErrorTime) {
    // Both fields are replaced together; a count of 0 is kept as a record, unlike RemoveErrorInfo,
    // which drops it.
    m_infos[cameraId] = STRU_PINCODE_ERROR_INFO{errorCount, lastErrorTime};
    Save();
}

void CPinCodeErrorCountMgr::RemoveErrorInfo(const QString& cameraId) {
    // Erasing an absent id is a no-op, and the following Save then rewrites the file with
    // unchanged content.
    m_infos.erase(cameraId);
    Save();
}
