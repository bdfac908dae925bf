/*
 * Reads the log settings from INI-style text. ReadVQLogIniValue scans lines for one key inside one
 * section. ParseVQLogConfig reads a bounded prefix of the stream and asks that reader for LogLevel
 * and LogDifferent.
 */
#include "logdll/VQLogConfig.h"

#include <sstream>
#include <strings.h>

namespace {

// A settings file larger than this is read only up to here.
constexpr std::streamsize kMaxConfigBytes = 65536;

// Strips spaces, tabs and carriage returns at both ends, so lines with CRLF endings parse like
// plain ones.
std::string trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return s.substr(b, e - b);
}

// Whole-string comparison: a name holding a zero byte matches nothing.
bool equalsNoCase(const std::string& a, const char* b) {
    return a.find('\0') == std::string::npos && strcasecmp(a.c_str(), b) == 0;
}

}  // namespace

std::string ReadVQLogIniValue(std::istream& in, const char* section, const char* key, size_t maxLen) {
    std::string line;
    bool inSection = false;
    while (std::getline(in, line)) {
        std::string t = trim(line);
        if (t.empty() || t[0] == ';') continue;
        if (t[0] == '[') {
            size_t close = t.find(']');
            // A header line without a closing bracket ends any current section.
            inSection = close != std::string::npos && equalsNoCase(trim(t.substr(1, close - 1)), section);
            continue;
        }
        if (!inSection) continue;
        size_t eq = t.find('=');
        if (eq == std::string::npos) continue;
        if (!equalsNoCase(trim(t.substr(0, eq)), key)) continue;
        std::string v = trim(t.substr(eq + 1));
        // Quotes are removed only when both ends carry the same kind; a value such as "abc' stays
        // as it is.
        if (v.size() >= 2 && ((v.front() == '"' && v.back() == '"') || (v.front() == '\'' && v.back() == '\'')))
            v = v.substr(1, v.size() - 2);
        if (v.size() > maxLen) v.resize(maxLen);
        return v;
    }
    return {};
}

VQLogConfig ParseVQLogConfig(std::istream& in) {
    std::string text(static_cast<size_t>(kMaxConfigBytes), '\0');
    in.read(&text[0], kMaxConfigBytes);
    // gcount gives how much was really read, so a short or missing file yields a shorter or empty
    // text.
    text.resize(static_cast<size_t>(in.gcount()));

    VQLogConfig config;
    // Each lookup gets its own stream, because ReadVQLogIniValue consumes the one it is given.
    std::istringstream levelText(text);
    const std::string level = ReadVQLogIniValue(levelText, "Config", "LogLevel", 259);
    static const char* const words[] = {"debug", "notice", "waring", "fatal", "keyinfo"};
    // The value match is exact and case-sensitive: "notice" gives threshold 1, while "Notice"
    // leaves -1.
    for (int i = 0; i < 5; ++i)
        if (level == words[i]) config.threshold = i;
    std::istringstream differentText(text);
    config.perModule = ReadVQLogIniValue(differentText, "Config", "LogDifferent", 259) == "1";
    return config;
}
