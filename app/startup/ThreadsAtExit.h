#pragma once
// A check of the program's end for its tests. With OMDESK_THREADS_AT_EXIT set in the
// environment to a file path, the program writes there which threads besides the main thread
// are still running, one a line:
//   "main <name> (<id>)"  at the end of main, after everything main made is gone;
//   "exit <name> (<id>)"  when the process exits, after the libraries' own objects are gone.
// Every thread of the program's own is joined before main returns; the only one Qt ends later
// is its D-Bus connection manager ("QDBusConnection"), which goes with Qt's libraries at exit.
// Qt's threads are detached, so one that was waited for may linger for a moment: the list is
// taken again until it holds no more than that (for at most 10 s each time).
// Without the variable nothing is written. Main thread only.

// Call first in main: arranges the report at exit (the libraries' objects made later are gone
// by then).
void InstallThreadsAtExitReport();
// Call last in main.
void WriteThreadsLeftAtEndOfMain();
