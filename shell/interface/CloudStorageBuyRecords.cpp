/*
 * Turns a service duration in months into its translated display text.
 */
#include "shell/interface/CloudStorageBuyRecords.h"

#include <QObject>

QString GetCloudStorageServiceTimeText(int months) {
    switch (months) {
    case 1: return QObject::tr("lang_keyword_cloudstoragebuycloudstorageinfoservicetimeonemonth");
    case 3: return QObject::tr("lang_keyword_cloudstoragebuycloudstorageinfoservicetimethreemonth");
    case 6: return QObject::tr("lang_keyword_cloudstoragebuycloudstorageinfoservicetimesixmonth");
    case 12: return QObject::tr("lang_keyword_cloudstoragebuycloudstorageinfoservicetimeoneyear");
    // Counts other than 1, 3, 6 and 12 use the generic text, with the count filled into its
    // placeholder by arg.
    default:
        return QObject::tr("lang_keyword_cloudstoragebuycloudstorageinfoservicetimesamemonth")
            .arg(static_cast<uint>(months));
    }
}
