#pragma once
// The HLS media that cloudsim serves with --hls-dir, made by
// tools/cloudsim/hls/make-hls-fixtures.sh (ffmpeg) at the first use in a build
// tree and shared by every later test and run (one folder per script version
// and clip length; concurrent test processes wait for each other).
//
//   std::string dir = HlsFixtureDir();          // empty when it cannot be made
//   CloudSimProcess::Options options;
//   options.extraArgs = {"--hls-dir", dir};
//   CloudSimProcess sim(options);
//   QString url = sim.BaseUrl() + "/hls/restart/index.m3u8";
//   double seconds = HlsPlaylistSeconds(dir, "restart");  // sum of its EXTINF values
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

inline std::string HlsFixtureScript() {
    const char* source = std::getenv("OMD_SOURCE_DIR");
#ifdef OMD_SOURCE_DIR
    if (!source) source = OMD_SOURCE_DIR;
#endif
    return std::string(source ? source : ".") + "/tools/cloudsim/hls/make-hls-fixtures.sh";
}

// seconds: the length of one clip (see the script).
inline std::string HlsFixtureDir(int seconds = 6) {
    namespace fs = std::filesystem;
    const std::string script = HlsFixtureScript();
    std::ifstream in(script);
    if (!in) return std::string();
    std::ostringstream text;
    text << in.rdbuf();
    const char* binary = std::getenv("OMD_BINARY_DIR");
    const std::string root = std::string(binary ? binary : "/tmp") + "/test-fixtures";
    std::error_code ignored;
    fs::create_directories(root, ignored);
    const std::string dir = root + "/hls-" + std::to_string(seconds) + "s-" +
                            std::to_string(std::hash<std::string>()(text.str()) & 0xffffffffu);
    const std::string lockPath = dir + ".lock";
    int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0) return std::string();
    ::flock(lock, LOCK_EX);
    // Made in place (playlists hold absolute file: URLs); ".complete" marks a finished folder.
    const std::string complete = dir + "/.complete";
    if (!fs::exists(complete)) {
        fs::remove_all(dir, ignored);
        const std::string command = "'" + script + "' '" + dir + "' " + std::to_string(seconds);
        if (std::system(command.c_str()) == 0) std::ofstream(complete) << "ok\n";
    }
    const bool ok = fs::exists(complete);
    ::flock(lock, LOCK_UN);
    ::close(lock);
    return ok ? dir : std::string();
}

// The sum of the EXTINF durations of <dir>/<name>/index.m3u8, in seconds; -1 when unknown.
inline double HlsPlaylistSeconds(const std::string& dir, const std::string& name) {
    std::ifstream in(dir + "/" + name + "/duration.txt");
    double seconds = -1;
    if (!(in >> seconds)) return -1;
    return seconds;
}
