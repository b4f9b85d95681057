/*
 * Defines one program-wide integer, outside any namespace, starting at zero.
 */
#include "base/program_records.h"

int32_t quitRequested = 0;
