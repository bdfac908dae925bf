// A program that installs the crash reporter (by linking it) and then fails the way its
// first argument says.
#include "app/crash/ExceptionReporter.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

volatile int* g_null = nullptr;
volatile int g_zero = 0;
volatile bool g_stopRecursion = false;  // never set: the recursion runs until the stack ends

__attribute__((noinline)) int Recurse(int n) {
    volatile char buf[1024];
    buf[n % 1024] = static_cast<char>(n);
    if (g_stopRecursion) return n;
    return Recurse(n + 1) + buf[(n * 7) % 1024];  // not a tail call
}

void Fault(const char* how) {
    if (!strcmp(how, "segv")) *g_null = 1;
    if (!strcmp(how, "abort")) abort();
    if (!strcmp(how, "fpe")) g_zero = 10 / g_zero;
    if (!strcmp(how, "ill")) __builtin_trap();
    if (!strcmp(how, "overflow")) Recurse(0);
    if (!strcmp(how, "trap")) {
#if defined(__x86_64__) || defined(__i386__)
        asm volatile("int3");
#else
        raise(SIGTRAP);
#endif
    }
}

}  // namespace

int main(int argc, char** argv) {
    CExceptionReporter::SetExceptionFlags(0x17810);
    CExceptionReporter::SetMiniDumpType(1);
    if (argc < 2) return 2;
    if (!strcmp(argv[1], "thread-segv")) {
        std::thread t([] { Fault("segv"); });
        t.join();
        return 0;
    }
    Fault(argv[1]);
    return 0;
}
