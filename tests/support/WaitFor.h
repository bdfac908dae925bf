#pragma once
// Runs the Qt event loop (posted events and deferred deletes included) until a condition
// holds or the time is up; true when it held. The generous default leaves room for the
// sanitizer builds and a loaded machine: a wait that succeeds returns at once.
#include <functional>

namespace omdtest {

bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 30000);

// Runs the event loop for about ms milliseconds.
void Pump(int ms);

}  // namespace omdtest
