/*
 * Keeps one announced advertisement per slot, persists the list in ADS.dat, stores each image on
 * disk and hands advertisements whose image is ready to the show manager. SetAd replaces a slot's
 * entry in memory; the downloaded image is prepared by PrepareADSImage on any thread, then
 * SaveAdImage on the GUI thread checks that the slot still holds the same announcement, writes the
 * image file atomically, saves ADS.dat and passes the ready entry to CADSShowMgr::SetAd, which
 * wakes the main window for slots 0 and 2. Loading drops entries whose image file, suffix or show
 * time no longer fits.
 */
#include "services/stores/ADSDataMgr.h"

#include "app/common/AtomicFile.h"
#include "app/paths/DataPaths.h"
#include "services/stores/DatCodings.h"
#include "shell/interface/IUIMain.h"
#include "shell/interface/IVQInterface.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace {

// A date in any other form fails to parse, and the advertisement is then out of its show time.
const char kShowTimeFormat[] = "yyyy-MM-dd hh:mm:ss";

// Deletes an image named in ADS.dat, only when it lies in the advertisement image folder.
void removeAdImage(const QString& path) { RemoveFileInFolder(path, GetADSImageDirPath()); }

}  // namespace

bool STRU_ADS_INFO::operator==(const STRU_ADS_INFO& other) const {
    // position is compared, so an announcement handed to SaveAdImage must carry the slot as
    // position, as SetAd stores it.
    return id == other.id && position == other.position && imgUrl == other.imgUrl && adsUrl == other.adsUrl &&
           startDate == other.startDate && expireDate == other.expireDate;
}

bool IsADSPositionSupported(int code) { return code == 2 || code == 3 || code == 5; }

int ADSPositionToIndex(int code) {
    // Unsupported codes also give 0, so only IsADSPositionSupported tells code 2 from an unknown
    // one.
    if (code == 3) return 1;
    if (code == 5) return 2;
    return 0;
}

bool IsADSIndexValid(int slot) { return slot >= 0 && slot <= 2; }

bool IsADSInShowTime(const QString& startDate, const QString& expireDate) {
    const QDateTime start = QDateTime::fromString(startDate, kShowTimeFormat);
    const QDateTime expire = QDateTime::fromString(expireDate, kShowTimeFormat);
    if (!start.isValid() || !expire.isValid()) return false;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Both ends count: an advertisement whose expire time equals now is still shown.
    return start.toMSecsSinceEpoch() <= now && now <= expire.toMSecsSinceEpoch();
}

QString ADSImageSuffix(const QString& imgUrl) {
    static const char* const kTypes[] = {"png", "jpg", "jpeg", "gif", "bmp"};
    // Only the URL's path counts, lowered: a path ending in b.PNG followed by a query gives "png".
    const QString suffix = QFileInfo(QUrl(imgUrl).path()).suffix().toLower();
    for (const char* type : kTypes)
        if (suffix == QLatin1String(type)) return suffix;
    return QString();
}

// ---- CADSShowMgr ----

CADSShowMgr* CADSShowMgr::GetInstance() {
    static CADSShowMgr instance;
    return &instance;
}

bool CADSShowMgr::GetAd(int slot, STRU_ADS_SHOW_INFO* out) const {
    const auto it = m_ads.find(slot);
    if (it == m_ads.end()) return false;
    if (out) *out = it->second;
    return true;
}

void CADSShowMgr::SetAd(int slot, const STRU_ADS_SHOW_INFO& ad) {
    m_ads[slot] = ad;
    // Slot 1 is only stored; nothing is told for it.
    if (slot != 0 && slot != 2) return;
    IVQInterfaceMgr* mgr = GetInterfaceMgr();
    // Without an interface manager or main window the entry is still stored, just not shown now.
    auto* main = mgr ? dynamic_cast<IUIMain*>(mgr->GetInterface(IUIMain::kInterfaceId)) : nullptr;
    if (!main) return;
    if (slot == 0)
        main->ShowMainTitleAd();
    else
        main->ShowAdOnceAfterLogin();
}

// ---- CADSDataMgr ----

CADSDataMgr* CADSDataMgr::GetInstance() {
    // Load runs inside the one-time initialiser, so the first caller already gets the loaded
    // store.
    static CADSDataMgr* instance = [] {
        auto* mgr = new CADSDataMgr;
        mgr->Load();
        return mgr;
    }();
    return instance;
}

CADSDataMgr::CADSDataMgr(CADSShowMgr* show) : m_show(show ? show : CADSShowMgr::GetInstance()) {}

void CADSDataMgr::SetAd(int slot, const STRU_ADS_INFO& ad) {
    if (!IsADSIndexValid(slot)) return;
    // Deletes the slot's old image and saves ADS.dat without it; the new announcement itself is
    // saved only once its image arrives, so a restart before that finds the slot empty.
    RemoveAd(slot);
    STRU_ADS_INFO stored = ad;
    // The slot overrides the caller's position so the record always agrees with its map key.
    stored.position = slot;
    m_ads[slot] = stored;
}

STRU_ADS_IMAGE PrepareADSImage(const QString& imgUrl, const QByteArray& bytes) {
    STRU_ADS_IMAGE image;
    image.bytes = bytes;
    image.check = CheckPicture(bytes);
    // A too-large picture is only marked, never decoded; empty bytes leave nothing to prepare.
    if (image.check == PictureCheck::TooLarge || bytes.isEmpty()) return image;
    const QString suffix = ADSImageSuffix(imgUrl);
    // No file bytes: SaveAdImage then keeps no file and the bytes travel with the ready entry.
    if (suffix.isEmpty()) return image;
    if (suffix == QLatin1String("gif")) {
        image.fileBytes = bytes;  // as it came, every frame kept
        return image;
    }
    // The check is replaced by what decoding found, so a picture that does not decode is marked by
    // it.
    const PictureForFile prepared = PreparePictureForFile(bytes, suffix);
    image.check = prepared.check;
    image.fileBytes = prepared.fileBytes;
    return image;
}

void CADSDataMgr::SaveAdImage(int slot, const QByteArray& imageBytes) {
    const auto it = m_ads.find(slot);
    if (it == m_ads.end()) return;
    // A copy of the slot's own record is passed, so the equality test in the other overload holds
    // unless the slot changes meanwhile.
    const STRU_ADS_INFO ad = it->second;
    SaveAdImage(slot, ad, PrepareADSImage(ad.imgUrl, imageBytes));
}

void CADSDataMgr::SaveAdImage(int slot, const STRU_ADS_INFO& announced, const STRU_ADS_IMAGE& image) {
    const auto it = m_ads.find(slot);
    // An empty download is no image: the advertisement stays announced, not ready; so does a
    // picture refused for its size.
    if (it == m_ads.end() || it->second != announced || image.bytes.isEmpty() || image.check == PictureCheck::TooLarge)
        return;
    STRU_ADS_INFO& ad = it->second;

    bool saved = false;
    const QString suffix = ADSImageSuffix(ad.imgUrl);
    if (!suffix.isEmpty() && !image.fileBytes.isEmpty()) {
        // Slot 2 with suffix jpg gives GetADSImageDirPath() followed by "2.jpg".
        ad.localImagePath = QString("%1%2.%3").arg(GetADSImageDirPath(), QString::number(slot), suffix);
        saved = SaveFileAtomically(ad.localImagePath,
                                   [&](QIODevice* d) { return d->write(image.fileBytes) == image.fileBytes.size(); });
    }
    // A failed write stores an empty path, so IsAdValid counts it as imageless after a restart.
    if (!saved) ad.localImagePath.clear();
    Save();

    STRU_ADS_SHOW_INFO ready(ad);
    // Bytes that reached no file go along in memory so the advertisement can still be shown in
    // this run.
    if (!saved) ready.imageBytes = image.bytes;
    m_show->SetAd(slot, ready);
}

bool CADSDataMgr::GetValidAd(int slot, STRU_ADS_INFO* out) {
    const auto it = m_ads.find(slot);
    // An invalid advertisement stays in the map, though IsAdValid may have deleted its image file.
    if (it == m_ads.end() || !IsAdValid(it->second)) return false;
    if (out) *out = it->second;
    return true;
}

bool CADSDataMgr::RemoveAd(int slot) {
    const auto it = m_ads.find(slot);
    if (it == m_ads.end()) return false;
    removeAdImage(it->second.localImagePath);
    m_ads.erase(it);
    // The result is that of writing ADS.dat.
    return Save();
}

bool CADSDataMgr::IsAdValid(const STRU_ADS_INFO& ad) const {
    const QFileInfo image(ad.localImagePath);
    // No path or no file: invalid, and there is nothing to delete.
    if (ad.localImagePath.isEmpty() || !image.isFile()) return false;
    // A suffix mismatch or a show time that is not current deletes the image file even though the
    // method is const.
    if (image.suffix() != ADSImageSuffix(ad.imgUrl) || !IsADSInShowTime(ad.startDate, ad.expireDate)) {
        removeAdImage(ad.localImagePath);
        return false;
    }
    return true;
}

void CADSDataMgr::Load() {
    // Fields are read in the order Save writes them; any failed read or slot outside 0..2 fails
    // the whole load.
    const DatLoad result = LoadDatFile(GetADSDatPath(), 0, [&](QIODevice* device) {
        int count = 0;
        if (!ReadDatCount(device, &count)) return false;
        for (int i = 0; i < count; ++i) {
            STRU_ADS_INFO ad;
            if (!ReadDatInt64(device, &ad.id) || !ReadDatInt32(device, &ad.position) ||
                !IsADSIndexValid(ad.position) || !ReadDatString(device, &ad.imgUrl) ||
                !ReadDatString(device, &ad.adsUrl) || !ReadDatString(device, &ad.startDate) ||
                !ReadDatString(device, &ad.expireDate) || !ReadDatString(device, &ad.localImagePath))
                return false;
            // emplace keeps the first record when two carry the same slot.
            m_ads.emplace(ad.position, ad);
        }
        return true;
    });
    // A failed load leaves no partial list behind; any other result leaves the map as it was.
    if (result == DatLoad::Failed) m_ads.clear();
    if (result == DatLoad::Loaded) RemoveInvalidAds();
}

void CADSDataMgr::RemoveInvalidAds() {
    bool erased = false;
    for (auto it = m_ads.begin(); it != m_ads.end();) {
        if (IsAdValid(it->second)) {
            ++it;
        } else {
            it = m_ads.erase(it);
            erased = true;
        }
    }
    // Nothing was dropped, so ADS.dat is not rewritten.
    if (!erased) return;
    // When the last entry is gone the file is removed rather than written with a count of 0.
    if (m_ads.empty())
        QFile::remove(GetADSDatPath());
    else
        Save();
}

bool CADSDataMgr::Save() {
    return SaveDatFile(GetADSDatPath(), 0, [&](QIODevice* device) {
        // The count comes first, then records in key order, which is slot order, field by field as
        // Load reads them.
        if (!WriteDatInt32(device, int(m_ads.size()))) return false;
        for (const auto& entry : m_ads) {
            const STRU_ADS_INFO& ad = entry.second;
            if (!WriteDatInt64(device, ad.id) || !WriteDatInt32(device, ad.position) ||
                !WriteDatString(device, ad.imgUrl) || !WriteDatString(device, ad.adsUrl) ||
                !WriteDatString(device, ad.startDate) || !WriteDatString(device, ad.expireDate) ||
                !WriteDatString(device, ad.localImagePath))
                return false;
        }
        return true;
    });
}
