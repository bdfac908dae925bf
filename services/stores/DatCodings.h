#pragma once
// Field codings and the file skeleton of the small ".dat" stores under the data root.
//
// Every number is little-endian, written as its raw bytes with nothing between fields:
//   int32 / uint32   4 bytes
//   int64            8 bytes
//   bool             an int32: 1 for true, 0 for false (on reading only 1 is true)
//   string           int32 n = byte count of the UTF-8 form, then those n bytes
//   enciphered       a string field holding EncryptText of the value
//
// Readers accept string byte counts from 0 to kDatStringLimit inclusive; writers impose no
// limit (a longer text is written, and the next load of that file fails).
//
// Each function takes an open device and returns true when the whole field was transferred.
// Readers leave their output untouched on failure. No state, no locks.
#include "app/common/AtomicFile.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <string>

class QIODevice;

constexpr int kDatStringLimit = 20000;

bool WriteDatInt32(QIODevice* device, int value);
bool WriteDatUInt32(QIODevice* device, unsigned value);
bool WriteDatInt64(QIODevice* device, qint64 value);
bool WriteDatBool(QIODevice* device, bool value);
bool WriteDatString(QIODevice* device, const QString& value);
bool WriteDatEncryptedString(QIODevice* device, const QString& value);
bool WriteDatEncryptedWString(QIODevice* device, const std::wstring& value);

bool ReadDatInt32(QIODevice* device, int* value);
bool ReadDatUInt32(QIODevice* device, unsigned* value);
bool ReadDatInt64(QIODevice* device, qint64* value);
bool ReadDatBool(QIODevice* device, bool* value);
bool ReadDatString(QIODevice* device, QString* value);
// Deciphering reports no failure: a damaged cipher text gives whatever DecryptText makes of it.
bool ReadDatEncryptedString(QIODevice* device, QString* value);
bool ReadDatEncryptedWString(QIODevice* device, std::wstring* value);

// The file skeleton: version, then (for most stores) a count and the records.
//
// SaveDatFile writes the version and calls body, which writes the rest and returns false at the
// first field that fails. The file is replaced as a whole (SaveFileAtomically): true when path
// holds the new contents; on false the old file, if any, is untouched and the failure is logged.
//
// With DatFileAccess::Secret the file is created with mode 0600 and its folder set to 0700:
// for files that hold tokens, passwords or PINs.
//
// LoadDatFile opens path read-only, checks the version and calls body for the rest.
//   Missing  the file cannot be opened (usually: it does not exist); nothing is deleted.
//   Failed   a short read, another version or a failing body; the file has been deleted.
//   Loaded   everything was read.
using DatFileAccess = FileAccess;
enum class DatLoad { Missing, Failed, Loaded };

bool SaveDatFile(const QString& path, int version, const std::function<bool(QIODevice*)>& body,
                 DatFileAccess access = DatFileAccess::Plain);
DatLoad LoadDatFile(const QString& path, int version, const std::function<bool(QIODevice*)>& body);

// The record count of the skeleton; a negative count fails like a short read.
bool ReadDatCount(QIODevice* device, int* count);

// Deletes path only when it names a file directly inside folder (".." and links of the folders
// on the way resolved); a link found there is removed, never what it points to. Stores use it
// for files whose paths come from their own .dat files. True when a file was deleted.
bool RemoveFileInFolder(const QString& path, const QString& folder);
