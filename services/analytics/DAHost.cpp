/*
 * Holds the one installed analytics host; GetDACameraType asks it for a camera's type, falling
 * back to "Tnp".
 */
#include "services/analytics/DAHost.h"

namespace {
IVQDAHost* g_host = nullptr;
}

void SetVQDAHost(IVQDAHost* host) { g_host = host; }

IVQDAHost* GetVQDAHost() { return g_host; }

QString GetDACameraType(const QString& deviceId) {
    QString name;
    if (g_host && g_host->GetCameraP2PTypeName(deviceId, &name)) return name;
    return QStringLiteral("Tnp");
}
