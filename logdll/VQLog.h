#pragma once
// The client's log library: levelled lines appended to per-module files.
//
// Levels: 0 debug, 1 notice, 2 warning, 3 fatal, 4 key information.
// The threshold and whether each module gets its own file come from
// <executable dir>/set/config.ini ([Config] LogLevel, LogDifferent).

#include <string>

#if defined(VQLOG_BUILDING)
#define VQLOG_API __attribute__((visibility("default")))
#else
#define VQLOG_API
#endif

VQLOG_API void LogInit(std::wstring dir);
VQLOG_API void VQ_LOG(const std::wstring& module, int level, const std::string& tag, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
