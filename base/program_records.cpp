/*
 * Gives the program-wide records their storage, starting from the header's member defaults.
 */
#include "base/program_records.h"

FrameClock frameClock;
Viewport viewport;
GlWindow mainWindow;
int32_t frameCount = 0;
int32_t quitRequested = 0;
InputState input;
