/* Preloaded (LD_PRELOAD) into the sanitizer run's tests: a library once
 * loaded stays mapped to the end of the process, as dlclose does nothing.
 * The GL driver is otherwise unloaded at exit, before the leak check: what it
 * keeps for the process's lifetime, reachable only from its own globals, then
 * shows as leaks of an unknown module. Kept mapped, that memory is reachable
 * and a real leak's frames name their library. */
#include <dlfcn.h>

int dlclose(void* handle)
{
    (void)handle;
    return 0;
}
