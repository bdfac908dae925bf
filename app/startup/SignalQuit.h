#pragma once
class QWidget;

// Turns SIGTERM, SIGINT and SIGHUP into an ordinary close of the main window on the GUI thread,
// so a session logout or a kill saves state the same way the close button does.
//
// InstallQuitSignalHandlers() is called once, on the GUI thread, right after the application
// object exists: from then on none of these signals ends the process by itself. A signal that
// comes before the window is known (or while it is being built) is kept; SetQuitSignalWindow()
// then answers true, and the caller closes down without entering the event loop. The signal
// handler itself only writes a byte to a socket; everything else runs on the GUI thread.
void InstallQuitSignalHandlers();

// Names the window that a quit signal closes (nullptr: none). Answers whether a quit signal has
// already come.
bool SetQuitSignalWindow(QWidget* window);
