/*
 * Applies the shared address rule on the Qt side: an invalid QUrl is Unreadable, otherwise its
 * scheme and fully encoded host are judged, and a refusal's text goes to *why.
 */
#include "app/common/CloudAddress.h"

bool CheckCloudAddress(const QUrl& url, ECloudAddressUse use, QString* why) {
    const ECloudAddressVerdict verdict =
        url.isValid() ? JudgeCloudAddress(url.scheme().toStdString(), url.host(QUrl::FullyEncoded).toStdString(), use)
                      : ECloudAddressVerdict::Unreadable;
    if (verdict == ECloudAddressVerdict::Allowed) return true;
    if (why) {
        *why = QString::fromLatin1(CloudAddressVerdictText(verdict));
        if (verdict == ECloudAddressVerdict::SchemeRefused || verdict == ECloudAddressVerdict::PlainHttpRefused)
            *why += QStringLiteral(" (%1)").arg(url.scheme().left(16));
    }
    return false;
}
