#pragma once
// Registers the add-camera wizard's pictures (binddevice.qrc) once per process.
void InitBindDeviceResources();
