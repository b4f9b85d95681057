#include "platform/window_system.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>
#include <emscripten/html5_webgl.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "gl11/gl11.h"
#include "platform/web/canvas_window.h"
#include "platform/web/window_record.h"

namespace platform {
namespace {

// The context made current last: its surface is what a swap shows.
GlContextRecord* currentGlContext = nullptr;

// The page's one canvas (shell/web/index.html), its size the window's.
constexpr const char* canvasTarget = "#canvas";

struct ClassEntry {
    std::string name;
    WindowClass windowClass;
};

// The window system's own state: registered classes, the queue of messages
// translated from the page's events, the one window there can be, and the
// modifier keys as the latest event had them.
struct System {
    std::vector<ClassEntry> classes;
    std::deque<Message> queue;
    WindowRecord* window = nullptr;
    bool inputOn = false;
    bool shift = false;
    bool control = false;
    bool alt = false;
};

System& sys()
{
    static System s;
    return s;
}

void post(uint32_t id, WordParam wp, LongParam lp)
{
    if (sys().window != nullptr) sys().queue.push_back(Message{sys().window, id, wp, lp});
}

Result send(WindowHandle w, uint32_t id, WordParam wp, LongParam lp)
{
    if (w == nullptr || w->proc == nullptr) return 0;
    return w->proc(w, id, wp, lp);
}

// Virtual-key code for a key event. The page's keyCode is the same code for
// letters, digits, the function keys and the keys the shell names; other
// keys get key::extended plus their keyCode, so the shell passes them on.
int virtualKey(const EmscriptenKeyboardEvent& e)
{
    const int c = static_cast<int>(e.keyCode);
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return c;
    if (c >= key::f1 && c < key::f1 + 12) return c;
    switch (c) {
    case key::back: case key::tab: case key::enter: case key::shift: case key::control: case key::menu:
    case key::pause: case key::escape: case key::space: case key::pageUp: case key::pageDown: case key::end:
    case key::home: case key::left: case key::up: case key::right: case key::down: case key::insert:
    case key::del:
        return c;
    default:
        return key::extended + (c & 0xFF);
    }
}

// The character a key types, when it types one of the 256 codes the demo
// knows (Latin-1): the event's key names it as one UTF-8 character. Zero for
// keys that type nothing (their names are words: "Enter", "Shift").
unsigned typedCharacter(const EmscriptenKeyboardEvent& e)
{
    const auto* k = reinterpret_cast<const unsigned char*>(e.key);
    if (k[0] != 0 && k[0] < 0x80 && k[1] == 0) return k[0];
    if ((k[0] == 0xC2 || k[0] == 0xC3) && (k[1] & 0xC0) == 0x80 && k[2] == 0)
        return ((k[0] & 0x1Fu) << 6) | (k[1] & 0x3Fu);
    return 0;
}

void noteModifiers(bool shift, bool control, bool alt)
{
    sys().shift = shift;
    sys().control = control;
    sys().alt = alt;
}

EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* e, void*)
{
    noteModifiers(e->shiftKey, e->ctrlKey, e->altKey);
    if (!sys().inputOn) return EM_FALSE;
    // The browser's own shortcuts stay the browser's.
    if (e->ctrlKey || e->altKey || e->metaKey) return EM_FALSE;
    const int vk = virtualKey(*e);
    if (type == EMSCRIPTEN_EVENT_KEYDOWN) {
        post(msg::keyDown, static_cast<WordParam>(vk), e->repeat ? 0x40000000 : 0);
        // Windows' translateMessage makes the character message from the key
        // message; the page says the character with the key itself.
        if (const unsigned c = typedCharacter(*e)) post(msg::character, c, 0);
    } else {
        post(msg::keyUp, static_cast<WordParam>(vk), 0);
    }
    // Keys the demo takes do not also scroll the page or move the focus;
    // the function keys stay the browser's.
    return vk >= key::f1 && vk < key::f1 + 12 ? EM_FALSE : EM_TRUE;
}

// The canvas is shown scaled: a point on it in page pixels is a point of the
// 512 x 256 drawing in the drawing's own pixels.
LongParam canvasPoint(const EmscriptenMouseEvent& e)
{
    double cssWidth = 0, cssHeight = 0;
    emscripten_get_element_css_size(canvasTarget, &cssWidth, &cssHeight);
    const WindowRecord* w = sys().window;
    double x = static_cast<double>(e.targetX), y = static_cast<double>(e.targetY);
    if (w != nullptr && cssWidth > 0 && cssHeight > 0) {
        x = x * w->width / cssWidth;
        y = y * w->height / cssHeight;
    }
    return packPoint(static_cast<int>(x), static_cast<int>(y));
}

WordParam buttonFlags(const EmscriptenMouseEvent& e)
{
    WordParam f = 0;
    if (e.buttons & 1) f |= mouseFlag::left;
    if (e.buttons & 2) f |= mouseFlag::right;
    if (e.buttons & 4) f |= mouseFlag::middle;
    if (e.shiftKey) f |= mouseFlag::shift;
    if (e.ctrlKey) f |= mouseFlag::control;
    return f;
}

EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void*)
{
    noteModifiers(e->shiftKey, e->ctrlKey, e->altKey);
    if (!sys().inputOn) return EM_FALSE;
    uint32_t id = 0;
    switch (type) {
    case EMSCRIPTEN_EVENT_MOUSEMOVE: id = msg::mouseMove; break;
    case EMSCRIPTEN_EVENT_MOUSEDOWN:
    case EMSCRIPTEN_EVENT_MOUSEUP: {
        const bool down = type == EMSCRIPTEN_EVENT_MOUSEDOWN;
        if (e->button == 0) id = down ? msg::leftButtonDown : msg::leftButtonUp;
        else if (e->button == 1) id = down ? msg::middleButtonDown : msg::middleButtonUp;
        else if (e->button == 2) id = down ? msg::rightButtonDown : msg::rightButtonUp;
        break;
    }
    case EMSCRIPTEN_EVENT_DBLCLICK: id = msg::leftButtonDoubleClick; break;
    default: break;
    }
    if (id != 0) post(id, buttonFlags(*e), canvasPoint(*e));
    return EM_FALSE;
}

EM_BOOL onWheel(int, const EmscriptenWheelEvent* e, void*)
{
    noteModifiers(e->mouse.shiftKey, e->mouse.ctrlKey, e->mouse.altKey);
    if (!sys().inputOn) return EM_FALSE;
    // A notch is 120, upwards positive, the point in screen coordinates,
    // which on the page are the canvas's own (screenToClient).
    const int delta = e->deltaY < 0 ? 120 : e->deltaY > 0 ? -120 : 0;
    if (delta == 0) return EM_FALSE;
    const WordParam wp = (static_cast<WordParam>(static_cast<uint16_t>(delta)) << 16) | buttonFlags(e->mouse);
    post(msg::mouseWheel, wp, canvasPoint(e->mouse));
    return EM_TRUE;
}

void reportSize(WindowRecord* w, WordParam kind)
{
    int width = 0, height = 0;
    emscripten_get_canvas_element_size(canvasTarget, &width, &height);
    w->width = width;
    w->height = height;
    post(msg::size, kind, packPoint(width, height));
}

// A hidden tab is a minimised window: the shell draws nothing until it
// shows again.
EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*)
{
    WindowRecord* w = sys().window;
    if (w == nullptr) return EM_FALSE;
    if (e->hidden && !w->minimised) {
        w->minimised = true;
        post(msg::size, sizeKind::minimised, 0);
    } else if (!e->hidden && w->minimised) {
        w->minimised = false;
        reportSize(w, sizeKind::restored);
    }
    return EM_FALSE;
}

void listen(bool on)
{
    const char* win = EMSCRIPTEN_EVENT_TARGET_WINDOW;
    emscripten_set_keydown_callback(win, nullptr, EM_TRUE, on ? onKey : nullptr);
    emscripten_set_keyup_callback(win, nullptr, EM_TRUE, on ? onKey : nullptr);
    emscripten_set_mousedown_callback(canvasTarget, nullptr, EM_TRUE, on ? onMouse : nullptr);
    emscripten_set_mouseup_callback(canvasTarget, nullptr, EM_TRUE, on ? onMouse : nullptr);
    emscripten_set_mousemove_callback(canvasTarget, nullptr, EM_TRUE, on ? onMouse : nullptr);
    emscripten_set_dblclick_callback(canvasTarget, nullptr, EM_TRUE, on ? onMouse : nullptr);
    emscripten_set_wheel_callback(canvasTarget, nullptr, EM_TRUE, on ? onWheel : nullptr);
    emscripten_set_visibilitychange_callback(nullptr, EM_TRUE, on ? onVisibility : nullptr);
}

}  // namespace

void beginCanvasInput() { sys().inputOn = true; }

bool registerClass(const WindowClass& windowClass)
{
    System& s = sys();
    for (const ClassEntry& c : s.classes) {
        if (c.name == windowClass.className) return false;
    }
    s.classes.push_back(ClassEntry{windowClass.className, windowClass});
    s.classes.back().windowClass.className = s.classes.back().name.c_str();
    return true;
}

bool unregisterClass(const char* className)
{
    System& s = sys();
    for (auto it = s.classes.begin(); it != s.classes.end(); ++it) {
        if (it->name == className) {
            s.classes.erase(it);
            return true;
        }
    }
    return false;
}

WindowHandle createWindow(uint32_t, const char* className, const char* title, uint32_t, int, int, int width,
                          int height)
{
    const WindowClass* found = nullptr;
    for (const ClassEntry& c : sys().classes) {
        if (c.name == className) found = &c.windowClass;
    }
    // One canvas, one window.
    if (found == nullptr || sys().window != nullptr) return nullptr;
    if (emscripten_set_canvas_element_size(canvasTarget, width, height) != EMSCRIPTEN_RESULT_SUCCESS) return nullptr;
    auto* w = new WindowRecord;
    w->proc = found->proc;
    w->width = width;
    w->height = height;
    sys().window = w;
    setWindowText(w, title);
    listen(true);
    EmscriptenVisibilityChangeEvent visibility{};
    w->minimised = emscripten_get_visibility_status(&visibility) == EMSCRIPTEN_RESULT_SUCCESS && visibility.hidden;
    send(w, msg::size, w->minimised ? sizeKind::minimised : sizeKind::restored,
         w->minimised ? 0 : packPoint(width, height));
    return w;
}

bool destroyWindow(WindowHandle window)
{
    if (window == nullptr || window != sys().window) return false;
    listen(false);
    sys().queue.clear();
    sys().window = nullptr;
    sys().inputOn = false;
    delete window;
    return true;
}

void showWindow(WindowHandle window, int)
{
    // The canvas is always shown, at its own size; the page scales it.
    if (window == nullptr || window->minimised) return;
    send(window, msg::size, sizeKind::restored, packPoint(window->width, window->height));
}

void setWindowText(WindowHandle, const char*)
{
    // A page has no window title: the tab keeps the page's own title (the
    // invitation's), which an empty window title would blank.
}

Rect adjustWindowRect(Rect client, uint32_t, uint32_t)
{
    // The canvas has no frame.
    return client;
}

int screenWidth()
{
    int width = 0, height = 0;
    emscripten_get_screen_size(&width, &height);
    return width;
}

int screenHeight()
{
    int width = 0, height = 0;
    emscripten_get_screen_size(&width, &height);
    return height;
}

Point screenToClient(WindowHandle, Point screen)
{
    // The wheel's point is already the canvas's (onWheel).
    return screen;
}

bool peekMessage(Message& message)
{
    if (sys().queue.empty()) return false;
    message = sys().queue.front();
    sys().queue.pop_front();
    return true;
}

void translateMessage(const Message&)
{
    // The character messages come with the key messages (onKey).
}

Result dispatchMessage(const Message& message)
{
    return send(message.window, message.id, message.wParam, message.lParam);
}

void waitMessage()
{
    // Nothing may block the page: the next animation callback looks again.
}

void postQuitMessage() { post(msg::quit, 0, 0); }

Result defaultWindowProc(WindowHandle, uint32_t, WordParam, LongParam) { return 0; }

int16_t keyState(int virtualKeyCode)
{
    bool down = false;
    if (virtualKeyCode == key::shift) down = sys().shift;
    else if (virtualKeyCode == key::control) down = sys().control;
    else if (virtualKeyCode == key::menu) down = sys().alt;
    return down ? static_cast<int16_t>(-32768) : static_cast<int16_t>(0);
}

int changeDisplaySettings(const DisplayMode* mode, uint32_t)
{
    // The page fills the browser's window; a mode is never switched.
    return mode == nullptr ? displayChangeSuccessful : displayChangeFailed;
}

int showCursor(bool show) { return show ? 0 : -1; }

DeviceHandle getDeviceContext(WindowHandle window)
{
    if (window == nullptr) return nullptr;
    auto* d = new DeviceRecord;
    d->window = window;
    return d;
}

bool releaseDeviceContext(WindowHandle, DeviceHandle device)
{
    delete device;
    return device != nullptr;
}

int choosePixelFormat(DeviceHandle device, const PixelFormat& format)
{
    if (device == nullptr) return 0;
    // The canvas's drawing buffer (createGlContext) is the only format.
    bool fits = format.doubleBuffer && format.depthBits <= 24 && format.stencilBits <= 8 && format.colourBits <= 32;
    return fits ? 1 : 0;
}

bool setPixelFormat(DeviceHandle device, int formatIndex, const PixelFormat&)
{
    return device != nullptr && formatIndex == 1;
}

GlContextHandle createGlContext(DeviceHandle device)
{
    if (device == nullptr || device->window == nullptr) return nullptr;
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    // The canvas only shows the frames: they are drawn into a surface of
    // our own with depth, stencil and alpha (drawing_surface.h).
    attributes.alpha = EM_FALSE;
    attributes.depth = EM_FALSE;
    attributes.stencil = EM_FALSE;
    // GL 1.1's frames: no multisampling, and the copies of the screen read
    // the drawing as it stands.
    attributes.antialias = EM_FALSE;
    attributes.premultipliedAlpha = EM_FALSE;
    attributes.preserveDrawingBuffer = EM_FALSE;
    attributes.enableExtensionsByDefault = EM_FALSE;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE webgl = emscripten_webgl_create_context(canvasTarget, &attributes);
    if (webgl <= 0) return nullptr;
    auto* g = new GlContextRecord;
    g->webgl = webgl;
    if (emscripten_webgl_make_context_current(webgl) != EMSCRIPTEN_RESULT_SUCCESS ||
        !openDrawingSurface(g->surface, device->window->width, device->window->height)) {
        emscripten_webgl_make_context_current(0);
        emscripten_webgl_destroy_context(webgl);
        delete g;
        return nullptr;
    }
    emscripten_webgl_make_context_current(0);
    return g;
}

bool makeCurrent(DeviceHandle device, GlContextHandle context)
{
    if (device == nullptr || device->window == nullptr) return false;
    if (context == nullptr) {
        gl11::makeCurrent(nullptr);
        currentGlContext = nullptr;
        return emscripten_webgl_make_context_current(0) == EMSCRIPTEN_RESULT_SUCCESS;
    }
    if (emscripten_webgl_make_context_current(context->webgl) != EMSCRIPTEN_RESULT_SUCCESS) return false;
    currentGlContext = context;
    // The layer's state for this context is made with it, once it is current.
    if (context->layer == nullptr) context->layer = gl11::createContext();
    gl11::makeCurrent(context->layer);
    return true;
}

bool deleteGlContext(GlContextHandle context)
{
    if (context == nullptr) return false;
    emscripten_webgl_make_context_current(context->webgl);
    if (context->layer != nullptr) {
        // The layer frees its buffers and programs in its own context.
        gl11::makeCurrent(context->layer);
        gl11::destroyContext(context->layer);
        gl11::makeCurrent(nullptr);
    }
    closeDrawingSurface(context->surface);
    if (currentGlContext == context) currentGlContext = nullptr;
    emscripten_webgl_make_context_current(0);
    emscripten_webgl_destroy_context(context->webgl);
    delete context;
    return true;
}

bool swapBuffers(DeviceHandle device)
{
    // The browser shows the drawing when the animation callback returns.
    if (device == nullptr || device->window == nullptr) return false;
    gl11::flushPending();
    GlContextRecord* current = currentGlContext;
    if (current != nullptr) showDrawingSurface(current->surface);
    return true;
}

}  // namespace platform
