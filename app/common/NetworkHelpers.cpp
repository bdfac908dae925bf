/*
 * Reads the MAC address and nearby Wi-Fi names on Linux. The MAC is asked first from physical
 * Ethernet drivers for the permanent address, then from Qt's interface list. The first one found
 * is cached under a mutex for the rest of the run. Wi-Fi names come from NetworkManager over D-Bus
 * with blocking calls, with the connected network first.
 */
#include "app/common/NetworkHelpers.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <mutex>
#include <QNetworkInterface>

#include <cstring>
#include <linux/ethtool.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

std::mutex g_macLock;
// Filled by the first successful lookup. An empty cache means none has succeeded yet, so a failed
// lookup is tried again on the next call.
QString g_macCache;

QString FormatMac(const unsigned char* b) {
    // Gives twelve upper-case hex digits without separators: bytes 00 1a 2b 3c 4d 5e give
    // "001A2B3C4D5E".
    return QString::asprintf("%02X%02X%02X%02X%02X%02X", b[0], b[1], b[2], b[3], b[4], b[5]);
}

bool IsZero(const unsigned char* b) { return !(b[0] | b[1] | b[2] | b[3] | b[4] | b[5]); }

// Permanent address of the first physical Ethernet-type card, asked from its driver.
QString PermanentMacOfNetworkCards() {
    const QString root = "/sys/class/net/";
    // Sorted by name, so the first qualifying card in name order wins.
    const QStringList names = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return QString();
    QString result;
    for (const QString& name : names) {
        if (!QFileInfo::exists(root + name + "/device")) continue;  // virtual interface
        QFile type(root + name + "/type");
        if (!type.open(QIODevice::ReadOnly) || type.readAll().trimmed() != "1") continue;  // not ARPHRD_ETHER
        const QByteArray ifname = name.toLocal8Bit();
        // ifr_name holds IFNAMSIZ bytes including the terminating NUL, which the zeroed ifreq
        // supplies; longer names are skipped.
        if (ifname.size() >= IFNAMSIZ) continue;
        // struct ethtool_perm_addr followed by room for the address
        alignas(ethtool_perm_addr) unsigned char req[sizeof(ethtool_perm_addr) + 32] = {};
        auto* head = reinterpret_cast<ethtool_perm_addr*>(req);
        head->cmd = ETHTOOL_GPERMADDR;
        // size tells the driver how many address bytes fit after the header. The driver writes
        // back the length it used, and only 6-byte addresses are taken.
        head->size = 32;
        ifreq ifr{};
        std::memcpy(ifr.ifr_name, ifname.constData(), ifname.size());
        ifr.ifr_data = reinterpret_cast<char*>(req);
        if (ioctl(fd, SIOCETHTOOL, &ifr) != 0 || head->size != 6) continue;
        const unsigned char* addr = req + sizeof(ethtool_perm_addr);
        if (IsZero(addr)) continue;
        result = FormatMac(addr);
        break;
    }
    close(fd);
    return result;
}

// Current address of the first Ethernet-type adapter.
QString MacOfAdapters() {
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        if (iface.type() != QNetworkInterface::Ethernet) continue;
        const QStringList parts = iface.hardwareAddress().split(':');
        if (parts.size() != 6) continue;
        unsigned char b[6];
        bool ok = true;
        // Each of the six colon-separated parts must read as hex; the first failure stops the loop
        // and skips the interface.
        for (int i = 0; i < 6 && ok; ++i) b[i] = static_cast<unsigned char>(parts[i].toUInt(&ok, 16));
        if (ok && !IsZero(b)) return FormatMac(b);
    }
    return QString();
}

const char* const kNmService = "org.freedesktop.NetworkManager";
const char* const kNmDevice = "org.freedesktop.NetworkManager.Device";
const char* const kNmWireless = "org.freedesktop.NetworkManager.Device.Wireless";
const char* const kNmAccessPoint = "org.freedesktop.NetworkManager.AccessPoint";
const int kCallTimeoutMs = 3000;

bool Call(const QDBusConnection& bus, const QString& path, const char* iface, const char* method,
          const QList<QVariant>& args, QVariant* out) {
    QDBusMessage msg = QDBusMessage::createMethodCall(kNmService, path, iface, method);
    msg.setArguments(args);
    // Blocks the calling thread for up to kCallTimeoutMs. An error reply, a timeout or a reply
    // with no arguments gives false, and only the first argument is kept.
    const QDBusMessage reply = bus.call(msg, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
    *out = reply.arguments().first();
    return true;
}

bool Property(const QDBusConnection& bus, const QString& path, const char* iface, const char* name, QVariant* out) {
    QVariant v;
    if (!Call(bus, path, "org.freedesktop.DBus.Properties", "Get", {QString(iface), QString(name)}, &v)) return false;
    *out = v.value<QDBusVariant>().variant();
    return true;
}

QList<QDBusObjectPath> ObjectPaths(const QVariant& v) {
    QList<QDBusObjectPath> paths;
    // An array can arrive still marshalled as a QDBusArgument, which is read out here; otherwise
    // Qt's own conversion is tried.
    if (v.userType() == qMetaTypeId<QDBusArgument>()) {
        const QDBusArgument arg = v.value<QDBusArgument>();
        if (arg.currentType() == QDBusArgument::ArrayType) arg >> paths;
    } else if (v.canConvert<QList<QDBusObjectPath>>()) {
        paths = v.value<QList<QDBusObjectPath>>();
    }
    return paths;
}

QByteArray Bytes(const QVariant& v) {
    if (v.type() == QVariant::ByteArray) return v.toByteArray();
    QByteArray bytes;
    if (v.userType() == qMetaTypeId<QDBusArgument>()) {
        const QDBusArgument arg = v.value<QDBusArgument>();
        // The SSID is an array of bytes on the bus, marshalled or not.
        if (arg.currentType() == QDBusArgument::ArrayType) arg >> bytes;
    }
    return bytes;
}

QString ObjectPath(const QVariant& v) {
    // An unreadable value gives an empty path, which matches no access point's path.
    if (v.canConvert<QDBusObjectPath>()) return v.value<QDBusObjectPath>().path();
    return QString();
}

}  // namespace

bool GetMacAddress(QString& out) {
    std::lock_guard<std::mutex> lock(g_macLock);
    if (g_macCache.isEmpty()) {
        QString mac = PermanentMacOfNetworkCards();
        if (mac.isEmpty()) mac = MacOfAdapters();
        if (mac.isEmpty()) return false;
        g_macCache = mac;
    }
    out = g_macCache;
    return true;
}

QStringList GetWifiNameList() { return GetWifiNameList(QDBusConnection::systemBus()); }

QStringList GetWifiNameList(const QDBusConnection& bus) {
    QStringList names;
    if (!bus.isConnected()) return names;
    QVariant devices;
    if (!Call(bus, "/org/freedesktop/NetworkManager", kNmService, "GetDevices", {}, &devices)) return names;
    for (const QDBusObjectPath& device : ObjectPaths(devices)) {
        QVariant type;
        if (!Property(bus, device.path(), kNmDevice, "DeviceType", &type) || type.toUInt() != 2) continue;  // Wi-Fi
        QVariant aps;
        if (!Call(bus, device.path(), kNmWireless, "GetAllAccessPoints", {}, &aps)) return names;
        QVariant active;
        const QString activePath =
            Property(bus, device.path(), kNmWireless, "ActiveAccessPoint", &active) ? ObjectPath(active) : QString();
        for (const QDBusObjectPath& ap : ObjectPaths(aps)) {
            QVariant ssid;
            if (!Property(bus, ap.path(), kNmAccessPoint, "Ssid", &ssid)) continue;
            const QByteArray bytes = Bytes(ssid);
            if (bytes.isEmpty()) continue;
            const QString name = QString::fromUtf8(bytes);
            // The connected network's name goes to the front; with several Wi-Fi devices, a later
            // device's is put before an earlier one's.
            if (ap.path() == activePath) names.prepend(name);
            else names.append(name);
        }
    }
    // removeDuplicates keeps each name's first occurrence, so the name at the front stays there.
    names.removeDuplicates();
    return names;
}
