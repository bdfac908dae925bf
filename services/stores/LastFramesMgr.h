#pragma once
// Cover pictures: for each camera of the signed-in user, the image file of the last frame
// saved from its live video. The frame-image loader writes the images and registers them here.
//
// File: users/<uid>/lastframes/lastframes.dat: int32 version 0, int32 count, then
// (camera id string, image path string) in ascending camera id. Images lie in the "imgs"
// folder beside it as <id>.png with a thumbnail <id>_tumb.png (ids made safe file names).
//
// Clean-up deletes files only inside the user's image folder, whatever paths the index holds.
// All calls come from the frame-image loader's worker thread; no lock of its own.
#include <QString>
#include <QtGlobal>

#include <map>
#include <set>

class CLastFramesMgr {
public:
    static CLastFramesMgr* GetInstance();

    CLastFramesMgr() = default;

    // Makes uid the current user, empties the map and loads that user's index.
    bool LoadUser(qint64 uid);
    qint64 GetUserId() const { return m_userId; }

    // True with the path when the camera has an entry whose image exists; an entry whose image
    // is gone is erased (and the index saved).
    bool GetFramePath(const QString& cameraId, QString* path);
    // The frame path with everything from its last "." replaced by "_tumb.png", when that file exists.
    bool GetThumbPath(const QString& cameraId, QString* path);
    // Saves when the camera had no entry or another path.
    void SetFramePath(const QString& cameraId, const QString& path);
    // Removes the pictures and entries of every camera not in keep; saves when any went.
    void RemoveFramesExcept(const std::set<QString>& keep);
    void RemoveFrame(const QString& cameraId);

    bool Load();
    bool Save();

private:
    // Deletes the entry's image and the camera's standard thumbnail, inside the image folder only.
    void DeletePictures(const QString& cameraId, const QString& imagePath) const;

    std::map<QString, QString> m_frames;
    qint64 m_userId = 0;
};
