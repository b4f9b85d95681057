#pragma once

// Runs the demo from start-up to shutdown; the program's exit status.
// Each system's entry point calls it and nothing else: linux/main.cpp (main)
// and win32/main.cpp (WinMain, which takes no arguments from the system).
int runDemo();
