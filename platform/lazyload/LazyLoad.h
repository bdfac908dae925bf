#pragma once
/* Shared libraries the program opens on first use (see scripts/gen-lazy-stubs.py): a generated
 * stand-in of each exported function jumps through the library's table, whose entries are
 * empty until omd_lazy_resolve fills them. Any thread. */
#ifdef __cplusplus
extern "C" {
#endif

struct OmdLazyLibrary {
    const char* soname;
    const char* names;         /* the function names, each ended by a zero */
    const unsigned* name_at;   /* where function i's name starts in names */
    void** table;              /* function i's address once resolved, else null */
    int count;
};

extern const struct OmdLazyLibrary kOmdLazyLibraries[];
extern const int kOmdLazyLibraryCount;

/* Opens library lib if that has not happened yet, looks its function index up, stores it in
 * the table and returns it. A library or function that cannot be found ends the process with
 * a message: the program was installed without a library it was built against. */
void* omd_lazy_resolve(int lib, long index);

#ifdef __cplusplus
}
#endif
