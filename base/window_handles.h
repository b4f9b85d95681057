#pragma once

// The window system's handles, opaque outside the platform layer: a window,
// its device context and its GL context. The program-wide records hold them,
// so they are declared here, below the window system that makes them.
namespace platform {

using WindowHandle = struct WindowRecord*;
using DeviceHandle = struct DeviceRecord*;
using GlContextHandle = struct GlContextRecord*;

}  // namespace platform
