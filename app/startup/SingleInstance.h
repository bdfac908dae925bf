#pragma once
#include <QString>

// Name of the lock the first copy holds for its whole life.
inline constexpr const char* kSingleInstanceLockName = "__VQClient__MainProcess__";
// Tag of the first copy's main window; names its activation socket.
inline constexpr const char* kMainWindowTag = "__VQClient_MainWnd_Tag__";
// The activation message (WM_USER+1, wParam 0, lParam 0).
inline constexpr unsigned kActivateMessage = 0x401;

// Per-user runtime folder that holds the lock and the activation socket.
QString SingleInstanceRuntimeDir();
// Full path of the main window's activation socket.
QString MainWindowTagSocketPath();

// True when another copy already runs (after it has been signalled);
// false when this process is the first copy and now holds the lock.
// Uses no Qt event loop and no application object.
bool CheckSingleInstance(int rounds = 3, int pauseMs = 2000);

// Window-message filters do not exist here; nothing to allow. Always 0.
int AllowWindowMessage(unsigned message, bool add);

void InstallChineseTranslators();
