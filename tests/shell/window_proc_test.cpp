/*
 * Sends messages straight to windowProc, with no window behind them, and checks the changes they
 * make to the global input, mainWindow and quitRequested. The fixture puts those globals and the
 * viewport back to known values before each test and points passOnMessage at a recorder, so a test
 * can tell a message that was answered from one handed to the default handling. Tests that send
 * several messages rely on their order, since drags, wheel totals and window sizes build on what
 * came before. resetMouse and resetKeyboard mark the end of a frame.
 */
#include <gtest/gtest.h>

#include "platform/window_system.h"
#include "base/gl_defaults.h"
#include "shell/gl_window.h"
#include "shell/input_state.h"
#include "shell/window_proc.h"

using namespace platform;

namespace {

// What the window procedure passed on to the default handling: it counts
// the messages and answers with a value that no message of ours returns.
struct PassedOn {
    int count = 0;
    uint32_t message = 0;
    WordParam wParam = 0;
    LongParam lParam = 0;
};
// Global because passOnMessage takes a plain function, which has nowhere else to keep a record.
PassedOn passedOn;
constexpr Result defaultAnswer = 0x5EED;

Result recordPassedOn(WindowHandle, uint32_t message, WordParam wParam, LongParam lParam)
{
    // The old count is read while the new record is being built, before the assignment replaces
    // it.
    passedOn = PassedOn{passedOn.count + 1, message, wParam, lParam};
    return defaultAnswer;
}

class WindowProcTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The window procedure works on globals, so without these lines a drag or a key from one
        // test would leak into the next.
        input = InputState{};
        mainWindow = GlWindow{};
        quitRequested = 0;
        viewport = Viewport{0, 0, 512, 256};
        passedOn = PassedOn{};
        passOnMessage = recordPassedOn;
    }
    void TearDown() override
    {
        quitRequested = 0;
        // Puts the real default handling back, so that no later test in the same program ends up
        // in the recorder.
        passOnMessage = defaultWindowProc;
    }

    // Calls the procedure directly, so its effects are complete on return. The null handle means
    // that nothing here can depend on a real window.
    static Result send(uint32_t message, WordParam w, LongParam l) { return windowProc(nullptr, message, w, l); }
};

TEST_F(WindowProcTest, HitTestCountsRowsFromTheBottom)
{
    // Mouse rows count down from the top and viewport rows up from the bottom, so y becomes 256 -
    // y - 1: 0 is row 255, 255 is row 0, and 256 gives -1, which is outside.
    struct Case {
        int x, y;
        bool inside;
    } cases[] = {{0, 0, true}, {0, 255, true}, {0, 256, false}, {511, 0, true}, {512, 0, false}, {-1, 0, false}, {0, -1, false}};
    for (const Case& c : cases) EXPECT_EQ(insideViewport(c.x, c.y), c.inside) << c.x << "," << c.y;

    // A viewport that leaves the window's lower part uncovered.
    viewport = Viewport{10, 20, 100, 50};
    EXPECT_TRUE(insideViewport(10, 256 - 20 - 1));
    EXPECT_FALSE(insideViewport(10, 256 - 20));
    EXPECT_FALSE(insideViewport(9, 200));
    EXPECT_TRUE(insideViewport(109, 256 - 20 - 50));
    EXPECT_FALSE(insideViewport(109, 256 - 20 - 51));
}

TEST_F(WindowProcTest, LeftDragCarriesOverToLaterMovesInTheSameFrame)
{
    // Sets the starting position without a button, so that the next move has something to be
    // measured from.
    send(msg::mouseMove, 0, packPoint(10, 10));
    EXPECT_EQ(input.mouse.hover, 1);
    send(msg::mouseMove, mouseFlag::left, packPoint(15, 12));
    // The drag goes on although the flag is gone. The steps are (5, 2) and then (3, 8): the step
    // fields keep the latest, while the totals add up to (8, 10).
    send(msg::mouseMove, 0, packPoint(18, 20));   // button released, same frame
    const MouseState& m = input.mouse;
    EXPECT_EQ(m.leftDrag, 1);
    EXPECT_EQ(m.leftDragStepX, 3);
    EXPECT_EQ(m.leftDragStepY, 8);
    EXPECT_EQ(m.leftDragTotalX, 8);
    EXPECT_EQ(m.leftDragTotalY, 10);
    // The gl fields count upwards, so a downward drag is negative.
    EXPECT_EQ(m.glLeftDragTotalY, -10);
    EXPECT_EQ(m.glX, 18);
    EXPECT_EQ(m.glY, 256 - 20 - 1);
    EXPECT_EQ(m.rightDrag, 0);
    EXPECT_EQ(m.rightDragTotalX, 0);

    // Ends the frame. Only now is the released button noticed: the next move from (18, 20) to (20,
    // 20) is no drag and leaves the total at 8.
    resetMouse();
    send(msg::mouseMove, 0, packPoint(20, 20));
    EXPECT_EQ(input.mouse.leftDrag, 0);
    EXPECT_EQ(input.mouse.leftDragTotalX, 8) << "totals outlive the frame";
    EXPECT_EQ(input.mouse.leftDragStepX, 0);
}

TEST_F(WindowProcTest, MouseOutsideTheViewportOnlyTakesTheModifiers)
{
    // Both points miss the 512 wide viewport, one to the right and one to the left, so no position
    // or button may be stored.
    send(msg::mouseMove, mouseFlag::left | mouseFlag::control | mouseFlag::shift, packPoint(600, 10));
    send(msg::leftButtonDown, mouseFlag::shift, packPoint(-5, 10));
    EXPECT_EQ(input.mouse.leftDrag, 0);
    EXPECT_EQ(input.mouse.leftDown, 0);
    EXPECT_EQ(input.mouse.x, 0);
    // The modifiers come from the latest message, which has shift but not control. A held shift is
    // stored as 4, not 1, so code should test it for non-zero.
    EXPECT_EQ(input.keys.shiftDown, 4);
    EXPECT_EQ(input.keys.controlDown, 0);
}

TEST_F(WindowProcTest, KeysEscapeSpaceAndExtendedCodes)
{
    send(msg::keyDown, key::space, 0);
    EXPECT_EQ(input.keys.spaceToggle, 1);
    EXPECT_EQ(input.keys.keyCode, key::space);
    send(msg::keyDown, key::space, 0x40000000);   // auto-repeat flips again
    EXPECT_EQ(input.keys.spaceToggle, 0);

    // Cleared first, as the space key's code is still stored and would hide whether Escape wrote
    // one.
    input.keys.keyCode = 0;
    EXPECT_EQ(send(msg::keyDown, key::escape, 0), 0);
    EXPECT_EQ(quitRequested, 1);
    EXPECT_EQ(input.keys.keyCode, 0) << "Escape stores no key code";

    // 297 has a low byte of 41; the 0 shows that the code is refused and not cut down to 41.
    send(msg::keyDown, 256 + 41, 0);
    EXPECT_EQ(input.keys.keyCode, 0) << "codes of 256 and above are passed on";

    // Only the low byte of a character is kept: 0x1E9 becomes 0xE9.
    send(msg::character, 0x1E9, 0);
    EXPECT_EQ(input.keys.charCode, 0xE9);

    resetKeyboard();
    EXPECT_EQ(input.keys.charCode, 0);
    input.keys.spaceToggle = 1;
    resetKeyboard();
    EXPECT_EQ(input.keys.spaceToggle, 1) << "the toggle outlives the frame";
}

// Only Escape and closing the window end the demo. Every other key, pressed,
// repeated, typed and released, leaves it running: the keys a viewer is
// likely to try, on Windows (where Alt and F10 arrive as system keys and the
// keypad has codes of its own) and as our Linux layer passes them on (keys
// with no code of their own as extended codes).
TEST_F(WindowProcTest, NoKeyButEscapeEndsTheDemo)
{
    // Spelled out here because these are the numbers Windows uses for system keys, and the
    // procedure is expected to pass such messages on.
    constexpr uint32_t sysKeyDown = 0x0104, sysKeyUp = 0x0105, sysCharacter = 0x0106;
    constexpr WordParam keyMenu = 0xF100;   // the system command that F10 and Alt bring
    constexpr int numpad0 = 0x60, multiply = 0x6A, add = 0x6B, subtract = 0x6D, decimal = 0x6E, divide = 0x6F;
    constexpr int numLock = 0x90;
    // Our Linux layer's codes for keypad keys: extended, plus their scan code.
    // (Keypad Enter arrives as Enter.)
    constexpr int keypad5Scan = 93, keypadPlusScan = 87, numLockScan = 83;
    struct Key {
        const char* name;
        WordParam code;
        int character;   // the character message it brings, or -1
    };
    const Key keys[] = {
        {"Enter", key::enter, '\r'},
        {"Space", key::space, ' '},
        {"letter Q", 'Q', 'q'},
        {"letter X", 'X', 'x'},
        {"digit 1", '1', '1'},
        {"left", key::left, -1},
        {"up", key::up, -1},
        {"right", key::right, -1},
        {"down", key::down, -1},
        {"F1", key::f1, -1},
        {"F4", key::f1 + 3, -1},
        {"F10", key::f1 + 9, -1},
        {"F12", key::f1 + 11, -1},
        {"Alt", key::menu, -1},
        {"Shift", key::shift, -1},
        {"Control", key::control, -1},
        {"Tab", key::tab, '\t'},
        {"Backspace", key::back, '\b'},
        {"Pause", key::pause, -1},
        {"Insert", key::insert, -1},
        {"Delete", key::del, -1},
        {"Home", key::home, -1},
        {"End", key::end, -1},
        {"Page Up", key::pageUp, -1},
        {"Page Down", key::pageDown, -1},
        {"keypad 0", numpad0, '0'},
        {"keypad 5", numpad0 + 5, '5'},
        {"keypad *", multiply, '*'},
        {"keypad +", add, '+'},
        {"keypad -", subtract, '-'},
        {"keypad .", decimal, '.'},
        {"keypad /", divide, '/'},
        {"Num Lock", numLock, -1},
        {"keypad 5 (Linux)", key::extended + keypad5Scan, '5'},
        {"keypad + (Linux)", key::extended + keypadPlusScan, '+'},
        {"Num Lock (Linux)", key::extended + numLockScan, -1},
    };
    for (const Key& k : keys) {
        SCOPED_TRACE(k.name);
        // Cleared for every key, so that one key that ends the demo does not make the keys after
        // it fail too.
        quitRequested = 0;
        // In the last argument the low 16 bits are the repeat count, here 1. Bit 30 says the key
        // was already down, and bit 31 that it is being released, so a release has both set:
        // 0xC0000001.
        send(msg::keyDown, k.code, 0x00000001);
        send(msg::keyDown, k.code, 0x40000001);   // held: auto-repeat
        if (k.character >= 0) send(msg::character, static_cast<WordParam>(k.character), 0x00000001);
        send(msg::keyUp, k.code, static_cast<LongParam>(0xC0000001u));
        // With Alt held, or F10, Windows sends the system-key messages and,
        // from the default handling, the menu's system command.
        send(sysKeyDown, k.code, 0x20000001);
        if (k.character >= 0) send(sysCharacter, static_cast<WordParam>(k.character), 0x20000001);
        send(sysKeyUp, k.code, static_cast<LongParam>(0xE0000001u));
        send(msg::sysCommand, keyMenu, 0);
        EXPECT_EQ(quitRequested, 0);
        // Ends the frame, so each key starts without the codes the one before it stored.
        resetKeyboard();
    }
    // The counter-check: the same flag does change for Escape, so the zeros above mean something.
    quitRequested = 0;
    send(msg::keyDown, key::escape, 0x00000001);
    EXPECT_EQ(quitRequested, 1) << "Escape ends it";
}

TEST_F(WindowProcTest, SizeMessages)
{
    // The state expected after each message, not the content of the message. The cases build on
    // each other, so their order matters.
    struct Case {
        WordParam kind;
        int32_t width, height, active;
    } cases[] = {
        {sizeKind::restored, 640, 480, 1},
        {sizeKind::minimised, 640, 480, 0},
        {sizeKind::maxShow, 640, 480, 0},   // ignored
        {sizeKind::maxHide, 640, 480, 0},   // ignored
        {sizeKind::maximised, 1024, 768, 1},
    };
    // Matched to the cases by index. The minimise message brings size 0, yet 640 x 480 must
    // survive it, and the (1, 1) and (2, 2) of the ignored kinds must not show up anywhere.
    LongParam sizes[] = {packPoint(640, 480), 0, packPoint(1, 1), packPoint(2, 2), packPoint(1024, 768)};
    for (size_t i = 0; i < std::size(cases); ++i) {
        send(msg::size, cases[i].kind, sizes[i]);
        EXPECT_EQ(mainWindow.width, cases[i].width) << i;
        EXPECT_EQ(mainWindow.height, cases[i].height) << i;
        EXPECT_EQ(mainWindow.active, cases[i].active) << i;
    }
}

// Each message is either answered (0, and the default handling never sees
// it) or passed on whole (the default handling's answer is returned).
TEST_F(WindowProcTest, AnswersItsMessagesAndPassesOnTheRest)
{
    struct Case {
        const char* name;
        uint32_t message;
        WordParam wParam;
        LongParam lParam;
        // Whether the procedure returns 0 itself; when false, the message must reach the recorder
        // unchanged. Closing the window and Escape are answered and ask to quit as well.
        bool answered;
        bool quits;
    };
    // Mouse and character messages count as passed on even though the procedure also records them
    // in input. Key codes split at 256: 255 is answered, 256 is not.
    const Case cases[] = {
        {"size restored", msg::size, sizeKind::restored, packPoint(640, 480), true, false},
        {"size maximised", msg::size, sizeKind::maximised, packPoint(800, 600), true, false},
        {"size minimised", msg::size, sizeKind::minimised, 0, true, false},
        {"size max-show", msg::size, sizeKind::maxShow, packPoint(1, 1), false, false},
        {"size max-hide", msg::size, sizeKind::maxHide, packPoint(1, 1), false, false},
        {"close", msg::close, 0, 0, true, true},
        {"Escape", msg::keyDown, static_cast<WordParam>(key::escape), 0, true, true},
        {"key down A", msg::keyDown, 'A', 0x001E0001, true, false},
        {"key down space", msg::keyDown, static_cast<WordParam>(key::space), 0, true, false},
        {"key down 255", msg::keyDown, 255, 0, true, false},
        {"key down 256", msg::keyDown, 256, 0, false, false},
        {"key up A", msg::keyUp, 'A', 0, true, false},
        {"key up 255", msg::keyUp, 255, 0, true, false},
        {"key up 256", msg::keyUp, 256, 0, false, false},
        {"character", msg::character, 'a', 0, false, false},
        {"screen saver", msg::sysCommand, sysCommand::screenSave, 0, true, false},
        {"monitor power", msg::sysCommand, sysCommand::monitorPower, 0, true, false},
        // Compared whole: with the low four bits set it is another command.
        {"screen saver + 2", msg::sysCommand, sysCommand::screenSave | 0x2, 0, false, false},
        {"monitor power + 1", msg::sysCommand, sysCommand::monitorPower | 0x1, 0, false, false},
        {"system close", msg::sysCommand, sysCommand::close, 0, false, false},
        {"mouse move", msg::mouseMove, mouseFlag::left, packPoint(10, 10), false, false},
        {"left down", msg::leftButtonDown, mouseFlag::left, packPoint(10, 10), false, false},
        {"left up", msg::leftButtonUp, 0, packPoint(10, 10), false, false},
        {"left double click", msg::leftButtonDoubleClick, mouseFlag::left, packPoint(10, 10), false, false},
        {"right down", msg::rightButtonDown, mouseFlag::right, packPoint(10, 10), false, false},
        {"right up", msg::rightButtonUp, 0, packPoint(10, 10), false, false},
        {"right double click", msg::rightButtonDoubleClick, mouseFlag::right, packPoint(10, 10), false, false},
        {"wheel", msg::mouseWheel, static_cast<WordParam>(120) << 16, packPoint(10, 10), false, false},
        {"middle down", msg::middleButtonDown, mouseFlag::middle, packPoint(10, 10), false, false},
        {"middle up", msg::middleButtonUp, 0, packPoint(10, 10), false, false},
        {"middle double click", msg::middleButtonDoubleClick, mouseFlag::middle, packPoint(10, 10), false, false},
        {"quit", msg::quit, 0, 0, false, false},
        {"unknown 0x0F", 0x000F, 7, 9, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorder counts upwards, so it is cleared per case to make a count of exactly 1 mean
        // that this message was passed on once.
        passedOn = PassedOn{};
        quitRequested = 0;
        const Result result = send(c.message, c.wParam, c.lParam);
        if (c.answered) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(passedOn.count, 0) << "answered, yet passed on";
        } else {
            EXPECT_EQ(result, defaultAnswer);
            // Stops here on failure, because without a call the fields compared below would be
            // only the zeros of the cleared record.
            ASSERT_EQ(passedOn.count, 1) << "not passed on";
            EXPECT_EQ(passedOn.message, c.message);
            EXPECT_EQ(passedOn.wParam, c.wParam);
            EXPECT_EQ(passedOn.lParam, c.lParam);
        }
        EXPECT_EQ(quitRequested, c.quits ? 1 : 0);
    }
}

TEST_F(WindowProcTest, MiddleButtonIsNotRecordedAndWheelSums)
{
    // Neither message may store its point, so x stays 0 even though (30, 30) lies inside the
    // viewport.
    send(msg::middleButtonDown, mouseFlag::middle, packPoint(30, 30));
    send(msg::middleButtonDoubleClick, mouseFlag::middle, packPoint(30, 30));
    EXPECT_EQ(input.mouse.x, 0);
    EXPECT_EQ(input.mouse.leftDown + input.mouse.rightDown, 0);

    // No window: the wheel's screen point is taken as the client point.
    WordParam up = static_cast<WordParam>(static_cast<uint16_t>(120)) << 16;
    // The wheel movement is a signed 16-bit number in the upper half. Going through uint16_t turns
    // -240 into 0xFF10 and leaves the lower half free for the flags, such as control in the second
    // message.
    WordParam down = static_cast<WordParam>(static_cast<uint16_t>(-240)) << 16;
    send(msg::mouseWheel, up, packPoint(40, 50));
    send(msg::mouseWheel, down | mouseFlag::control, packPoint(40, 50));
    // The step is the latest movement alone, while the total is 120 - 240 = -120. resetMouse
    // clears the step and keeps the total.
    EXPECT_EQ(input.mouse.wheelStep, -240);
    EXPECT_EQ(input.mouse.wheelTotal, -120);
    EXPECT_EQ(input.mouse.x, 40);
    EXPECT_EQ(input.keys.controlDown, 8);
    resetMouse();
    EXPECT_EQ(input.mouse.wheelStep, 0);
    EXPECT_EQ(input.mouse.wheelTotal, -120);
}

TEST_F(WindowProcTest, ResetsKeepWhatOutlivesTheFrame)
{
    // The press stores the point (5, 6), so the move to (9, 10) counts as 4 in each direction from
    // there.
    send(msg::rightButtonDown, mouseFlag::right, packPoint(5, 6));
    send(msg::mouseMove, mouseFlag::right, packPoint(9, 10));
    ASSERT_EQ(input.mouse.rightDragTotalX, 4);
    resetMouse();
    const MouseState& m = input.mouse;
    EXPECT_EQ(m.rightDown, 0);
    EXPECT_EQ(m.rightDrag, 0);
    EXPECT_EQ(m.rightDragStepX, 0);
    // The gl position is cleared while x and y stay. The next step is measured from x and y, so
    // clearing them would make the pointer seem to jump from the corner.
    EXPECT_EQ(m.glX, 0);
    EXPECT_EQ(m.glY, 0);
    EXPECT_EQ(m.glRightDragStepY, 0);
    EXPECT_EQ(m.x, 9);
    EXPECT_EQ(m.y, 10);
    EXPECT_EQ(m.rightDragTotalX, 4);
    EXPECT_EQ(m.glRightDragTotalY, -4);
}

}  // namespace
