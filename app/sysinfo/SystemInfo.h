#pragma once
// The machine described in text: the feedback upload's system-value map, the processor and
// memory figures of the launch analytics, and the operating system's name and version for
// sign-in requests, request headers and analytics. Numbers are decimal without separators.
//
// Linux sources: sysconf, sched_getaffinity and uname (processor entries), /etc/os-release
// (operating-system name), sysinfo and /proc/meminfo (memory), /proc/cpuinfo (processor name
// and count), /proc/self/status and the address-space limit (process address space), the
// time-stamp counter (clock). GetOSVersionText is the one source of the version number: the
// kernel's major and minor release numbers.

#include <QMap>
#include <QString>
#include <QtGlobal>

using SystemValueMap = QMap<QString, QString>;

// "PageSize", "ActiveProcessorMask", "NumberOfProcessors", "ProcessorArchitecture".
void GetSystemInfoMap(SystemValueMap& map);
void GetProcessorInfo(SystemValueMap& map);  // same as GetSystemInfoMap
// "OperatingSystem": the operating-system name + " 64-bit" or " 32-bit" by the system's word size.
void GetOperatingSystemInfo(SystemValueMap& map);
// "MemoryLoad", "TotalPhys", "AvailPhys", "TotalPageFile", "AvailPageFile", "TotalVirtual",
// "AvailVirtual"; nothing when the memory query fails.
void GetMemoryInfo(SystemValueMap& map);
// "CpuFrequency", e.g. "3.05 GHz\n". Blocks its caller for one second.
void SetCpuFrequency(SystemValueMap& map);

// "<logical processors> * <processor name>", e.g. "8 * Intel(R) Core(TM) i7-8550U CPU @ 1.80GHz".
QString GetCpuNameText();
// Total physical memory in GiB rounded to the nearest whole number, e.g. "16GB"; "0GB" on failure.
QString GetTotalMemoryText();
// Appends the operating-system name (os-release PRETTY_NAME, e.g. "Debian GNU/Linux 12
// (bookworm)") to the zero-terminated text in buffer, never writing past bufferSize bytes
// (callers pass zeroed buffers of 1024 or 1048 bytes).
void GetOSNameText(char* buffer, size_t bufferSize = 1024);
// "<major>.<minor>" of the running kernel, e.g. "6.1".
QString GetOSVersionText();
// True when this 32-bit process runs on a 64-bit system.
bool IsWow64();

// The formatting rules on their own, for callers with figures of their own and for tests.
namespace SysInfoFormat {
enum ArchitectureCode { kArchX86 = 0, kArchIa64 = 6, kArchX64 = 9, kArchArm64 = 12, kArchUnknown = 0xFFFF };
// Architecture code of a uname machine name ("x86_64" -> 9, "i686" -> 0, "aarch64" -> 12, ...).
int ArchitectureCodeOf(const QString& machine);
// "Intel x86, CPU vendor is <level>", "Intel Itanium-based, 64 bits", "AMD, 64 bits\n",
// "UNKNOWN\n", or empty for any other code.
QString ArchitectureText(int code, int processorLevel);
QString TotalMemoryText(quint64 totalBytes);
// Ticks counted over one second as "<GHz>.<hundredths> GHz\n".
QString CpuFrequencyText(quint64 ticksPerSecond);
// "<count> * <name>" from the text of /proc/cpuinfo.
QString CpuNameTextFromCpuInfo(const QString& cpuinfo);
// The name from the text of an os-release file: PRETTY_NAME, else NAME and VERSION, else NAME,
// else empty (GetOSNameText then falls back to the kernel's name, "Linux").
QString OsNameFromOsRelease(const QString& osRelease);
// "<major>.<minor>" from a kernel release text such as "6.1.0-18-amd64"; empty when unreadable.
QString VersionFromKernelRelease(const QString& release);
}  // namespace SysInfoFormat
