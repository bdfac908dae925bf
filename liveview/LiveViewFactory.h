#pragma once
// The live view's widgets as the live-view manager makes them: the single-camera page, the
// grid cells and the cells' logic. The program installs the factory once at start-up.

// Installs the process-wide factory with the live-view manager (again: no change).
void InstallLiveViewFactory();
