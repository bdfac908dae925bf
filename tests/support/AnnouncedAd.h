#pragma once
// An advertisement of a slot whose picture file holds a given picture, in both advertisement
// stores, as the download of its picture leaves it. GUI thread.
#include "app/paths/DataPaths.h"
#include "services/stores/ADSDataMgr.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

namespace omdtest {

// false when the picture file could not be written
inline bool AnnounceAd(int slot, const QByteArray& picture, qint64 id = 300) {
    STRU_ADS_INFO info;
    info.id = id;
    info.position = slot;
    info.imgUrl = "https://example.com/ad.gif";
    info.adsUrl = "https://example.com/offer";
    info.startDate = "2000-01-01 00:00:00";
    info.expireDate = "2099-01-01 00:00:00";
    CADSDataMgr::GetInstance()->SetAd(slot, info);
    STRU_ADS_SHOW_INFO ad(info);
    QDir().mkpath(GetADSImageDirPath());
    ad.localImagePath = GetADSImageDirPath() + QString::number(id) + ".gif";  // a file of its own
    QFile file(ad.localImagePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(picture) != picture.size()) return false;
    file.close();
    CADSShowMgr::GetInstance()->SetAd(slot, ad);
    return true;
}

}  // namespace omdtest
