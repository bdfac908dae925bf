#pragma once
#include "shell/interface/IVQInterface.h"

#include <QApplication>

// The process's application object. Every event of the process passes through notify:
// arrow keys and Space become camera controls, Esc leaves full-screen live view and closes
// the device list's popups, key and mouse activity and mouse movement reach the live-view
// manager, and typed letters are matched against the hidden key sequences.
class CGlobalApplication : public QApplication {
    Q_OBJECT
public:
    CGlobalApplication(int& argc, char** argv);
    ~CGlobalApplication() override;

    bool notify(QObject* receiver, QEvent* event) override;
};

// Action of the hidden key sequence: every open live view toggles its camera-information text.
void OnHiddenKeySequence();

// Clock of the hidden key sequences, milliseconds since the epoch; null restores the
// system clock. For tests.
using KeySequenceClock = qint64 (*)();
void SetKeySequenceClock(KeySequenceClock clock);
