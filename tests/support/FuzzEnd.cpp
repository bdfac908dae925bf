#include "tests/support/FuzzEnd.h"

#include <cstdlib>
#include <vector>

namespace omdtest {

namespace {

std::vector<std::function<void()>>& Ends() {
    static auto* ends = new std::vector<std::function<void()>>;  // never destroyed: exit() reads it
    return *ends;
}

}  // namespace

void AtFuzzEnd(std::function<void()> end) { Ends().push_back(std::move(end)); }

}  // namespace omdtest

// The fuzz targets link with -Wl,--wrap=exit: libFuzzer's calls of exit() come here. The ends
// run once, in the thread that exits (libFuzzer's main thread); an exit from one of them goes
// straight on.
extern "C" [[noreturn]] void __real_exit(int status);

extern "C" [[noreturn]] void __wrap_exit(int status) {
    static bool ending = false;
    if (!ending) {
        ending = true;
        std::vector<std::function<void()>>& ends = omdtest::Ends();
        while (!ends.empty()) {
            const std::function<void()> end = std::move(ends.back());
            ends.pop_back();
            end();
        }
    }
    __real_exit(status);
}
