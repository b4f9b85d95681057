/*
 * Turns SDL events into the program's own, appending none, one or several to the caller's list.
 * Events tied to another window are dropped; the rest are built by small helpers that stamp
 * modifiers, size or pointer onto them. SdlWindowState carries size and visibility from one call
 * to the next, while its modifier, button and pointer fields have to be refreshed by the caller
 * before a call.
 */
#include "platform/linux/sdl_events.h"

namespace platform {

int programKey(const SDL_Keysym& k)
{
    SDL_Keycode c = k.sym;
    // Letters become their upper-case ASCII code whatever the shift state: SDLK_c gives 'A' + 2,
    // which is 'C'.
    if (c >= SDLK_a && c <= SDLK_z) return 'A' + (c - SDLK_a);
    if (c >= SDLK_0 && c <= SDLK_9) return '0' + (c - SDLK_0);
    if (c >= SDLK_F1 && c <= SDLK_F12) return key::f1 + (c - SDLK_F1);
    switch (c) {
    case SDLK_BACKSPACE: return key::back;
    case SDLK_TAB: return key::tab;
    case SDLK_RETURN: case SDLK_KP_ENTER: return key::enter;
    case SDLK_LSHIFT: case SDLK_RSHIFT: return key::shift;
    case SDLK_LCTRL: case SDLK_RCTRL: return key::control;
    case SDLK_LALT: case SDLK_RALT: return key::menu;
    case SDLK_PAUSE: return key::pause;
    case SDLK_ESCAPE: return key::escape;
    case SDLK_SPACE: return key::space;
    case SDLK_PAGEUP: return key::pageUp;
    case SDLK_PAGEDOWN: return key::pageDown;
    case SDLK_END: return key::end;
    case SDLK_HOME: return key::home;
    case SDLK_LEFT: return key::left;
    case SDLK_UP: return key::up;
    case SDLK_RIGHT: return key::right;
    case SDLK_DOWN: return key::down;
    case SDLK_INSERT: return key::insert;
    case SDLK_DELETE: return key::del;
    // Keypad digits land here too, since SDL gives them key codes apart from SDLK_0 to SDLK_9. The
    // scancode is a small number, where such key codes have a high bit set.
    default: return key::extended + static_cast<int>(k.scancode);
    }
}

namespace {

Event withModifiers(EventType type, Uint16 modifiers)
{
    Event e;
    e.type = type;
    e.shift = (modifiers & KMOD_SHIFT) != 0;
    e.control = (modifiers & KMOD_CTRL) != 0;
    return e;
}

// The buttons are an argument because a motion event brings its own state, while clicks and wheel
// turns use the one polled into s.
Event mouseEvent(EventType type, const SdlWindowState& s, Uint32 buttons, int x, int y)
{
    Event e = withModifiers(type, s.modifiers);
    e.x = x;
    e.y = y;
    e.leftHeld = (buttons & SDL_BUTTON_LMASK) != 0;
    e.rightHeld = (buttons & SDL_BUTTON_RMASK) != 0;
    return e;
}

Event sized(EventType type, const SdlWindowState& s)
{
    Event e = withModifiers(type, s.modifiers);
    e.width = s.width;
    e.height = s.height;
    return e;
}

void translateWindowEvent(const SDL_WindowEvent& w, SdlWindowState& s, std::vector<Event>& out)
{
    switch (w.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        s.width = w.data1;
        s.height = w.data2;
        // The new size is kept even while minimised, so that the later restored event carries it.
        if (!s.minimised) out.push_back(sized(EventType::resized, s));
        break;
    // A window that is iconified or unmapped is out of sight either way.
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
        // The flag lets one event through when SDL reports both MINIMIZED and HIDDEN.
        if (!s.minimised) {
            s.minimised = true;
            out.push_back(withModifiers(EventType::minimised, s.modifiers));
        }
        break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SHOWN:
        // The state starts as not minimised, so the first SHOWN of a new window sends nothing.
        if (s.minimised) {
            s.minimised = false;
            out.push_back(sized(EventType::restored, s));
        }
        break;
    case SDL_WINDOWEVENT_MAXIMIZED:
        s.minimised = false;
        out.push_back(sized(EventType::resized, s));
        break;
    case SDL_WINDOWEVENT_CLOSE:
        out.push_back(withModifiers(EventType::closeAsked, s.modifiers));
        break;
    default:
        break;
    }
}

}  // namespace

void translateSdlEvent(const SDL_Event& e, SdlWindowState& s, std::vector<Event>& out)
{
    switch (e.type) {
    case SDL_WINDOWEVENT:
        if (e.window.windowID == s.windowId) translateWindowEvent(e.window, s, out);
        break;
    case SDL_QUIT:
        // Interrupt and terminate signals end the demo as closing the window
        // does. (Closing the last window itself arrives as a window event.)
        out.push_back(withModifiers(EventType::closeAsked, s.modifiers));
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (e.key.windowID == s.windowId) {
            // The modifiers are those recorded with the key, not the polled ones, which may have
            // changed while the event waited in SDL's queue.
            Event k = withModifiers(e.type == SDL_KEYDOWN ? EventType::keyDown : EventType::keyUp, e.key.keysym.mod);
            k.key = programKey(e.key.keysym);
            k.repeat = e.key.repeat != 0;
            out.push_back(k);
        }
        break;
    case SDL_TEXTINPUT:
        if (e.text.windowID == s.windowId) {
            for (const char* p = e.text.text; *p != 0; ++p) {
                Event c = withModifiers(EventType::character, s.modifiers);
                // Where char is signed, a byte such as 0xC3 would be negative without the cast;
                // with it the value is 195.
                c.character = static_cast<unsigned char>(*p);
                out.push_back(c);
            }
        }
        break;
    case SDL_MOUSEMOTION:
        if (e.motion.windowID == s.windowId) {
            out.push_back(mouseEvent(EventType::mouseMove, s, e.motion.state, e.motion.x, e.motion.y));
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (e.button.windowID == s.windowId) {
            Event b = mouseEvent(EventType::mouseButton, s, s.buttons, e.button.x, e.button.y);
            b.down = e.type == SDL_MOUSEBUTTONDOWN;
            // SDL counts quick clicks in a row, so a third one is marked as double too; a release
            // never is.
            b.doubleClick = b.down && e.button.clicks >= 2;
            if (e.button.button == SDL_BUTTON_LEFT) b.button = MouseButton::left;
            else if (e.button.button == SDL_BUTTON_RIGHT) b.button = MouseButton::right;
            else if (e.button.button == SDL_BUTTON_MIDDLE) b.button = MouseButton::middle;
            if (b.button != MouseButton::none) out.push_back(b);
        }
        break;
    case SDL_MOUSEWHEEL:
        if (e.wheel.windowID == s.windowId) {
            Event w = mouseEvent(EventType::mouseWheel, s, s.buttons, s.mouseX, s.mouseY);
            // A notch is 120, so y = 2 gives 240. A flipped direction is negated back: y = -1 then
            // arrives as +120.
            w.wheelStep = e.wheel.y * 120;
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) w.wheelStep = -w.wheelStep;
            out.push_back(w);
        }
        break;
    default:
        break;
    }
}

}  // namespace platform
