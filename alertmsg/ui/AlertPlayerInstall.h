#pragma once
// Installs the maker of the alert player page with the right pane (liveview/pane/
// AlertPlayerPageSlot.h). Once at start-up, before the main window is built.
void InstallAlertPlayerPage();
