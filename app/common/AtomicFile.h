#pragma once
// Replacing a file without ever losing it: the new contents go to a temporary file in the same
// folder, which is flushed to the disk and only then renamed over the old file. A failure at any
// step (the body, a write, the flush, the rename) removes the temporary file, leaves the old file
// exactly as it was, and writes one line to "filestore.log". Any thread.
//
// FileAccess::Secret is for files that hold tokens, passwords or PINs: the folder is set to mode
// 0700 and the file is created with mode 0600. A link at path is replaced, never followed.
// FileAccess::Plain creates the file with mode 0666 less the umask.
#include <QString>

#include <functional>

class QIODevice;

enum class FileAccess { Plain, Secret };

// body writes the whole contents to the device it is given and returns false when anything
// failed. Returns true when path now holds what body wrote.
bool SaveFileAtomically(const QString& path, const std::function<bool(QIODevice*)>& body,
                        FileAccess access = FileAccess::Plain);

// The name of the file whose save left the temporary file named fileName (one a save that was
// cut short, by a crash or a power loss, may leave beside it), or "" when fileName is no such
// temporary file.
QString SavedFileNameOfTemporary(const QString& fileName);
