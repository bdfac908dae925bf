#include "shell/common/ShellHelpers.h"

#include "app/GlobalApplication.h"
#include "shell/interface/IUIMain.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QWidget>

namespace omdshell {

void InitShellLook() {
    static bool done = false;
    if (done) return;
    done = true;
    const QStringList sans = {"WenQuanYi Micro Hei", "Noto Sans CJK SC", "DejaVu Sans"};
    QFont::insertSubstitutions(QString::fromUtf8("微软雅黑"), sans);
    QFont::insertSubstitutions("Microsoft YaHei", sans);
    QFont::insertSubstitutions("Segoe UI", sans);
    QFont::insertSubstitutions("Arial", {"Liberation Sans", "DejaVu Sans"});
}

QString LoadStyleSheet(const QString& resourcePath) {
    QFile f(resourcePath);
    if (!f.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(f.readAll());
}

QRect CenterShowRect(QWidget* widget, QWidget* relativeTo) {
    if (!widget) return QRect();
    QRect anchor;
    if (!relativeTo) {
        IUIMain* main = QueryInterface<IUIMain>(GetInterfaceMgr());
        if (main) relativeTo = main->GetMainWidget();
    }
    QScreen* screen = nullptr;
    if (relativeTo) {
        anchor = QRect(relativeTo->mapToGlobal(QPoint(0, 0)), relativeTo->size());
        screen = relativeTo->screen();
    }
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!relativeTo && screen) anchor = screen->availableGeometry();
    QRect r(QPoint(0, 0), widget->size());
    r.moveCenter(anchor.center());
    if (screen) {
        const QRect avail = screen->availableGeometry();
        if (r.left() < avail.left()) r.moveLeft(avail.left());
        if (r.top() < avail.top()) r.moveTop(avail.top());
        if (r.right() > avail.right()) r.moveRight(avail.right());
        if (r.bottom() > avail.bottom()) r.moveBottom(avail.bottom());
    }
    return r;
}

QString ElidedText(const QFontMetrics& metrics, const QString& text, int width) {
    if (metrics.horizontalAdvance(text) <= width) return text;
    QString cut = text;
    while (cut.size() > 1 && metrics.horizontalAdvance(cut + "...") > width) cut.chop(1);
    return cut + "...";
}

namespace {
QString SetIniPath() {
    const QString root = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/OMDeskClient";
    if (!QDir(root).exists() && QDir().mkpath(root))
        QFile::setPermissions(root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return root + "/Set.ini";
}
}  // namespace

bool ReadSetIniValue(const QString& key, QString& out) {
    QSettings ini(SetIniPath(), QSettings::IniFormat);
    if (!ini.contains(key)) return false;
    out = ini.value(key).toString();
    return true;
}

void WriteSetIniValue(const QString& key, const QString& value) {
    QSettings ini(SetIniPath(), QSettings::IniFormat);
    ini.setValue(key, value);
}

void OpenUrlInBrowser(const QUrl& url) { QDesktopServices::openUrl(url); }

QUrl ShopPageUrl() {
    const QString fallback = "www.omdesk.example";
    QString host = QString::fromLocal8Bit(qgetenv("OMDESK_SHOP_HOST")).trimmed();
    if (host.isEmpty()) ReadSetIniValue("OMDESK_SHOP_HOST", host);
    host = host.trimmed();
    // a host with an optional port, nothing else
    QUrl url(QStringLiteral("https://") + (host.isEmpty() ? fallback : host), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.path().isEmpty() || url.hasQuery() || url.hasFragment() ||
        !url.userInfo().isEmpty())
        url = QUrl(QStringLiteral("https://") + fallback);
    url.setPath("/buynow/buynow.html");
    return url;
}

}  // namespace omdshell
