// A preloaded library that makes writes fail for chosen files, as a full or broken disk would.
//
// OMD_FAIL_WRITES_UNDER  a path prefix; files whose path starts with it are affected
//                        (unset or empty: every call goes through unchanged)
// OMD_FAIL_WRITES_CALL   "write" (default): write, writev, pwrite fail with ENOSPC
//                        "fsync": fsync and fdatasync fail with EIO, writes succeed
// The variables are read on every call, so a test can switch the failure on and off.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

static int affected(int fd, const char* call) {
    const char* prefix = getenv("OMD_FAIL_WRITES_UNDER");
    if (!prefix || !*prefix) return 0;
    const char* which = getenv("OMD_FAIL_WRITES_CALL");
    if (strcmp(which && *which ? which : "write", call) != 0) return 0;
    char link[64], path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, sizeof path - 1);
    if (n <= 0) return 0;
    path[n] = 0;
    return strncmp(path, prefix, strlen(prefix)) == 0;
}

#define NEXT(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

ssize_t write(int fd, const void* data, size_t size) {
    if (affected(fd, "write")) {
        errno = ENOSPC;
        return -1;
    }
    return NEXT(write)(fd, data, size);
}

ssize_t writev(int fd, const struct iovec* iov, int count) {
    if (affected(fd, "write")) {
        errno = ENOSPC;
        return -1;
    }
    return NEXT(writev)(fd, iov, count);
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
    if (affected(fd, "write")) {
        errno = ENOSPC;
        return -1;
    }
    return NEXT(pwrite)(fd, data, size, offset);
}

int fsync(int fd) {
    if (affected(fd, "fsync")) {
        errno = EIO;
        return -1;
    }
    return NEXT(fsync)(fd);
}

int fdatasync(int fd) {
    if (affected(fd, "fsync")) {
        errno = EIO;
        return -1;
    }
    return NEXT(fdatasync)(fd);
}
