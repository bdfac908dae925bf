#pragma once
// Every store test runs under its own temporary data root and temporary folder, set before
// anything reads a path or Set.ini, with the default text cipher key.
#include "app/crypto/CryptoHelpers.h"
#include "app/paths/DataPaths.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        QDir().mkpath(root.path() + "/data");
        QDir().mkpath(root.path() + "/tmp");
        qputenv("XDG_DATA_HOME", (root.path() + "/data").toLocal8Bit());
        qputenv("TMPDIR", (root.path() + "/tmp").toLocal8Bit());
        qunsetenv("OMDESK_TEXT_CIPHER_KEY");
        ReloadCryptoKeySettings();
    }

    // Bytes from hex digits; spaces and line breaks are ignored.
    static QByteArray hex(const char* text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

    static QByteArray readFile(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    static void writeFile(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    static bool exists(const QString& path) { return QFileInfo::exists(path); }
    static unsigned mode(const QString& path) {
        struct stat st;
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0xFFFFu;
    }

    QTemporaryDir root;
};

// Little-endian numbers as the stores write them.
inline QByteArray le32(qint32 v) {
    QByteArray bytes;
    for (int i = 0; i < 4; ++i) bytes.append(char((quint32(v) >> (8 * i)) & 0xFF));
    return bytes;
}
inline QByteArray le64(qint64 v) {
    QByteArray bytes;
    for (int i = 0; i < 8; ++i) bytes.append(char((quint64(v) >> (8 * i)) & 0xFF));
    return bytes;
}

// The string coding: little-endian int32 byte count, then the bytes.
inline QByteArray datString(const QByteArray& utf8) {
    return le32(utf8.size()) + utf8;
}
inline QByteArray datString(const QString& text) { return datString(text.toUtf8()); }
inline QByteArray datString(const char* text) { return datString(QByteArray(text)); }

// Readable failure output for byte comparisons.
inline std::string toHex(const QByteArray& bytes) { return bytes.toHex(' ').toStdString(); }
#define EXPECT_BYTES(expected, actual) EXPECT_EQ(toHex(expected), toHex(actual))
