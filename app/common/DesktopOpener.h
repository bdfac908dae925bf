#pragma once
// The desktop's opener (xdg-open) for web pages and folders, watched while it runs. What it
// writes comes to the program through a pipe, read as it arrives: its first 64 KiB go to the log
// ("OMDeskClient.log", level 2) when it exits, the rest is dropped as it comes. An opener that
// exits with a failure, or none on the search path, is told to the user through the installed
// notice (SetUnopenedAddressNotice, CommonHelpers.h), each with its reason. InstallDesktopOpener
// (CommonHelpers.h) makes it QDesktopServices' handler of the http, https and file schemes, which
// OpenUrl and ShowFileInExplorer use. The GUI thread never waits for an opener, and the program
// never ends one: an opener still running when the program ends (one that keeps a browser in the
// foreground) is left running, in its own session. A browser the opener leaves running inherits
// its output: once the opener has exited or the program has ended, nothing reads it, and what
// the browser writes there fails (it ignores SIGPIPE) instead of piling up or ending it. GUI
// thread.
#include "app/common/CommonHelpers.h"

#include <QObject>
#include <QUrl>

class CDesktopOpener : public QObject {
    Q_OBJECT
public slots:
    // Starts the opener for url; the outcome is told later, when it exits.
    void open(const QUrl& url);
};

// Tells the user (through the installed notice) that no program opened url, and why, and logs it.
void TellUnopened(const QUrl& url, EUnopened why);
