#include "base/program_records.h"

Viewport viewport;
int32_t quitRequested = 0;
