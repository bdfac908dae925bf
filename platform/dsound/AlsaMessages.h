#pragma once
// ALSA's own error messages ("ALSA lib pcm.c:...: Unknown PCM default" and the like, written
// when the sound library opens its ALSA output on a machine without a sound card) go to the
// program's "sound.log" instead of the terminal.
//
// Any thread; call it before the audio subsystem starts. The first call opens the machine's ALSA
// library and installs the handler (the library stays open for the process's life, so the audio
// subsystem's own opening of it gets the same copy with the handler in place); later calls do
// nothing. Returns whether the handler is in place (false where ALSA is not installed).

namespace dsound {

bool RouteAlsaMessagesToLog();

}  // namespace dsound
