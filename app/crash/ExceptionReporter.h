#pragma once
// The crash reporter. One process-wide object, constructed during static initialisation
// (before main) and installed from then on: a fatal signal on any thread (SIGSEGV, SIGBUS,
// SIGILL, SIGFPE, SIGABRT) writes one dump file
//   <temp>/OMDeskClient/<yyyyMMddhhmmsszzz>_<executable name>.dmp
// holding the signal, the fault address, the registers, the stack frames and the memory map,
// and the process then ends quietly. Nothing is written while a debugger traces the process,
// and breakpoint traps are left alone. The folder is not created here: crashes before the
// temporary folder exists write nothing.
#include <QString>

class CExceptionReporter {
public:
    CExceptionReporter();
    ~CExceptionReporter();
    CExceptionReporter(const CExceptionReporter&) = delete;
    CExceptionReporter& operator=(const CExceptionReporter&) = delete;

    // The report option bits kept in an INI file ([VQClient] Exception_Flags, a whole number).
    // False, with flags untouched, when the file is missing, is not a plain file, is larger than
    // kRegistryFileLimit or holds no such number.
    static constexpr qint64 kRegistryFileLimit = 65536;
    static bool ReadExceptionFlagsFile(const QString& path, int* flags);

    // Report option bits (0x1FF7B until the settings or main replace them).
    static bool SetExceptionFlags(int bits);
    static int GetExceptionFlags();
    // 0 plain; 1 also dumps the raw stack memory around the faulting thread's stack pointer.
    static bool SetMiniDumpType(int type);
    // Stores the dump folder without its trailing "/"; false when the path is too long to keep.
    static bool SetExceptionDumpFolder(const QString& path);
    static QString GetExceptionDumpFolder();
};
