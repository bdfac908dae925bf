/*
 * Implements the field codings and the version-first file skeleton that every .dat store uses.
 * Fixed-width numbers go through writeRaw and readRaw, which convert to and from little-endian
 * bytes. Strings are a byte count followed by UTF-8, and the enciphered forms wrap that coding
 * with EncryptText and DecryptText. SaveDatFile hands the writing to SaveFileAtomically, while
 * LoadDatFile reads straight from the file and deletes it when any step fails.
 */
#include "services/stores/DatCodings.h"

#include "app/common/AtomicFile.h"
#include "app/crypto/CryptoHelpers.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

namespace {

template <typename T>
bool writeRaw(QIODevice* device, T value) {
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    // A short write and a null device both report failure.
    return device && device->write(bytes, sizeof(T)) == qint64(sizeof(T));
}

template <typename T>
bool readRaw(QIODevice* device, T* value) {
    char bytes[sizeof(T)];
    // Bytes land in a local buffer first, so *value is set only after all of them arrived.
    if (!device || !value || device->read(bytes, sizeof(T)) != qint64(sizeof(T))) return false;
    *value = qFromLittleEndian<T>(bytes);
    return true;
}

}  // namespace

bool WriteDatInt32(QIODevice* device, int value) { return writeRaw<qint32>(device, value); }
bool WriteDatUInt32(QIODevice* device, unsigned value) { return writeRaw<quint32>(device, value); }
bool WriteDatInt64(QIODevice* device, qint64 value) { return writeRaw<qint64>(device, value); }
bool WriteDatBool(QIODevice* device, bool value) { return WriteDatInt32(device, value ? 1 : 0); }

bool WriteDatString(QIODevice* device, const QString& value) {
    const QByteArray utf8 = value.toUtf8();
    if (!WriteDatInt32(device, utf8.size())) return false;
    // device is non-null here, since WriteDatInt32 already fails on null. An empty string writes
    // just its count of 0, and "é" writes a count of 2 followed by two bytes.
    return utf8.isEmpty() || device->write(utf8) == utf8.size();
}

bool WriteDatEncryptedString(QIODevice* device, const QString& value) {
    return WriteDatString(device, EncryptText(value));
}

bool WriteDatEncryptedWString(QIODevice* device, const std::wstring& value) {
    return WriteDatEncryptedString(device, QString::fromStdWString(value));
}

bool ReadDatInt32(QIODevice* device, int* value) {
    qint32 raw;
    if (!readRaw(device, &raw)) return false;
    *value = raw;
    return true;
}

bool ReadDatUInt32(QIODevice* device, unsigned* value) {
    quint32 raw;
    if (!readRaw(device, &raw)) return false;
    *value = raw;
    return true;
}

bool ReadDatInt64(QIODevice* device, qint64* value) { return readRaw(device, value); }

bool ReadDatBool(QIODevice* device, bool* value) {
    int raw;
    if (!value || !ReadDatInt32(device, &raw)) return false;
    *value = raw == 1;
    return true;
}

bool ReadDatString(QIODevice* device, QString* value) {
    int count;
    if (!value || !ReadDatInt32(device, &count)) return false;
    // The count is bounded before reading, so a damaged count cannot ask for a huge buffer. 20000
    // passes and 20001 fails.
    if (count < 0 || count > kDatStringLimit) return false;
    const QByteArray bytes = device->read(count);
    if (bytes.size() != count) return false;
    *value = QString::fromUtf8(bytes);
    return true;
}

bool ReadDatEncryptedString(QIODevice* device, QString* value) {
    QString text;
    if (!value || !ReadDatString(device, &text)) return false;
    *value = DecryptText(text);
    return true;
}

bool ReadDatEncryptedWString(QIODevice* device, std::wstring* value) {
    QString text;
    if (!value || !ReadDatEncryptedString(device, &text)) return false;
    *value = text.toStdWString();
    return true;
}

bool ReadDatCount(QIODevice* device, int* count) {
    int raw;
    if (!count || !ReadDatInt32(device, &raw) || raw < 0) return false;
    *count = raw;
    return true;
}

bool SaveDatFile(const QString& path, int version, const std::function<bool(QIODevice*)>& body,
                 DatFileAccess access) {
    return SaveFileAtomically(
        path, [&](QIODevice* device) { return WriteDatInt32(device, version) && body(device); }, access);
}

DatLoad LoadDatFile(const QString& path, int version, const std::function<bool(QIODevice*)>& body) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return DatLoad::Missing;
    int stored = 0;
    const bool ok = ReadDatInt32(&file, &stored) && stored == version && body(&file);
    // The file is closed first so it is no longer held open when it is removed.
    file.close();
    if (ok) return DatLoad::Loaded;
    QFile::remove(path);
    return DatLoad::Failed;
}

bool RemoveFileInFolder(const QString& path, const QString& folder) {
    if (path.isEmpty() || folder.isEmpty()) return false;
    const QFileInfo info(path);
    const QString name = info.fileName();
    if (name.isEmpty() || name == "." || name == "..") return false;
    // canonicalFilePath resolves links and "..", and it is empty for a folder that does not exist.
    // The next check turns that case into a refusal.
    const QString parent = QFileInfo(info.absolutePath()).canonicalFilePath();
    const QString own = QFileInfo(folder).canonicalFilePath();
    if (parent.isEmpty() || parent != own) return false;
    // The target is built from the canonical folder rather than the given path, so only the entry
    // found inside the folder itself can be removed.
    const QString target = own + "/" + name;
    const QFileInfo found(target);
    // isFile follows links and is false for a dangling link, so isSymLink lets such a link still
    // be removed. Folders and other entries are refused.
    if (!found.isSymLink() && !found.isFile()) return false;
    return QFile::remove(target);
}
