#include "app/startup/StartupWarmUp.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QImageReader>

CStartupWarmUp::CStartupWarmUp() {
    m_thread = std::thread([] {
        (void)QFontDatabase().families();
        // asking for a PNG reader offers the format to every plug-in first (none takes it)
        QBuffer empty;
        (void)QImageReader(&empty, "png").canRead();
    });
}

CStartupWarmUp::~CStartupWarmUp() { m_thread.join(); }
