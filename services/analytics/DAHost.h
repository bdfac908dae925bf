#pragma once
// What the two usage-analytics recorders read from the camera sessions and the live views.
// The program installs one host once those exist; without a host every camera reports the
// type "Tnp" and no view preference is recorded. GUI thread only.
#include <QString>

// The single-camera view as the preference records see it.
struct STRU_DA_VIEW_PREFERENCES {
    bool fullScreen = false;      // the live-view pane is in full-screen mode
    bool listening = false;       // a camera's sound is being played
    bool hasShowItem = false;     // the shown camera's entry has its single-view page and logic
    int sdCardMode = 0;           // 1 while the single view plays the camera's SD card
    int sdCardScale = 0;          // the SD-card timeline's scale step
    int selectedResolution = 0;   // 1 Auto, 2 SD, 3 HD
    int effectiveResolution = 0;  // the quality recorded as effective for that choice
};

class IVQDAHost {
public:
    virtual ~IVQDAHost() = default;
    // The P2P type name ("Tnp", "Tutk" or empty for an unknown kind) of the camera session
    // adapter's record of the cloud device id; false when the adapter has no record.
    virtual bool GetCameraP2PTypeName(const QString& deviceId, QString* name) = 0;
    // False unless the live-view page exists and shows a single camera; otherwise fills out
    // (the page-level values always, the camera's values when hasShowItem is set).
    virtual bool GetViewPreferences(STRU_DA_VIEW_PREFERENCES* out) = 0;
};

void SetVQDAHost(IVQDAHost* host);
IVQDAHost* GetVQDAHost();

// The camera type reported for a device: the host's name, "Tnp" when nobody knows the camera.
QString GetDACameraType(const QString& deviceId);
