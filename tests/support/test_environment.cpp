// The tests run headless: GL through SDL's offscreen driver and sound into
// the dummy device (which plays in real time), unless the caller chose.
#include <cstdlib>

namespace {
struct HeadlessDrivers {
    HeadlessDrivers()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
    }
} headlessDrivers;
}  // namespace
