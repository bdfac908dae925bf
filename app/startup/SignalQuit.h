#pragma once
class QWidget;

// Turns SIGTERM, SIGINT and SIGHUP into an ordinary close of `window` on the GUI
// thread, so a session logout or a kill saves state the same way the close button does.
void InstallQuitSignalHandlers(QWidget* window);
