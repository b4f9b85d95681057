// The reference for the first-frame probe: the program's own window and GL
// context, opened as the demo opens them, and one cleared frame presented,
// with nothing else before it. Run from anywhere; it reads no files.
#include <cstdio>

#include "base/gl.h"
#include "base/gl_defaults.h"
#include "platform/app.h"

int main()
{
    platform::AppConfig config;
    platform::AppCallbacks callbacks;
    callbacks.start = [](void*) {
        base::applyGlDefaults();
        base::setViewport(0, 0, 512, 256);
        glLoadIdentity();
        base::clearBuffers(true, true, true);
        glFlush();
        platform::presentFrame();
        return true;
    };
    callbacks.frame = [](void*) { return platform::NextPass::end; };
    if (!platform::runApp(config, callbacks)) {
        const char* reason = platform::appFailure();
        std::fprintf(stderr, "invite_empty_window: %s\n", reason != nullptr ? reason : "no window");
        return 1;
    }
    return 0;
}
