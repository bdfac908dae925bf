#pragma once
// The PIN codes the cloud accepted in this session, one per camera. The single view and the
// cloud playback of a camera start without asking again while its PIN is known here.
// Emptied at sign-out. GUI thread only.
#include <QString>

class CAcceptedPinCodes {
public:
    // The accepted PIN of the camera, empty when there is none.
    static QString Get(const QString& cameraId);
    static void Set(const QString& cameraId, const QString& pinCode);
    // Forgets the camera's PIN (the user opens the camera anew from the list).
    static void Remove(const QString& cameraId);
    static void Clear();
};
