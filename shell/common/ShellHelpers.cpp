/*
 * Sets up the shell's look and its web addresses. InitShellLook maps the font families the style
 * sheets name to substitute families, once per process. LoadStyleSheet and ProgramIcon read
 * compiled-in resources. Each URL getter passes its deployment setting through HostSettingUrl,
 * which takes only a bare host with an optional port.
 */
#include "shell/common/ShellHelpers.h"

#include "app/paths/DataPaths.h"

#include <QFile>
#include <QFont>
#include <QGuiApplication>

namespace omdshell {

void InitShellLook() {
    // The static flag makes every later call return early, so substitutions are inserted once.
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

QIcon ProgramIcon() {
    const QIcon set = QGuiApplication::windowIcon();
    if (!set.isNull()) return set;
    QIcon icon;
    // Each size comes from its own PNG, so Qt can pick the closest picture for each use.
    for (int size : {16, 32, 48, 256})
        icon.addFile(QStringLiteral(":/VQClient/Resources/vqlogo_%1.png").arg(size), QSize(size, size));
    return icon;
}

QUrl HostSettingUrl(const char* setting, const QString& fallback) {
    QString host;
    ReadEnvOrSetIni(setting, host);
    host = host.trimmed();
    // a host with an optional port, nothing else
    QUrl url(QStringLiteral("https://") + (host.isEmpty() ? fallback : host), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.path().isEmpty() || url.hasQuery() || url.hasFragment() ||
        !url.userInfo().isEmpty())
        url = QUrl(QStringLiteral("https://") + fallback);
    return url;
}

QUrl ShopPageUrl() {
    QUrl url = HostSettingUrl("OMDESK_SHOP_HOST", "www.omdesk.example");
    url.setPath("/buynow/buynow.html");
    return url;
}

QUrl MakerWebUrl() { return HostSettingUrl("OMDESK_WEB_HOST", "www.omdesk.example"); }

QUrl MakerHelpUrl() { return HostSettingUrl("OMDESK_HELP_HOST", "help.omdesk.example"); }

}  // namespace omdshell
