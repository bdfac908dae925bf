#pragma once
// Helpers shared by many windows: validation rules, the P2P kind of a camera UID, the
// version text, QR-code images, round photos, elided text, opening web pages and folders.
// No widgets. GUI thread unless noted.
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QUrl>

#include <functional>

class QFontMetrics;

// Whole text matches ^[a-zA-Z0-9_\.%+-]+@[a-zA-Z0-9-\.]+\.[a-zA-Z]{2,4}$ (case-sensitive).
bool IsValidEmail(const QString& text);
// Printable ASCII only, and at least three of: digit, lower-case letter, upper-case letter,
// symbol (the blank and the underscore count as symbols).
bool IsStrongPassword(const QString& password);

// 2 for "TNP" UIDs of three "-"-separated parts, else 1 when the UID has no upper-case
// letters, else 0.
int GetP2PTypeByUID(const QString& uid);

// "1.0.1.1_202210121408": version number and build time.
QString GetAppVersion();
bool IsCloudStorageDownloadEnabled();

// QR code of the UTF-8 text (level M, smallest version), 8 x 8 pixels per module, black on
// white, no quiet zone, RGB888. A null image when the text cannot be encoded.
QImage CreateQRCodeImage(const QString& text);
// side x side picture of the photo cut round by the round mask resource.
QPixmap CreateRoundPixmap(const QPixmap& source, int side);

// Right-elided text that ends in "..." (three full stops) when it does not fit width.
QString GetElidedText(const QFontMetrics& metrics, const QString& text, int width);
// The helpers that place, elide into or show widgets are in shell/common/WidgetHelpers.h.

// Opens an http or https address in the user's browser; any other address is refused. Every
// page the program opens in the browser goes through here. Returns whether the address was
// handed on (to the program's opener once installed, below); a web address that nothing opens
// (no opener, an opener that fails, no browser) is told to the user through the notice below,
// when that is known.
bool OpenUrl(const QUrl& url);
// Makes the desktop's opener, watched (app/common/DesktopOpener.h), the way web pages and
// folders are opened: a failure of it is told through the notice below and what it writes is
// logged. The program installs it (InstallProgramParts). Once; GUI thread.
void InstallDesktopOpener();
// Why an address was not opened: no program to open it was found (no opener, no browser), or
// the opener found ran and failed.
enum class EUnopened { NoProgram, OpenerFailed };
// What tells the user that an address could not be opened (a web page, or a folder for
// ShowFileInExplorer), and why: the program installs its message box (InstallProgramParts); a
// null one removes it, and the failure is then only logged. GUI thread.
using UnopenedAddressNotice = std::function<void(const QUrl& url, EUnopened why)>;
void SetUnopenedAddressNotice(UnopenedAddressNotice notice);
// The cloud-storage shop of the stored region, in the user's browser.
bool OpenCloudStorageBuyPage();
// Opens the file manager with the file selected (or, without a file manager service, its folder;
// a folder that no program opens is told through the notice above, with its file address).
void ShowFileInExplorer(const QString& path);
