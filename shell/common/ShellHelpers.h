#pragma once
// Small helpers of the shell: the look (style sheets, fonts), centring of popups on the main
// window, eliding, Set.ini flags, opening web pages.

#include <QRect>
#include <QString>
#include <QUrl>

class QFontMetrics;
class QWidget;

namespace omdshell {

// Font substitutions for the families the style sheets name ("微软雅黑", "Segoe UI", Arial),
// once per process.
void InitShellLook();

// The text of a style sheet compiled into the program, or an empty text.
QString LoadStyleSheet(const QString& resourcePath);

// A rectangle of the widget's current size centred on relativeTo, or on the main window when
// relativeTo is null, in global coordinates, then moved into the available area of the
// screen (left and top edges first, then right and bottom). Without a main window and
// without relativeTo it is centred on the primary screen.
QRect CenterShowRect(QWidget* widget, QWidget* relativeTo = nullptr);

// The text cut on the right to fit width, ending in "..." when cut; at least one character
// of the text stays.
QString ElidedText(const QFontMetrics& metrics, const QString& text, int width);

// <data root>/Set.ini: keys at the top level, values as text, opened anew for each call.
bool ReadSetIniValue(const QString& key, QString& out);
void WriteSetIniValue(const QString& key, const QString& value);

// Opens the address with the desktop's default handler.
void OpenUrlInBrowser(const QUrl& url);

// The maker's online shop: https://<host>/buynow/buynow.html, the host being the deployment
// setting OMDESK_SHOP_HOST (environment, else Set.ini), "www.omdesk.example" by default.
QUrl ShopPageUrl();

// The cloud-video download feature is on in this program.
inline bool IsCloudStorageDownloadEnabled() { return true; }

}  // namespace omdshell
