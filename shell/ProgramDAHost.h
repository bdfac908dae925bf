#pragma once
// What the usage-analytics recorders read from the program: the camera-session adapter's P2P
// kind of a camera and the single live view's preferences. main() installs one with
// SetVQDAHost. GUI thread only.
#include "services/analytics/DAHost.h"

class CProgramDAHost : public IVQDAHost {
public:
    bool GetCameraP2PTypeName(const QString& deviceId, QString* name) override;
    bool GetViewPreferences(STRU_DA_VIEW_PREFERENCES* out) override;
};
