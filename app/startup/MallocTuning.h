#pragma once
// The process's allocator settings for the camera engine's threads; called first thing in main.
//
// The engine's receive threads end and start again with every reconnect (six per TNP session,
// four per TUTK session) and each handles frames and buffers of up to 2 MiB. glibc would give
// such threads arenas of their own (up to eight per core) whose freed memory stays with the
// process, and would raise its mmap threshold after the first large buffer is freed, so that
// later large buffers come from those arenas too: resident memory then climbs with every
// reconnect. A few arenas serve the client's dozen busy threads, and buffers of 1 MiB and more
// are mapped and given back when freed, unless the heap has a free block that size (which is
// why the receive threads' buffers take pages of their own, pbase::PageBuffer). What a camera's
// disconnect frees inside the heap is given back there (pbase::releaseFreeHeapPages).
void TuneMallocForCameraThreads();
