// The crash reporter's options file (Registry.ini) over any bytes: reading it never crashes and
// never holds up the start, whatever the file says.
#include "app/crash/ExceptionReporter.h"

#include <QFile>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = QStringLiteral("fuzz_crash_ini_%1.ini").arg(::getpid());
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    int flags = 0x1234;
    if (!CExceptionReporter::ReadExceptionFlagsFile(path, &flags) && flags != 0x1234) std::abort();
    QFile::remove(path);
    return 0;
}
