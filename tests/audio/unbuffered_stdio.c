/* Preloaded (LD_PRELOAD) into the clock tests that play through SDL's disk
 * driver: every stream opened with fopen writes through at once, so the size
 * of the driver's output file is what the device has taken, not what stdio
 * has passed on to the file so far. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>

/* Looked up by the tests to know the writer is in place. */
int invite_unbuffered_stdio = 1;

typedef FILE* (*OpenFn)(const char*, const char*);

static FILE* unbuffered(FILE* f)
{
    if (f) setvbuf(f, NULL, _IONBF, 0);
    return f;
}

FILE* fopen(const char* path, const char* mode)
{
    static OpenFn real;
    if (!real) real = (OpenFn)dlsym(RTLD_NEXT, "fopen");
    return unbuffered(real(path, mode));
}

FILE* fopen64(const char* path, const char* mode)
{
    static OpenFn real;
    if (!real) real = (OpenFn)dlsym(RTLD_NEXT, "fopen64");
    return unbuffered(real(path, mode));
}
