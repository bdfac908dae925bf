/*
 * Registers this object as the URL handler of each scheme while it lives, so Qt hands every opened
 * address to open instead of a browser.
 */
#include "tests/support/BrowserCatcher.h"

#include <QDesktopServices>

namespace omdtest {

BrowserCatcher::BrowserCatcher(const QStringList& schemes) : m_schemes(schemes) {
    for (const QString& scheme : m_schemes) QDesktopServices::setUrlHandler(scheme, this, "open");
}

BrowserCatcher::~BrowserCatcher() {
    for (const QString& scheme : m_schemes) QDesktopServices::unsetUrlHandler(scheme);
}

}  // namespace omdtest
