/*
 * Keeps, for one user at a time, a map from camera id to the image of its last frame, mirrored to
 * that user's lastframes.dat. Lookups check that the image still exists and drop stale entries as
 * they meet them, saving the index each time. Removals delete pictures through RemoveFileInFolder
 * against the user's image folder. LoadUser sets the user. Until it is called, m_userId is 0 and
 * paths are built for uid 0.
 */
#include "services/stores/LastFramesMgr.h"

#include "app/paths/DataPaths.h"
#include "services/stores/DatCodings.h"

#include <QFileInfo>
#include <QIODevice>

namespace {

// The folder of the user's frame images (the image getter with an empty id names "<imgs>/.png").
QString imageFolder(qint64 uid) { return QFileInfo(GetLastFrameImagePath(uid, QString())).absolutePath(); }

}  // namespace

CLastFramesMgr* CLastFramesMgr::GetInstance() {
    static CLastFramesMgr instance;
    return &instance;
}

bool CLastFramesMgr::LoadUser(qint64 uid) {
    m_userId = uid;
    m_frames.clear();
    return Load();
}

bool CLastFramesMgr::Load() {
    bool dropped = false;
    const DatLoad result = LoadDatFile(GetLastFramesDatPath(m_userId), 0, [&](QIODevice* device) {
        int count = 0;
        if (!ReadDatCount(device, &count)) return false;
        for (int i = 0; i < count; ++i) {
            QString id, path;
            if (!ReadDatString(device, &id) || !ReadDatString(device, &path)) return false;
            // Entries whose image is gone are not loaded. dropped then makes the file be rewritten
            // without them.
            if (QFileInfo::exists(path))
                m_frames.emplace(id, path);
            else
                dropped = true;
        }
        return true;
    });
    if (result != DatLoad::Loaded) {
        m_frames.clear();
        return false;
    }
    if (dropped) Save();
    return true;
}

bool CLastFramesMgr::Save() {
    return SaveDatFile(GetLastFramesDatPath(m_userId), 0, [&](QIODevice* device) {
        if (!WriteDatInt32(device, int(m_frames.size()))) return false;
        for (const auto& entry : m_frames)
            if (!WriteDatString(device, entry.first) || !WriteDatString(device, entry.second)) return false;
        return true;
    });
}

bool CLastFramesMgr::GetFramePath(const QString& cameraId, QString* path) {
    const auto it = m_frames.find(cameraId);
    if (it == m_frames.end()) return false;
    // An entry whose image has vanished since loading is erased and saved at once, so later calls
    // see it gone too.
    if (!QFileInfo::exists(it->second)) {
        m_frames.erase(it);
        Save();
        return false;
    }
    if (path) *path = it->second;
    return true;
}

bool CLastFramesMgr::GetThumbPath(const QString& cameraId, QString* path) {
    QString frame;
    if (!GetFramePath(cameraId, &frame)) return false;
    // Only a dot in the file name itself starts the part to replace.
    const int dot = frame.lastIndexOf('.');
    const int slash = frame.lastIndexOf('/');
    const QString thumb = (dot > slash ? frame.left(dot) : frame) + "_tumb.png";
    if (!QFileInfo::exists(thumb)) return false;
    if (path) *path = thumb;
    return true;
}

void CLastFramesMgr::SetFramePath(const QString& cameraId, const QString& path) {
    const auto it = m_frames.find(cameraId);
    // An unchanged path skips the save.
    if (it != m_frames.end() && it->second == path) return;
    m_frames[cameraId] = path;
    Save();
}

void CLastFramesMgr::DeletePictures(const QString& cameraId, const QString& imagePath) const {
    const QString folder = imageFolder(m_userId);
    RemoveFileInFolder(imagePath, folder);
    // This thumbnail path comes from the camera id through GetLastFrameThumbPath, not from the
    // stored image path.
    RemoveFileInFolder(GetLastFrameThumbPath(m_userId, cameraId), folder);
}

void CLastFramesMgr::RemoveFramesExcept(const std::set<QString>& keep) {
    bool erased = false;
    for (auto it = m_frames.begin(); it != m_frames.end();) {
        if (keep.count(it->first)) {
            ++it;
            continue;
        }
        // DeletePictures runs before the erase, while the iterator still reaches the entry's path.
        DeletePictures(it->first, it->second);
        // erase returns the next iterator, which keeps the loop valid while it removes entries.
        it = m_frames.erase(it);
        erased = true;
    }
    if (erased) Save();
}

void CLastFramesMgr::RemoveFrame(const QString& cameraId) {
    const auto it = m_frames.find(cameraId);
    if (it == m_frames.end()) return;
    DeletePictures(it->first, it->second);
    m_frames.erase(it);
    Save();
}
