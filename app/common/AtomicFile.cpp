/*
 * Saves a file by writing it to a fresh temporary file beside it and then renaming that file over
 * the target. SaveFileAtomically takes the temporary file from createTemporary, runs body on it,
 * and then flushes, syncs, closes and renames it in that order. The first step that fails sets
 * step and reason for the single log line, and the temporary file is then unlinked.
 * SavedFileNameOfTemporary undoes the naming used by createTemporary, so that leftovers from
 * interrupted saves can be matched to their files.
 */
#include "app/common/AtomicFile.h"

#include "logdll/VQLog.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void logFailure(const QString& path, const char* step, const QString& reason) {
    VQ_LOG(L"filestore.log", 3, "SaveFileAtomically", "%s kept, %s failed: %s", QFile::encodeName(path).constData(),
           step, reason.toUtf8().constData());
}

QString errnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Creates a new, empty file beside path with a name no one else uses; -1 when that fails.
int createTemporary(const QString& folder, const QString& name, FileAccess access, QByteArray* temporary) {
    // The process umask still applies, so 0666 usually ends up narrower.
    const mode_t mode = access == FileAccess::Secret ? 0600 : 0666;
    for (int attempt = 0; attempt < 64; ++attempt) {
        const QString suffix = QString::number(QRandomGenerator::global()->generate64(), 36);
        // "." name "." random ".tmp": SavedFileNameOfTemporary reads it back
        *temporary = QFile::encodeName(folder + "/." + name + "." + suffix + ".tmp");
        // O_EXCL makes the open fail rather than reuse an existing name, and O_NOFOLLOW refuses a
        // link planted at that name.
        const int fd = ::open(temporary->constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        // Only a name clash is retried; any other error returns at once with errno intact for the
        // log.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

bool SaveFileAtomically(const QString& path, const std::function<bool(QIODevice*)>& body, FileAccess access) {
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    const QByteArray folderName = QFile::encodeName(folder);
    // An empty file name or a null body returns false without creating or logging anything.
    if (info.fileName().isEmpty() || !body) return false;
    // Secret narrows the folder to the owner before anything is created in it.
    if (access == FileAccess::Secret) ::chmod(folderName.constData(), 0700);

    QByteArray temporary;
    const int fd = createTemporary(folder, info.fileName(), access, &temporary);
    if (fd < 0) {
        logFailure(path, "creating the temporary file", errnoText(errno));
        return false;
    }

    const char* step = "writing";
    QString reason;
    bool ok = false;
    {
        QFile file;
        // Cleared here so that a leftover errno cannot become the reason for a failure that sets
        // none.
        errno = 0;
        // DontCloseHandle keeps fd open for the fsync and close below.
        if (file.open(fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) {
            ok = body(&file);
            // The flush runs even when body failed, so any buffered data is written out before the
            // error is read.
            ok = file.flush() && ok;
            if (file.error() != QFileDevice::NoError) {
                ok = false;
                reason = file.errorString();
            }
            file.close();
        }
        // A body that returns false with no device or system error is logged as "incomplete
        // contents".
        if (!ok && reason.isEmpty()) reason = errno ? errnoText(errno) : QStringLiteral("incomplete contents");
    }
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        step = "flushing to disk";
        reason = errnoText(errno);
    }
    // close always runs, but its failure only replaces the reason when nothing has failed before
    // it.
    if (::close(fd) != 0 && ok) {
        ok = false;
        step = "closing";
        reason = errnoText(errno);
    }
    // rename replaces whatever is at path, including a link, in one step, so readers see either
    // the old file or the new one.
    if (ok && ::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0) {
        ok = false;
        step = "renaming";
        reason = errnoText(errno);
    }
    if (!ok) {
        ::unlink(temporary.constData());
        logFailure(path, step, reason);
        return false;
    }
    // The rename itself reaches the disk with the folder.
    const int folderFd = ::open(folderName.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return true;
}

QString SavedFileNameOfTemporary(const QString& fileName) {
    // The greedy capture takes everything up to the last suffix: ".a.b.x1.tmp" gives "a.b", while
    // "a.tmp" does not match and gives a null string.
    static const QRegularExpression temporary(QStringLiteral("\\A\\.(.+)\\.[0-9a-z]+\\.tmp\\z"));
    const QRegularExpressionMatch match = temporary.match(fileName);
    return match.hasMatch() ? match.captured(1) : QString();
}
