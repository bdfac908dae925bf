/*
 * Keeps the signed-in user's camera groups in a map keyed by group id, and writes the whole map to
 * that user's .dat file after every change. Load fills the map and sets m_nextSerial one above the
 * highest creation serial it read. Listings go through InCreationOrder, which sorts pointers into
 * the map by creationSerial, so an id can be reused while the order still follows creation.
 * RenumberSerials packs the serials back to 0..n-1 once the next serial passes kSerialLimit.
 */
#include "services/stores/CameraGroupMgr.h"

#include "app/paths/DataPaths.h"
#include "services/session/VQUserInfoMgr.h"
#include "services/stores/DatCodings.h"

#include <QIODevice>

#include <algorithm>
#include <climits>

namespace {

const int kSerialLimit = 1000000000;

// The path is looked up on each call, so a load or save after a change of user touches the new
// user's file.
QString groupsPath() { return GetCameraGroupsPath(CVQUserInfoMgr::GetInstance()->GetVQUserInfo().userid); }

}  // namespace

CCameraGroupMgr* CCameraGroupMgr::GetInstance() {
    static CCameraGroupMgr instance;
    return &instance;
}

void CCameraGroupMgr::LoadUserGroups() {
    m_groups.clear();
    Load();
}

// These pointers into m_groups stay valid only until the map next changes. The map yields
// ascending ids, and stable_sort keeps that order for equal serials: ids 0 and 2 that both have
// serial 4 come out as 0, then 2.
QList<const STRU_CAMERA_GROUP*> CCameraGroupMgr::InCreationOrder() const {
    QList<const STRU_CAMERA_GROUP*> ordered;
    for (const auto& entry : m_groups) ordered.append(&entry.second);
    std::stable_sort(ordered.begin(), ordered.end(), [](const STRU_CAMERA_GROUP* a, const STRU_CAMERA_GROUP* b) {
        return a->creationSerial < b->creationSerial;
    });
    return ordered;
}

void CCameraGroupMgr::GetGroupsByName(const QString& filter, QList<STRU_CAMERA_GROUP>* out) const {
    if (!out) return;
    for (const STRU_CAMERA_GROUP* group : InCreationOrder())
        if (filter.isEmpty() || group->name.contains(filter, Qt::CaseInsensitive)) out->append(*group);
}

int CCameraGroupMgr::AddGroup(const QString& name, int gridType, const std::map<int, QString>& cameras) {
    // This takes the smallest unused id from 0. With ids 0, 1 and 3 taken, the loop stops at 2.
    int id = 0;
    while (m_groups.count(id)) ++id;
    STRU_CAMERA_GROUP group;
    group.id = id;
    group.name = name;
    group.gridType = gridType;
    group.creationSerial = m_nextSerial++;
    group.cameras = cameras;
    m_groups[id] = group;
    // RenumberSerials saves on its own when it renumbers, so Save runs here only otherwise. Either
    // way the file is written once.
    if (!RenumberSerials()) Save();
    return id;
}

void CCameraGroupMgr::ModifyGroup(int id, const QString& name, int gridType, const std::map<int, QString>& cameras) {
    const auto it = m_groups.find(id);
    if (it == m_groups.end()) return;
    it->second.name = name;
    it->second.gridType = gridType;
    it->second.cameras = cameras;
    Save();
}

void CCameraGroupMgr::DeleteGroup(int id) {
    if (m_groups.erase(id) == 0) return;
    Save();
}

STRU_CAMERA_GROUP CCameraGroupMgr::GetGroup(int id) const {
    const auto it = m_groups.find(id);
    return it == m_groups.end() ? STRU_CAMERA_GROUP() : it->second;
}

void CCameraGroupMgr::GetGroupsOfCameras(std::map<QString, QList<QPair<int, QString>>>* out) const {
    if (!out) return;
    for (const STRU_CAMERA_GROUP* group : InCreationOrder())
        for (const auto& cell : group->cameras) {
            // A group's cells are visited one after another, so comparing with the list's last
            // entry is enough to spot the same group again. operator[] creates an empty list the
            // first time a camera is seen.
            QList<QPair<int, QString>>& list = (*out)[cell.second];
            // A camera placed twice in one group still names the group once.
            if (list.isEmpty() || list.last().first != group->id) list.append(qMakePair(group->id, group->name));
        }
}

bool CCameraGroupMgr::Load() {
    const DatLoad result = LoadDatFile(groupsPath(), 0, [&](QIODevice* device) {
        int count = 0;
        if (!ReadDatCount(device, &count)) return false;
        for (int i = 0; i < count; ++i) {
            STRU_CAMERA_GROUP group;
            int cameraCount = 0;
            if (!ReadDatInt32(device, &group.id) || !ReadDatString(device, &group.name) ||
                !ReadDatInt32(device, &group.gridType) || !ReadDatInt32(device, &group.creationSerial))
                return false;
            m_nextSerial = std::max(m_nextSerial, group.creationSerial);
            if (!ReadDatCount(device, &cameraCount)) return false;
            for (int c = 0; c < cameraCount; ++c) {
                int cell = 0;
                QString cameraId;
                if (!ReadDatInt32(device, &cell) || !ReadDatString(device, &cameraId)) return false;
                group.cameras.emplace(cell, cameraId);
            }
            // emplace keeps the first record when an id appears twice.
            m_groups.emplace(group.id, group);
        }
        return true;
    });
    // On Missing or Failed the map is left empty, so a partial read never shows up as groups.
    if (result != DatLoad::Loaded) {
        m_groups.clear();
        return false;
    }
    // One above the highest serial read; kept within int even for a hostile file.
    if (m_nextSerial < INT_MAX) ++m_nextSerial;
    // Example: serials 2 and 7 leave m_nextSerial at 8 when it was no higher before. A file that
    // pushed it past kSerialLimit is compacted here, and that path also rewrites the file.
    RenumberSerials();
    return true;
}

bool CCameraGroupMgr::Save() {
    return SaveDatFile(groupsPath(), 0, [&](QIODevice* device) {
        // Groups are written in ascending id and cameras in ascending cell order, because both are
        // std::map.
        if (!WriteDatInt32(device, int(m_groups.size()))) return false;
        for (const auto& entry : m_groups) {
            const STRU_CAMERA_GROUP& group = entry.second;
            if (!WriteDatInt32(device, group.id) || !WriteDatString(device, group.name) ||
                !WriteDatInt32(device, group.gridType) || !WriteDatInt32(device, group.creationSerial) ||
                !WriteDatInt32(device, int(group.cameras.size())))
                return false;
            for (const auto& cell : group.cameras)
                if (!WriteDatInt32(device, cell.first) || !WriteDatString(device, cell.second)) return false;
        }
        return true;
    });
}

bool CCameraGroupMgr::RenumberSerials() {
    // Example: serials 5, 9 and 1000000000 give a next serial of 1000000001, which is above the
    // limit. The groups become 0, 1 and 2 in the same order, and the next serial becomes 3.
    if (m_nextSerial <= kSerialLimit) return false;
    int serial = 0;
    std::map<int, int> renumbered;  // id -> new serial
    for (const STRU_CAMERA_GROUP* group : InCreationOrder()) renumbered[group->id] = serial++;
    for (auto& entry : m_groups) entry.second.creationSerial = renumbered[entry.first];
    m_nextSerial = serial;
    Save();
    return true;
}
