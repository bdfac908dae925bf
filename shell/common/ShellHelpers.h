#pragma once
// Small helpers of the shell: the look (style sheets, fonts) and the shop's address.

#include <QIcon>
#include <QString>
#include <QUrl>

namespace omdshell {

// Font substitutions for the families the style sheets name ("微软雅黑", "Segoe UI", Arial),
// once per process.
void InitShellLook();

// The text of a style sheet compiled into the program, or an empty text.
QString LoadStyleSheet(const QString& resourcePath);
// The program's icon: the application's window icon once the program set it (read once), else
// read from the resources (the 16, 32, 48 and 256 pixel pictures of vqlogo.ico, as PNG files).
// The program sets it once its window is on screen (app/main.cpp).
QIcon ProgramIcon();

// The maker's online shop: https://<host>/buynow/buynow.html, the host being the deployment
// setting OMDESK_SHOP_HOST (environment, else Set.ini; a host with an optional port),
// "www.omdesk.example" by default.
QUrl ShopPageUrl();

// https://<host> of a deployment setting (environment, else Set.ini) holding a host with an
// optional port; the fallback host when it is unset or holds more than a host.
QUrl HostSettingUrl(const char* setting, const QString& fallback);
// The maker's web site (OMDESK_WEB_HOST, "www.omdesk.example") and help site
// (OMDESK_HELP_HOST, "help.omdesk.example").
QUrl MakerWebUrl();
QUrl MakerHelpUrl();

}  // namespace omdshell
