// Arbitrary bytes as each .dat file of the stores, read by its loader. The first byte picks the
// file; the rest is its content. Loading must never crash, a file is either loaded or deleted,
// and what a store loaded it writes back so that a second load gives the same bytes again.
// Deletions driven by paths inside the files stay in the stores' own folders by construction.
#include "app/paths/DataPaths.h"
#include "services/stores/ADSDataMgr.h"
#include "services/stores/CameraGroupMgr.h"
#include "services/stores/CloudStorageStores.h"
#include "services/stores/DatCodings.h"
#include "services/stores/LastFramesMgr.h"
#include "services/stores/LoginDatStore.h"
#include "services/stores/PerCameraStores.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <unistd.h>

namespace {

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) std::abort();
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Loads the file with a fresh store; a failed load must have deleted it. After a good load the
// store saves, and a second fresh store loading and saving that must give the same bytes.
// (Text that is not UTF-8 is saved with replacement characters, which may push it over the
// length limit: only then may the second load fail.)
void loadSaveLoad(const QString& path, const QByteArray& bytes, const std::function<bool()>& freshLoadSave) {
    writeFile(path, bytes);
    if (!freshLoadSave()) {
        if (QFileInfo::exists(path)) std::abort();
        return;
    }
    const QByteArray saved = readFile(path);
    if (freshLoadSave()) {
        if (readFile(path) != saved) std::abort();
    } else if (saved.size() <= bytes.size()) {
        std::abort();
    }
}

void fields(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    int i = 0;
    unsigned u = 0;
    qint64 l = 0;
    bool b = false;
    QString s;
    std::wstring w;
    while (!buffer.atEnd()) {
        const qint64 before = buffer.pos();
        switch (before % 7) {
            case 0: ReadDatInt32(&buffer, &i); break;
            case 1: ReadDatUInt32(&buffer, &u); break;
            case 2: ReadDatInt64(&buffer, &l); break;
            case 3: ReadDatBool(&buffer, &b); break;
            case 4:
                if (ReadDatString(&buffer, &s) && s.toUtf8().size() > kDatStringLimit * 3) std::abort();
                break;
            case 5: ReadDatEncryptedString(&buffer, &s); break;
            default: ReadDatEncryptedWString(&buffer, &w); break;
        }
        if (buffer.pos() == before) buffer.seek(before + 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd)) {
        setenv("XDG_DATA_HOME", (std::string(cwd) + "/fuzz_dat_stores_data").c_str(), 1);
        setenv("TMPDIR", (std::string(cwd) + "/fuzz_dat_stores_tmp").c_str(), 1);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), int(size - 1));
    switch (data[0] % 12) {
        case 0:
            loadSaveLoad(GetCameraTnpInfoPath(), bytes, [] {
                CCameraTnpInfoMgr store;
                return store.Load() && store.Save();
            });
            break;
        case 1:
            loadSaveLoad(GetVideoResolutionPath(), bytes, [] {
                CVideoResolutionMgr store;
                return store.Load() && store.Save();
            });
            break;
        case 2:
            loadSaveLoad(GetPinCodeErrorCountPath(), bytes, [] {
                CPinCodeErrorCountMgr store;
                return store.Load() && store.Save();
            });
            break;
        case 3: {
            writeFile(GetLastFramesDatPath(7), bytes);
            CLastFramesMgr store;
            if (!store.LoadUser(7) && QFileInfo::exists(GetLastFramesDatPath(7))) std::abort();
            QString path;
            store.GetThumbPath("A", &path);
            store.RemoveFramesExcept({"A"});
            break;
        }
        case 4: {
            writeFile(GetADSDatPath(), bytes);
            CADSShowMgr show;
            CADSDataMgr store(&show);
            store.Load();
            for (const auto& entry : store.Ads())
                if (!IsADSIndexValid(entry.first) || entry.first != entry.second.position) std::abort();
            store.RemoveAd(0);
            break;
        }
        case 5:  // the signed-in user is the session's default one (id 0)
            loadSaveLoad(GetCameraGroupsPath(0), bytes, [] {
                CCameraGroupMgr store;
                return store.Load() && store.Save();
            });
            break;
        case 6:
            loadSaveLoad(GetCloudStorageLastTipBuyPath(0), bytes, [] {
                CCloudStorageLastTipBuyMgr store;
                return store.LoadUser() && store.Save();
            });
            break;
        case 7:
            loadSaveLoad(GetCloudStorageDownloadInfoPath(0), bytes, [] {
                CloudStorageDownloadList list;
                return LoadCloudStorageDownloadInfo(list) && SaveCloudStorageDownloadInfo(list);
            });
            break;
        case 8:
        case 9:
        case 10: {
            writeFile(GetLoginDatPath(), bytes);
            STRU_VQ_USER_INFO user;
            STRU_BR_OAUTH_TOKEN brToken;
            STRU_BR_USER_PROFILE brProfile;
            STRU_FACEBOOK_OAUTH_TOKEN fbToken;
            STRU_FACEBOOK_USER_INFO fbProfile;
            const bool loaded = data[0] % 12 == 8    ? LoadLoginDatVQ(&user)
                                : data[0] % 12 == 9 ? LoadLoginDatBR(&brToken, &brProfile, &user)
                                                    : LoadLoginDatFaceBook(&fbToken, &fbProfile, &user);
            if (loaded != QFileInfo::exists(GetLoginDatPath())) std::abort();
            break;
        }
        default:
            fields(bytes);
            break;
    }
    return 0;
}
