#pragma once
// The media player's clock and its measuring hooks for tests, benchmarks and diagnostics.

namespace pbase {
namespace player {

// The clock of every player's timing, in seconds of a monotonic clock: the three playback clocks,
// the picture timing and the sound clock's updates read it. The real clock (FFmpeg's
// av_gettime_relative) is installed by default; a test installs a clock it moves itself, before
// a player opens and until it has closed, and null puts the real clock back. The threads' waits
// and the wait for the sound device keep to real time. Read on every player thread.
using PlayerClock = double (*)();
void setPlayerClock(PlayerClock clock);

// After each picture shown, the probe gets the picture's time, the sound clock (NaN without
// sound, without value, or while the device plays silence: before the sound starts, after its
// end, on an underrun) and the master clock, in seconds of the media. Called on the player's
// event-loop thread; null removes it.
using SyncProbe = void (*)(double picturePts, double audioClock, double masterClock);
void setSyncProbe(SyncProbe probe);

// After each picture decoded, the probe gets its time in seconds of the media, whether it was
// dropped before conversion because the master clock had passed it (false: it has been queued
// in the picture ring to be shown), and whether the decoder was decoding key pictures only
// because it could not give every picture in time at the playback rate. Called on the player's
// video thread; null removes it.
using DecodeProbe = void (*)(double picturePts, bool droppedLate, bool keyPicturesOnly);
void setDecodeProbe(DecodeProbe probe);

}  // namespace player
}  // namespace pbase
