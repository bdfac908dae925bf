
/*
 * Holds the accepted PIN codes in one static hash keyed by camera id, created on first use; Set
 * with an empty PIN removes the entry, so Get never returns a stored empty value.
 */
#include "services/session/AcceptedPinCodes.h"
#include <QHash>

namespace {
QHash<QString, QString>& Codes() {
    static QHash<QString, QString> codes;
    return codes;
}
}  // namespace

QString CAcceptedPinCodes::Get(const QString& cameraId) { return Codes().value(cameraId); }

void CAcceptedPinCodes::Set(const QString& cameraId, const QString& pinCode) {
    if (pinCode.isEmpty())
        Codes().remove(cameraId);
    else
        Codes().insert(cameraId, pinCode);
}

void CAcceptedPinCodes::Remove(const QString& cameraId) { Codes().remove(cameraId); }

void CAcceptedPinCodes::Clear() { Codes().clear(); }
