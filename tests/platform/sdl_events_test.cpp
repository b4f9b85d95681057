// The Linux backend's translation of SDL's events into the program's, and
// the phases' table of cases run through it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/linux/sdl_events.h"
#include "tests/shell/phase_cases.h"

using namespace platform;

namespace {

// The builders below that set a window id use this one by default, and freshState puts it in the
// state, so their events count as the program's own. ourWindow + 1, which is 8, serves as a
// foreign window.
constexpr Uint32 ourWindow = 7;

// For a size change SDL puts the new width in data1 and the new height in data2; the other window
// events sent here leave both at 0.
SDL_Event windowEvent(Uint8 what, int data1 = 0, int data2 = 0, Uint32 window = ourWindow)
{
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = window;
    e.window.event = what;
    e.window.data1 = data1;
    e.window.data2 = data2;
    return e;
}

SDL_Event keyEvent(Uint32 type, SDL_Keycode sym, SDL_Scancode scan = SDL_SCANCODE_UNKNOWN, bool repeat = false,
                   Uint16 mod = 0)
{
    SDL_Event e{};
    e.type = type;
    e.key.windowID = ourWindow;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = scan;
    e.key.keysym.mod = mod;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

SDL_Event textEvent(const char* text)
{
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = ourWindow;
    // Copies at most one byte less than the array holds. The event starts zeroed, so the last byte
    // stays 0 and the text is terminated even when a long one is cut.
    std::strncpy(e.text.text, text, sizeof e.text.text - 1);
    return e;
}

SDL_Event motion(int x, int y, Uint32 state)
{
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = ourWindow;
    e.motion.x = x;
    e.motion.y = y;
    // A mask of all buttons held during the move, such as SDL_BUTTON_LMASK | SDL_BUTTON_RMASK, not
    // the number of one button.
    e.motion.state = state;
    return e;
}

SDL_Event buttonEvent(Uint32 type, Uint8 button, Uint8 clicks, int x, int y)
{
    SDL_Event e{};
    e.type = type;
    e.button.windowID = ourWindow;
    e.button.button = button;
    e.button.clicks = clicks;
    e.button.x = x;
    e.button.y = y;
    return e;
}

// A flipped wheel keeps the sign of y as given; the direction field alone tells the two cases
// apart, so the translation has to read it.
SDL_Event wheelEvent(int y, bool flipped)
{
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = ourWindow;
    e.wheel.y = y;
    e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    return e;
}

SdlWindowState freshState()
{
    SdlWindowState s;
    s.windowId = ourWindow;
    s.width = 512;
    s.height = 256;
    return s;
}

// Collects what a single SDL event yields in a new list, so a size check counts that event's
// results alone. The state belongs to the caller and lives on between calls, which makes the order
// of calls within a test matter.
std::vector<Event> translate(const SDL_Event& e, SdlWindowState& s)
{
    std::vector<Event> out;
    translateSdlEvent(e, s, out);
    return out;
}

TEST(SdlEvents, WindowEventsBecomeCloseMinimiseRestoreAndResize)
{
    // One state runs through the whole test, and each step relies on the one before: the window is
    // hidden, sized while hidden, restored, then sized in sight.
    SdlWindowState s = freshState();
    EXPECT_TRUE(translate(windowEvent(SDL_WINDOWEVENT_SHOWN), s).empty()) << "shown while in sight";
    auto out = translate(windowEvent(SDL_WINDOWEVENT_HIDDEN), s);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].type, EventType::minimised);
    EXPECT_TRUE(translate(windowEvent(SDL_WINDOWEVENT_MINIMIZED), s).empty()) << "out of sight once";
    // The size brings no event now but must be remembered: the restore that follows carries no
    // size of its own and still has to report 300 by 200.
    EXPECT_TRUE(translate(windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 300, 200), s).empty()) << "no size while hidden";
    out = translate(windowEvent(SDL_WINDOWEVENT_RESTORED), s);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].type, EventType::restored);
    EXPECT_EQ(out[0].width, 300);
    EXPECT_EQ(out[0].height, 200);
    out = translate(windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 640, 480), s);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].type, EventType::resized);
    EXPECT_EQ(out[0].width, 640);
    out = translate(windowEvent(SDL_WINDOWEVENT_CLOSE), s);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].type, EventType::closeAsked);
    EXPECT_TRUE(translate(windowEvent(SDL_WINDOWEVENT_CLOSE, 0, 0, ourWindow + 1), s).empty()) << "another window";

    // SDL's quit event has no window id, so it has to come through without the check that drops
    // the foreign window's close above.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    out = translate(quit, s);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].type, EventType::closeAsked) << "a signal asks as the close box does";
}

TEST(SdlEvents, KeysTakeTheProgramsCodesAndTextComesAByteEach)
{
    SdlWindowState s = freshState();
    // The program's letter codes are capitals while SDL's keycodes are lower case, so SDLK_a (97)
    // must become 'A' (65). Left and right variants and the keypad's Enter share one code with
    // their plain key. A key without a code of its own, such as keypad 5, gets key::extended plus
    // its scancode.
    struct Case {
        SDL_Keycode sym;
        SDL_Scancode scan;
        int code;
    } cases[] = {
        {SDLK_a, SDL_SCANCODE_A, 'A'},          {SDLK_z, SDL_SCANCODE_Z, 'Z'},
        {SDLK_0, SDL_SCANCODE_0, '0'},          {SDLK_F10, SDL_SCANCODE_F10, key::f1 + 9},
        {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, key::escape}, {SDLK_SPACE, SDL_SCANCODE_SPACE, key::space},
        {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, key::enter}, {SDLK_RALT, SDL_SCANCODE_RALT, key::menu},
        {SDLK_DELETE, SDL_SCANCODE_DELETE, key::del},
        {SDLK_KP_5, SDL_SCANCODE_KP_5, key::extended + SDL_SCANCODE_KP_5},
    };
    for (const Case& c : cases) {
        auto out = translate(keyEvent(SDL_KEYDOWN, c.sym, c.scan), s);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].type, EventType::keyDown);
        EXPECT_EQ(out[0].key, c.code) << c.sym;
    }
    // Shift is taken from the left side and Control from the right, so a translation that tested
    // one side's bit for both would fail here.
    auto held = translate(keyEvent(SDL_KEYDOWN, SDLK_SPACE, SDL_SCANCODE_SPACE, true, KMOD_LSHIFT | KMOD_RCTRL), s);
    ASSERT_EQ(held.size(), 1u);
    EXPECT_TRUE(held[0].repeat);
    EXPECT_TRUE(held[0].shift);
    EXPECT_TRUE(held[0].control);
    auto up = translate(keyEvent(SDL_KEYUP, SDLK_q, SDL_SCANCODE_Q), s);
    ASSERT_EQ(up.size(), 1u);
    EXPECT_EQ(up[0].type, EventType::keyUp);

    auto text = translate(textEvent("\xC3\xA9"), s);   // é: two bytes, two characters
    ASSERT_EQ(text.size(), 2u);
    // Where char is signed, the byte 0xC3 is negative; it must be widened as an unsigned byte to
    // arrive as 195.
    EXPECT_EQ(text[0].character, 0xC3u);
    EXPECT_EQ(text[1].character, 0xA9u);
}

TEST(SdlEvents, MouseMovesButtonsAndWheelInClientPixels)
{
    SdlWindowState s = freshState();
    // SDL's motion event carries no modifier keys, so Control can reach the result only through
    // the state.
    s.modifiers = KMOD_LCTRL;
    auto out = translate(motion(30, 40, SDL_BUTTON_LMASK | SDL_BUTTON_RMASK), s);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].type, EventType::mouseMove);
    EXPECT_EQ(out[0].x, 30);
    EXPECT_EQ(out[0].y, 40);
    EXPECT_TRUE(out[0].leftHeld);
    EXPECT_TRUE(out[0].rightHeld);
    EXPECT_TRUE(out[0].control);
    EXPECT_FALSE(out[0].shift);

    s.buttons = SDL_BUTTON_LMASK;
    out = translate(buttonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 2, 5, 6), s);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].button, MouseButton::left);
    EXPECT_TRUE(out[0].down);
    EXPECT_TRUE(out[0].doubleClick);
    // The click count is 2 here as well, so the flag has to depend on press or release and not on
    // the count alone.
    out = translate(buttonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 2, 5, 6), s);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].button, MouseButton::right);
    EXPECT_FALSE(out[0].down);
    EXPECT_FALSE(out[0].doubleClick) << "a release is never a double click";
    out = translate(buttonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 1, 5, 6), s);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].button, MouseButton::middle);
    // The program has no event for the extra side buttons; such a press yields nothing rather than
    // being taken for another button.
    EXPECT_TRUE(translate(buttonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, 1, 5, 6), s).empty());

    // The wheel event built here holds no pointer position, so the 11 and 12 expected below must
    // come from the state.
    s.mouseX = 11;
    s.mouseY = 12;
    out = translate(wheelEvent(2, false), s);
    ASSERT_EQ(out.size(), 1u);
    // One notch counts 120, so two notches make 240; the flipped single notch below makes -120.
    EXPECT_EQ(out[0].wheelStep, 240);
    EXPECT_EQ(out[0].x, 11);
    EXPECT_EQ(out[0].y, 12);
    out = translate(wheelEvent(1, true), s);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].wheelStep, -120) << "a flipped wheel turns the other way";
}

// The table's events as SDL would bring them.
SDL_Keycode sdlKey(int code)
{
    // Goes the opposite way to the translation: 'C' is 2 past 'A' and gives SDLK_a + 2, which is
    // SDLK_c. The function keys below work likewise, as SDL numbers F1 to F12 in a row.
    if (code >= 'A' && code <= 'Z') return SDLK_a + (code - 'A');
    if (code >= key::f1 && code < key::f1 + 12) return SDLK_F1 + (code - key::f1);
    switch (code) {
    case key::escape: return SDLK_ESCAPE;
    case key::space: return SDLK_SPACE;
    case key::enter: return SDLK_RETURN;
    case key::tab: return SDLK_TAB;
    case key::del: return SDLK_DELETE;
    case key::menu: return SDLK_LALT;
    // Digits end here too. The failure is recorded without stopping the run, and the unknown key
    // is still passed on.
    default: ADD_FAILURE() << "no SDL key for " << code; return SDLK_UNKNOWN;
    }
}

std::vector<SDL_Event> asSdl(const Event& e)
{
    switch (e.type) {
    case EventType::closeAsked: return {windowEvent(SDL_WINDOWEVENT_CLOSE)};
    case EventType::minimised: return {windowEvent(SDL_WINDOWEVENT_MINIMIZED)};
    // The size goes first, while the window is still hidden, so it is stored silently and the
    // restore reports it: two SDL events, one program event. In the other order the restore would
    // carry the old size and a separate resize would follow.
    case EventType::restored:
        return {windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, e.width, e.height), windowEvent(SDL_WINDOWEVENT_RESTORED)};
    case EventType::resized: return {windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, e.width, e.height)};
    case EventType::keyDown: return {keyEvent(SDL_KEYDOWN, sdlKey(e.key), SDL_SCANCODE_UNKNOWN, e.repeat)};
    case EventType::keyUp: return {keyEvent(SDL_KEYUP, sdlKey(e.key))};
    case EventType::character: {
        // Takes one byte per event and ends it with a zero, as textEvent copies a C string. A
        // character of 0 would therefore make an empty text.
        const char text[2] = {static_cast<char>(e.character), 0};
        return {textEvent(text)};
    }
    // Passes on the left button alone; a right button or modifier key set in the table's event
    // would be lost on the way.
    case EventType::mouseMove: return {motion(e.x, e.y, e.leftHeld ? SDL_BUTTON_LMASK : 0)};
    // Sent as a single click of the left button, whatever button or double click the table's event
    // names.
    case EventType::mouseButton:
        return {buttonEvent(e.down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 1, e.x, e.y)};
    // Whole notches only: a step of 240 becomes 2, while one of 60 would be divided down to 0.
    case EventType::mouseWheel: return {wheelEvent(e.wheelStep / 120, false)};
    }
    return {};
}

TEST(SdlEvents, TableOfPhaseCasesThroughTheLinuxBackend)
{
    SdlWindowState state = freshState();
    // The first function plays one table event through the backend and the second starts the
    // window afresh. Both hold the same state by reference, so a minimise is still known when a
    // later event restores the window, until the reset replaces it.
    phase_cases::runPhaseCases(
        [&state](const Event& e) {
            std::vector<Event> out;
            for (const SDL_Event& sdl : asSdl(e)) translateSdlEvent(sdl, state, out);
            return out;
        },
        [&state] { state = freshState(); });
}

}  // namespace
