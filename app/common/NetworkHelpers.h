#pragma once
// The machine's MAC address and the Wi-Fi networks it can see.
#include <QString>
#include <QStringList>

class QDBusConnection;

// The machine's permanent MAC address as 12 upper-case hexadecimal digits, cached after the
// first success; false when the machine has no Ethernet-type adapter with an address.
bool GetMacAddress(QString& out);

// Names of the visible Wi-Fi networks, the connected one first, each once; empty when there is
// no network manager or no wireless device.
QStringList GetWifiNameList();
// The same over a given connection to the network manager's bus.
QStringList GetWifiNameList(const QDBusConnection& bus);
