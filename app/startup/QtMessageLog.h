#pragma once
// Qt's own messages (qDebug, qInfo, qWarning, qCritical, qFatal, from Qt or a library) go to
// the log file "Qt.log" at the matching level (debug 0, info 1, warning 2, critical and
// fatal 3), tagged with the message's category. The terminal gets only a fatal message, which
// ends the program: with it, the messages that came before the log was ready, so that a
// start-up failure (no display, no platform plug-in) says why.
//
// Until MarkQtMessageLogReady the messages are kept (the first 200) and then written to the log.

// Call first in main. Any thread may log afterwards.
void InstallQtMessageLog();
// Call once LogInit has named the log folder.
void MarkQtMessageLogReady();
