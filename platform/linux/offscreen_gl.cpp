/*
 * Makes a hidden SDL window with a GL context, for drawing without a visible window. open takes
 * one reference on SDL's video subsystem and gives it back itself on failure; after a success
 * close does so, called by the owner, by the destructor or by the next open.
 */
#include "platform/linux/offscreen_gl.h"

#include <SDL.h>

#include "platform/linux/gl_surface.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

OffscreenGl::~OffscreenGl() { close(); }

bool OffscreenGl::open(int width, int height)
{
    close();
    // Without a display the offscreen driver renders through EGL.
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr &&
        std::getenv("SDL_VIDEODRIVER") == nullptr) {
        // Read when the video subsystem starts, so it must be set before SDL_InitSubSystem; a
        // driver named in SDL_VIDEODRIVER is left to decide.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::snprintf(errorText_, sizeof errorText_, "no video driver: %s", SDL_GetError());
        error_ = errorText_;
        return false;
    }
    platform::requestGlSurface();
    SDL_Window* window = SDL_CreateWindow("", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (window == nullptr) {
        std::snprintf(errorText_, sizeof errorText_, "no GL surface: %s", SDL_GetError());
        error_ = errorText_;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (context == nullptr) {
        std::snprintf(errorText_, sizeof errorText_, "no GL context: %s", SDL_GetError());
        error_ = errorText_;
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    SDL_GL_SetSwapInterval(0);
    // Stored only once everything has succeeded, so after a failure both members stay null and
    // close has nothing to free.
    window_ = window;
    context_ = context;
    return true;
}

void OffscreenGl::swap()
{
    if (window_ != nullptr) SDL_GL_SwapWindow(static_cast<SDL_Window*>(window_));
}

void OffscreenGl::close()
{
    if (context_ != nullptr) {
        // The context is unbound before it is deleted, and deleted before its window.
        SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window_), nullptr);
        SDL_GL_DeleteContext(context_);
        context_ = nullptr;
    }
    if (window_ != nullptr) {
        SDL_DestroyWindow(static_cast<SDL_Window*>(window_));
        window_ = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

}  // namespace platform
