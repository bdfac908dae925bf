#pragma once
// How the log library reads <executable dir>/set/config.ini. Inside the library only (not
// exported); the fuzz tests build the reader in.
//
// [Config] LogLevel: "debug", "notice", "waring", "fatal" or "keyinfo" sets the threshold
// (0..4); anything else gives -1 (the threshold stays as it was). LogDifferent "1": one file
// per module.
// Section and key names ignore case; values are trimmed, may be quoted, and are cut at 259
// characters; lines starting with ';' are comments. The first matching line counts.
#include <istream>
#include <string>

struct VQLogConfig {
    int threshold = -1;
    bool perModule = false;
};

VQLogConfig ParseVQLogConfig(std::istream& in);
// The value of key in section, as the profile-string reader gives it; empty when there is none.
std::string ReadVQLogIniValue(std::istream& in, const char* section, const char* key, size_t maxLen);
