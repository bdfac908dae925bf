#pragma once
// A measuring hook of the media player for benchmarks and diagnostics: after each picture shown,
// the probe gets the picture's time, the sound clock (NaN without sound, without value, or while
// the device plays silence: before the sound starts, after its end, on an underrun) and the
// master clock, in seconds of the media. Called on the player's event-loop thread; null removes it.

namespace pbase {
namespace player {

using SyncProbe = void (*)(double picturePts, double audioClock, double masterClock);
void setSyncProbe(SyncProbe probe);

}  // namespace player
}  // namespace pbase
