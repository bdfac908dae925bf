#include "platform/dsound/AlsaMessages.h"

#include "logdll/VQLog.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace dsound {

namespace {

// ALSA's public error-handler type (alsa/error.h): where the message was raised, the error
// number (0 or a negative errno) and a printf format.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int err, const char* fmt, ...);
using SetAlsaErrorHandler = int (*)(AlsaErrorHandler);
using AlsaStrerror = const char* (*)(int);

AlsaStrerror g_strerror = nullptr;

void LogAlsaMessage(const char* file, int line, const char* function, int err, const char* fmt, ...) {
    char message[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(message, sizeof message, fmt ? fmt : "", args);
    va_end(args);
    const char* reason = err && g_strerror ? g_strerror(err) : nullptr;
    VQ_LOG(L"sound.log", 2, "ALSA", "%s:%d:(%s) %s%s%s", file ? file : "?", line, function ? function : "?", message,
           reason ? ": " : "", reason ? reason : "");
}

bool Install() {
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!alsa) return false;
    auto set = reinterpret_cast<SetAlsaErrorHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
    if (!set) {
        dlclose(alsa);
        return false;
    }
    g_strerror = reinterpret_cast<AlsaStrerror>(dlsym(alsa, "snd_strerror"));
    // Left open on purpose: closing it could unload the library with our handler set.
    return set(&LogAlsaMessage) == 0;
}

}  // namespace

bool RouteAlsaMessagesToLog() {
    static std::once_flag once;
    static bool installed = false;
    std::call_once(once, [] { installed = Install(); });
    return installed;
}

}  // namespace dsound
