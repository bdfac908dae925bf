#pragma once
// The text of the QR code that a new camera reads with its lens: "b=<bind key>&s=<Wi-Fi
// name>&p=<Wi-Fi password>", the name as Base64 of its UTF-8 bytes, the password as Base64 of
// its UTF-8 bytes scrambled with the key that the cameras know. No widgets; any thread.
//
// The scramble key is a deployment setting, read once per process (environment first, then
// Set.ini): OMDESK_BIND_SCRAMBLE_KEY, default the 70-character key built into the cameras.
#include <QByteArray>
#include <QString>

// Limits of what a camera takes: a Wi-Fi name of at most 32 bytes and a password of at most
// 64 bytes (a 63-character passphrase or 64 hexadecimal digits), both in UTF-8.
constexpr int kMaxWifiNameBytes = 32;
constexpr int kMaxWifiPasswordBytes = 64;

// The key the Wi-Fi password is scrambled with.
QString BindScrambleKey();
void ReloadBindScrambleKey();  // tests

// Each byte of the password's UTF-8 form XOR the key's byte at the same position (the key
// repeats); a byte that would become 0 stays as it was. Empty for an empty password, and also
// for a password of more than kMaxWifiPasswordBytes bytes or an empty key (check first with
// CheckWifiInput).
QByteArray ScrambleWifiPassword(const QString& password, const QString& key);

// "b=%1&s=%2&p=%3" of the bind key as it came, Base64 of the name's UTF-8 bytes and Base64 of
// the scrambled password; standard Base64 with "=" padding, nothing percent-encoded.
QString MakeBindQRText(const QString& bindkey, const QString& ssid, const QByteArray& scrambledPassword);

// Why a Wi-Fi name and password cannot go into a QR code: a text for the user, or empty when
// they can.
QString CheckWifiInput(const QString& ssid, const QString& password);
