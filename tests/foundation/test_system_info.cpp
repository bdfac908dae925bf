// System information: the formatting rules on fixed figures, and the live values' shapes.
#include "app/sysinfo/SystemInfo.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <cstring>
#include <sys/utsname.h>

namespace {

using namespace SysInfoFormat;

// A total rounds half up to whole GiB: 15.5 GiB becomes 16GB and 15.4 GiB becomes 15GB, while gib
// / 2 - 1 lies just below one half and gives 0GB.
TEST(SystemInfoFormat, TotalMemoryRoundsToNearestGiB) {
    const quint64 gib = quint64(1) << 30;
    const struct {
        quint64 bytes;
        const char* text;
    } table[] = {
        {17179869184ULL, "16GB"},             // 16 GiB
        {gib * 31 / 2, "16GB"},               // 15.5 GiB
        {gib * 154 / 10, "15GB"},             // 15.4 GiB
        {gib / 2 - 1, "0GB"}, {0, "0GB"}, {gib * 1024, "1024GB"},
    };
    // Each row's byte count is printed on a failure, so a failing row can be found in the table.
    for (const auto& row : table) EXPECT_EQ(TotalMemoryText(row.bytes), row.text) << row.bytes;
}

// Hertz are shown as GHz with two decimals that are cut, not rounded (2999999999 gives 2.99), and
// the text ends with a newline.
TEST(SystemInfoFormat, CpuFrequency) {
    EXPECT_EQ(CpuFrequencyText(3050000000ULL), "3.05 GHz\n");
    EXPECT_EQ(CpuFrequencyText(2999999999ULL), "2.99 GHz\n");
    EXPECT_EQ(CpuFrequencyText(800000000ULL), "0.80 GHz\n");
    EXPECT_EQ(CpuFrequencyText(0), "0.00 GHz\n");
}

// The machine name picks the text: x86_64 gives the same text whatever vendor figure is passed,
// i686 names the vendor figure, and ARM names give an empty text.
TEST(SystemInfoFormat, Architecture) {
    EXPECT_EQ(ArchitectureText(ArchitectureCodeOf("x86_64"), 6), "AMD, 64 bits\n");  // whatever the maker
    EXPECT_EQ(ArchitectureText(ArchitectureCodeOf("i686"), 6), "Intel x86, CPU vendor is 6");
    EXPECT_EQ(ArchitectureText(ArchitectureCodeOf("ia64"), 0), "Intel Itanium-based, 64 bits");
    EXPECT_EQ(ArchitectureText(ArchitectureCodeOf("weird"), 0), "UNKNOWN\n");
    EXPECT_EQ(ArchitectureText(ArchitectureCodeOf("aarch64"), 0), "");
    EXPECT_EQ(ArchitectureText(ArchitectureCodeOf("armv7l"), 0), "");
}

// Every block of eight identical processor blocks is counted, and the first model name follows the
// count.
TEST(SystemInfoFormat, CpuNameFromCpuInfo) {
    QString cpuinfo;
    for (int i = 0; i < 8; ++i)
        cpuinfo += QString("processor\t: %1\nvendor_id\t: GenuineIntel\ncpu family\t: 6\n"
                           "model name\t: Intel(R) Core(TM) i7-8550U CPU @ 1.80GHz\nflags\t\t: fpu vme\n\n")
                       .arg(i);
    EXPECT_EQ(CpuNameTextFromCpuInfo(cpuinfo), "8 * Intel(R) Core(TM) i7-8550U CPU @ 1.80GHz");
    // An empty text still yields the count and separator; a block with no model name counts as one
    // processor with nothing after.
    EXPECT_EQ(CpuNameTextFromCpuInfo(""), "0 * ");
    EXPECT_EQ(CpuNameTextFromCpuInfo("processor : 0\nBogoMIPS : 48.00\n"), "1 * ");  // no name given
}

// PRETTY_NAME is taken whole; without it NAME and VERSION are joined by a space, with single or
// double quotes stripped, escaped quotes undone and comment lines skipped.
TEST(SystemInfoFormat, OsNameFromOsRelease) {
    EXPECT_EQ(OsNameFromOsRelease("PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\n"),
              "Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(OsNameFromOsRelease("# comment\nNAME=Fedora\nVERSION='39 (Workstation)'\n"), "Fedora 39 (Workstation)");
    EXPECT_EQ(OsNameFromOsRelease("PRETTY_NAME=\"A \\\"quoted\\\" name\"\n"), "A \"quoted\" name");
    EXPECT_EQ(OsNameFromOsRelease("NAME=Alpine\n"), "Alpine");
    EXPECT_EQ(OsNameFromOsRelease("garbage without equals\n=\n"), "");
}

// Only the first two dot-separated numbers of the release are kept; a release with no dotted
// numbers gives an empty text.
TEST(SystemInfoFormat, KernelVersion) {
    EXPECT_EQ(VersionFromKernelRelease("6.1.0-18-amd64"), "6.1");
    EXPECT_EQ(VersionFromKernelRelease("5.15.133.1-microsoft-standard-WSL2"), "5.15");
    EXPECT_EQ(VersionFromKernelRelease("10.0"), "10.0");
    EXPECT_EQ(VersionFromKernelRelease("junk"), "");
}

TEST(SystemInfoLive, ProcessorAndOperatingSystem) {
    SystemValueMap map;
    GetProcessorInfo(map);
    GetOperatingSystemInfo(map);
    // These keys must hold positive numbers that parse, not just be present.
    for (const char* key : {"PageSize", "ActiveProcessorMask", "NumberOfProcessors"}) {
        bool ok = false;
        EXPECT_GT(map.value(key).toULongLong(&ok), 0u) << key;
        EXPECT_TRUE(ok) << key;
    }
    struct utsname u {};
    ASSERT_EQ(uname(&u), 0);
    // The machine reported by uname decides whether the 64-bit checks apply.
    if (std::strcmp(u.machine, "x86_64") == 0) {
        EXPECT_EQ(map.value("ProcessorArchitecture"), "AMD, 64 bits\n");
        EXPECT_TRUE(map.value("OperatingSystem").endsWith(" 64-bit")) << map.value("OperatingSystem").toStdString();
        EXPECT_FALSE(IsWow64());
    }
    // The system name must hold more than the " 64-bit" suffix alone.
    EXPECT_GT(map.value("OperatingSystem").size(), QString(" 64-bit").size());

    EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d+$").match(GetOSVersionText()).hasMatch()) << GetOSVersionText().toStdString();
    EXPECT_TRUE(QRegularExpression("^[1-9]\\d* \\* ").match(GetCpuNameText()).hasMatch()) << GetCpuNameText().toStdString();
}

TEST(SystemInfoLive, Memory) {
    SystemValueMap map;
    GetMemoryInfo(map);
    // The memory figures are exactly seven entries, checked against each other below.
    ASSERT_EQ(map.size(), 7);
    const quint64 total = map.value("TotalPhys").toULongLong();
    EXPECT_GT(total, 0u);
    EXPECT_LE(map.value("AvailPhys").toULongLong(), total);
    EXPECT_LE(map.value("MemoryLoad").toInt(), 100);
    EXPECT_GE(map.value("TotalPageFile").toULongLong(), total);
    EXPECT_LE(map.value("AvailVirtual").toULongLong(), map.value("TotalVirtual").toULongLong());
    // The live total is formatted by the same rule tested above.
    EXPECT_EQ(GetTotalMemoryText(), TotalMemoryText(total));
}

TEST(SystemInfoLive, OsNameAppendsWithinTheBuffer) {
    char buffer[1048] = "prefix ";
    // The name is appended after the text already in the buffer, so the prefix must survive.
    GetOSNameText(buffer, sizeof buffer);
    EXPECT_EQ(std::strncmp(buffer, "prefix ", 7), 0);
    EXPECT_GT(std::strlen(buffer), 7u);

    char small[12];
    std::memset(small, 'x', sizeof small);
    small[0] = '\0';
    // Only eight bytes are offered in a twelve-byte buffer: the result fits in seven characters
    // plus its terminator.
    GetOSNameText(small, 8);
    EXPECT_LE(std::strlen(small), 7u);
    EXPECT_EQ(small[8], 'x');  // nothing written past the given size

    char full[4] = "abc";
    // A buffer already full leaves no room, so its text stays as it was.
    GetOSNameText(full, sizeof full);
    EXPECT_STREQ(full, "abc");
}

}  // namespace

namespace {
TEST(SystemInfoLive, CpuFrequencyOverOneSecond) {
    SystemValueMap map;
    // The frequency must have the formatter's shape: whole GHz, a point, two digits and a newline.
    SetCpuFrequency(map);
    EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d\\d GHz\\n$").match(map.value("CpuFrequency")).hasMatch())
        << map.value("CpuFrequency").toStdString();
}
}  // namespace
