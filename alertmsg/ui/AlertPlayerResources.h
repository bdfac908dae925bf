#pragma once
// Registers the alert player's pictures (compiled into the library) once per process.
void InitAlertPlayerResources();
