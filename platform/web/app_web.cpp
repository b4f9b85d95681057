#include "platform/app.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>
#include <emscripten/html5_webgl.h>

#include <cstdio>
#include <deque>

#include "gl11/gl11.h"
#include "platform/web/canvas_window.h"
#include "platform/web/drawing_surface.h"

namespace platform {
namespace {

// The page's one canvas (shell/web/index.html), its size the window's.
constexpr const char* canvasTarget = "#canvas";

// The backend's own state: the canvas's size and visibility, its WebGL 2
// context with the layer's state and the surface the frames are drawn
// into, the events translated from the page's and not yet handed on.
struct Backend {
    AppCallbacks callbacks;
    bool open = false;
    bool running = false;
    bool skipNext = false;   // the next animation frame runs no pass
    int width = 0;
    int height = 0;
    bool minimised = false;
    bool inputOn = false;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE webgl = 0;
    gl11::Context* layer = nullptr;
    DrawingSurface surface;
    std::deque<Event> queue;
    const char* failure = nullptr;
    bool contextLost = false;
    ContextLossWatcher lossWatcher;
};

Backend& backend()
{
    static Backend b;
    return b;
}

void post(const Event& e)
{
    if (backend().open) backend().queue.push_back(e);
}

// The program's key code for a key event. The page's keyCode is the same
// code for letters, digits, the function keys and the keys the program
// names; other keys get key::extended plus their keyCode.
int programKey(const EmscriptenKeyboardEvent& e)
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

EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* e, void*)
{
    if (!backend().inputOn) return EM_FALSE;
    // The browser's own shortcuts stay the browser's.
    if (e->ctrlKey || e->altKey || e->metaKey) return EM_FALSE;
    Event k;
    k.type = type == EMSCRIPTEN_EVENT_KEYDOWN ? EventType::keyDown : EventType::keyUp;
    k.key = programKey(*e);
    k.repeat = e->repeat != 0;
    k.shift = e->shiftKey != 0;
    post(k);
    // The page says the character with the key itself.
    if (type == EMSCRIPTEN_EVENT_KEYDOWN) {
        if (const unsigned c = typedCharacter(*e)) {
            Event typed;
            typed.type = EventType::character;
            typed.character = c;
            typed.shift = k.shift;
            post(typed);
        }
    }
    // Keys the demo takes do not also scroll the page or move the focus;
    // the function keys stay the browser's.
    return k.key >= key::f1 && k.key < key::f1 + 12 ? EM_FALSE : EM_TRUE;
}

// The canvas is shown scaled: a point on it in page pixels is a point of the
// drawing in the drawing's own pixels.
Event mouseEvent(EventType type, const EmscriptenMouseEvent& e)
{
    const Backend& b = backend();
    double cssWidth = 0, cssHeight = 0;
    emscripten_get_element_css_size(canvasTarget, &cssWidth, &cssHeight);
    double x = static_cast<double>(e.targetX), y = static_cast<double>(e.targetY);
    if (cssWidth > 0 && cssHeight > 0) {
        x = x * b.width / cssWidth;
        y = y * b.height / cssHeight;
    }
    Event m;
    m.type = type;
    // As a 16-bit message parameter would carry them.
    m.x = static_cast<int16_t>(static_cast<int>(x));
    m.y = static_cast<int16_t>(static_cast<int>(y));
    m.leftHeld = (e.buttons & 1) != 0;
    m.rightHeld = (e.buttons & 2) != 0;
    m.shift = e.shiftKey != 0;
    m.control = e.ctrlKey != 0;
    return m;
}

EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void*)
{
    if (!backend().inputOn) return EM_FALSE;
    switch (type) {
    case EMSCRIPTEN_EVENT_MOUSEMOVE: post(mouseEvent(EventType::mouseMove, *e)); break;
    case EMSCRIPTEN_EVENT_MOUSEDOWN:
    case EMSCRIPTEN_EVENT_MOUSEUP: {
        Event m = mouseEvent(EventType::mouseButton, *e);
        m.down = type == EMSCRIPTEN_EVENT_MOUSEDOWN;
        if (e->button == 0) m.button = MouseButton::left;
        else if (e->button == 1) m.button = MouseButton::middle;
        else if (e->button == 2) m.button = MouseButton::right;
        if (m.button != MouseButton::none) post(m);
        break;
    }
    case EMSCRIPTEN_EVENT_DBLCLICK: {
        Event m = mouseEvent(EventType::mouseButton, *e);
        m.button = MouseButton::left;
        m.down = true;
        m.doubleClick = true;
        post(m);
        break;
    }
    default: break;
    }
    return EM_FALSE;
}

EM_BOOL onWheel(int, const EmscriptenWheelEvent* e, void*)
{
    if (!backend().inputOn) return EM_FALSE;
    // A notch is 120, upwards positive.
    const int delta = e->deltaY < 0 ? 120 : e->deltaY > 0 ? -120 : 0;
    if (delta == 0) return EM_FALSE;
    Event w = mouseEvent(EventType::mouseWheel, e->mouse);
    w.wheelStep = delta;
    post(w);
    return EM_TRUE;
}

Event sizeEvent(EventType type)
{
    Backend& b = backend();
    emscripten_get_canvas_element_size(canvasTarget, &b.width, &b.height);
    Event e;
    e.type = type;
    e.width = b.width;
    e.height = b.height;
    return e;
}

// A hidden tab is a minimised window: nothing is drawn until it shows again.
EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*)
{
    Backend& b = backend();
    if (!b.open) return EM_FALSE;
    if (e->hidden && !b.minimised) {
        b.minimised = true;
        Event m;
        m.type = EventType::minimised;
        post(m);
    } else if (!e->hidden && b.minimised) {
        b.minimised = false;
        post(sizeEvent(EventType::restored));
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

void send(const Event& e)
{
    const AppCallbacks& c = backend().callbacks;
    if (c.event != nullptr) c.event(e, c.user);
}

// Whether the canvas's context is lost now: the browser says so at once,
// its event comes later.
bool canvasContextLost()
{
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE webgl = emscripten_webgl_get_current_context();
    return webgl != 0 && emscripten_is_webgl_context_lost(webgl);
}

// The layer's state and the drawing surface for the canvas's context, made
// current; false, with neither, when the surface cannot be made.
bool openLayer(Backend& b)
{
    if (emscripten_webgl_make_context_current(b.webgl) != EMSCRIPTEN_RESULT_SUCCESS ||
        !openDrawingSurface(b.surface, b.width, b.height))
        return false;
    b.layer = gl11::createContext();
    gl11::makeCurrent(b.layer);
    gl11::setContextLostQuery(canvasContextLost);
    return true;
}

// The layer's state and the surface freed, in their own context.
void closeLayer(Backend& b)
{
    emscripten_webgl_make_context_current(b.webgl);
    if (b.layer != nullptr) {
        // The layer frees its buffers and programs in its own context.
        gl11::makeCurrent(b.layer);
        gl11::destroyContext(b.layer);
        gl11::makeCurrent(nullptr);
        b.layer = nullptr;
    }
    closeDrawingSurface(b.surface);
}

// ---- the context lost and given back ----------------------------------------
EM_BOOL onContextLost(int, const void*, void*)
{
    Backend& b = backend();
    if (b.webgl == 0 || b.contextLost) return EM_TRUE;
    b.contextLost = true;
    const ContextLossWatcher& w = b.lossWatcher;
    if (w.lost != nullptr) w.lost(w.user);
    closeLayer(b);
    // Prevented, so that the browser gives the context back when it can.
    return EM_TRUE;
}

EM_BOOL onContextRestored(int, const void*, void*)
{
    Backend& b = backend();
    if (b.webgl == 0 || !b.contextLost) return EM_TRUE;
    if (!openLayer(b)) {
        // Nothing to draw into: the page's word on the lost picture stays.
        std::fprintf(stderr, "invite: the drawing surface could not be made again\n");
        return EM_TRUE;
    }
    b.contextLost = false;
    const ContextLossWatcher& w = b.lossWatcher;
    if (w.restored != nullptr) w.restored(w.user);
    return EM_TRUE;
}

void listenForContextLoss(bool on)
{
    emscripten_set_webglcontextlost_callback(canvasTarget, nullptr, EM_TRUE, on ? onContextLost : nullptr);
    emscripten_set_webglcontextrestored_callback(canvasTarget, nullptr, EM_TRUE, on ? onContextRestored : nullptr);
}
// ------------------------------------------------------------------------------

// The WebGL 2 context for the canvas, current, with the layer's state and
// the drawing surface made for it.
bool openContext(Backend& b)
{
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
    b.webgl = emscripten_webgl_create_context(canvasTarget, &attributes);
    if (b.webgl <= 0) {
        b.webgl = 0;
        return false;
    }
    if (!openLayer(b)) {
        emscripten_webgl_make_context_current(0);
        emscripten_webgl_destroy_context(b.webgl);
        b.webgl = 0;
        return false;
    }
    b.contextLost = false;
    listenForContextLoss(true);
    return true;
}

// One animation frame: every waiting event, then one pass; the last one
// runs stop and lets the canvas go.
EM_BOOL animationFrame(double, void*)
{
    Backend& b = backend();
    if (!b.running) return EM_FALSE;
    if (b.skipNext) {
        b.skipNext = false;
        return EM_TRUE;
    }
    while (handleEvent()) {}
    const NextPass next = b.callbacks.frame != nullptr ? b.callbacks.frame(b.callbacks.user) : NextPass::end;
    if (next != NextPass::end) return EM_TRUE;
    b.running = false;
    if (b.callbacks.stop != nullptr) b.callbacks.stop(b.callbacks.user);
    closeWindow();
    return EM_FALSE;
}

}  // namespace

void beginCanvasInput() { backend().inputOn = true; }

void skipNextAnimationFrame() { backend().skipNext = true; }

void watchContextLoss(const ContextLossWatcher& watcher) { backend().lossWatcher = watcher; }

bool openWindow(const AppConfig& config, const AppCallbacks& callbacks)
{
    Backend& b = backend();
    b.callbacks = callbacks;
    b.failure = nullptr;
    // One canvas, one window.
    if (b.open || emscripten_set_canvas_element_size(canvasTarget, config.width, config.height) != EMSCRIPTEN_RESULT_SUCCESS) {
        b.failure = "no canvas";
        return false;
    }
    b.width = config.width;
    b.height = config.height;
    b.open = true;
    listen(true);
    EmscriptenVisibilityChangeEvent visibility{};
    b.minimised = emscripten_get_visibility_status(&visibility) == EMSCRIPTEN_RESULT_SUCCESS && visibility.hidden;
    if (b.minimised) {
        Event m;
        m.type = EventType::minimised;
        send(m);
    } else {
        send(sizeEvent(EventType::restored));
    }
    if (!openContext(b)) {
        closeWindow();
        b.failure = "no WebGL 2 context could be made on the canvas";
        return false;
    }
    return true;
}

void closeWindow()
{
    Backend& b = backend();
    if (b.webgl != 0) {
        listenForContextLoss(false);
        closeLayer(b);
        emscripten_webgl_make_context_current(0);
        emscripten_webgl_destroy_context(b.webgl);
        b.webgl = 0;
    }
    if (b.open) listen(false);
    b.open = false;
    b.inputOn = false;
    b.queue.clear();
}

const char* appFailure() { return backend().failure; }

bool runApp(const AppConfig& config, const AppCallbacks& callbacks)
{
    if (!openWindow(config, callbacks)) return false;
    Backend& b = backend();
    if (callbacks.start != nullptr && !callbacks.start(callbacks.user)) {
        if (callbacks.stop != nullptr) callbacks.stop(callbacks.user);
        closeWindow();
        return true;
    }
    // The page's thread may not keep the loop: the animation frames do.
    b.running = true;
    emscripten_request_animation_frame_loop(animationFrame, nullptr);
    return true;
}

bool handleEvent()
{
    Backend& b = backend();
    if (b.queue.empty()) return false;
    const Event e = b.queue.front();
    b.queue.pop_front();
    send(e);
    return true;
}

void waitForEvent(uint32_t)
{
    // Nothing may block the page: the next animation frame looks again.
}

void presentFrame()
{
    // The browser shows the drawing when the animation callback returns.
    Backend& b = backend();
    if (b.webgl == 0 || b.contextLost) return;
    gl11::flushPending();
    showDrawingSurface(b.surface);
}

void setWindowTitle(const char*)
{
    // A page has no window title: the tab keeps the page's own title (the
    // invitation's), which the program's empty window title would blank.
}

bool switchDisplayMode(int32_t, int32_t, int32_t)
{
    // The page fills the browser's window; a mode is never switched.
    return false;
}

void restoreDisplayMode() {}

}  // namespace platform
