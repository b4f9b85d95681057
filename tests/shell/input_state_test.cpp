/*
 * Feeds hand-built events through takeInput and checks what they leave in the mouse and key state,
 * and what resetMouse and resetKeyboard then clear. The fixture holds one InputState and one
 * PointerFrame, so within a test an event builds on what earlier ones left. Positions arrive in
 * rows counted from the top of the window, while the viewport and the gl fields count from the
 * bottom. Button flags, drag flags and steps last for a frame; totals, the position and the space
 * toggle outlive the resets.
 */
#include <gtest/gtest.h>

#include "platform/app.h"
#include "shell/input_state.h"

using namespace platform;
using namespace shell;

namespace {

Event move(int x, int y, bool left = false, bool right = false)
{
    Event e;
    e.type = EventType::mouseMove;
    e.x = x;
    e.y = y;
    e.leftHeld = left;
    e.rightHeld = right;
    return e;
}

Event button(MouseButton which, bool down, int x, int y, bool twice = false)
{
    Event e;
    e.type = EventType::mouseButton;
    e.button = which;
    e.down = down;
    e.doubleClick = twice;
    e.x = x;
    e.y = y;
    e.leftHeld = down && which == MouseButton::left;
    e.rightHeld = down && which == MouseButton::right;
    return e;
}

Event keyDown(int code, bool repeat = false)
{
    Event e;
    e.type = EventType::keyDown;
    e.key = code;
    e.repeat = repeat;
    return e;
}

Event character(uint32_t c)
{
    Event e;
    e.type = EventType::character;
    e.character = c;
    return e;
}

Event wheel(int step, int x, int y, bool control = false)
{
    Event e;
    e.type = EventType::mouseWheel;
    e.wheelStep = step;
    e.x = x;
    e.y = y;
    e.control = control;
    return e;
}

class InputStateTest : public ::testing::Test {
protected:
    void send(const Event& e) { takeInput(input, e, frame); }

    InputState input;
    PointerFrame frame{base::Viewport{0, 0, 512, 256}, 256};
};

TEST_F(InputStateTest, HitTestCountsRowsFromTheBottom)
{
    struct Case {
        int x, y;
        bool inside;
    } cases[] = {{0, 0, true}, {0, 255, true}, {0, 256, false}, {511, 0, true}, {512, 0, false}, {-1, 0, false}, {0, -1, false}};
    for (const Case& c : cases) EXPECT_EQ(insideViewport(frame, c.x, c.y), c.inside) << c.x << "," << c.y;

    // A viewport that leaves the window's lower part uncovered.
    frame.viewport = base::Viewport{10, 20, 100, 50};
    // Window row y is row 256 - y - 1 from the bottom, so y = 235 gives 20, the lowest row inside,
    // and y = 236 gives 19, just below it. At the top, y = 186 gives 69, the last of 50 rows from
    // 20, and y = 185 gives 70.
    EXPECT_TRUE(insideViewport(frame, 10, 256 - 20 - 1));
    EXPECT_FALSE(insideViewport(frame, 10, 256 - 20));
    EXPECT_FALSE(insideViewport(frame, 9, 200));
    EXPECT_TRUE(insideViewport(frame, 109, 256 - 20 - 50));
    EXPECT_FALSE(insideViewport(frame, 109, 256 - 20 - 51));
}

TEST_F(InputStateTest, LeftDragCarriesOverToLaterMovesInTheSameFrame)
{
    send(move(10, 10));
    EXPECT_EQ(input.mouse.hover, 1);
    send(move(15, 12, true));
    send(move(18, 20));   // button released, same frame
    const MouseState& m = input.mouse;
    // The last move still counts as a drag because the one before it set leftDrag and no reset
    // came between. Steps are taken from the previous position, 18 - 15 = 3 and 20 - 12 = 8;
    // totals add them up, 5 + 3 = 8 and 2 + 8 = 10.
    EXPECT_EQ(m.leftDrag, 1);
    EXPECT_EQ(m.leftDragStepX, 3);
    EXPECT_EQ(m.leftDragStepY, 8);
    EXPECT_EQ(m.leftDragTotalX, 8);
    EXPECT_EQ(m.leftDragTotalY, 10);
    EXPECT_EQ(m.glLeftDragTotalY, -10);
    EXPECT_EQ(m.glX, 18);
    EXPECT_EQ(m.glY, 256 - 20 - 1);
    EXPECT_EQ(m.rightDrag, 0);
    EXPECT_EQ(m.rightDragTotalX, 0);

    resetMouse(input);
    send(move(20, 20));
    EXPECT_EQ(input.mouse.leftDrag, 0);
    EXPECT_EQ(input.mouse.leftDragTotalX, 8) << "totals outlive the frame";
    EXPECT_EQ(input.mouse.leftDragStepX, 0);
}

TEST_F(InputStateTest, MouseOutsideTheViewportOnlyTakesTheModifiers)
{
    Event outside = move(600, 10, true);
    outside.control = true;
    outside.shift = true;
    send(outside);
    Event press = button(MouseButton::left, true, -5, 10);
    press.shift = true;
    send(press);
    EXPECT_EQ(input.mouse.leftDrag, 0);
    EXPECT_EQ(input.mouse.leftDown, 0);
    EXPECT_EQ(input.mouse.x, 0);
    // The second event overwrites both modifiers, so the control held in the first is gone. A
    // mouse event stores 4 for shift, where a key press stores 1.
    EXPECT_EQ(input.keys.shiftDown, 4);
    EXPECT_EQ(input.keys.controlDown, 0);
}

TEST_F(InputStateTest, KeysEscapeSpaceAndExtendedCodes)
{
    send(keyDown(key::space));
    EXPECT_EQ(input.keys.spaceToggle, 1);
    EXPECT_EQ(input.keys.keyCode, key::space);
    send(keyDown(key::space, true));   // auto-repeat flips again
    EXPECT_EQ(input.keys.spaceToggle, 0);

    Event shifted = keyDown('A');
    shifted.shift = true;
    shifted.control = true;
    send(shifted);
    EXPECT_EQ(input.keys.shiftDown, 1) << "1 from a key";
    EXPECT_EQ(input.keys.controlDown, 1);

    // Zeroed by hand because the earlier keys left a code here; the zeros checked next then show
    // that neither Escape nor an extended code was stored.
    input.keys.keyCode = 0;
    send(keyDown(key::escape));
    EXPECT_EQ(input.keys.keyCode, 0) << "Escape stores no key code";

    send(keyDown(key::extended + 41));
    EXPECT_EQ(input.keys.keyCode, 0) << "codes of 256 and above are passed on";

    send(character(0x1E9));
    EXPECT_EQ(input.keys.charCode, 0xE9);

    resetKeyboard(input);
    EXPECT_EQ(input.keys.charCode, 0);
    EXPECT_EQ(input.keys.shiftDown, 0);
    // Two space presses have brought the toggle back to 0, so it is set to 1 here to tell
    // surviving a reset from being cleared.
    input.keys.spaceToggle = 1;
    resetKeyboard(input);
    EXPECT_EQ(input.keys.spaceToggle, 1) << "the toggle outlives the frame";
}

TEST_F(InputStateTest, ButtonsAndDoubleClicksSetTheirOwnFlags)
{
    struct Case {
        MouseButton which;
        bool down, twice;
        int32_t MouseState::*field;
    } cases[] = {
        {MouseButton::left, true, false, &MouseState::leftDown},
        {MouseButton::left, false, false, &MouseState::leftUp},
        {MouseButton::left, true, true, &MouseState::leftDoubleClick},
        {MouseButton::right, true, false, &MouseState::rightDown},
        {MouseButton::right, false, false, &MouseState::rightUp},
        {MouseButton::right, true, true, &MouseState::rightDoubleClick},
    };
    for (const Case& c : cases) {
        // The flags stay set until a reset, so without a new state the sum below would also count
        // earlier cases.
        input = InputState{};
        send(button(c.which, c.down, 7, 9, c.twice));
        const MouseState& m = input.mouse;
        EXPECT_EQ(m.*c.field, 1);
        EXPECT_EQ(m.leftDown + m.leftUp + m.leftDoubleClick + m.rightDown + m.rightUp + m.rightDoubleClick, 1)
            << "one flag only";
        EXPECT_EQ(m.x, 7);
        EXPECT_EQ(m.y, 9);
        EXPECT_EQ(m.stepX, 0) << "a button moves no step";
    }
}

TEST_F(InputStateTest, MiddleButtonIsNotRecordedAndWheelSums)
{
    Event middle = button(MouseButton::middle, true, 30, 30);
    middle.control = true;
    send(middle);
    send(button(MouseButton::middle, true, 30, 30, true));
    EXPECT_EQ(input.mouse.x, 0);
    EXPECT_EQ(input.mouse.leftDown + input.mouse.rightDown, 0);
    EXPECT_EQ(input.keys.controlDown, 0) << "not even its modifiers";

    send(wheel(120, 40, 50));
    send(wheel(-240, 40, 50, true));
    // wheelStep holds the latest turn and wheelTotal the sum, 120 - 240 = -120. A wheel event also
    // records its position, and stores 8 for control.
    EXPECT_EQ(input.mouse.wheelStep, -240);
    EXPECT_EQ(input.mouse.wheelTotal, -120);
    EXPECT_EQ(input.mouse.x, 40);
    EXPECT_EQ(input.keys.controlDown, 8);
    resetMouse(input);
    EXPECT_EQ(input.mouse.wheelStep, 0);
    EXPECT_EQ(input.mouse.wheelTotal, -120);

    send(wheel(120, 40, 300));
    EXPECT_EQ(input.mouse.wheelTotal, -120) << "outside the viewport";
}

TEST_F(InputStateTest, ResetsKeepWhatOutlivesTheFrame)
{
    // The press records (5, 6), and the move is measured from there: 9 - 5 = 4 across and 10 - 6 =
    // 4 down, which is -4 in gl rows.
    send(button(MouseButton::right, true, 5, 6));
    send(move(9, 10, false, true));
    ASSERT_EQ(input.mouse.rightDragTotalX, 4);
    EXPECT_EQ(input.mouse.hover, 0) << "a drag is no hover";
    resetMouse(input);
    const MouseState& m = input.mouse;
    EXPECT_EQ(m.rightDown, 0);
    EXPECT_EQ(m.rightDrag, 0);
    EXPECT_EQ(m.rightDragStepX, 0);
    // glX and glY go back to 0 while x and y keep the last position, so after a reset the two
    // pairs no longer describe the same point.
    EXPECT_EQ(m.glX, 0);
    EXPECT_EQ(m.glY, 0);
    EXPECT_EQ(m.glRightDragStepY, 0);
    EXPECT_EQ(m.x, 9);
    EXPECT_EQ(m.y, 10);
    EXPECT_EQ(m.rightDragTotalX, 4);
    EXPECT_EQ(m.glRightDragTotalY, -4);
}

}  // namespace
