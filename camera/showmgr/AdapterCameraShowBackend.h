#pragma once
// Makes the live view use the camera-session adapter (CPBaseCameraStateMgr) for its sessions.
// GUI thread, at start-up.
void InstallAdapterCameraShowBackend();
