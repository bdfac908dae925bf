#pragma once
// Advertisements of the three advertising surfaces, with their downloaded images.
//
// Slots: 0 the main window's title bar, 1 the video pause dialog, 2 shown once after sign-in.
// The cloud names the place by a position code; only 2, 3 and 5 are taken (slots 0, 1, 2).
//
// CADSDataMgr keeps the announced advertisements in ADS/ADS.dat (int32 version 0, int32 count,
// records in slot order: int64 id, int32 slot, strings imgUrl, adsUrl, startDate, expireDate,
// localImagePath) and their images as ADS/Images/<slot>.<suffix>. The suffix is one of a short
// list of image types taken from the image URL's path; an advertisement whose URL names none of
// them is kept without image file (its bytes travel with the ready entry).
// CADSShowMgr holds, in memory only, the advertisements whose image is ready, and tells the main
// window when one for slot 0 or 2 arrives. GUI thread only, but for PrepareADSImage.
//
// A downloaded image is prepared (PrepareADSImage: its header read, decoded, encoded) off the GUI
// thread and then handed to CADSDataMgr::SaveAdImage. A picture whose header tells a size beyond
// the limits of app/common/PictureGuard.h is refused there, never decoded: its advertisement stays
// announced, not ready, as after a failed download.
#include "app/common/PictureGuard.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <map>

struct STRU_ADS_INFO {
    qint64 id = 0;
    int position = 0;  // the slot 0..2, not the cloud's code
    QString imgUrl;
    QString adsUrl;
    QString startDate;   // "yyyy-MM-dd hh:mm:ss", local time
    QString expireDate;  // same form
    QString localImagePath;

    // Everything but localImagePath.
    bool operator==(const STRU_ADS_INFO& other) const;
    bool operator!=(const STRU_ADS_INFO& other) const { return !(*this == other); }
};

struct STRU_ADS_SHOW_INFO : STRU_ADS_INFO {
    STRU_ADS_SHOW_INFO() = default;
    explicit STRU_ADS_SHOW_INFO(const STRU_ADS_INFO& info) : STRU_ADS_INFO(info) {}
    QByteArray imageBytes;  // the image, only when it could not be written to disk
};

// A downloaded advertisement image made ready for its image file.
struct STRU_ADS_IMAGE {
    PictureCheck check = PictureCheck::NotAPicture;  // what its header told
    QByteArray bytes;      // as downloaded
    QByteArray fileBytes;  // what the image file gets; empty when it cannot be made
};

// Any thread. A picture too large for the limits is only marked (check TooLarge). Otherwise, for
// the suffix of imgUrl: a GIF goes to the file as it came; the other types are decoded and encoded
// in the type that the suffix names (PreparePictureForFile); an unknown suffix or a picture that
// does not decode (or is none of the formats outside pictures may have) makes no file bytes.
STRU_ADS_IMAGE PrepareADSImage(const QString& imgUrl, const QByteArray& bytes);

// True for the position codes 2, 3 and 5.
bool IsADSPositionSupported(int code);
// 3 -> 1, 5 -> 2, any other code -> 0.
int ADSPositionToIndex(int code);
bool IsADSIndexValid(int slot);
// Both dates "yyyy-MM-dd hh:mm:ss" in local time; true when start <= now <= expire (ms, both
// ends included). A date that cannot be parsed gives false.
bool IsADSInShowTime(const QString& startDate, const QString& expireDate);
// The image type named by the image URL's path ("png", "jpg", "jpeg", "gif", "bmp"; lower case),
// or empty when it names none of them. Query and fragment are not part of it.
QString ADSImageSuffix(const QString& imgUrl);

class CADSShowMgr {
public:
    static CADSShowMgr* GetInstance();

    CADSShowMgr() = default;

    void Clear() { m_ads.clear(); }
    bool GetAd(int slot, STRU_ADS_SHOW_INFO* out) const;
    // Replaces the slot's entry; then, when there is a main window (IUIMain), it shows slot 0 in
    // its title bar and runs the after-sign-in dialog for slot 2 (returning when that is closed).
    // Slot 1 is only stored.
    void SetAd(int slot, const STRU_ADS_SHOW_INFO& ad);
    void RemoveAd(int slot) { m_ads.erase(slot); }

private:
    std::map<int, STRU_ADS_SHOW_INFO> m_ads;
};

class CADSDataMgr {
public:
    // The process's store, loaded on the first call.
    static CADSDataMgr* GetInstance();

    // show: where ready advertisements go (the process's CADSShowMgr when null).
    explicit CADSDataMgr(CADSShowMgr* show = nullptr);

    // Removes the slot's advertisement, then keeps ad under the slot (in memory until its image arrives).
    void SetAd(int slot, const STRU_ADS_INFO& ad);
    // Writes the prepared image of the slot's advertisement, saves ADS.dat and hands it on as
    // ready. Nothing happens for empty bytes, a refused picture (too large), or when the slot no
    // longer holds ad (a newer list replaced it while the image was prepared).
    void SaveAdImage(int slot, const STRU_ADS_INFO& ad, const STRU_ADS_IMAGE& image);
    // PrepareADSImage on the calling thread, then the above for the slot's advertisement; for
    // callers off the GUI thread and tests (the sign-in logic prepares on a worker).
    void SaveAdImage(int slot, const QByteArray& imageBytes);
    // False when the slot is empty or its advertisement is not valid (which stays stored).
    bool GetValidAd(int slot, STRU_ADS_INFO* out);
    // Deletes the slot's image file, erases it and saves; false when the slot was empty.
    bool RemoveAd(int slot);

    // Image file present, its suffix that of the URL, and now in its show time; an advertisement
    // failing the last two has its image file deleted.
    bool IsAdValid(const STRU_ADS_INFO& ad) const;

    // Reads ADS.dat (a damaged file is deleted and the store starts empty), then drops invalid ones.
    void Load();
    bool Save();
    void RemoveInvalidAds();

    const std::map<int, STRU_ADS_INFO>& Ads() const { return m_ads; }

private:
    CADSShowMgr* m_show;
    std::map<int, STRU_ADS_INFO> m_ads;
};
