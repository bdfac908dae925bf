#pragma once
// Registers the device list's pictures (compiled into the library) once per process. Every
// widget and the frame-image loader call this in their constructors.
void InitDevicesResources();
