#pragma once
// Whether a camera may be played on this client. Stateless.
struct STRU_DEVICE_INFO;

class CDeviceAbilityCheck {
public:
    static CDeviceAbilityCheck* GetInstance();
    // For 4G cameras: false when the camera's data card comes from source 5, 6 or 15;
    // otherwise true exactly when the model does not forbid playback on a PC.
    bool IsPlayableOnPC(const STRU_DEVICE_INFO& device) const;
};
