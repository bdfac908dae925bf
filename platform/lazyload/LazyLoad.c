/*
 * Resolves one function of a lazily opened shared library on demand: the first call for a library
 * opens it and caches the handle, each call looks the name up under one lock and returns it, and
 * any failure ends the process.
 */
#include "platform/lazyload/LazyLoad.h"

#include <dlfcn.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>

static pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;
static void* g_handles[32];

void* omd_lazy_resolve(int lib, long index) {
    if (lib < 0 || lib >= kOmdLazyLibraryCount || lib >= 32) abort();
    const struct OmdLazyLibrary* library = &kOmdLazyLibraries[lib];
    if (index < 0 || index >= library->count) abort();
    pthread_mutex_lock(&g_lock);
    if (!g_handles[lib]) {
        g_handles[lib] = dlopen(library->soname, RTLD_NOW | RTLD_LOCAL);
        if (!g_handles[lib]) {
            fprintf(stderr, "cannot open %s: %s\n", library->soname, dlerror());
            abort();
        }
    }
    const char* name = library->names + library->name_at[index];
    void* function = dlsym(g_handles[lib], name);
    if (!function) {
        fprintf(stderr, "%s has no %s\n", library->soname, name);
        abort();
    }
    /* The release store publishes the address to stubs that read the table without taking the
       lock. */
    __atomic_store_n(&library->table[index], function, __ATOMIC_RELEASE);
    pthread_mutex_unlock(&g_lock);
    return function;
}
