// The yardstick of the start-up benchmark: a bare Qt program showing a 1024x700 window,
// marking its first exposure the way the client marks its login window.
#include "app/startup/FirstExposeMark.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QWidget w;
    w.resize(1024, 700);
    w.winId();
    omdstartup::InstallFirstExposeMark(w.windowHandle());
    w.show();
    return app.exec();
}
