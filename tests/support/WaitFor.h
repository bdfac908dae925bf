#pragma once
// Runs the Qt event loop (posted events and deferred deletes included) until a condition
// holds or the time is up; true when it held. The generous default leaves room for the
// sanitizer builds and a loaded machine: a wait that succeeds returns at once. In the sanitizer
// trees every wait is stretched by OMD_TEST_WAIT_SCALE.
#include <functional>

namespace omdtest {

bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 30000);

// Looks at a condition every 2 ms, without running the event loop, until it holds or the time is
// up; true when it held. For tests of threads and processes that report nothing to the event
// loop (a simulator's log, an engine's counters). Stretched like WaitFor.
bool PollUntil(const std::function<bool()>& condition, int timeoutMs = 30000);

// A time limit of a test's own wait (a process's exit, a socket), stretched like WaitFor's.
int ScaledTimeout(int timeoutMs);

// Runs the event loop for about ms milliseconds. Only for a test that checks that nothing
// happens in a time (say so where it is called); to let work finish, wait for its sign.
void Pump(int ms);

// Lets what is already queued run (queued signals and calls, deferred deletes, zero-time timers,
// the events those post in turn), without waiting for time to pass.
void Settle();

// For tests whose data are "today's": waits (running the event loop) until the clock is at least
// afterSeconds past midnight and at least beforeSeconds before the next one, so that data placed
// a little before now lie on one day and the day does not change under the test. Answers false
// when that did not come in time. Returns at once on most of the day.
bool WaitClearOfMidnight(int afterSeconds, int beforeSeconds);

}  // namespace omdtest
