#pragma once
// The program's start-up wiring. Lower layers know the parts above them only through hooks:
// the live-view manager's provider and session backend, the factory of live-view pages and
// cells, the message box of the live view's logic, the folder dialog (shell/common/FolderDialog.h),
// the desktop's opener of web pages and folders and the message box that tells an address no
// program opened (InstallDesktopOpener, SetUnopenedAddressNotice, app/common),
// the maker of the right pane's alert player page and the web engine (its module beside the program). The program installs them all here, once,
// before it builds the main window; the interface lookup follows the main window itself
// (g_pMainWindow, set right after the window is constructed). GUI thread.
void InstallProgramParts();
