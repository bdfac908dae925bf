// ALSA's messages about a missing sound card reach the sound log, never the terminal.
//
// Its own program: the audio subsystem and ALSA's handler are set up once a process.

#include "logdll/VQLog.h"
#include "platform/dsound/AlsaMessages.h"
#include "platform/dsound/DSound.h"
#include "tests/support/CapturedOutput.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(AlsaMessages, AMachineWithoutASoundCardWritesToTheSoundLogNotTheTerminal) {
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!alsa) GTEST_SKIP() << "ALSA is not installed here";
    dlclose(alsa);

    char pattern[] = "/tmp/alsa-messages-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = std::string(pattern) + "/";
    LogInit(std::wstring(dir.begin(), dir.end()));
    // A configuration that knows no device, as on a machine without a sound card: opening the
    // default output makes ALSA complain ("Unknown PCM default").
    const std::string config = dir + "alsa.conf";
    std::ofstream(config) << "# no cards\n";
    setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
    setenv("SDL_AUDIODRIVER", "alsa", 1);

    omdtest::CapturedOutput captured(2, dir + "stderr.txt");
    dsound::WaveFormat format;
    format.channels = 1;
    format.sampleRate = 16000;
    format.bitsPerSample = 16;
    auto output = dsound::SoundBuffer::Create(format, 4096);
    const std::string terminal = captured.Release();

    EXPECT_EQ(output, nullptr) << "an output opened without any device";
    EXPECT_EQ(terminal.find("ALSA lib"), std::string::npos) << terminal;
    const std::string log = ReadAll(dir + "sound.log");
    EXPECT_NE(log.find("Unknown PCM default"), std::string::npos) << "the sound log held:\n" << log;
    EXPECT_TRUE(dsound::RouteAlsaMessagesToLog());

    // What ALSA silences for the moment on a thread (as while it lists the devices, every few
    // seconds while the audio subsystem runs) stays silent; the rest is logged.
    void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr);
    using Local = void (*)(const char*, int, const char*, int, const char*, va_list);
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    auto setLocal = reinterpret_cast<Local (*)(Local)>(dlsym(library, "snd_lib_error_set_local"));
    auto* current = static_cast<Handler*>(dlsym(library, "snd_lib_error"));
    ASSERT_TRUE(setLocal && current && *current);
    static int silenced = 0;
    setLocal([](const char*, int, const char*, int, const char*, va_list) { ++silenced; });
    (*current)("namehint.c", 1, "try_config", 0, "tried %s", "card 7");
    setLocal(nullptr);
    (*current)("pcm.c", 2, "snd_pcm_open", -2, "said %s", "card 8");
    dlclose(library);
    EXPECT_EQ(silenced, 1);
    const std::string after = ReadAll(dir + "sound.log");
    EXPECT_EQ(after.find("card 7"), std::string::npos) << after;
    EXPECT_NE(after.find("pcm.c:2:(snd_pcm_open) said card 8: No such file or directory"), std::string::npos) << after;
}

}  // namespace
