#pragma once

#include <SDL.h>

#include <vector>

#include "platform/app.h"

namespace platform {

// What the translation needs beyond the event itself: whether the window is
// out of sight, its client size as last reported, and the mouse and
// modifier state SDL keeps (the backend reads them just before).
struct SdlWindowState {
    Uint32 windowId = 0;
    bool minimised = false;
    int width = 0;
    int height = 0;
    Uint16 modifiers = 0;     // SDL_GetModState
    Uint32 buttons = 0;       // SDL_GetMouseState
    int mouseX = 0;           // the pointer in the window, for the wheel
    int mouseY = 0;
};

// The program's events for one SDL event, appended to out (none for events
// of no interest or of another window; a typed text gives a character a
// byte).
void translateSdlEvent(const SDL_Event& e, SdlWindowState& state, std::vector<Event>& out);

// The program's key code for an SDL key; keys with no code of their own get
// key::extended plus their scancode.
int programKey(const SDL_Keysym& k);

}  // namespace platform
