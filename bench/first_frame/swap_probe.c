/* Loaded into a program by the first-frame probe (LD_PRELOAD): at the end of
   the program's first buffer swap it writes the monotonic clock's time to
   file descriptor 3, which the probe holds the other end of, and ends the
   process. The program itself is not changed and reads nothing. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <time.h>
#include <unistd.h>

typedef struct SDL_Window SDL_Window;
typedef void (*SwapWindow)(SDL_Window*);

void SDL_GL_SwapWindow(SDL_Window* window)
{
    SwapWindow swap = (SwapWindow)dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    if (swap != NULL) swap(window);
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    char line[64];
    int n = snprintf(line, sizeof line, "%lld %ld\n", (long long)now.tv_sec, now.tv_nsec);
    if (n > 0 && write(3, line, (size_t)n) < 0) {
        /* the probe has gone; nothing to tell */
    }
    _exit(0);
}
