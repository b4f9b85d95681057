#pragma once

#include <cstdint>

namespace platform {

// The program's icon: a small orange disc with a dark rim, drawn in code so
// no file is needed. The Linux window gets it at run time; the Windows build
// carries it as icon resource 101, made from the same drawing at build time.
constexpr int programIconSize = 32;

// Fills programIconSize x programIconSize pixels of R, G, B, A bytes, the
// top row first.
void drawProgramIcon(uint8_t* rgba);

}  // namespace platform
