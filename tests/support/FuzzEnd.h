#pragma once
// The end of a fuzz run. A run that found nothing ends in libFuzzer's exit() (after
// -max_total_time or -runs) with what the harness made still there: its application, its logic's
// timers and requests, the threads of Qt's network access. exit() then runs the exit handlers and
// destroys the static objects, Qt's among them, while those threads may still use them. A harness
// that starts threads, requests or an application hands AtFuzzEnd what ends them; the fuzz
// targets are linked with exit() wrapped (FuzzEnd.cpp), so that it runs first in exit(), before
// any exit handler or static object goes. The last handed runs first. Main thread only.
#include <functional>

namespace omdtest {

void AtFuzzEnd(std::function<void()> end);

}  // namespace omdtest
