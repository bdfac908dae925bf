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
// ALSA's handler of the calling thread for the moment (alsa/error.h), which its own default
// handler gives each message to first: ALSA sets one that drops messages while it tries
// configurations that may well fail (listing the devices, every few seconds while the audio
// subsystem runs).
using AlsaLocalHandler = void (*)(const char* file, int line, const char* function, int err, const char* fmt,
                                  va_list args);
using SetAlsaLocalHandler = AlsaLocalHandler (*)(AlsaLocalHandler);
using AlsaStrerror = const char* (*)(int);

AlsaStrerror g_strerror = nullptr;
SetAlsaLocalHandler g_setLocal = nullptr;

void LogAlsaMessage(const char* file, int line, const char* function, int err, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    if (g_setLocal) {
        // As ALSA's default handler does: the thread's handler for the moment takes the message.
        const AlsaLocalHandler local = g_setLocal(nullptr);
        g_setLocal(local);
        if (local) {
            local(file, line, function, err, fmt, args);
            va_end(args);
            return;
        }
    }
    char message[512];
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
    g_setLocal = reinterpret_cast<SetAlsaLocalHandler>(dlsym(alsa, "snd_lib_error_set_local"));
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
