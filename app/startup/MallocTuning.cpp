/*
 * Limits glibc to four arenas and maps allocations from 1 MiB.
 */
#include "app/startup/MallocTuning.h"

#include <malloc.h>

void TuneMallocForCameraThreads() {
    mallopt(M_ARENA_MAX, 4);
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
}
