// The tests run headless: GL through SDL's offscreen driver and sound into
// the dummy device (which plays in real time), unless the caller chose.
// Whatever they write to a temporary folder, they and the libraries under
// them, lands in the run's own folder, which goes when the run ends.
#include <cstdlib>

#include "tests/support/temp_dir.h"

namespace {
struct HeadlessDrivers {
    HeadlessDrivers()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        setenv("TMPDIR", testTempDir().c_str(), 1);
        setenv("TEST_TMPDIR", testTempDir().c_str(), 1);
    }
} headlessDrivers;
}  // namespace
