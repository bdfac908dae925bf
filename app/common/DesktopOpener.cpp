#include "app/common/DesktopOpener.h"

#include "app/common/CommonHelpers.h"
#include "logdll/VQLog.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>

#include <csignal>
#include <memory>

namespace {

const std::wstring kLog = L"OMDeskClient.log";
const char kOpener[] = "xdg-open";
// At most this much of what an opener wrote is kept and logged.
const qint64 kMostBytes = 64 * 1024;

// The openers not yet deleted. Never destroyed: an opener still running at the end of the
// program stays running (its process object would end it), and its object is let go with the
// program.
QSet<QProcess*>& Openers() {
    static auto* openers = new QSet<QProcess*>;
    return *openers;
}

// The opener's process. Qt sets SIGPIPE back to its default in the child; the opener, and the
// browser it may leave running, ignore it instead: their output is a pipe that the program reads
// while the opener runs, and a browser writing into it once the program has stopped reading
// (the opener has exited, or the program has ended) gets a failed write, not its end.
class COpenerProcess : public QProcess {
protected:
    void setupChildProcess() override { ::signal(SIGPIPE, SIG_IGN); }
};

// What an opener wrote: its first kMostBytes, and whether it wrote more.
struct SOpenerOutput {
    QByteArray kept;
    bool more = false;
};

// Takes what the opener has written since: keeps it up to kMostBytes and drops the rest as it
// arrives, so that an opener (or a browser it started) that writes without end holds no more
// than that in the program.
void TakeOutput(QProcess* process, SOpenerOutput* output) {
    const qint64 room = kMostBytes - output->kept.size();
    if (room > 0) output->kept += process->read(room);
    while (process->bytesAvailable() > 0) {
        output->more = true;
        process->skip(process->bytesAvailable());
    }
}

// The opener's lines, in the log: the address it was given is written as the log writes
// addresses, without its user, query and fragment.
void LogOutput(const SOpenerOutput& output, const QByteArray& given, const QByteArray& shown) {
    for (QByteArray line : output.kept.split('\n')) {
        while (line.endsWith('\r')) line.chop(1);
        if (!given.isEmpty()) line.replace(given, shown);
        if (!line.isEmpty()) VQ_LOG(kLog, 2, "DesktopOpener", "%s: %s", kOpener, line.constData());
    }
    if (output.more) VQ_LOG(kLog, 2, "DesktopOpener", "%s", "xdg-open: (the rest of its output left out)");
}

// Told from the event loop: not from inside QDesktopServices::openUrl, which calls the opener
// with its lock held and every address handed to it meanwhile going past the opener (the notice
// is a modal message box), nor from inside the process object's signal.
void TellLater(const QUrl& url, EUnopened why) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [url, why] { TellUnopened(url, why); }, Qt::QueuedConnection);
}

}  // namespace

void CDesktopOpener::open(const QUrl& url) {
    const QString program = QStandardPaths::findExecutable(QString::fromLatin1(kOpener));
    if (program.isEmpty()) {
        VQ_LOG(kLog, 2, "DesktopOpener", "%s", "no xdg-open on the search path");
        TellLater(url, EUnopened::NoProgram);
        return;
    }
    // A local file is handed on as its path, a web page as its fully encoded address.
    const QString argument =
        url.isLocalFile() ? url.toLocalFile() : QString::fromLatin1(url.toEncoded(QUrl::FullyEncoded));
    const QByteArray given = argument.toUtf8();
    const QByteArray shown =
        url.isLocalFile() ? given
                          : url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toEncoded();
    // What the opener writes comes through a pipe, read as it arrives (TakeOutput). When the
    // opener exits the program closes its end: a browser the opener left running, which
    // inherited the pipe, then writes into nothing (SIGPIPE ignored, COpenerProcess), as it
    // does once the program has ended.
    auto* process = new COpenerProcess;
    auto output = std::make_shared<SOpenerOutput>();
    Openers().insert(process);
    QObject::connect(process, &QObject::destroyed, [process] { Openers().remove(process); });
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::readyReadStandardOutput, process,
                     [process, output] { TakeOutput(process, output.get()); });
    QObject::connect(process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), process,
                     [=](int code, QProcess::ExitStatus status) {
                         TakeOutput(process, output.get());
                         LogOutput(*output, given, shown);
                         process->deleteLater();
                         if (status == QProcess::NormalExit && code == 0) {
                             VQ_LOG(kLog, 0, "DesktopOpener", "%s", "xdg-open done");
                             return;
                         }
                         if (status == QProcess::NormalExit)
                             VQ_LOG(kLog, 2, "DesktopOpener", "xdg-open failed, exit code %d", code);
                         else
                             VQ_LOG(kLog, 2, "DesktopOpener", "%s", "xdg-open failed, ended by a signal");
                         TellLater(url, EUnopened::OpenerFailed);
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, url](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart) return;  // the others end in finished
                         VQ_LOG(kLog, 2, "DesktopOpener", "xdg-open not started: %s",
                                process->errorString().toUtf8().constData());
                         process->deleteLater();
                         TellLater(url, EUnopened::OpenerFailed);
                     });
    // In a session of its own (setsid waits for it and answers its exit status), so that a
    // browser the opener keeps in the foreground is not ended with the program's terminal
    // (Ctrl+C, a hang-up), as a detached start never was.
    const QString setsid = QStandardPaths::findExecutable(QStringLiteral("setsid"));
    if (setsid.isEmpty())
        process->start(program, {argument});
    else
        process->start(setsid, {QStringLiteral("--wait"), program, argument});
}

void InstallDesktopOpener() {
    static auto* opener = new CDesktopOpener;  // the handler of every scheme below, for the whole run
    for (const char* scheme : {"http", "https", "file"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), opener, "open");
}
