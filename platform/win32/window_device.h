#pragma once

#include <windows.h>

namespace platform {

// The program's window's own device context (its class owns one), for the
// outline font's glyphs; null while no window is open.
HDC windowDeviceContext();

}  // namespace platform
