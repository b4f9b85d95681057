// The window system on Win32 and the GDI outline font, run under Wine in a
// virtual display: a real window of our own class, its messages through the
// system's window procedure, the pixel format and WGL context, and the
// letters' display lists in em units.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <vector>

#include "base/gl.h"
#include "platform/clock.h"
#include "platform/window_system.h"
#include "shell/display_mode.h"
#include "base/program_records.h"
#include "timeline/outline_font.h"

using namespace platform;

namespace {

bool runningUnderWine()
{
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

struct Seen {
    WindowHandle window;
    uint32_t id;
    WordParam wParam;
    LongParam lParam;
};
std::vector<Seen> seen;

Result recordingProc(WindowHandle window, uint32_t message, WordParam wParam, LongParam lParam)
{
    seen.push_back(Seen{window, message, wParam, lParam});
    return defaultWindowProc(window, message, wParam, lParam);
}

bool sawMessage(uint32_t id)
{
    return std::any_of(seen.begin(), seen.end(), [id](const Seen& s) { return s.id == id; });
}

constexpr uint32_t windowedStyle = style::popup | style::caption | style::sysMenu | style::minimiseBox;

class Win32Window : public ::testing::Test {
protected:
    void SetUp() override
    {
        seen.clear();
        WindowClass wc;
        wc.style = classStyle::hRedraw | classStyle::vRedraw | classStyle::doubleClicks | classStyle::ownDc;
        wc.proc = recordingProc;
        wc.className = "OpenGL2";
        wc.iconResource = 0;
        ASSERT_TRUE(registerClass(wc));
        const Rect outer = adjustWindowRect(Rect{0, 0, 512, 256}, windowedStyle, 0);
        window = createWindow(0, "OpenGL2", "", windowedStyle, 10, 10, outer.right - outer.left,
                              outer.bottom - outer.top);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override
    {
        if (context != nullptr) {
            makeCurrent(device, nullptr);
            deleteGlContext(context);
        }
        if (device != nullptr) releaseDeviceContext(window, device);
        if (window != nullptr) destroyWindow(window);
        Message m;
        while (peekMessage(m)) {}
        EXPECT_TRUE(unregisterClass("OpenGL2"));
    }
    // The pixel format and context as the shell asks for them.
    void makeContext()
    {
        device = getDeviceContext(window);
        ASSERT_NE(device, nullptr);
        PixelFormat format;
        const int index = choosePixelFormat(device, format);
        ASSERT_NE(index, 0);
        ASSERT_TRUE(setPixelFormat(device, index, format));
        context = createGlContext(device);
        ASSERT_NE(context, nullptr);
        ASSERT_TRUE(makeCurrent(device, context));
    }

    WindowHandle window = nullptr;
    DeviceHandle device = nullptr;
    GlContextHandle context = nullptr;
};

TEST_F(Win32Window, ClassIsRegisteredOnceAndTheWindowHasTheClientSizeAskedFor)
{
    char name[32] = {};
    GetClassNameA(reinterpret_cast<HWND>(window), name, sizeof name);
    EXPECT_STREQ(name, "OpenGL2");
    WindowClass again;
    again.proc = recordingProc;
    again.className = "OpenGL2";
    EXPECT_FALSE(registerClass(again));

    RECT client{};
    GetClientRect(reinterpret_cast<HWND>(window), &client);
    EXPECT_EQ(client.right - client.left, 512);
    EXPECT_EQ(client.bottom - client.top, 256);
    // Hidden until shown; by then the procedure has had the client size.
    EXPECT_FALSE(IsWindowVisible(reinterpret_cast<HWND>(window)));
    showWindow(window, 0);
    EXPECT_TRUE(IsWindowVisible(reinterpret_cast<HWND>(window)));
    auto size = std::find_if(seen.begin(), seen.end(), [](const Seen& s) { return s.id == msg::size; });
    ASSERT_NE(size, seen.end());
    EXPECT_EQ(size->wParam, sizeKind::restored);
    EXPECT_EQ(size->lParam, packPoint(512, 256));
}

TEST_F(Win32Window, MessagesSentDuringCreationReachTheShellsProcedure)
{
    // WM_NCCREATE and WM_CREATE arrive inside CreateWindowExA, before the
    // handle is known to anybody.
    EXPECT_TRUE(sawMessage(0x0081));
    EXPECT_TRUE(sawMessage(0x0001));
    for (const Seen& s : seen) EXPECT_EQ(s.window, window);
}

TEST_F(Win32Window, PostedMessagesComeOutOfTheQueueWithWindowsValuesAndAreDispatched)
{
    Message m;
    while (peekMessage(m)) dispatchMessage(m);
    seen.clear();
    HWND hwnd = reinterpret_cast<HWND>(window);
    PostMessageA(hwnd, WM_KEYDOWN, VK_SPACE, 0x00390001);
    PostMessageA(hwnd, WM_MOUSEWHEEL, MAKEWPARAM(MK_SHIFT, static_cast<WORD>(-120)), MAKELPARAM(30, 40));
    postQuitMessage();

    ASSERT_TRUE(peekMessage(m));
    EXPECT_EQ(m.window, window);
    EXPECT_EQ(m.id, msg::keyDown);
    EXPECT_EQ(m.wParam, static_cast<WordParam>(key::space));
    EXPECT_EQ(m.lParam, 0x00390001);
    translateMessage(m);
    dispatchMessage(m);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().id, msg::keyDown);
    EXPECT_EQ(seen.back().wParam, static_cast<WordParam>(key::space));

    ASSERT_TRUE(peekMessage(m));
    EXPECT_EQ(m.id, msg::mouseWheel);
    EXPECT_EQ(static_cast<int16_t>(highWord(m.wParam)), -120);
    EXPECT_EQ(lowWord(m.wParam), mouseFlag::shift);
    dispatchMessage(m);
    EXPECT_EQ(seen.back().id, msg::mouseWheel);
    EXPECT_EQ(seen.back().lParam, packPoint(30, 40));

    // TranslateMessage queued a character message for the key-down.
    ASSERT_TRUE(peekMessage(m));
    EXPECT_EQ(m.id, msg::character);
    EXPECT_EQ(m.wParam, static_cast<WordParam>(' '));

    ASSERT_TRUE(peekMessage(m));
    EXPECT_EQ(m.id, msg::quit);
    EXPECT_FALSE(peekMessage(m));
}

TEST_F(Win32Window, ScreenToClientAndKeyState)
{
    POINT origin{0, 0};
    ClientToScreen(reinterpret_cast<HWND>(window), &origin);
    const Point p = screenToClient(window, Point{origin.x + 5, origin.y + 7});
    EXPECT_EQ(p.x, 5);
    EXPECT_EQ(p.y, 7);
    EXPECT_GE(keyState(key::shift), 0);   // high bit clear: not held
    EXPECT_GT(screenWidth(), 0);
    EXPECT_GT(screenHeight(), 0);
}

TEST_F(Win32Window, PixelFormatIsDoubleBufferedWithDepthAndStencil)
{
    makeContext();
    HDC dc = reinterpret_cast<HDC>(device);
    PIXELFORMATDESCRIPTOR pfd{};
    ASSERT_NE(DescribePixelFormat(dc, GetPixelFormat(dc), sizeof pfd, &pfd), 0);
    EXPECT_TRUE(pfd.dwFlags & PFD_DOUBLEBUFFER);
    EXPECT_TRUE(pfd.dwFlags & PFD_SUPPORT_OPENGL);
    EXPECT_GE(pfd.cDepthBits, 24);
    EXPECT_GE(pfd.cStencilBits, 8);
    EXPECT_EQ(wglGetCurrentContext(), reinterpret_cast<HGLRC>(context));
    EXPECT_NE(glGetString(GL_VERSION), nullptr);
    glClearColor(1, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_TRUE(swapBuffers(device));
}

TEST_F(Win32Window, RefusedFullscreenModeIsRetriedWithoutTheRefreshRate)
{
    // No display offers 123 x 45: the real call refuses it twice.
    GlWindow w;
    w.width = 123;
    w.height = 45;
    w.refreshRate = 100;
    EXPECT_EQ(changeDisplayMode(w), 0);
    EXPECT_EQ(w.refreshRate, 0);
    EXPECT_EQ(changeDisplaySettings(nullptr, 0), displayChangeSuccessful);
}

// Vertices of what a display list draws, as feedback in em units: with the
// identity matrices and a viewport of 2000 x 2000 at (-1000, -1000), window
// coordinates are 1000 times the object's x and y; z lands at (z + 1) / 2.
struct Drawn {
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f, minZ = 1e9f, maxZ = -1e9f;
    int polygons = 0;
};

Drawn drawnBy(GLuint list)
{
    std::vector<GLfloat> buffer(1 << 20);
    glViewport(-1000, -1000, 2000, 2000);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    glCallList(list);
    const GLint n = glRenderMode(GL_RENDER);
    Drawn d;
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
    makeContext();
    mainWindow.window = window;
    OutlineFont font;
    createOutlineFont(font);
    mainWindow.window = nullptr;
    ASSERT_NE(font.listBase, 0u);

    // Metrics in em units: advances of a fraction of the em, not pixels of
    // the 12-pixel font.
    const GlyphMetricsFloat& wide = font.metrics['W'];
    const GlyphMetricsFloat& narrow = font.metrics['i'];
    const GlyphMetricsFloat& space = font.metrics[' '];
    EXPECT_GT(wide.gmfCellIncX, narrow.gmfCellIncX);
    EXPECT_GT(narrow.gmfCellIncX, 0.1f);
    EXPECT_LT(wide.gmfCellIncX, 1.5f);
    EXPECT_GT(space.gmfCellIncX, 0.1f);
    const GlyphMetricsFloat& h = font.metrics['H'];
    EXPECT_GT(h.gmfBlackBoxY, 0.5f);
    EXPECT_LT(h.gmfBlackBoxY, 1.0f);

    // Each list ends with the move by the advance.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glCallList(font.listBase + 'W');
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    EXPECT_NEAR(m[12], wide.gmfCellIncX, 1e-5f);
    EXPECT_NEAR(m[13], 0.0f, 1e-6f);
    EXPECT_NEAR(m[14], 0.0f, 1e-6f);

    // The glyph fills its black box at z = 0 down to z = -0.2.
    const Drawn d = drawnBy(font.listBase + 'H');
    EXPECT_GT(d.polygons, 4);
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
    glDeleteLists(font.listBase, 256);
}

TEST(Win32Program, CarriesItsIconAsResource101)
{
    // The program beside the tests (both are in the build folder).
    HMODULE program = LoadLibraryExA("invite.exe", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(program, nullptr);
    HRSRC group = FindResourceA(program, MAKEINTRESOURCEA(101), MAKEINTRESOURCEA(14));   // RT_GROUP_ICON
    EXPECT_NE(group, nullptr);
    HICON icon = static_cast<HICON>(LoadImageA(program, MAKEINTRESOURCEA(101), IMAGE_ICON, 32, 32, 0));
    EXPECT_NE(icon, nullptr);
    if (icon != nullptr) DestroyIcon(icon);
    FreeLibrary(program);
}

TEST(Win32Clock, CountsMillisecondsAndSleeps)
{
    const uint32_t before = timeMs();
    sleepMs(30);
    const uint32_t after = timeMs();
    EXPECT_GE(after - before, 25u);
    EXPECT_LT(after - before, 2000u);
}

}  // namespace
