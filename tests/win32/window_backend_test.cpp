// The Windows backend and the GDI outline font, run under Wine in a virtual
// display: the program's window of its own class, Windows' messages through
// its window procedure into the program's events, the pixel format and WGL
// context, the display mode, and the letters' display lists in em units.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <vector>

#include "base/gl.h"
#include "platform/app.h"
#include "platform/clock.h"
#include "platform/win32/window_device.h"
#include "platform/win32/window_messages.h"
#include "shell/display_mode.h"
#include "tests/shell/phase_cases.h"
#include "timeline/outline_font.h"

using namespace platform;

namespace {

// Wine's ntdll exports wine_get_version and Windows' does not. The font test needs the difference,
// as the two build glyphs of different depth.
bool runningUnderWine()
{
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Shared by the tests and filled by recordEvent. Opening the window already adds events, so a test
// that counts or indexes them must clear it first.
std::vector<Event> seen;

void recordEvent(const Event& e, void*) { seen.push_back(e); }

bool sawEvent(EventType type)
{
    return std::any_of(seen.begin(), seen.end(), [type](const Event& e) { return e.type == type; });
}

// Opens a real window with its GL context for each test and closes it afterwards, so tests do not
// inherit a window from one another.
class Win32Window : public ::testing::Test {
protected:
    void SetUp() override
    {
        seen.clear();
        AppCallbacks callbacks;
        callbacks.event = recordEvent;
        // A failed assertion here skips the test's body, but TearDown still runs.
        ASSERT_TRUE(openWindow(AppConfig{}, callbacks)) << appFailure();
        // Looked up by class name from outside, so the handle does not depend on what the backend
        // reports about itself.
        window = FindWindowA("OpenGL2", nullptr);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override
    {
        // The message queue belongs to the thread, not to the window: messages left in it, a
        // WM_QUIT among them, would turn up in the next test.
        while (handleEvent()) {}
        closeWindow();
        EXPECT_EQ(FindWindowA("OpenGL2", nullptr), nullptr);
        WNDCLASSEXA wc{};
        // Windows reads the structure's size from this field, so it has to be set before the call.
        wc.cbSize = sizeof wc;
        EXPECT_FALSE(GetClassInfoExA(GetModuleHandleA(nullptr), "OpenGL2", &wc)) << "the class goes with the window";
    }

    HWND window = nullptr;
};

TEST_F(Win32Window, TheWindowOfTheProgramsClassHasTheClientSizeAskedForAndIsShown)
{
    char name[32] = {};
    GetClassNameA(window, name, sizeof name);
    EXPECT_STREQ(name, "OpenGL2");
    RECT client{};
    // The client area leaves out caption and borders. AppConfig{} was passed unchanged, so 512 x
    // 256 is its default size.
    GetClientRect(window, &client);
    EXPECT_EQ(client.right - client.left, 512);
    EXPECT_EQ(client.bottom - client.top, 256);
    EXPECT_TRUE(IsWindowVisible(window));
    const LONG style = GetWindowLongA(window, GWL_STYLE);
    EXPECT_TRUE(style & WS_CAPTION);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    // Without a maximise box and a sizing border the user has no handle to change the window's
    // size.
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_THICKFRAME);
    // Showing it sent its size, which reached the program at once.
    auto size = std::find_if(seen.begin(), seen.end(), [](const Event& e) { return e.type == EventType::restored; });
    // Must stop the test here, since the iterator is dereferenced next.
    ASSERT_NE(size, seen.end());
    EXPECT_EQ(size->width, 512);
    EXPECT_EQ(size->height, 256);
}

TEST_F(Win32Window, PostedMessagesComeOutOfTheQueueAsTheProgramsEvents)
{
    // Empties what opening the window left behind, so that the events below start at index 0.
    while (handleEvent()) {}
    seen.clear();
    PostMessageA(window, WM_KEYDOWN, VK_SPACE, 0x00390001);
    POINT screen{30, 40};
    // WM_MOUSEWHEEL carries screen coordinates, unlike the other mouse messages. The client point
    // (30, 40) is converted here and must come back as (30, 40).
    ClientToScreen(window, &screen);
    // As a WORD, -120 is 0xFF88; read back without its sign it would be 65416.
    PostMessageA(window, WM_MOUSEWHEEL, MAKEWPARAM(MK_SHIFT, static_cast<WORD>(-120)), MAKELPARAM(screen.x, screen.y));
    // Windows hands out WM_QUIT once no posted message is left, so it comes last, even behind the
    // character that is queued while the key-down is handled.
    PostQuitMessage(0);
    while (handleEvent()) {}

    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].type, EventType::keyDown);
    EXPECT_EQ(seen[0].key, key::space);
    EXPECT_EQ(seen[1].type, EventType::mouseWheel);
    EXPECT_EQ(seen[1].wheelStep, -120);
    EXPECT_TRUE(seen[1].shift);
    EXPECT_EQ(seen[1].x, 30) << "the wheel's screen point made the client's";
    EXPECT_EQ(seen[1].y, 40);
    // TranslateMessage queued a character for the key-down.
    EXPECT_EQ(seen[2].type, EventType::character);
    EXPECT_EQ(seen[2].character, static_cast<uint32_t>(' '));
    EXPECT_EQ(seen[3].type, EventType::closeAsked) << "WM_QUIT ends the demo as a close does";
}

TEST_F(Win32Window, PixelFormatIsDoubleBufferedWithDepthAndStencil)
{
    HDC dc = windowDeviceContext();
    ASSERT_NE(dc, nullptr);
    PIXELFORMATDESCRIPTOR pfd{};
    ASSERT_NE(DescribePixelFormat(dc, GetPixelFormat(dc), sizeof pfd, &pfd), 0);
    EXPECT_TRUE(pfd.dwFlags & PFD_DOUBLEBUFFER);
    EXPECT_TRUE(pfd.dwFlags & PFD_SUPPORT_OPENGL);
    // Lower bounds, because a driver may choose a format with more bits than were asked for.
    EXPECT_GE(pfd.cDepthBits, 24);
    EXPECT_GE(pfd.cStencilBits, 8);
    // Opening the window must leave the context current on this thread; the GL calls below depend
    // on it.
    EXPECT_NE(wglGetCurrentContext(), nullptr);
    EXPECT_EQ(wglGetCurrentDC(), dc);
    EXPECT_NE(glGetString(GL_VERSION), nullptr);
    glClearColor(1, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    presentFrame();
}

TEST_F(Win32Window, ScreenSaverAndMonitorPowerDownAreRefusedByTheWindowProcedure)
{
    // SendMessageA calls the window procedure directly and returns its answer. Zero without
    // passing the message on is what keeps the screen saver from starting.
    EXPECT_EQ(SendMessageA(window, WM_SYSCOMMAND, SC_SCREENSAVE, 0), 0);
    EXPECT_EQ(SendMessageA(window, WM_SYSCOMMAND, SC_MONITORPOWER, 2), 0);
    EXPECT_TRUE(IsWindowVisible(window));
    seen.clear();
    SendMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(sawEvent(EventType::closeAsked));
    // Windows' default answer to WM_CLOSE destroys the window. Here it must become an event alone,
    // and TearDown does the closing.
    EXPECT_TRUE(IsWindow(window)) << "a close leaves the window for the end of the run";
}

// The table of phase cases, each event sent to the window as Windows would
// send it and coming back through its window procedure.
struct Sent {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// The reverse of the window procedure's translation: gives the messages that should bring the
// event e back out of it.
std::vector<Sent> asMessages(const Event& e)
{
    const LPARAM point = MAKELPARAM(e.x, e.y);
    switch (e.type) {
    case EventType::closeAsked: return {{WM_CLOSE, 0, 0}};
    case EventType::minimised: return {{WM_SIZE, SIZE_MINIMIZED, 0}};
    case EventType::restored: return {{WM_SIZE, SIZE_RESTORED, MAKELPARAM(e.width, e.height)}};
    // A maximised size stands for resized and a restored size for restored, the same split that
    // the message table further down checks.
    case EventType::resized: return {{WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(e.width, e.height)}};
    case EventType::keyDown:
        // Bit 30 of lParam says that the key was already down, which marks a repeat; the low word
        // is the repeat count, 1.
        return {{WM_KEYDOWN, static_cast<WPARAM>(e.key), static_cast<LPARAM>(e.repeat ? 0x40000001 : 1)}};
    // Windows sets bits 30 and 31 on a key-up: the key was down before, and is now being released.
    case EventType::keyUp: return {{WM_KEYUP, static_cast<WPARAM>(e.key), static_cast<LPARAM>(0xC0000001u)}};
    case EventType::character: return {{WM_CHAR, e.character, 1}};
    case EventType::mouseMove: return {{WM_MOUSEMOVE, static_cast<WPARAM>(e.leftHeld ? MK_LBUTTON : 0), point}};
    case EventType::mouseButton: return {{static_cast<UINT>(e.down ? WM_LBUTTONDOWN : WM_LBUTTONUP), MK_LBUTTON, point}};
    case EventType::mouseWheel: return {{WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(e.wheelStep)), point}};
    }
    // The switch has no default, which lets a compiler warn about an event type without a case. A
    // value outside the enum sends nothing.
    return {};
}

TEST_F(Win32Window, TableOfPhaseCasesThroughTheWindowProcedure)
{
    HWND target = window;
    // SendMessageA returns after the window procedure has run, so seen is complete without pumping
    // the queue. The lambda returns a copy, which the clearing for the next event does not touch.
    phase_cases::runPhaseCases([target](const Event& e) {
        seen.clear();
        for (const Sent& m : asMessages(e)) SendMessageA(target, m.message, m.wParam, m.lParam);
        return seen;
    });
}

TEST(Win32Messages, AnswersItsMessagesAndPassesOnTheRest)
{
    // answered and hasEvent are independent: the screen saver is answered without an event, and a
    // mouse move gives an event but is still passed on. Where hasEvent is false, type is a filler
    // that is not compared.
    struct Case {
        const char* name;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        bool answered;
        bool hasEvent;
        EventType type;
    };
    const LPARAM at = MAKELPARAM(10, 10);
    // The key rows sit on both sides of the limit: code 255 is accepted, 256 is neither answered
    // nor turned into an event.
    const Case cases[] = {
        {"size restored", WM_SIZE, SIZE_RESTORED, MAKELPARAM(640, 480), true, true, EventType::restored},
        {"size maximised", WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(800, 600), true, true, EventType::resized},
        {"size minimised", WM_SIZE, SIZE_MINIMIZED, 0, true, true, EventType::minimised},
        {"size max-show", WM_SIZE, SIZE_MAXSHOW, MAKELPARAM(1, 1), false, false, EventType::closeAsked},
        {"size max-hide", WM_SIZE, SIZE_MAXHIDE, MAKELPARAM(1, 1), false, false, EventType::closeAsked},
        {"close", WM_CLOSE, 0, 0, true, true, EventType::closeAsked},
        {"Escape", WM_KEYDOWN, VK_ESCAPE, 0, true, true, EventType::keyDown},
        {"key down A", WM_KEYDOWN, 'A', 0x001E0001, true, true, EventType::keyDown},
        {"key down 255", WM_KEYDOWN, 255, 0, true, true, EventType::keyDown},
        {"key down 256", WM_KEYDOWN, 256, 0, false, false, EventType::closeAsked},
        {"key up A", WM_KEYUP, 'A', 0, true, true, EventType::keyUp},
        {"key up 256", WM_KEYUP, 256, 0, false, false, EventType::closeAsked},
        {"character", WM_CHAR, 'a', 0, false, true, EventType::character},
        {"screen saver", WM_SYSCOMMAND, SC_SCREENSAVE, 0, true, false, EventType::closeAsked},
        {"monitor power", WM_SYSCOMMAND, SC_MONITORPOWER, 0, true, false, EventType::closeAsked},
        // Compared whole: with the low four bits set it is another command.
        {"screen saver + 2", WM_SYSCOMMAND, SC_SCREENSAVE | 0x2, 0, false, false, EventType::closeAsked},
        {"monitor power + 1", WM_SYSCOMMAND, SC_MONITORPOWER | 0x1, 0, false, false, EventType::closeAsked},
        {"system close", WM_SYSCOMMAND, SC_CLOSE, 0, false, false, EventType::closeAsked},
        {"system key (Alt, F10)", WM_SYSKEYDOWN, VK_F10, 0x20000001, false, false, EventType::closeAsked},
        {"system character", WM_SYSCHAR, 'x', 0x20000001, false, false, EventType::closeAsked},
        {"key menu", WM_SYSCOMMAND, SC_KEYMENU, 0, false, false, EventType::closeAsked},
        {"mouse move", WM_MOUSEMOVE, MK_LBUTTON, at, false, true, EventType::mouseMove},
        {"left down", WM_LBUTTONDOWN, MK_LBUTTON, at, false, true, EventType::mouseButton},
        {"left double click", WM_LBUTTONDBLCLK, MK_LBUTTON, at, false, true, EventType::mouseButton},
        {"right up", WM_RBUTTONUP, 0, at, false, true, EventType::mouseButton},
        {"middle down", WM_MBUTTONDOWN, MK_MBUTTON, at, false, true, EventType::mouseButton},
        {"wheel", WM_MOUSEWHEEL, static_cast<WPARAM>(120) << 16, at, false, true, EventType::mouseWheel},
        {"unknown 0x0F", 0x000F, 7, 9, false, false, EventType::closeAsked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MessageMeaning m = meaningOf(nullptr, c.message, c.wParam, c.lParam);
        EXPECT_EQ(m.answered, c.answered);
        EXPECT_EQ(m.hasEvent, c.hasEvent);
        if (c.hasEvent && m.hasEvent) {
            EXPECT_EQ(static_cast<int>(m.event.type), static_cast<int>(c.type));
        }
    }
    // What the events carry.
    MessageMeaning size = meaningOf(nullptr, WM_SIZE, SIZE_RESTORED, MAKELPARAM(640, 480));
    EXPECT_EQ(size.event.width, 640);
    EXPECT_EQ(size.event.height, 480);
    MessageMeaning twice = meaningOf(nullptr, WM_RBUTTONDBLCLK, MK_RBUTTON | MK_CONTROL, MAKELPARAM(-3, 7));
    EXPECT_EQ(twice.event.button, MouseButton::right);
    // Windows sends the double-click message in place of the second button-down, so the event must
    // count as a press as well; otherwise that press would be lost.
    EXPECT_TRUE(twice.event.down);
    EXPECT_TRUE(twice.event.doubleClick);
    EXPECT_TRUE(twice.event.rightHeld);
    EXPECT_TRUE(twice.event.control);
    // The low word holds -3 as 0xFFFD; read without its sign it would be 65533.
    EXPECT_EQ(twice.event.x, -3) << "positions are signed";
    MessageMeaning repeat = meaningOf(nullptr, WM_KEYDOWN, VK_SPACE, 0x40000001);
    EXPECT_TRUE(repeat.event.repeat);
}

TEST(Win32DisplayMode, RefusedFullscreenModeIsRetriedWithoutTheRefreshRate)
{
    // No display offers 123 x 45: the real call refuses it twice.
    shell::DisplaySettings w;
    w.width = 123;
    w.height = 45;
    w.refreshRate = 100;
    // Zero is the answer once both tries are refused. The cleared refresh rate in the caller's
    // settings shows that the second try was made without it.
    EXPECT_EQ(shell::changeDisplayMode(w), 0);
    EXPECT_EQ(w.refreshRate, 0);
    restoreDisplayMode();
}

// Vertices of what a display list draws, as feedback in em units: with the
// identity matrices and a viewport of 2000 x 2000 at (-1000, -1000), window
// coordinates are 1000 times the object's x and y; z lands at (z + 1) / 2.
struct Drawn {
    // The limits start inside out, so the first vertex replaces them. When nothing is drawn, each
    // minimum stays above its maximum.
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f, minZ = 1e9f, maxZ = -1e9f;
    int polygons = 0;
};

// Runs the list in GL's feedback mode, which returns the transformed vertices instead of drawing
// pixels, and measures them. The list's closing move stays in the modelview matrix, so the
// matrices are reset at each call.
Drawn drawnBy(GLuint list)
{
    std::vector<GLfloat> buffer(1 << 20);
    // Worked through: x = 0.5 lands at (0.5 + 1) * 1000 - 1000 = 500 and is divided back to 0.5; z
    // = -0.2 gives a depth of 0.4, and 0.4 * 2 - 1 is -0.2 again. Clipping still applies, so a
    // glyph must fit between -1 and 1.
    glViewport(-1000, -1000, 2000, 2000);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // GL wants the buffer named before feedback mode is entered. GL_3D stores x, y and z per
    // vertex, without colour or texture coordinates, and the stride of 3 below relies on that.
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    glCallList(list);
    // Leaving feedback mode returns how many floats were written, or a negative number when the
    // buffer was too small; then the loop does not run and no polygon is counted.
    const GLint n = glRenderMode(GL_RENDER);
    Drawn d;
    // The body moves i itself, as records vary in length: a token, a vertex count, then three
    // floats per vertex, so a triangle takes 2 + 9 = 11 floats.
    for (GLint i = 0; i < n;) {
        const GLint token = static_cast<GLint>(buffer[static_cast<size_t>(i++)]);
        if (token != GL_POLYGON_TOKEN) break;   // nothing else is drawn
        const GLint count = static_cast<GLint>(buffer[static_cast<size_t>(i++)]);
        ++d.polygons;
        for (GLint k = 0; k < count; ++k, i += 3) {
            const float x = buffer[static_cast<size_t>(i)] / 1000.0f;
            const float y = buffer[static_cast<size_t>(i) + 1] / 1000.0f;
            const float z = buffer[static_cast<size_t>(i) + 2] * 2.0f - 1.0f;
            d.minX = std::min(d.minX, x);
            d.maxX = std::max(d.maxX, x);
            d.minY = std::min(d.minY, y);
            d.maxY = std::max(d.maxY, y);
            d.minZ = std::min(d.minZ, z);
            d.maxZ = std::max(d.maxZ, z);
        }
    }
    return d;
}

TEST_F(Win32Window, OutlineFontListsAreEmUnitGlyphsExtrudedTowardsMinusZThenTheAdvance)
{
    timeline::OutlineFont font;
    timeline::createOutlineFont(font);
    // The lists are addressed as listBase plus the character code, so without a base the calls
    // below would run unrelated list numbers.
    ASSERT_NE(font.listBase, 0u);

    // Metrics in em units: advances of a fraction of the em, not pixels of
    // the 12-pixel font.
    const timeline::GlyphMetricsFloat& wide = font.metrics['W'];
    const timeline::GlyphMetricsFloat& narrow = font.metrics['i'];
    const timeline::GlyphMetricsFloat& space = font.metrics[' '];
    EXPECT_GT(wide.gmfCellIncX, narrow.gmfCellIncX);
    EXPECT_GT(narrow.gmfCellIncX, 0.1f);
    // Together with the lower bounds this tells em units from pixels: a W in pixels would be
    // several units wide.
    EXPECT_LT(wide.gmfCellIncX, 1.5f);
    EXPECT_GT(space.gmfCellIncX, 0.1f);
    const timeline::GlyphMetricsFloat& h = font.metrics['H'];
    EXPECT_GT(h.gmfBlackBoxY, 0.5f);
    EXPECT_LT(h.gmfBlackBoxY, 1.0f);

    // Each list ends with the move by the advance.
    glMatrixMode(GL_MODELVIEW);
    // From the identity, whatever the matrix holds after the call is the list's own move.
    glLoadIdentity();
    glCallList(font.listBase + 'W');
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    // GL stores matrices by column, so elements 12 to 14 are the translation in x, y and z.
    EXPECT_NEAR(m[12], wide.gmfCellIncX, 1e-5f);
    EXPECT_NEAR(m[13], 0.0f, 1e-6f);
    EXPECT_NEAR(m[14], 0.0f, 1e-6f);

    // The glyph fills its black box at z = 0 down to z = -0.2.
    const Drawn d = drawnBy(font.listBase + 'H');
    EXPECT_GT(d.polygons, 4);
    // The glyph origin is the upper left corner of the black box, so the bottom edge is the top
    // minus the box's height.
    const float left = h.gmfptGlyphOrigin.x, top = h.gmfptGlyphOrigin.y;
    EXPECT_NEAR(d.minX, left, 0.02f);
    EXPECT_NEAR(d.maxX, left + h.gmfBlackBoxX, 0.02f);
    EXPECT_NEAR(d.maxY, top, 0.02f);
    EXPECT_NEAR(d.minY, top - h.gmfBlackBoxY, 0.02f);
    EXPECT_NEAR(d.maxZ, 0.0f, 1e-3f);
    // Wine's wglUseFontOutlinesA makes the front faces only, flat at z = 0;
    // Windows extrudes them to z = -0.2 as asked.
    EXPECT_NEAR(d.minZ, runningUnderWine() ? 0.0f : -0.2f, 1e-3f);
    // A space draws nothing but still moves on.
    EXPECT_EQ(drawnBy(font.listBase + ' ').polygons, 0);
    // One list per character code, 256 from listBase on. They must go while the context is still
    // current, before TearDown closes the window.
    glDeleteLists(font.listBase, 256);
}

TEST(Win32OutlineFont, WithoutTheWindowThereAreNoLetters)
{
    // States the precondition: this test uses no fixture, and a window left open by an earlier one
    // would make the check below meaningless.
    ASSERT_EQ(windowDeviceContext(), nullptr);
    timeline::OutlineFont font;
    timeline::createOutlineFont(font);
    EXPECT_EQ(font.listBase, 0u);
}

TEST(Win32Program, CarriesItsIconAsResource101)
{
    // The program beside the tests (both are in the build folder).
    HMODULE program = LoadLibraryExA("invite.exe", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    // Loaded as a data file, the program is mapped for its resources and none of its code runs.
    ASSERT_NE(program, nullptr);
    HRSRC group = FindResourceA(program, MAKEINTRESOURCEA(101), MAKEINTRESOURCEA(14));   // RT_GROUP_ICON
    EXPECT_NE(group, nullptr);
    // Finding the group proves that the entry exists; loading it proves that an image can be made
    // from it.
    HICON icon = static_cast<HICON>(LoadImageA(program, MAKEINTRESOURCEA(101), IMAGE_ICON, 32, 32, 0));
    EXPECT_NE(icon, nullptr);
    // An icon loaded without LR_SHARED belongs to the caller, who has to destroy it.
    if (icon != nullptr) DestroyIcon(icon);
    FreeLibrary(program);
}

TEST(Win32Clock, CountsMillisecondsAndSleeps)
{
    const uint32_t before = timeMs();
    sleepMs(30);
    const uint32_t after = timeMs();
    // Less than the 30 ms asked for, to allow for a clock that moves in coarse steps. The unsigned
    // difference stays right even if the counter wraps between the two readings.
    EXPECT_GE(after - before, 25u);
    // Wide enough for a busy machine, yet it still catches a sleep that takes its argument in the
    // wrong unit, such as seconds.
    EXPECT_LT(after - before, 2000u);
}

}  // namespace
