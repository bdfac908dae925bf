#include "shell/common/ShellHelpers.h"

#include "app/paths/DataPaths.h"

#include <QFile>
#include <QFont>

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

QUrl ShopPageUrl() {
    const QString fallback = "www.omdesk.example";
    QString host;
    ReadEnvOrSetIni("OMDESK_SHOP_HOST", host);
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
