/*
 * Collects facts about the host from uname, sysconf, sysinfo, sched_getaffinity, rlimits, /proc
 * and os-release, and stores them as text values in a SystemValueMap under fixed keys. Functions
 * in the anonymous namespace read the system. SysInfoFormat only turns text or numbers that were
 * already read into strings. The Get* and Set* functions join the two. SetCpuFrequency blocks its
 * caller for about one second.
 */
#include "app/sysinfo/SystemInfo.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <cstring>
#include <ctime>
#include <sched.h>
#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

namespace {

// An unreadable file gives an empty string, which every parser here treats as a missing field.
QString readTextFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(file.readAll());
}

QString unameMachine() {
    struct utsname u {};
    if (::uname(&u) != 0) return QString();
    return QString::fromLatin1(u.machine);
}

// Names such as x86_64, aarch64 and ppc64le contain "64"; s390x does not, so it is listed by
// itself.
bool systemIs64Bit() {
    const QString machine = unameMachine();
    return machine.contains("64") || machine == "s390x";
}

// Value of "name : value" from /proc/cpuinfo or "Name:  value kB" from /proc/meminfo.
QString fieldValue(const QString& text, const QString& name) {
    // The first line whose trimmed key matches wins; colon > 0 skips lines that start with a
    // colon. For example, "MemAvailable:   812344 kB" gives "812344 kB".
    for (const QString& line : text.split('\n')) {
        const int colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed() == name) return line.mid(colon + 1).trimmed();
    }
    return QString();
}

// A "<n> kB" field of a /proc status file in bytes; -1 when missing.
qint64 kilobyteField(const QString& text, const QString& name) {
    const QString value = fieldValue(text, name);
    if (value.isEmpty()) return -1;
    bool ok = false;
    // Only the first word is parsed: "812344 kB" gives 812344, which is 831840256 bytes. A missing
    // or non-numeric value gives -1.
    const qint64 kb = value.section(' ', 0, 0).toLongLong(&ok);
    return ok ? kb * 1024 : -1;
}

int processorLevel() {
    bool ok = false;
    // Only the first "cpu family" line (the first processor) counts; a cpuinfo without that field
    // gives 0.
    const int family = fieldValue(readTextFile("/proc/cpuinfo"), "cpu family").toInt(&ok);
    return ok ? family : 0;
}

quint64 userAddressSpace() {
    struct rlimit limit {};
    // A finite soft RLIMIT_AS is used as it is. Without one, a 64-bit build gets 2^47 minus one
    // page (140737488351232 with 4096-byte pages), and a 32-bit build gets 3 GiB.
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) return limit.rlim_cur;
    if (sizeof(void*) == 8) return (quint64(1) << 47) - quint64(::sysconf(_SC_PAGESIZE));  // 128 TiB less a page
    return quint64(3) << 30;
}

quint64 tscTicksOverOneSecond() {
    struct timespec pause {1, 0};
#if defined(__x86_64__) || defined(__i386__)
    const quint64 start = __rdtsc();
    // nanosleep writes the time still left back into pause, so an interrupted sleep resumes for
    // the rest and the whole wait stays near one second.
    while (::nanosleep(&pause, &pause) != 0) {
    }
    return __rdtsc() - start;
#else
    // Without a time-stamp counter: nanoseconds of the monotonic clock.
    struct timespec a {}, b {};
    ::clock_gettime(CLOCK_MONOTONIC, &a);
    while (::nanosleep(&pause, &pause) != 0) {
    }
    ::clock_gettime(CLOCK_MONOTONIC, &b);
    // This gives the elapsed nanoseconds, near 1000000000, so CpuFrequencyText reports it as about
    // 1.00 GHz.
    return quint64((b.tv_sec - a.tv_sec) * 1000000000LL + (b.tv_nsec - a.tv_nsec));
#endif
}

// os-release value: unquoted, "double" with backslash escapes, or 'single'.
QString unquote(const QString& raw) {
    const QString v = raw.trimmed();
    // A single-quoted value is taken literally. In a double-quoted one, each backslash is dropped
    // and the next character is kept, so "a\"b" gives a"b. A lone trailing backslash is kept.
    if (v.size() >= 2 && v.startsWith('\'') && v.endsWith('\'')) return v.mid(1, v.size() - 2);
    if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"')) {
        QString out;
        const QString inner = v.mid(1, v.size() - 2);
        for (int i = 0; i < inner.size(); ++i) {
            if (inner[i] == '\\' && i + 1 < inner.size()) ++i;
            out.append(inner[i]);
        }
        return out;
    }
    return v;
}

}  // namespace

namespace SysInfoFormat {

int ArchitectureCodeOf(const QString& machine) {
    if (machine == "x86_64" || machine == "amd64") return kArchX64;
    // This matches i386 to i686. Any other name that starts with "arm" gets code 5, and unmatched
    // names get kArchUnknown.
    if (QRegularExpression("^i[3-6]86$").match(machine).hasMatch() || machine == "x86") return kArchX86;
    if (machine == "ia64") return kArchIa64;
    if (machine == "aarch64" || machine == "arm64") return kArchArm64;
    if (machine.startsWith("arm")) return 5;
    return kArchUnknown;
}

QString ArchitectureText(int code, int processorLevel) {
    // Codes without a case, such as 5 and the arm64 code, give an empty string. The x86 text
    // carries the number passed in, which GetSystemInfoMap takes from cpu family.
    switch (code) {
        case kArchX86: return QString("Intel x86, CPU vendor is %1").arg(processorLevel);
        case kArchIa64: return QStringLiteral("Intel Itanium-based, 64 bits");
        case kArchX64: return QStringLiteral("AMD, 64 bits\n");
        case kArchUnknown: return QStringLiteral("UNKNOWN\n");
        default: return QString();
    }
}

QString TotalMemoryText(quint64 totalBytes) {
    // Adding 0.5 before truncating rounds to the nearest GiB: 7.7 GiB becomes 8.2, which prints as
    // "8GB".
    const double gib = double(totalBytes) / 1024 / 1024 / 1024 + 0.5;
    return QString("%1GB").arg(qint64(gib));
}

QString CpuFrequencyText(quint64 ticksPerSecond) {
    // Whole GHz, then the hundredths cut off (not rounded) and padded to two digits: 3050000000
    // gives "3.05 GHz".
    return QString("%1.%2 GHz\n")
        .arg(ticksPerSecond / 1000000000ULL)
        .arg((ticksPerSecond % 1000000000ULL) / 10000000ULL, 2, 10, QChar('0'));
}

QString CpuNameTextFromCpuInfo(const QString& cpuinfo) {
    int count = 0;
    QString name;
    for (const QString& line : cpuinfo.split('\n')) {
        const int colon = line.indexOf(':');
        if (colon <= 0) continue;
        const QString key = line.left(colon).trimmed();
        if (key == "processor") ++count;
        else if (key == "model name" && name.isEmpty()) name = line.mid(colon + 1).trimmed();
    }
    // Every "processor" line is counted, but only the first model name is kept. With eight
    // processors this gives "8 * <model>"; without any processor line it gives "0 * ".
    if (count == 0) name.clear();
    return QString("%1 * %2").arg(count).arg(name);
}

QString OsNameFromOsRelease(const QString& osRelease) {
    QMap<QString, QString> fields;
    for (const QString& line : osRelease.split('\n')) {
        const QString t = line.trimmed();
        if (t.isEmpty() || t.startsWith('#')) continue;
        const int eq = t.indexOf('=');
        if (eq <= 0) continue;
        // Later duplicate keys replace earlier ones. PRETTY_NAME is preferred, then "NAME
        // VERSION", then NAME alone, which may be empty.
        fields.insert(t.left(eq), unquote(t.mid(eq + 1)));
    }
    if (!fields.value("PRETTY_NAME").isEmpty()) return fields.value("PRETTY_NAME");
    const QString name = fields.value("NAME");
    const QString version = fields.value("VERSION");
    if (!name.isEmpty() && !version.isEmpty()) return name + " " + version;
    return name;
}

QString VersionFromKernelRelease(const QString& release) {
    // "6.5.0-14-generic" gives "6.5"; toInt drops leading zeros, so "5.04" gives "5.4".
    const QRegularExpressionMatch m = QRegularExpression("^(\\d+)\\.(\\d+)").match(release);
    if (!m.hasMatch()) return QString();
    return QString("%1.%2").arg(m.captured(1).toInt()).arg(m.captured(2).toInt());
}

}  // namespace SysInfoFormat

void GetSystemInfoMap(SystemValueMap& map) {
    map["PageSize"] = QString::number(::sysconf(_SC_PAGESIZE));
    quint64 mask = 0;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        // Only CPUs 0 to 63 fit the mask; higher ones are left out. If the affinity call fails,
        // the mask stays 0.
        for (int cpu = 0; cpu < 64; ++cpu)
            if (CPU_ISSET(cpu, &set)) mask |= quint64(1) << cpu;
    }
    map["ActiveProcessorMask"] = QString::number(mask);
    map["NumberOfProcessors"] = QString::number(::sysconf(_SC_NPROCESSORS_ONLN));
    const int code = SysInfoFormat::ArchitectureCodeOf(unameMachine());
    // cpuinfo is read only for x86, the only text that uses the level.
    map["ProcessorArchitecture"] = SysInfoFormat::ArchitectureText(code, code == SysInfoFormat::kArchX86 ? processorLevel() : 0);
}

void GetProcessorInfo(SystemValueMap& map) { GetSystemInfoMap(map); }

void GetOperatingSystemInfo(SystemValueMap& map) {
    // The buffer starts zeroed because GetOSNameText appends after any text already in it.
    char buffer[1048] = {};
    GetOSNameText(buffer, sizeof buffer);
    map["OperatingSystem"] = QString::fromUtf8(buffer) + (systemIs64Bit() ? " 64-bit" : " 32-bit");
}

void GetMemoryInfo(SystemValueMap& map) {
    struct sysinfo si {};
    // If sysinfo fails or reports no RAM, the map is left unchanged.
    if (::sysinfo(&si) != 0) return;
    const quint64 unit = si.mem_unit ? si.mem_unit : 1;
    const quint64 total = quint64(si.totalram) * unit;
    if (total == 0) return;
    const QString meminfo = readTextFile("/proc/meminfo");
    const qint64 available = kilobyteField(meminfo, "MemAvailable");
    // MemAvailable is preferred. Without it, free plus buffer RAM, scaled by mem_unit, is used.
    const quint64 availPhys = available >= 0 ? quint64(available) : quint64(si.freeram + si.bufferram) * unit;
    const quint64 totalSwap = quint64(si.totalswap) * unit;
    const quint64 freeSwap = quint64(si.freeswap) * unit;
    const quint64 totalVirtual = userAddressSpace();
    const qint64 used = kilobyteField(readTextFile("/proc/self/status"), "VmSize");
    // This process's VmSize is subtracted from the address-space size; it gives 0 when VmSize is
    // missing or not smaller.
    const quint64 availVirtual = used >= 0 && quint64(used) < totalVirtual ? totalVirtual - quint64(used) : 0;

    // For example, 16 GiB total with 4 GiB available gives 75. qMin keeps availPhys above total
    // from wrapping the subtraction.
    map["MemoryLoad"] = QString::number((total - qMin(availPhys, total)) * 100 / total);
    map["TotalPhys"] = QString::number(total);
    map["AvailPhys"] = QString::number(availPhys);
    // Page-file figures are physical memory plus swap.
    map["TotalPageFile"] = QString::number(total + totalSwap);
    map["AvailPageFile"] = QString::number(availPhys + freeSwap);
    map["TotalVirtual"] = QString::number(totalVirtual);
    map["AvailVirtual"] = QString::number(availVirtual);
}

void SetCpuFrequency(SystemValueMap& map) { map["CpuFrequency"] = SysInfoFormat::CpuFrequencyText(tscTicksOverOneSecond()); }

QString GetCpuNameText() { return SysInfoFormat::CpuNameTextFromCpuInfo(readTextFile("/proc/cpuinfo")); }

QString GetTotalMemoryText() {
    struct sysinfo si {};
    // A sysinfo failure reads as "0GB".
    if (::sysinfo(&si) != 0) return QStringLiteral("0GB");
    return SysInfoFormat::TotalMemoryText(quint64(si.totalram) * (si.mem_unit ? si.mem_unit : 1));
}

// Appends the name to the NUL-terminated text already in buffer. It tries /etc/os-release, then
// /usr/lib/os-release, then the kernel's sysname.
void GetOSNameText(char* buffer, size_t bufferSize) {
    if (!buffer || bufferSize == 0) return;
    QString name = SysInfoFormat::OsNameFromOsRelease(readTextFile("/etc/os-release"));
    if (name.isEmpty()) name = SysInfoFormat::OsNameFromOsRelease(readTextFile("/usr/lib/os-release"));
    if (name.isEmpty()) {
        struct utsname u {};
        if (::uname(&u) == 0) name = QString::fromLatin1(u.sysname);
    }
    const size_t used = strnlen(buffer, bufferSize);
    // A buffer that is already full, or holds only room for the terminator, is left as it is.
    if (used >= bufferSize - 1) return;
    QByteArray text = name.toUtf8();
    const size_t room = bufferSize - 1 - used;
    if (size_t(text.size()) > room) {
        int cut = int(room);
        while (cut > 0 && (uchar(text[cut]) & 0xC0) == 0x80) --cut;  // keep whole characters
        text.truncate(cut);
    }
    std::memcpy(buffer + used, text.constData(), size_t(text.size()));
    buffer[used + size_t(text.size())] = '\0';
}

QString GetOSVersionText() {
    struct utsname u {};
    if (::uname(&u) != 0) return QString();
    // This is the kernel release's major.minor, not the distribution's version.
    return SysInfoFormat::VersionFromKernelRelease(QString::fromLatin1(u.release));
}

// True only for a 32-bit build whose machine name reports a 64-bit system.
bool IsWow64() { return sizeof(void*) == 4 && systemIs64Bit(); }
