#pragma once
// The data and temporary folders of a fuzz target: <working folder>/<name>_data and _tmp, for
// LLVMFuzzerInitialize. The stores write through a temporary file and flush it to the disk, which
// would hold a target to a few dozen runs a second: where /dev/shm (memory) exists, both folders
// are links to fresh folders there, removed again when the target ends (a link left by an
// earlier run that ended on a finding is replaced, and its folder removed).
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <stdlib.h>
#include <unistd.h>

namespace omdtest {

namespace fuzzdataroot {

inline std::string& Made(int i) {
    static std::string made[2];
    return made[i];
}

inline void RemoveMade() {
    std::error_code ignored;
    for (int i = 0; i < 2; ++i)
        if (!Made(i).empty()) std::filesystem::remove_all(Made(i), ignored);
}

// <cwd>/<leaf>: a link to a new folder in /dev/shm when it can be made, else a plain folder.
inline std::string LinkedFolder(const std::string& cwd, const std::string& leaf, int slot) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path link = fs::path(cwd) / leaf;
    if (fs::is_symlink(link, ec)) {
        const fs::path old = fs::read_symlink(link, ec);
        if (!ec && old.string().rfind("/dev/shm/omd_fuzz_", 0) == 0) fs::remove_all(old, ec);
        fs::remove(link, ec);
    }
    if (!fs::exists(link, ec) && fs::is_directory("/dev/shm", ec)) {
        std::string pattern = "/dev/shm/omd_fuzz_" + leaf + "_XXXXXX";
        if (char* made = ::mkdtemp(pattern.data())) {
            fs::create_directory_symlink(made, link, ec);
            if (!ec) {
                Made(slot) = made;
                return link.string();
            }
            fs::remove_all(made, ec);
        }
    }
    fs::create_directories(link, ec);
    return link.string();
}

}  // namespace fuzzdataroot

inline void UseFuzzDataRoot(const std::string& name) {
    char cwd[4096];
    if (!::getcwd(cwd, sizeof cwd)) return;
    ::setenv("XDG_DATA_HOME", fuzzdataroot::LinkedFolder(cwd, name + "_data", 0).c_str(), 1);
    ::setenv("TMPDIR", fuzzdataroot::LinkedFolder(cwd, name + "_tmp", 1).c_str(), 1);
    std::atexit(fuzzdataroot::RemoveMade);
}

}  // namespace omdtest
