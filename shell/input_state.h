/*
 * Maps window mouse input to the viewport and clears per-frame input.
 */
#pragma once

#include <cstdint>

#include "base/program_records.h"

bool insideViewport(int32_t x, int32_t y);
void updateMouseDerived();
void resetKeyboard();
void resetMouse();
