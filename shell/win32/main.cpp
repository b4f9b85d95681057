#include <windows.h>

#include "shell/entry.h"

// The Windows entry point. The instance handle is the program's own module,
// which the window system takes for itself; the previous instance, the
// command line and the show command are not used.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return shell::runDemo(); }
