/*
 * Shared helpers for windows: input checks, QR-code and round-photo images, text elision, and
 * opening web pages and folders. Web pages pass CheckCloudAddress before QDesktopServices gets
 * them. An address that nothing opens is logged and handed to the notice held in a function-local
 * static, which SetUnopenedAddressNotice replaces. Showing a file asks the file manager over the
 * session D-Bus asynchronously, and opens its folder instead when that fails.
 */
#include "app/common/CommonHelpers.h"

#include "app/common/CloudAddress.h"
#include "app/common/DesktopOpener.h"
#include "app/region/LocationLanguage.h"
#include "logdll/VQLog.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QRegExp>
#include <QStringList>

#include <qrencode.h>

namespace {

// Constructed on first use, so setting or reading the notice does not depend on static
// initialisation order.
UnopenedAddressNotice& InstalledUnopenedAddressNotice() {
    static UnopenedAddressNotice notice;
    return notice;
}

void OpenFolder(const QString& folder) {
    const QUrl url = QUrl::fromLocalFile(folder);
    if (!QDesktopServices::openUrl(url)) TellUnopened(url, EUnopened::NoProgram);
}

}  // namespace

void TellUnopened(const QUrl& url, EUnopened why) {
    // Only scheme, host and path reach the log: user info, query and fragment are removed.
    VQ_LOG(L"OMDeskClient.log", 2, "OpenUrl", "no program opened %s",
           url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toUtf8().constData());
    // An empty std::function converts to false, so with no notice installed the failure is only
    // logged.
    if (const UnopenedAddressNotice& notice = InstalledUnopenedAddressNotice()) notice(url, why);
}

bool IsValidEmail(const QString& text) {
    QRegExp re("^[a-zA-Z0-9_\\.%+-]+@[a-zA-Z0-9-\\.]+\\.[a-zA-Z]{2,4}$", Qt::CaseSensitive);
    return re.exactMatch(text);
}

bool IsStrongPassword(const QString& password) {
    if (!QRegExp("^[\\x20-\\x7e]+$").exactMatch(password)) return false;
    int kinds = 0;
    if (QRegExp("^.*\\d+.*$").exactMatch(password)) ++kinds;
    if (QRegExp("^.*[a-z]+.*$").exactMatch(password)) ++kinds;
    if (QRegExp("^.*[A-Z]+.*$").exactMatch(password)) ++kinds;
    // \W already covers the blank and other symbols, but the underscore is a word character there,
    // so it is tested apart. Example: "abc12_" has lower case, digit and symbol, three kinds, so
    // it passes.
    if (QRegExp("^.*[\\W]+.*$").exactMatch(password) || QRegExp("^.*_.*$").exactMatch(password)) ++kinds;
    return kinds >= 3;
}

int GetP2PTypeByUID(const QString& uid) {
    // Example: "TNP-123-ABC" splits into three parts and gives 2; "abc123" equals its lower-case
    // form and gives 1; "ABC123" gives 0.
    if (uid.startsWith("TNP") && uid.split('-', Qt::KeepEmptyParts).size() == 3) return 2;
    if (uid == uid.toLower()) return 1;
    return 0;
}

QString GetAppVersion() { return QStringLiteral("1.0.1.1_202210121408"); }

bool IsCloudStorageDownloadEnabled() { return true; }

QImage CreateQRCodeImage(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    QRcode* code = QRcode_encodeString(utf8.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
    if (!code) return QImage();
    const int modules = code->width;
    QImage image(modules * 8, modules * 8, QImage::Format_RGB888);
    if (image.isNull()) {
        QRcode_free(code);
        return QImage();
    }
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        for (int row = 0; row < modules; ++row) {
            for (int col = 0; col < modules; ++col) {
                // Bit 0 of each module byte is set for a dark module; the other bits are not used
                // here.
                if (code->data[row * modules + col] & 1) painter.fillRect(col * 8, row * 8, 8, 8, Qt::black);
            }
        }
    }
    QRcode_free(code);
    return image;
}

QPixmap CreateRoundPixmap(const QPixmap& source, int side) {
    if (side <= 0) return QPixmap();
    const QPixmap photo =
        source.isNull() ? QPixmap() : source.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPixmap mask(":/VQClient/Resources/round_mask.png");
    if (!mask.isNull()) mask = mask.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImage result(side, side, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (!mask.isNull()) painter.drawPixmap(0, 0, mask);
    // SourceOut keeps the photo only where the mask left the result transparent and drops the
    // mask's own pixels, so the opaque parts of the mask cut the photo away.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOut);
    if (!photo.isNull()) painter.drawPixmap(0, 0, photo);
    painter.end();
    return QPixmap::fromImage(result);
}

QString GetElidedText(const QFontMetrics& metrics, const QString& text, int width) {
    QString e = metrics.elidedText(text, Qt::ElideRight, width);
    const QChar ellipsis(0x2026);
    // Qt elides with the single character U+2026. It is swapped for three full stops, which are
    // wider, so characters are chopped until the text fits or one character is left.
    if (e != text && e.endsWith(ellipsis)) {
        QString t = e.left(e.size() - 1);
        while (metrics.horizontalAdvance(t + "...") > width && t.size() >= 2) t.chop(1);
        e = t + "...";
    }
    return e;
}

bool OpenCloudStorageBuyPage() {
    return OpenUrl(QUrl(CLocationLanguageMgr::GetInstance()->GetCloudStorageUrl(), QUrl::TolerantMode));
}

bool OpenUrl(const QUrl& url) {
    // Addresses come from the cloud and from settings: only web pages are opened, never a
    // local file, a program or another scheme's handler.
    if (!CheckCloudAddress(url, ECloudAddressUse::Web)) return false;
    // the program's opener (InstallDesktopOpener) tells a failure itself, once it is known
    if (QDesktopServices::openUrl(url)) return true;
    // No browser on this machine: the click would otherwise do nothing the user can see.
    TellUnopened(url, EUnopened::NoProgram);
    return false;
}

void SetUnopenedAddressNotice(UnopenedAddressNotice notice) { InstalledUnopenedAddressNotice() = std::move(notice); }

void ShowFileInExplorer(const QString& path) {
    if (path.isEmpty()) return;
    const QFileInfo info(path);
    const QString file = info.absoluteFilePath();
    const QString folder = info.absolutePath();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        OpenFolder(folder);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                       "org.freedesktop.FileManager1", "ShowItems");
    call << QStringList{QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)} << QString();
    // Runs asynchronously with a 5000 ms timeout, so the GUI thread does not wait on the file
    // manager.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [folder](QDBusPendingCallWatcher* w) {
        // An error reply or a timeout falls back to opening the folder; the watcher is deleted in
        // both cases.
        if (w->isError()) OpenFolder(folder);
        w->deleteLater();
    });
}

