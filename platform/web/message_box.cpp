#include <emscripten/emscripten.h>

#include <cstdio>

#include "platform/app.h"

namespace {

// The page shows the box (page.js: window.inviteMessageBox) over the canvas;
// without the page's function it is only on standard error.
EM_JS(void, showPageMessageBox, (const char* caption, const char* text), {
    if (typeof window !== 'undefined' && typeof window.inviteMessageBox === 'function')
        window.inviteMessageBox(UTF8ToString(caption), UTF8ToString(text));
});

}  // namespace

namespace platform {

int messageBox(const char* text, const char* caption, bool)
{
    const char* title = caption != nullptr ? caption : "Error";
    const char* body = text != nullptr ? text : "";
    std::fprintf(stderr, "%s: %s\n", title, body);
    // A page cannot wait for the box to be dismissed: it stays on the page
    // and the program goes on as if it had been.
    showPageMessageBox(title, body);
    return 1;
}

}  // namespace platform
