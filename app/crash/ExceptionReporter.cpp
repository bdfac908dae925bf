/*
 * Writes a text crash dump from a fatal-signal handler. Before main, the constructor of the static
 * g_reporter stores the executable name, the local UTC offset and the dump folder in fixed
 * globals, reads option bits from an INI file, and installs OnFatalSignal on an alternate stack
 * for the five signals. The handler lets one thread through and steps aside while a tracer is
 * attached. Otherwise it builds a timestamped path and writes the header, registers, backtrace,
 * optional stack bytes and memory map through the fixed Buf and raw write calls, then ends with
 * _exit(128 + signal). The static setters change those globals later.
 */
#include "app/crash/ExceptionReporter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QVariant>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/uio.h>
#include <ucontext.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define OMD_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define OMD_SANITIZED 1
#endif
#endif

namespace {

#ifdef OMD_SANITIZED
// When true, Install returns at once and no handler is installed.
constexpr bool kSanitizerOwnsSignals = true;
#else
constexpr bool kSanitizerOwnsSignals = false;
#endif

// Everything the signal handler reads is prepared here beforehand: the handler itself only
// uses async-signal-safe calls and fixed buffers.
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
// SetExceptionDumpFolder refuses a folder whose encoded length reaches this. The handler's path
// buffer adds 300 bytes for the time stamp and the executable name.
constexpr size_t kPathMax = 1024;
// The handler runs on this separate stack, so a crash from stack exhaustion still has room to
// write its dump.
constexpr size_t kAltStackSize = 256 * 1024;

// Stored by the setters and the INI value and returned by GetExceptionFlags; the handler reads
// none of these bits.
std::atomic<int> g_flags{0x1FF7B};
// Bit 0 makes WriteDump add the raw stack bytes; the whole value is printed in the dump's header.
std::atomic<int> g_dumpType{0};
char g_dumpFolder[kPathMax] = {0};
char g_exeName[256] = {0};       // base name and extension of the executable
std::atomic<long> g_utcOffset{0};  // seconds east of UTC, for the local time of the file name
// Set to 1 by the first thread to enter the handler; any later thread sees 1 and waits.
std::atomic<int> g_inHandler{0};

// localtime_r is not async-signal-safe, so the offset is taken here, at start and on each setter
// call, and the handler only adds it.
void RefreshUtcOffset() {
    const time_t now = time(nullptr);
    struct tm local {};
    if (localtime_r(&now, &local)) g_utcOffset = local.tm_gmtoff;
}

// ---- async-signal-safe formatting ------------------------------------------------------

struct Buf {
    // Fixed 512-byte text with no allocation. add drops characters past the 511th, so str() always
    // has room for the terminator.
    char data[512];
    size_t len = 0;
    void add(const char* s) {
        while (s && *s && len < sizeof data - 1) data[len++] = *s++;
    }
    void add(char c) {
        if (len < sizeof data - 1) data[len++] = c;
    }
    // Digits are produced last first into tmp, padded with zeros up to width, then copied in
    // reverse. dec(7, 2) gives 07 and dec(2024, 4) gives 2024; a wider value is never cut.
    void dec(uint64_t v, int width = 0) {
        char tmp[24];
        int n = 0;
        do {
            tmp[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v && n < 24);
        while (n < width && n < 24) tmp[n++] = '0';
        while (n) add(tmp[--n]);
    }
    void sdec(int64_t v) {
        if (v < 0) {
            add('-');
            // Negating v + 1 avoids overflow on INT64_MIN: -9223372036854775808 becomes
            // 9223372036854775807, then 1 is added as an unsigned value.
            dec(static_cast<uint64_t>(-(v + 1)) + 1);
        } else {
            dec(static_cast<uint64_t>(v));
        }
    }
    void hex(uint64_t v, int digits = 16) {
        add("0x");
        // Prints exactly the given number of nibbles from the top, so 255 with the default 16
        // gives 0x00000000000000ff.
        for (int i = digits - 1; i >= 0; --i) add("0123456789abcdef"[(v >> (i * 4)) & 0xF]);
    }
    const char* str() {
        data[len] = 0;
        return data;
    }
};

void WriteAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        // A short write continues from where it stopped and EINTR retries. Any other error drops
        // the rest, as the handler has no way to report it.
        const ssize_t w = write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
}

void Flush(int fd, Buf& b) {
    WriteAll(fd, b.data, b.len);
    b.len = 0;
}

const char* SignalName(int sig) {
    switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    default: return "?";
    }
}

// True while a debugger (any tracer) is attached.
bool IsTraced() {
    // Raw open and read, no stdio, because this runs inside the signal handler. At most 4095 bytes
    // are kept, leaving room for the terminator.
    const int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buf[4096];
    size_t len = 0;
    for (;;) {
        const ssize_t r = read(fd, buf + len, sizeof buf - 1 - len);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        len += static_cast<size_t>(r);
        if (len >= sizeof buf - 1) break;
    }
    close(fd);
    buf[len] = 0;
    const char* p = strstr(buf, "TracerPid:");
    if (!p) return false;
    p += 10;
    while (*p == ' ' || *p == '\t') ++p;
    // A first digit from 1 to 9 means a tracer's pid is set; TracerPid: 0 gives false.
    return *p >= '1' && *p <= '9';
}

// Civil date from days since 1970-01-01.
void CivilFromDays(int64_t z, int64_t* y, unsigned* m, unsigned* d) {
    // Example: z = 0 becomes 719468, era 4, doe 135080, yoe 369, doy 306, mp 10. That gives day 1,
    // month 1 and year 369 + 1600 + 1 = 1970.
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    *d = doy - (153 * mp + 2) / 5 + 1;
    *m = mp < 10 ? mp + 3 : mp - 9;
    *y = static_cast<int64_t>(yoe) + era * 400 + (*m <= 2);
}

// <folder>/<yyyyMMddhhmmsszzz>_<exe>.dmp from the local time.
bool FormDumpName(char* out, size_t size) {
    struct timespec ts {};
    clock_gettime(CLOCK_REALTIME, &ts);
    // Adding the offset turns UTC seconds into local seconds. A time before 1970 gives a negative
    // remainder, which is folded into the previous day.
    const int64_t local = static_cast<int64_t>(ts.tv_sec) + g_utcOffset.load();
    int64_t days = local / 86400;
    int64_t secs = local % 86400;
    if (secs < 0) {
        secs += 86400;
        --days;
    }
    int64_t year;
    unsigned month, day;
    CivilFromDays(days, &year, &month, &day);
    Buf b;
    b.add(g_dumpFolder);
    b.add('/');
    b.dec(static_cast<uint64_t>(year), 4);
    b.dec(month, 2);
    b.dec(day, 2);
    b.dec(static_cast<uint64_t>(secs / 3600), 2);
    b.dec(static_cast<uint64_t>(secs / 60 % 60), 2);
    b.dec(static_cast<uint64_t>(secs % 60), 2);
    // Nanoseconds become three millisecond digits: 45678901 ns gives 045.
    b.dec(static_cast<uint64_t>(ts.tv_nsec / 1000000), 3);
    b.add('_');
    b.add(g_exeName);
    b.add(".dmp");
    // A name that Buf had to cut, or that does not fit out, is refused rather than written
    // truncated.
    if (b.len >= size || b.len >= sizeof b.data - 1) return false;
    memcpy(out, b.data, b.len);
    out[b.len] = 0;
    return true;
}

// Each register goes on its own line, flushed at once so Buf never fills. The stack pointer is
// handed back for WriteStackMemory; on other machine types it is 0, which makes that section
// unreadable.
void WriteRegisters(int fd, const ucontext_t* uc, uint64_t* sp) {
    Buf b;
    b.add("\nRegisters:\n");
    Flush(fd, b);
#if defined(__x86_64__)
    static const struct {
        const char* name;
        int index;
    } regs[] = {{"rip", REG_RIP}, {"rsp", REG_RSP}, {"rbp", REG_RBP}, {"rax", REG_RAX}, {"rbx", REG_RBX},
                {"rcx", REG_RCX}, {"rdx", REG_RDX}, {"rsi", REG_RSI}, {"rdi", REG_RDI}, {"r8", REG_R8},
                {"r9", REG_R9},   {"r10", REG_R10}, {"r11", REG_R11}, {"r12", REG_R12}, {"r13", REG_R13},
                {"r14", REG_R14}, {"r15", REG_R15}, {"eflags", REG_EFL}, {"err", REG_ERR}, {"trapno", REG_TRAPNO}};
    for (const auto& r : regs) {
        b.add("  ");
        b.add(r.name);
        b.add(": ");
        b.hex(static_cast<uint64_t>(uc->uc_mcontext.gregs[r.index]));
        b.add('\n');
        Flush(fd, b);
    }
    *sp = static_cast<uint64_t>(uc->uc_mcontext.gregs[REG_RSP]);
#elif defined(__aarch64__)
    for (int i = 0; i < 31; ++i) {
        b.add("  x");
        b.dec(static_cast<uint64_t>(i));
        b.add(": ");
        b.hex(uc->uc_mcontext.regs[i]);
        b.add('\n');
        Flush(fd, b);
    }
    b.add("  sp: ");
    b.hex(uc->uc_mcontext.sp);
    b.add("\n  pc: ");
    b.hex(uc->uc_mcontext.pc);
    b.add("\n  pstate: ");
    b.hex(uc->uc_mcontext.pstate);
    b.add('\n');
    Flush(fd, b);
    *sp = uc->uc_mcontext.sp;
#else
    (void)uc;
    b.add("  (not recorded on this machine type)\n");
    Flush(fd, b);
    *sp = 0;
#endif
}

// Raw stack bytes from the stack pointer on; unreadable memory is reported, never touched.
void WriteStackMemory(int fd, uint64_t sp) {
    Buf b;
    b.add("\nStack memory:\n");
    Flush(fd, b);
    unsigned char bytes[512];
    struct iovec local {bytes, sizeof bytes};
    struct iovec remote {reinterpret_cast<void*>(sp), sizeof bytes};
    // process_vm_readv on the own process copies the bytes or returns an error instead of
    // faulting, so a bad stack pointer cannot crash the handler again. A partial read prints only
    // the bytes returned.
    const ssize_t n = sp ? process_vm_readv(getpid(), &local, 1, &remote, 1, 0) : -1;
    if (n <= 0) {
        b.add("  (unreadable)\n");
        Flush(fd, b);
        return;
    }
    // Sixteen bytes a line, each line starting with its address.
    for (ssize_t off = 0; off < n; off += 16) {
        b.add("  ");
        b.hex(sp + static_cast<uint64_t>(off));
        b.add(':');
        for (ssize_t i = off; i < off + 16 && i < n; ++i) {
            b.add(' ');
            b.add("0123456789abcdef"[bytes[i] >> 4]);
            b.add("0123456789abcdef"[bytes[i] & 0xF]);
        }
        b.add('\n');
        Flush(fd, b);
    }
}

void CopyFile(int fd, const char* path) {
    const int in = open(path, O_RDONLY | O_CLOEXEC);
    if (in < 0) return;
    char buf[4096];
    for (;;) {
        const ssize_t r = read(in, buf, sizeof buf);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        WriteAll(fd, buf, static_cast<size_t>(r));
    }
    close(in);
}

void WriteDump(int fd, int sig, const siginfo_t* info, const ucontext_t* uc) {
    Buf b;
    b.add("OMDeskClient crash dump\nExecutable: ");
    b.add(g_exeName);
    b.add("\nProcess ID: ");
    b.dec(static_cast<uint64_t>(getpid()));
    b.add("\nThread ID: ");
    b.dec(static_cast<uint64_t>(gettid()));
    b.add("\nDump type: ");
    b.sdec(g_dumpType.load());
    b.add("\nSignal: ");
    b.sdec(sig);
    b.add(" (");
    b.add(SignalName(sig));
    b.add(") code ");
    b.sdec(info ? info->si_code : 0);
    // A si_code at or below zero marks a signal sent by kill, raise or the like, so the sender's
    // pid is printed instead of an address.
    if (info && info->si_code <= 0) {
        // sent by a process, not raised by a fault
        b.add("\nSent by process: ");
        b.dec(static_cast<uint64_t>(info->si_pid));
    } else {
        b.add("\nFault address: ");
        b.hex(info ? reinterpret_cast<uint64_t>(info->si_addr) : 0);
    }
    b.add('\n');
    Flush(fd, b);

    uint64_t sp = 0;
    if (uc) WriteRegisters(fd, uc, &sp);

    b.add("\nStack frames:\n");
    Flush(fd, b);
    void* frames[64];
    // At most 64 frames. backtrace_symbols_fd writes straight to fd without the allocation that
    // backtrace_symbols needs.
    const int n = backtrace(frames, 64);
    backtrace_symbols_fd(frames, n, fd);

    if (g_dumpType.load() & 1) WriteStackMemory(fd, sp);

    b.add("\nMemory map:\n");
    Flush(fd, b);
    CopyFile(fd, "/proc/self/maps");
}

void OnFatalSignal(int sig, siginfo_t* info, void* context) {
    // exchange lets exactly one thread become the writer; the others wait in pause until _exit
    // ends the process.
    if (g_inHandler.exchange(1) != 0) {
        // another thread is writing the dump and will end the process
        for (;;) pause();
    }
    if (IsTraced()) {
        // leave the fault to the debugger: with the default action back in place, the faulting
        // instruction runs again (or the sent signal is raised again) and the tracer sees it
        signal(sig, SIG_DFL);
        if (info && info->si_code <= 0) raise(sig);
        // Cleared so that the other signals, still routed here, are handled again if the debugger
        // lets the process go on.
        g_inHandler = 0;
        return;
    }
    char path[kPathMax + 300];
    // An empty folder (refused as too long) or a name that cannot be formed skips the file, but
    // the process still ends.
    if (g_dumpFolder[0] && FormDumpName(path, sizeof path)) {
        // O_TRUNC makes a dump in the same millisecond replace the earlier one; mode 0600 limits
        // the file to the owner.
        const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0) {
            WriteDump(fd, sig, info, static_cast<const ucontext_t*>(context));
            close(fd);
        }
    }
    // _exit skips atexit handlers and static destructors. The status follows the 128 + signal
    // convention, for example 139 for SIGSEGV on Linux.
    _exit(128 + sig);
}

// Falls back to the fixed name when /proc/self/exe cannot be read.
void ExecutableName() {
    char exe[kPathMax];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    const char* base = "OMDeskClient";
    if (n > 0) {
        exe[n] = 0;
        const char* slash = strrchr(exe, '/');
        base = slash ? slash + 1 : exe;
    }
    // A longer name is cut to fit.
    const size_t len = std::min(strlen(base), sizeof g_exeName - 1);
    memcpy(g_exeName, base, len);
    g_exeName[len] = 0;
}

void ReadRegistryValues() {
    // Machine-wide options of the reporter, read-only, beside the settings file.
    int bits = 0;
    // Only a readable number replaces the default bits; a missing or unusable file keeps them.
    if (CExceptionReporter::ReadExceptionFlagsFile(
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/OMDeskClient/Registry.ini", &bits))
        g_flags = bits;
}

void Install() {
    // under a sanitizer, the sanitizer reports these signals itself
    if (kSanitizerOwnsSignals) return;
    // the first backtrace() loads the unwinder; do it now rather than inside the handler
    void* warm[2];
    backtrace(warm, 2);

    // Allocated once and never freed. sigaltstack sets the alternate stack of the calling thread.
    static void* altStack = malloc(kAltStackSize);
    if (altStack) {
        stack_t ss{};
        ss.ss_sp = altStack;
        ss.ss_size = kAltStackSize;
        sigaltstack(&ss, nullptr);
    }
    struct sigaction sa {};
    sa.sa_sigaction = &OnFatalSignal;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // With all five signals blocked while the handler runs, a second fatal signal on the same
    // thread cannot enter it midway.
    sigemptyset(&sa.sa_mask);
    for (int s : kFatalSignals) sigaddset(&sa.sa_mask, s);
    for (int s : kFatalSignals) sigaction(s, &sa, nullptr);
}

// Constructing this object before main is what installs the handler.
CExceptionReporter g_reporter;

}  // namespace

// The name, offset and folder are set before Install, so the handler never runs with those globals
// still empty.
CExceptionReporter::CExceptionReporter() {
    ExecutableName();
    RefreshUtcOffset();
    SetExceptionDumpFolder(QDir::tempPath() + "/OMDeskClient");
    ReadRegistryValues();
    Install();
}

// The handlers stay installed until the process ends.
CExceptionReporter::~CExceptionReporter() = default;

bool CExceptionReporter::ReadExceptionFlagsFile(const QString& path, int* flags) {
    const QFileInfo info(path);
    // Only a plain file of settings size: a pipe or a device there must not hold up the start.
    if (!flags || !info.isFile() || info.size() > kRegistryFileLimit) return false;
    // The INI file is parsed only after the type and size checks.
    QSettings ini(path, QSettings::IniFormat);
    const QVariant value = ini.value("VQClient/Exception_Flags");
    bool ok = false;
    const int bits = value.toInt(&ok);
    // An absent key gives an invalid QVariant and text such as abc fails toInt; both leave flags
    // untouched.
    if (!value.isValid() || !ok) return false;
    *flags = bits;
    return true;
}

bool CExceptionReporter::SetExceptionFlags(int bits) {
    g_flags = bits;
    // Each setter refreshes the offset, so file names use the time zone as of the last setter
    // call.
    RefreshUtcOffset();
    return true;
}

int CExceptionReporter::GetExceptionFlags() { return g_flags; }

bool CExceptionReporter::SetMiniDumpType(int type) {
    g_dumpType = type;
    RefreshUtcOffset();
    return true;
}

bool CExceptionReporter::SetExceptionDumpFolder(const QString& path) {
    QString folder = path;
    if (folder.endsWith('/')) folder.chop(1);
    const QByteArray bytes = QFile::encodeName(folder);
    // Leaves room for the terminator. On refusal the folder is emptied, so the handler writes
    // nothing rather than using an earlier folder.
    if (static_cast<size_t>(bytes.size()) >= kPathMax) {
        g_dumpFolder[0] = 0;
        return false;
    }
    memcpy(g_dumpFolder, bytes.constData(), static_cast<size_t>(bytes.size()));
    g_dumpFolder[bytes.size()] = 0;
    return true;
}

QString CExceptionReporter::GetExceptionDumpFolder() { return QFile::decodeName(g_dumpFolder); }
