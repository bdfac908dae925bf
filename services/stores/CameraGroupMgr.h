#pragma once
// The signed-in user's camera groups: named sets of up to four (2x2) or nine (3x3) cameras
// that the live view shows together.
//
// File users/cameragroups/<uid>.dat for the user signed in at the moment of each load or save:
// int32 version 0, int32 count, groups in ascending id, each
//   int32 id, string name, int32 gridType, int32 creationSerial, int32 n,
//   n x (int32 cell order, string camera id) in ascending cell order.
// A file that cannot be read whole is deleted and the user starts without groups; a failed
// write keeps the older file. GUI thread only.
#include <QList>
#include <QPair>
#include <QString>

#include <map>

struct STRU_CAMERA_GROUP {
    int id = -1;  // -1 only for "no such group"
    QString name;
    int gridType = 0;        // 0: 2x2, 1: 3x3
    int creationSerial = -1;  // orders the groups by creation
    std::map<int, QString> cameras;  // cell order -> camera id
};

class CCameraGroupMgr {
public:
    static CCameraGroupMgr* GetInstance();

    CCameraGroupMgr() = default;

    // Replaces the groups by the signed-in user's. Called after each sign-in.
    void LoadUserGroups();
    // Copies of the groups whose name contains filter (any case; all for an empty filter),
    // appended in creation order.
    void GetGroupsByName(const QString& filter, QList<STRU_CAMERA_GROUP>* out) const;
    // Adds a group under the smallest free id, newest in creation order, and saves; returns the id.
    int AddGroup(const QString& name, int gridType, const std::map<int, QString>& cameras);
    // For an existing id: new name, grid and cameras (id and creation order stay), then saves.
    void ModifyGroup(int id, const QString& name, int gridType, const std::map<int, QString>& cameras);
    // For an existing id: erases it and saves.
    void DeleteGroup(int id);
    // A copy; a default group (id -1, no name, no cameras) for an unknown id.
    STRU_CAMERA_GROUP GetGroup(int id) const;
    // camera id -> (group id, group name) of every group holding it, in creation order.
    void GetGroupsOfCameras(std::map<QString, QList<QPair<int, QString>>>* out) const;
    int GetGroupCount() const { return int(m_groups.size()); }

    bool Load();
    bool Save();
    // Past 1000000000 creation numbers start again from 0 in the same order; true when it saved.
    bool RenumberSerials();

    int NextSerial() const { return m_nextSerial; }

private:
    QList<const STRU_CAMERA_GROUP*> InCreationOrder() const;

    std::map<int, STRU_CAMERA_GROUP> m_groups;
    int m_nextSerial = 0;
};
