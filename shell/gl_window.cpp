/*
 * Holds the program-wide window record, frame counter and quit flag.
 */
#include "shell/gl_window.h"

GlWindow mainWindow;
int32_t frameCount = 0;
int32_t quitRequested = 0;
